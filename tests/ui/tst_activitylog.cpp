/*
 * Checks the activity log of the real window in three ways. First, its 20000-line ceiling: lines
 * added past it push the oldest out, and carriage returns stay on the lines that had them. Second,
 * its view keeps showing the newest line unless the operator scrolled away or put the caret above
 * it. Third, where a logged line lands after text the operator typed into the log. Lines are added
 * directly through logLine, with no sockets involved.
 */
#include "tests/support/testwindow.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>

namespace {

enum class Operator { LeavesIt, ScrollsUp, PlacesCaretAbove, ScrollsUpThenCtrlEnd };

/// Whether the log's newest line is in its view.
bool showsNewestLine(const QPlainTextEdit* log)
{
    QTextCursor end(log->document());
    end.movePosition(QTextCursor::End);
    // cursorRect gives the end cursor's place in viewport coordinates, so a contained rect means
    // the newest line is visible.
    return log->viewport()->rect().contains(log->cursorRect(end));
}

void logLines(TestWindow& window, const QString& prefix, int count)
{
    for (int line = 1; line <= count; ++line)
        window->logLine((prefix + QString::number(line)).toStdString());
}

} // namespace

Q_DECLARE_METATYPE(Operator)

// The activity log grows by a line for every connection, failure and send, for as long as the
// program runs: past its ceiling the oldest lines go, below it nothing does. Its view shows the
// newest line unless the operator has gone elsewhere in it.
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
        // all holds start-up's line plus every added one. With 20005 lines, mid(5) is the 20000
        // the log must keep.
        QCOMPARE(log, all.mid(all.size() - 20000));
    }

    void viewFollowsTheEndUnlessTheOperatorLeftIt_data()
    {
        QTest::addColumn<Operator>("action");
        QTest::addColumn<bool>("follows");

        QTest::newRow("left alone: follows") << Operator::LeavesIt << true;
        QTest::newRow("scrolled up: holds still") << Operator::ScrollsUp << false;
        QTest::newRow("caret placed on a line above: holds still") << Operator::PlacesCaretAbove << false;
        QTest::newRow("scrolled up, then Ctrl+End: follows again") << Operator::ScrollsUpThenCtrlEnd << true;
    }

    void viewFollowsTheEndUnlessTheOperatorLeftIt()
    {
        QFETCH(Operator, action);
        QFETCH(bool, follows);

        TestWindow window;
        QPlainTextEdit* log = window->WinsockMemo;
        // Twenty lines are added so the log can scroll, which gives the operator's actions
        // something to move.
        logLines(window, QStringLiteral("line "), 20);
        QVERIFY(showsNewestLine(log));

        QScrollBar* bar = log->verticalScrollBar();
        switch (action) {
        case Operator::LeavesIt:
            break;
        case Operator::ScrollsUp:
            bar->setValue(0);
            break;
        case Operator::PlacesCaretAbove:
            // A click near the viewport's top-left puts the caret on the top line in view, above
            // the newest one.
            QTest::mouseClick(log->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
            break;
        case Operator::ScrollsUpThenCtrlEnd:
            bar->setValue(0);
            // Ctrl+End moves the caret back to the end of the log, which should make the view
            // follow again.
            QTest::keyClick(log, Qt::Key_End, Qt::ControlModifier);
            break;
        }
        // The scroll position is recorded so that a view that holds still can be shown not to have
        // moved at all.
        const int shownFrom = bar->value();
        logLines(window, QStringLiteral("more "), 5);

        QCOMPARE(showsNewestLine(log), follows);
        if (!follows)
            QCOMPARE(bar->value(), shownFrom);
    }

    void lineAfterWhatTheOperatorTyped_data()
    {
        QTest::addColumn<QStringList>("loggedFirst");
        // Typed at the end of the log; "\n" is the Enter key.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("lastLines");

        QTest::newRow("a line ended with Enter: the next line follows it")
            << QStringList() << "\nabc\n" << QStringList{"abc", "next"};
        // After the first Enter, abc is left with no line end; the next logged line must still
        // start a line of its own instead of joining abc.
        QTest::newRow("a line left unfinished: the next line starts its own")
            << QStringList() << "\nabc" << QStringList{"abc", "next"};
        QTest::newRow("an empty line the operator ended: kept")
            << QStringList() << "\n\n" << QStringList{"WINSOCK DLL Loaded Correctly", "", "next"};
        QTest::newRow("an empty logged line: kept")
            << QStringList{""} << "" << QStringList{"WINSOCK DLL Loaded Correctly", "", "next"};
        QTest::newRow("a logged carriage return stays with its own line")
            << QStringList{"Sent to 127.0.0.1\r"} << "\nabc\n" << QStringList{"Sent to 127.0.0.1\r", "abc", "next"};
    }

    void lineAfterWhatTheOperatorTyped()
    {
        QFETCH(QStringList, loggedFirst);
        QFETCH(QString, typed);
        QFETCH(QStringList, lastLines);

        TestWindow window;
        for (const QString& line : loggedFirst)
            window->logLine(line.toStdString());
        QPlainTextEdit* log = window->WinsockMemo;
        // Typing starts at the end of the log, after start-up's line, not wherever the caret
        // happened to be.
        log->moveCursor(QTextCursor::End);
        for (const QChar key : typed) {
            if (key == QLatin1Char('\n'))
                QTest::keyClick(log, Qt::Key_Return);
            else
                QTest::keyClick(log, key.toLatin1());
        }
        window->logLine("next");

        const QStringList lines = window.log();
        // Only the tail is compared, since start-up's line and the typed lines come before it.
        QCOMPARE(lines.mid(lines.size() - lastLines.size()), lastLines);
    }
};

QTEST_MAIN(ActivityLogTest)
#include "tst_activitylog.moc"
