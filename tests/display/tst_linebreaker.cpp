#include "display/linebreaker.h"

#include <QTest>

#include <string>
#include <vector>

namespace {

// Ten units a character, five a blank, a tab stop every forty, "W" wider than a whole line.
LineBreaker tenUnitBreaker()
{
    Advances advances;
    advances.of.fill(10);
    advances.of[' '] = 5;
    advances.of['W'] = 150;
    advances.tabStop = 40;
    return LineBreaker(advances, 100);
}

/// The lengths of the complete lines, then the length left on the open one.
QList<int> breakAll(const std::string& text)
{
    const LineBreaker breaker = tenUnitBreaker();
    QList<int> lengths;
    std::string_view rest = text;
    for (;;) {
        const LineBreaker::Line line = breaker.firstLine(rest);
        lengths << static_cast<int>(line.length);
        if (!line.complete)
            return lengths;
        rest.remove_prefix(line.length);
    }
}

} // namespace

class LineBreakerTest final : public QObject {
    Q_OBJECT

private slots:
    void breaksAsAMemoDoes_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<int>>("lengths");

        QTest::newRow("fits: the line stays open") << QByteArray("abc def") << QList<int>{7};
        QTest::newRow("exactly full: still open") << QByteArray(10, 'x') << QList<int>{10};
        QTest::newRow("no break opportunity: anywhere") << QByteArray(25, 'x') << QList<int>{10, 10, 5};
        QTest::newRow("a word moves to the next line whole") << QByteArray("aaaa bbbbbbb") << QList<int>{5, 7};
        QTest::newRow("the blanks before it stay behind") << QByteArray("aaaa     bbbb") << QList<int>{9, 4};
        // Blanks past the edge hang on the line they end, undrawn, up to a line's width.
        QTest::newRow("a blank that does not fit hangs") << QByteArray("aaaaaaaaaa b") << QList<int>{11, 1};
        QTest::newRow("three blanks hang") << QByteArray("aaaaaaaaaa   b") << QList<int>{13, 1};
        QTest::newRow("a hanging blank leaves the line open") << QByteArray("aaaaaaaaaa ") << QList<int>{11};
        QTest::newRow("blanks past a line's width break where they overflow")
            << QByteArray("aaaaaaaaaa" + QByteArray(25, ' ') + "b") << QList<int>{30, 6};
        QTest::newRow("a word wider than the line breaks anywhere")
            << QByteArray("ab cccccccccccccc") << QList<int>{3, 10, 4};
        QTest::newRow("leading blanks are no word before") << QByteArray("   bbbbbbbbbbbb") << QList<int>{3, 10, 2};
        QTest::newRow("a tab goes to the next stop") << QByteArray("a\tb\tc") << QList<int>{5};
        QTest::newRow("a tab past the edge hangs") << QByteArray("aaaaa\t\tb") << QList<int>{7, 1};
        QTest::newRow("a word after a tab moves whole") << QByteArray("aaaaaaa\tbbbb") << QList<int>{8, 4};
        QTest::newRow("a character wider than the line has one of its own") << QByteArray("WWa") << QList<int>{1, 1, 1};
    }

    void breaksAsAMemoDoes()
    {
        QFETCH(QByteArray, text);
        QFETCH(QList<int>, lengths);
        QCOMPARE(breakAll(text.toStdString()), lengths);
    }

    void everyAdvanceMovesThePen()
    {
        // A zero in the table would let one line take in every byte that arrives.
        Advances advances;
        advances.tabStop = 0;
        const LineBreaker breaker(advances, 100);
        for (int c = 0; c < 256; ++c)
            QVERIFY2(breaker.advance(0, static_cast<unsigned char>(c)) > 0, qPrintable(QString::number(c)));
        QVERIFY(breaker.firstLine(std::string(1000, 'x')).complete);
    }
};

QTEST_APPLESS_MAIN(LineBreakerTest)
#include "tst_linebreaker.moc"
