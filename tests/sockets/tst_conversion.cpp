/*
 * Data-driven Qt tests for text-to-number conversion. portFromText is run against a table of
 * accepted texts, and its network-order result is turned back with ntohs before comparing.
 * StrToInt is run against rejected texts, and each one must throw EConvertError whose message
 * quotes the input exactly.
 */
#include "sockets/conversion.h"

#include <QTest>

#include <arpa/inet.h>

class ConversionTest final : public QObject {
    Q_OBJECT

private slots:
    void portText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("port");

        QTest::newRow("plain") << "8080" << 8080;
        QTest::newRow("leading blanks") << "  8080" << 8080;
        QTest::newRow("plus sign") << "+21" << 21;
        // Values outside the port range keep only their low 16 bits: 70000 − 65536 = 4464, -1
        // becomes 0xFFFF = 65535, and 2147483647 (0x7FFFFFFF) also ends in 0xFFFF.
        QTest::newRow("low 16 bits of 70000") << "70000" << 4464;
        QTest::newRow("-1 wraps") << "-1" << 65535;
        QTest::newRow("largest 32-bit value") << "2147483647" << 65535;
        QTest::newRow("leading zeros") << "0080" << 80;
    }

    void portText()
    {
        QFETCH(QString, text);
        QFETCH(int, port);
        QCOMPARE(int(ntohs(net::portFromText(text.toStdString()))), port);
    }

    void rejectedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("blank only") << " ";
        QTest::newRow("letters") << "http";
        QTest::newRow("trailing blank") << "8080 ";
        QTest::newRow("digits then letter") << "80a";
        QTest::newRow("sign alone") << "-";
        // 2147483648 is one past the largest 32-bit signed value, so it is refused here, while
        // 2147483647 in the accepted table still parses.
        QTest::newRow("beyond 32 bits") << "2147483648";
        QTest::newRow("blank after sign") << "- 1";
    }

    void rejectedText()
    {
        QFETCH(QString, text);
        try {
            net::StrToInt(text.toStdString());
            QFAIL("accepted");
        } catch (const net::EConvertError& error) {
            QCOMPARE(QString::fromLatin1(error.what()), QStringLiteral("'%1' is not a valid integer value").arg(text));
        }
    }
};

QTEST_APPLESS_MAIN(ConversionTest)
#include "tst_conversion.moc"
