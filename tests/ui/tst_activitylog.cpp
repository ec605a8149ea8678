#include "tests/support/testwindow.h"

#include <QTest>

// The activity log grows by a line for every connection, failure and send, for as long as the
// program runs: past its ceiling the oldest lines go, below it nothing does.
class ActivityLogTest final : public QObject {
    Q_OBJECT

private slots:
    void ceiling_data()
    {
        QTest::addColumn<int>("added");
        QTest::addColumn<QString>("first");

        // Start-up has logged one line already.
        QTest::newRow("at the ceiling: nothing goes") << 19999 << "WINSOCK DLL Loaded Correctly";
        QTest::newRow("five past it: the five oldest go") << 20004 << "line 4\r";
    }

    void ceiling()
    {
        QFETCH(int, added);
        QFETCH(QString, first);
        TestWindow window;
        QStringList all = window.log();
        // Every other line ends in a carriage return, which each line kept must still hold.
        for (int line = 0; line < added; ++line) {
            const std::string text = "line " + std::to_string(line) + (line % 2 == 0 ? "\r" : "");
            window->logLine(text);
            all << QString::fromStdString(text);
        }

        const QStringList log = window.log();
        QCOMPARE(log.first(), first);
        QCOMPARE(log, all.mid(all.size() - 20000));
    }
};

QTEST_MAIN(ActivityLogTest)
#include "tst_activitylog.moc"
