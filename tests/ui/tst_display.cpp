#include "tests/support/displayoracle.h"
#include "tests/support/testwindow.h"
#include "ui/memolines.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <random>

namespace {

std::string numberedLines(int count)
{
    std::string text;
    for (int line = 0; line < count; ++line)
        text += "L" + std::to_string(line) + "\r\n";
    return text;
}

QStringList viewLines(const std::string& text)
{
    QStringList lines = withViewBreaks(text).split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

class DisplayTest final : public QObject {
    Q_OBJECT

private slots:
    void trimsOnlyPast250Lines_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QStringList>("after");

        QStringList all;
        for (int line = 0; line < 251; ++line)
            all << QStringLiteral("L%1").arg(line);
        QTest::newRow("exactly 250 lines: nothing goes") << 250 << all.mid(0, 250);
        QStringList trimmed;
        for (int line = 0; line < 251; ++line) {
            // Every second line from the second to the thirty-eighth goes.
            if (line >= 38 || line % 2 == 0)
                trimmed << all[line];
        }
        QTest::newRow("251 lines: 1, 3, ..., 37 go") << 251 << trimmed;
    }

    void trimsOnlyPast250Lines()
    {
        QFETCH(int, lines);
        QFETCH(QStringList, after);
        TestWindow window;
        window->appendToDisplay(numberedLines(lines));
        QCOMPARE(window->displayLineCount(), lines);

        window->appendToDisplay("");
        QCOMPARE(viewLines(window->displayText()), after);
        QCOMPARE(window->displayLineCount(), int(after.size()));
    }

    void wrappedPiecesCountAsLines()
    {
        TestWindow window;
        window->appendToDisplay(std::string(3000, 'w') + "\r\n" + std::string(400, 'x'));
        window->refreshDisplay();
        const int shown = shownLineCount(window->DataRichEdit);
        QVERIFY(shown > 10);
        QCOMPARE(window->displayLineCount(), shown);
    }

    void appendsContinueTheLastLine()
    {
        TestWindow window;
        window->appendToDisplay("ab");
        QCOMPARE(window->displayText(), std::string("ab"));
        window->appendToDisplay("cd\r\nef");
        window->appendToDisplay("gh");
        QCOMPARE(window->displayText(), std::string("abcd\r\nefgh"));
        QCOMPARE(window->displayLineCount(), 2);
    }

    void lineBreaks_data()
    {
        QTest::addColumn<QStringList>("appends");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("shown");

        QTest::newRow("CR LF") << QStringList{"a\r\nb"} << 2 << "a\nb";
        QTest::newRow("lone LF") << QStringList{"a\nb"} << 2 << "a\nb";
        QTest::newRow("lone CR") << QStringList{"a\rb"} << 2 << "a\nb";
        QTest::newRow("CR LF split across appends") << QStringList{"a\r", "\nb"} << 2 << "a\nb";
        QTest::newRow("LF CR is two breaks") << QStringList{"a\n\rb"} << 3 << "a\n\nb";
        QTest::newRow("final break adds no line") << QStringList{"a\r\n"} << 1 << "a\n";
        QTest::newRow("empty lines count") << QStringList{"\r\n\r\n"} << 2 << "\n\n";
    }

    void lineBreaks()
    {
        QFETCH(QStringList, appends);
        QFETCH(int, lines);
        QFETCH(QString, shown);
        TestWindow window;
        std::string whole;
        for (const QString& text : appends) {
            window->appendToDisplay(text.toStdString());
            whole += text.toStdString();
        }
        QCOMPARE(window->displayText(), whole);
        QCOMPARE(window->displayLineCount(), lines);
        window->refreshDisplay();
        QCOMPARE(window->DataRichEdit->toPlainText(), shown);
        QCOMPARE(shownLineCount(window->DataRichEdit), lines);
    }

    void clearScreenEmptiesOnlyTheDisplay()
    {
        TestWindow window;
        const QStringList log = window.log();
        const QString pc = window->PCMemo->toPlainText();
        QTest::mouseClick(window->ClearButton, Qt::LeftButton);
        QCOMPARE(window->displayText(), std::string());

        window->appendToDisplay("data\r\nmore");
        QTest::mouseClick(window->ClearButton, Qt::LeftButton);
        QCOMPARE(window->displayText(), std::string());
        QCOMPARE(window->displayLineCount(), 0);
        QTRY_COMPARE(window->DataRichEdit->toPlainText(), QString());
        QCOMPARE(window.log(), log);
        QCOMPARE(window->PCMemo->toPlainText(), pc);
    }

    void logLineKeepsCarriageReturnOnALineOfItsOwn()
    {
        TestWindow window;
        window->WinsockMemo->moveCursor(QTextCursor::End);
        window->WinsockMemo->insertPlainText(QStringLiteral("typed"));
        window->logLine("Sent to 127.0.0.1\r");
        window->logLine("next");
        const QStringList lines = window.log();
        QCOMPARE(lines.mid(lines.size() - 2), (QStringList{"Sent to 127.0.0.1\r", "next"}));
        QVERIFY(lines.at(lines.size() - 3).endsWith(QStringLiteral("typed")));
        // The carriage return shows no empty line of its own.
        QCOMPARE(window->WinsockMemo->document()->blockCount(), int(lines.size()));
    }

    void undoNeverTakesBackWhatTheProgramWrote()
    {
        TestWindow window;
        window->logLine("logged");
        window->appendToDisplay(numberedLines(300));
        window->refreshDisplay();
        const QStringList logged = window.log();

        // The operator types into the log and undoes as far as the memo lets them.
        window->WinsockMemo->setFocus();
        QTest::keyClicks(window->WinsockMemo, QStringLiteral("typed"));
        for (int press = 0; press < 5; ++press)
            QTest::keyClick(window->WinsockMemo, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(window.log().mid(0, logged.size() - 1), logged.mid(0, logged.size() - 1));
        QVERIFY(window.log().last().startsWith(QStringLiteral("logged")));
        // Nor does the display keep a history of every append and trim: it would grow for hours.
        QCOMPARE(window->DataRichEdit->document()->availableUndoSteps(), 0);
    }

    void matchesTheViewAppendByAppend_data()
    {
        QTest::addColumn<std::vector<std::string>>("pieces");
        QTest::addColumn<unsigned>("seed");
        QTest::addColumn<bool>("numbered");
        QTest::addColumn<int>("mostPieces");
        QTest::newRow("words, blanks, tabs, punctuation") << std::vector<std::string>{"ab", "cdefgh", " ", "  ", "\t",
            "\xe9\xff", "-", ".,", "\r\n", "\n", std::string(90, 'w'), "(", "\"", "!?", "/"} << 20261211u << false << 30;
        // Where a break may go between a separator and a digit depends on what precedes the
        // separator: a line that starts there, or whose predecessor lost text, breaks anew.
        QTest::newRow("numbered appends with long runs") << std::vector<std::string>{"abc", " ", "\r\n", "\n", "\n",
            "\xe9\xff", std::string(70, 'w'), "x", "-", "1234567890"} << 5u << true << 6;
    }

    void matchesTheViewAppendByAppend()
    {
        QFETCH(std::vector<std::string>, pieces);
        QFETCH(unsigned, seed);
        QFETCH(bool, numbered);
        QFETCH(int, mostPieces);
        TestWindow window;
        DisplayOracle oracle(window->DataRichEdit);
        std::mt19937 random(seed);
        for (int append = 0; append < 3000; ++append) {
            // A CR ends an append now and then, and the next one starts with its LF: the view's
            // own rules know no lone CR.
            std::string text = append % 7 == 1 ? "\n" : "";
            if (numbered)
                text += std::to_string(append) + ':';
            const int count = std::uniform_int_distribution<int>(0, append % 50 == 0 ? 400 : mostPieces)(random);
            for (int piece = 0; piece < count; ++piece)
                text += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
            if (append % 7 == 0)
                text += '\r';
            window->appendToDisplay(text);
            oracle.append(text);
            QCOMPARE(window->displayLineCount(), oracle.lineCount());
        }
        QCOMPARE(withViewBreaks(window->displayText()), oracle.text());
        window->refreshDisplay();
        QCOMPARE(window->DataRichEdit->toPlainText(), oracle.text());
    }
};

QTEST_MAIN(DisplayTest)
#include "tst_display.moc"
