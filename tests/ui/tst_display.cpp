/*
 * Feeds text into a TestWindow through appendToDisplay and compares what the display keeps and
 * draws with expected rows and with a DisplayReference model. The tests cover the trim rule,
 * wrapped rows counting as lines, appends that continue the last line, every line-break form,
 * hanging blanks, the clear button and the log memo. The randomized test sends the same appends,
 * in the same order, to the window and to a reference built from the display's own breaker, so row
 * counts can be compared after every append, and text and rows at the end.
 */
#include "tests/display/displayreference.h"
#include "tests/support/testwindow.h"
#include "display/datadisplay.h"
#include "display/displayglyphs.h"
#include "ui/memolines.h"

#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <random>

namespace {

// "L0\r\n" up to "L{count−1}\r\n".
std::string numberedLines(int count)
{
    std::string text;
    for (int line = 0; line < count; ++line)
        text += "L" + std::to_string(line) + "\r\n";
    return text;
}

QStringList viewLines(const std::string& text)
{
    // A trailing CR LF leaves an empty last element, which is dropped: "L0\r\nL1\r\n" gives L0 and
    // L1. split always returns at least one element, so last() is valid.
    QStringList lines = QString::fromStdString(text).split(QStringLiteral("\r\n"));
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

/// The lines the display draws, each as its glyphs.
QStringList drawnLines(const DataDisplay* display)
{
    QStringList lines;
    // shownLine gives the glyphs drawn for each row, with control characters already replaced.
    for (int index = 0; index < display->buffer().lineCount(); ++index)
        lines << display->shownLine(index);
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
        // Labels L0 to L250, one more than the limit.
        for (int line = 0; line < 251; ++line)
            all << QStringLiteral("L%1").arg(line);
        QTest::newRow("exactly 250 lines: nothing goes") << 250 << all.mid(0, 250);
        QStringList trimmed;
        // Nineteen lines go (1, 3, …, 37), so 232 of the 251 remain.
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
        // The count still equals `lines` right after the first append; the trim is only seen after
        // the next one.
        QCOMPARE(window->displayLineCount(), lines);

        // An empty append is enough to apply the trim.
        window->appendToDisplay("");
        QCOMPARE(viewLines(window->displayText()), after);
        QCOMPARE(window->displayLineCount(), int(after.size()));
    }

    void wrappedPiecesCountAsLines()
    {
        TestWindow window;
        window->appendToDisplay(std::string(3000, 'w') + "\r\n" + std::string(400, 'x'));
        // Breaks the text with the display's own breaker, so the row counts must match exactly.
        const std::vector<ReferenceLine> lines = referenceLines(window->displayText(), window->DataRichEdit->breaker());
        QVERIFY(lines.size() > 10);
        QCOMPARE(window->displayLineCount(), int(lines.size()));
        // Every piece fits the view's width.
        const QFontMetricsF metrics(unshapedFont(window->DataRichEdit->font()));
        // unshapedFont metrics measure each row's width as it is drawn.
        for (int index = 0; index < window->displayLineCount(); ++index)
            QVERIFY(metrics.horizontalAdvance(window->DataRichEdit->shownLine(index)) <= window->DataRichEdit->viewport()->width());
    }

    void appendsContinueTheLastLine()
    {
        TestWindow window;
        window->appendToDisplay("ab");
        QCOMPARE(window->displayText(), std::string("ab"));
        // Appended pieces join with no break at the boundary, so "ab" and "cd" form one line.
        window->appendToDisplay("cd\r\nef");
        window->appendToDisplay("gh");
        QCOMPARE(window->displayText(), std::string("abcd\r\nefgh"));
        QCOMPARE(window->displayLineCount(), 2);
    }

    void lineBreaks_data()
    {
        QTest::addColumn<QList<QByteArray>>("appends");
        QTest::addColumn<QStringList>("drawn");

        using Appends = QList<QByteArray>;
        QTest::newRow("CR LF") << Appends{"a\r\nb"} << QStringList{"a", "b"};
        QTest::newRow("lone LF") << Appends{"a\nb"} << QStringList{"a", "b"};
        QTest::newRow("lone CR") << Appends{"a\rb"} << QStringList{"a", "b"};
        // A CR that ends one append and an LF that starts the next still form one break.
        QTest::newRow("CR LF split across appends") << Appends{"a\r", "\nb"} << QStringList{"a", "b"};
        // LF followed by CR is two breaks, with an empty row between them.
        QTest::newRow("LF CR is two breaks") << Appends{"a\n\rb"} << QStringList{"a", "", "b"};
        // A final break does not add an empty row after it.
        QTest::newRow("final break adds no line") << Appends{"a\r\n"} << QStringList{"a"};
        QTest::newRow("empty lines count") << Appends{"\r\n\r\n"} << QStringList{"", ""};
        // Each control character takes the room of one visible glyph; a tab stays a tab.
        QTest::newRow("control characters show") << Appends{"a\x01\tb\x7f\x85\xad\xe9"}
                                                 << QStringList{QStringLiteral("a\u25af\tb\u25af\u25af-\u00e9")};
    }

    void lineBreaks()
    {
        QFETCH(QList<QByteArray>, appends);
        QFETCH(QStringList, drawn);
        TestWindow window;
        std::string whole;
        for (const QByteArray& text : appends) {
            window->appendToDisplay(text.toStdString());
            whole += text.toStdString();
        }
        // The text is stored exactly as appended, whatever the break form.
        QCOMPARE(window->displayText(), whole);
        QCOMPARE(window->displayLineCount(), int(drawn.size()));
        QCOMPARE(drawnLines(window->DataRichEdit), drawn);
    }

    void blanksHangAtTheEdge()
    {
        TestWindow window;
        DataDisplay* display = window->DataRichEdit;
        // The length of the first row breaking a long run of x's is the number of x's that fill
        // one row.
        const std::size_t full = display->breaker().firstLine(std::string(1000, 'x')).length;
        // A row full of x's, a blank and a line break: the blank hangs on that row, no row of its own.
        window->appendToDisplay(std::string(full, 'x') + " \r\n");
        // The blank and the break add no row, so the count stays at 1.
        QCOMPARE(window->displayLineCount(), 1);

        // Numbered sentences wrap at their blanks: no row starts with the blank that ended the one
        // before it, and nothing is painted past the edge.
        for (int line = 0; line < 40; ++line) {
            const std::string number = std::to_string(100000 + line).substr(1);
            window->appendToDisplay(number + " the quick brown fox jumps over the lazy dog again and again " + number + "\r\n");
        }
        // Refresh so that paintedRuns reflects all the appends.
        window->refreshDisplay();
        const LineBuffer& buffer = display->buffer();
        QVERIFY(buffer.lineCount() > 60);
        for (int index = 1; index < buffer.lineCount(); ++index) {
            // Only a row that follows a wrap is checked; a row after a real break may start with a
            // blank.
            if (buffer.line(index - 1).end == LineEnd::Wrap)
                QVERIFY2(buffer.line(index).text.front() != ' ', qPrintable(QString::number(index)));
            for (const GlyphRun& run : display->paintedRuns(index)) {
                // A run's right edge is its x plus the width of its glyphs.
                const qreal right = run.x + QFontMetricsF(unshapedFont(display->font())).horizontalAdvance(run.glyphs);
                QVERIFY2(right <= display->viewport()->width(), qPrintable(QString::number(index)));
            }
        }
    }

    void clearScreenEmptiesOnlyTheDisplay()
    {
        TestWindow window;
        // Snapshots of the log and the PC memo, so the test can show that clearing leaves them
        // alone.
        const QStringList log = window.log();
        const QString pc = window->PCMemo->toPlainText();
        // Clearing an already empty display must work too.
        QTest::mouseClick(window->ClearButton, Qt::LeftButton);
        QCOMPARE(window->displayText(), std::string());

        window->appendToDisplay("data\r\nmore");
        QTest::mouseClick(window->ClearButton, Qt::LeftButton);
        QCOMPARE(window->displayText(), std::string());
        QCOMPARE(window->displayLineCount(), 0);
        QCOMPARE(window.log(), log);
        QCOMPARE(window->PCMemo->toPlainText(), pc);
    }

    void logLineKeepsCarriageReturnOnALineOfItsOwn()
    {
        TestWindow window;
        // Puts the operator's text at the end of the log without a newline.
        window->WinsockMemo->moveCursor(QTextCursor::End);
        window->WinsockMemo->insertPlainText(QStringLiteral("typed"));
        window->logLine("Sent to 127.0.0.1\r");
        window->logLine("next");
        const QStringList lines = window.log();
        // Each logged text is its own line, the CR included, after the typed line.
        QCOMPARE(lines.mid(lines.size() - 2), (QStringList{"Sent to 127.0.0.1\r", "next"}));
        // The typed text stays on the line before the logged ones.
        QVERIFY(lines.at(lines.size() - 3).endsWith(QStringLiteral("typed")));
        // The carriage return shows no empty line of its own.
        QCOMPARE(window->WinsockMemo->document()->blockCount(), int(lines.size()));
    }

    void undoNeverTakesBackWhatTheProgramWrote()
    {
        TestWindow window;
        // Snapshot of the log after one line written by the program.
        window->logLine("logged");
        const QStringList logged = window.log();

        // The operator types into the log and undoes as far as the memo lets them.
        window->WinsockMemo->setFocus();
        QTest::keyClicks(window->WinsockMemo, QStringLiteral("typed"));
        // Five undos are more than the typed text needs.
        for (int press = 0; press < 5; ++press)
            QTest::keyClick(window->WinsockMemo, Qt::Key_Z, Qt::ControlModifier);
        // Every earlier line is unchanged, and the last one still starts with the logged text, so
        // undo did not reach what the program wrote.
        QCOMPARE(window.log().mid(0, logged.size() - 1), logged.mid(0, logged.size() - 1));
        QVERIFY(window.log().last().startsWith(QStringLiteral("logged")));
    }

    void matchesTheReferenceAppendByAppend_data()
    {
        QTest::addColumn<std::vector<std::string>>("pieces");
        QTest::addColumn<unsigned>("seed");
        QTest::addColumn<int>("mostPieces");
        // A fixed seed makes std::mt19937 give the same sequence on every run, so a failure can be
        // reproduced.
        QTest::newRow("words, blanks, tabs, punctuation") << std::vector<std::string>{"ab", "cdefgh", " ", "  ", "\t",
            "\xe9\xff", "-", ".,", "\r\n", "\n", "\r", std::string(90, 'w'), "(", "\"", "!?", "/", "\x02"} << 20261211u << 30;
        QTest::newRow("long runs without a blank") << std::vector<std::string>{"abc", " ", "\r\n", "\n", "\n",
            "\xe9\xff", std::string(70, 'w'), "x", "-", "1234567890", "\r"} << 5u << 6;
    }

    void matchesTheReferenceAppendByAppend()
    {
        QFETCH(std::vector<std::string>, pieces);
        QFETCH(unsigned, seed);
        QFETCH(int, mostPieces);
        TestWindow window;
        DisplayReference reference(window->DataRichEdit->breaker());
        // Seeded per row, so each row replays the same appends.
        std::mt19937 random(seed);
        for (int append = 0; append < 3000; ++append) {
            // A CR ends an append now and then, and the next one starts with its LF.
            std::string text = append % 7 == 1 ? "\n" : "";
            // Numbering each append makes it easy to find the append where a mismatch starts.
            text += std::to_string(append) + ':';
            // Every fiftieth append (0, 50, …) draws up to 400 pieces, which yields long lines;
            // the others draw up to mostPieces.
            const int count = std::uniform_int_distribution<int>(0, append % 50 == 0 ? 400 : mostPieces)(random);
            for (int piece = 0; piece < count; ++piece)
                text += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
            // Appends with append % 7 == 0 end in a CR, and the next one starts with an LF, so CR
            // LF pairs are split across appends.
            if (append % 7 == 0)
                text += '\r';
            window->appendToDisplay(text);
            reference.append(text);
            // Checked after every append, so a mismatch is caught at the append that causes it.
            QCOMPARE(window->displayLineCount(), reference.lineCount());
        }
        QCOMPARE(window->displayText(), reference.text());
        QStringList expected;
        for (const ReferenceLine& line : reference.lines())
            expected << QString::fromLatin1(line.text.data(), qsizetype(line.text.size()));
        QStringList drawn;
        for (int index = 0; index < window->displayLineCount(); ++index) {
            // Raw row text from the buffer, not the drawn glyphs, so it matches the reference's
            // text.
            const std::string_view text = window->DataRichEdit->buffer().line(index).text;
            drawn << QString::fromLatin1(text.data(), qsizetype(text.size()));
        }
        QCOMPARE(drawn, expected);
    }
};

QTEST_MAIN(DisplayTest)
#include "tst_display.moc"
