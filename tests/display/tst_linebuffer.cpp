#include "tests/display/displayreference.h"
#include "display/linebuffer.h"

#include <QTest>

#include <algorithm>

#include <random>
#include <string>
#include <vector>

namespace {

// Ten units a character, four a blank, a tab stop every forty: short lines, so that a few appends
// pass the trim threshold. At 104 a blank and ten characters fill a line exactly; ten characters
// and an "i" leave no room for a blank, which then hangs.
LineBreaker breakerOfWidth(std::int32_t width = 104)
{
    Advances advances;
    advances.of.fill(10);
    advances.of[' '] = 4;
    advances.of['i'] = 3;
    advances.tabStop = 40;
    return LineBreaker(advances, width);
}

std::string repeated(const std::string& piece, int times)
{
    std::string text;
    for (int each = 0; each < times; ++each)
        text += piece;
    return text;
}

std::string numberedLines(int from, int count, const std::string& lineBreak)
{
    std::string text;
    for (int line = from; line < from + count; ++line)
        text += "L" + std::to_string(line) + lineBreak;
    return text;
}

// Words of many lengths and punctuation: breaks moved by a trim never meet the old ones again.
const std::string kSentence = "The quick brown fox, it seems, jumps over a lazy dog; again and again. ";

/// Fails the test, naming the append, where the buffer and the reference part.
void expectSameLines(const LineBuffer& buffer, const DisplayReference& reference, const std::string& where)
{
    QVERIFY2(buffer.text() == reference.text(), where.c_str());
    const std::vector<ReferenceLine> lines = reference.lines();
    QVERIFY2(buffer.lineCount() == static_cast<int>(lines.size()),
        (where + ": " + std::to_string(buffer.lineCount()) + " lines, not " + std::to_string(lines.size())).c_str());
    for (int index = 0; index < buffer.lineCount(); ++index) {
        const std::string shown(buffer.line(index).text);
        QVERIFY2(shown == lines[static_cast<std::size_t>(index)].text,
            (where + ", line " + std::to_string(index) + ": \"" + shown + "\", not \""
                + lines[static_cast<std::size_t>(index)].text + "\"")
                .c_str());
    }
    QVERIFY2(buffer.characterCount() == reference.text().size(), where.c_str());
}

/// Each append to both, a frame (the ceiling) after it, and the lines compared.
void appendBoth(LineBuffer& buffer, DisplayReference& reference, const std::vector<std::string>& appends)
{
    for (std::size_t append = 0; append < appends.size(); ++append) {
        buffer.append(appends[append]);
        reference.append(appends[append]);
        buffer.applyCeiling();
        reference.applyCeiling();
        expectSameLines(buffer, reference, "after append " + std::to_string(append));
        if (QTest::currentTestFailed())
            return;
    }
}

} // namespace

class LineBufferTest final : public QObject {
    Q_OBJECT

private slots:
    void matchesTheReference_data()
    {
        QTest::addColumn<std::vector<std::string>>("appends");

        const std::string oneByte(2048, 'x');
        QTest::newRow("one byte repeated, no break opportunity") << std::vector<std::string>(8, oneByte);
        QTest::newRow("words without line breaks") << std::vector<std::string>(8, repeated("abcdefg ", 256));
        QTest::newRow("narrow and wide characters") << std::vector<std::string>(8, repeated("iiW iiiiiiiiiiiiiiiiiiiiiiiii  W", 60));
        QTest::newRow("runs of blanks at a break")
            << std::vector<std::string>(10, repeated("aaaa      bbbbbbb        c ", 80));
        QTest::newRow("tab stops") << std::vector<std::string>(10, repeated("a\tbb\t\t\tccccc\tdddddddd\t", 90));
        QTest::newRow("CR LF split across appends")
            << std::vector<std::string>{numberedLines(0, 240, "\r\n") + "x\r", "\ny\r", "\n", "\nz\r", "\r\n", "\n"};
        // A long paragraph wrapped into many pieces sits at line 1 when the trims come: pieces go
        // from its middle and its lines join again.
        QTest::newRow("wrapped pieces deleted by a trim")
            << std::vector<std::string>{"head\r\n" + repeated("abc defgh ", 60) + "\r\n", numberedLines(0, 260, "\n"),
                   "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"};
        QTest::newRow("a deletion joins a CR and an LF")
            << std::vector<std::string>{"h\r" + repeated("\ra\rX\n\n", 40) + numberedLines(0, 200, "\r"), "1", "2", "3", "4"};
        // A blank and the first ten characters of a word fill a line exactly, so the line with the
        // blank ends at the first character of the line after next: a deletion there lets the
        // blank's line take in the rest of the word.
        QTest::newRow("a deletion two lines after a break before a word")
            << std::vector<std::string>{"h\na\n " + std::string(27, 'w') + "\n\n" + numberedLines(0, 250, "\n"), "end"};
        QTest::newRow("an append that ends the trimmed paragraph")
            << std::vector<std::string>{numberedLines(0, 250, "\n") + repeated("w", 40), "\n", "tail", "\r\n"};
        QTest::newRow("empty appends still trim") << std::vector<std::string>{numberedLines(0, 300, "\n"), "", "", ""};

        // Ten characters and an "i" leave no room for the blank: it hangs, and the next line
        // starts with the next word. A blank before a break ends no line of its own.
        QTest::newRow("a blank at the edge")
            << std::vector<std::string>{repeated("xxxxxxxxxxi yy ", 30) + "xxxxxxxxxxi \r\n" + numberedLines(0, 250, "\n"),
                   repeated("xxxxxxxxxxi ", 40), "a", "b", "c"};
        QTest::newRow("three blanks at the edge")
            << std::vector<std::string>{repeated("xxxxxxxxxxi   yy   ", 30) + numberedLines(0, 250, "\n"),
                   repeated("xxxxxxxxxxi   ", 40), "a", "b"};
        // Twenty-six blanks hang after the "i"; the rest start a line of their own.
        QTest::newRow("a run of blanks longer than a line")
            << std::vector<std::string>{repeated("xxxxxxxxxxi" + std::string(60, ' ') + "y", 12) + "\r\n"
                       + numberedLines(0, 250, "\n"),
                   std::string(300, ' '), "z", "\t\t\t\t\t\t\t\t\t\t", "end"};
    }

    void matchesTheReference()
    {
        QFETCH(std::vector<std::string>, appends);
        LineBuffer buffer(breakerOfWidth());
        DisplayReference reference(breakerOfWidth());
        appendBoth(buffer, reference, appends);
    }

    void matchesTheReferenceOverRandomAppends_data()
    {
        QTest::addColumn<std::vector<std::string>>("pieces");
        QTest::addColumn<unsigned>("seed");
        QTest::newRow("words, blanks, tabs, breaks") << std::vector<std::string>{"ab", "cdefgh", " ", "   ", "\t",
            "\xe9\xff", "\x01\x7f", "\r", "\n", "\r\n", std::string(40, 'w'), "iiii", "-", ".,"} << 20261212u;
        QTest::newRow("words that fill lines after a blank") << std::vector<std::string>{" ", "wwwww", std::string(10, 'w'),
            std::string(20, 'w'), "\n", "\r", "\r\n", "x", "\t", "ii"} << 35u;
        QTest::newRow("long runs of blanks") << std::vector<std::string>{"xxxxxxxxxxi", " ", std::string(30, ' '), "\t\t\t",
            "yy", "\n", std::string(70, ' ')} << 16u;
    }

    void matchesTheReferenceOverRandomAppends()
    {
        QFETCH(std::vector<std::string>, pieces);
        QFETCH(unsigned, seed);
        std::mt19937 random(seed);
        std::vector<std::string> appends;
        for (int append = 0; append < 1500; ++append) {
            std::string text;
            const int count = std::uniform_int_distribution<int>(0, append % 40 == 0 ? 300 : 12)(random);
            for (int piece = 0; piece < count; ++piece)
                text += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
            appends.push_back(text);
        }
        LineBuffer buffer(breakerOfWidth());
        DisplayReference reference(breakerOfWidth());
        appendBoth(buffer, reference, appends);
    }

    void trimInTheMiddleOfALongParagraph()
    {
        // Some 5,000 lines of one sentence paragraph: each trim cuts pieces from its top, and the
        // rest of it breaks anew, read once at each frame.
        LineBuffer buffer(breakerOfWidth());
        DisplayReference reference(breakerOfWidth());
        std::vector<std::string> appends{"head\r\n" + repeated(kSentence, 715)};
        QVERIFY(referenceLines(appends.front(), breakerOfWidth()).size() >= 5000);
        for (int append = 0; append < 6; ++append)
            appends.push_back(kSentence);
        appendBoth(buffer, reference, appends);
    }

    void newWidthDuringAStream()
    {
        LineBuffer buffer(breakerOfWidth());
        DisplayReference reference(breakerOfWidth());
        for (int append = 0; append < 40; ++append) {
            if (append % 10 == 5) {
                const LineBreaker breaker = breakerOfWidth(60 + append * 4);
                buffer.setBreaker(breaker);
                reference.setBreaker(breaker);
            }
            const std::string text = repeated(kSentence, 3) + (append % 4 == 0 ? "\r\n" : "");
            buffer.append(text);
            reference.append(text);
            if (append % 3 == 0) {
                buffer.applyCeiling();
                reference.applyCeiling();
                expectSameLines(buffer, reference, "after append " + std::to_string(append));
            }
        }
        expectSameLines(buffer, reference, "at the end");
    }

    void ceilingDropsTheOldestLinesOncePerFrame()
    {
        LineBuffer buffer(breakerOfWidth());
        DisplayReference reference(breakerOfWidth());
        // Each append brings far more lines than a trim takes away; between frames the buffer
        // may pass the ceiling, at a frame it is back under it.
        for (int append = 0; append < 24; ++append) {
            buffer.append(numberedLines(append * 500, 500, "\n"));
            reference.append(numberedLines(append * 500, 500, "\n"));
            if (append % 4 != 3)
                continue;
            buffer.applyCeiling();
            reference.applyCeiling();
            expectSameLines(buffer, reference, "after append " + std::to_string(append));
        }
        QCOMPARE(buffer.lineCount(), LineBuffer::kCeiling);
        QCOMPARE(std::string(buffer.line(buffer.lineCount() - 1).text), std::string("L11999"));
    }

    void longTextGetsTheCeilingAtAnAppend()
    {
        // No frame comes: the appends themselves keep the text near the ceiling once it passes
        // the character mark.
        const LineBuffer::Limits limits{LineBuffer::kTrimThreshold, LineBuffer::kTrimDeletions, 300, 4000};
        LineBuffer buffer(breakerOfWidth(), limits);
        DisplayReference reference(breakerOfWidth(), limits);
        for (int append = 0; append < 20; ++append) {
            buffer.append(numberedLines(append * 400, 400, "\n"));
            reference.append(numberedLines(append * 400, 400, "\n"));
            QVERIFY(buffer.characterCount() < limits.ceilingAtCharacters + 400 * 7);
        }
        expectSameLines(buffer, reference, "at the end");
    }

    void offsetsCountLineBreaksAsReceived_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QByteArray>("text");

        // "aaaaaaaaaa" | "bb" CR LF | "" LF | "c" CR | "d"
        QTest::newRow("wrapped pieces join again") << 5 << 12 << QByteArray("aaaaabb");
        QTest::newRow("CR LF stays whole") << 11 << 15 << QByteArray("b\r\n\n");
        QTest::newRow("half a CR LF") << 12 << 13 << QByteArray("\r");
        QTest::newRow("lone CR") << 15 << 18 << QByteArray("c\rd");
        QTest::newRow("past the end") << 16 << 99 << QByteArray("\rd");
        QTest::newRow("nothing") << 7 << 7 << QByteArray();
    }

    void offsetsCountLineBreaksAsReceived()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QByteArray, text);
        LineBuffer buffer(breakerOfWidth());
        buffer.append("aaaaaaaaaabb\r\n\nc\rd");
        QCOMPARE(buffer.lineCount(), 5);
        QCOMPARE(QByteArray::fromStdString(buffer.text(std::size_t(from), std::size_t(to))), text);
        // Positions and offsets map both ways for every character outside a CR LF.
        for (std::size_t offset = 0; offset <= buffer.characterCount(); ++offset) {
            if (offset == 13)
                continue;
            QCOMPARE(buffer.offsetOf(buffer.positionAt(offset)), offset);
        }
    }

    void serialsKeepTheirCharactersThroughTrims()
    {
        // Numbered words in one paragraph that wraps into many pieces at the top, where the trims
        // take pieces away and the pieces around them join.
        LineBuffer buffer(breakerOfWidth());
        std::string paragraph;
        for (int word = 0; word < 200; ++word)
            paragraph += "w" + std::to_string(1000 + word) + (word % 3 == 0 ? "  " : " ");
        buffer.append(paragraph + "\r\n" + numberedLines(0, 200, "\n"));
        std::vector<std::uint64_t> serials;
        for (int word = 0; word < 200; ++word)
            serials.push_back(buffer.serialAt(buffer.text().find("w" + std::to_string(1000 + word))));

        for (int append = 0; append < 6; ++append)
            buffer.append(numberedLines(200 + append * 20, 20, "\n"));
        const std::string text = buffer.text();
        int kept = 0;
        std::size_t nextKept = text.size();
        // From the last word back: a word still there is found where it stands, a word gone where
        // it stood, before the next word that is still there.
        for (int word = 199; word >= 0; --word) {
            const std::size_t found = text.find("w" + std::to_string(1000 + word));
            const std::size_t offset = buffer.offsetOfSerial(serials[static_cast<std::size_t>(word)]);
            if (found != std::string::npos) {
                QCOMPARE(offset, found);
                nextKept = found;
                ++kept;
            } else {
                QVERIFY2(offset <= nextKept && (word == 0 || offset > 0), qPrintable(QString::number(word)));
            }
        }
        QVERIFY(kept > 20 && kept < 200);
    }

    void charactersKeepTheirSerials_data()
    {
        QTest::addColumn<std::vector<std::string>>("appends");
        // A deleted line brings a lone CR and a lone LF together: the LF keeps its own serial.
        QTest::newRow("a CR and an LF joined") << std::vector<std::string>{"L0\rY\n\n" + numberedLines(0, 250, "\n"), "1", "2"};
        QTest::newRow("wrapped pieces joined")
            << std::vector<std::string>{repeated("abc defgh ", 60) + "\r\n" + numberedLines(0, 250, "\n"), "1", "2", "3"};
    }

    void charactersKeepTheirSerials()
    {
        QFETCH(std::vector<std::string>, appends);
        LineBuffer buffer(breakerOfWidth(40));
        buffer.append(appends.front());
        const std::string before = buffer.text();
        std::vector<std::uint64_t> serials;
        for (std::size_t offset = 0; offset < before.size(); ++offset)
            serials.push_back(buffer.serialAt(offset));
        for (std::size_t append = 1; append < appends.size(); ++append)
            buffer.append(appends[append]);
        // A character found by its serial is the one that had it; one that went maps to the
        // first character after it that stands.
        const std::string after = buffer.text();
        for (std::size_t offset = 0; offset < before.size(); ++offset) {
            const std::size_t now = buffer.offsetOfSerial(serials[offset]);
            QVERIFY(now < after.size());
            if (buffer.serialAt(now) == serials[offset])
                QVERIFY2(after[now] == before[offset], qPrintable(QString::number(offset)));
            else
                QVERIFY(buffer.serialAt(now) > serials[offset] && (now == 0 || buffer.serialAt(now - 1) < serials[offset]));
        }
    }

    void workPerAppendIsBoundedWhateverTheParagraphsLength_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("lines");
        for (const char* kind : {"prose", "random words", "hello world", "one byte", "words", "64-byte lines"}) {
            for (const int lines : {1000, LineBuffer::kCeiling})
                QTest::addRow("%s, %d lines", kind, lines) << QString::fromLatin1(kind) << lines;
        }
    }

    void workPerAppendIsBoundedWhateverTheParagraphsLength()
    {
        QFETCH(QString, kind);
        QFETCH(int, lines);
        // About the data display's own geometry: some 55 characters a line, of many widths.
        Advances advances;
        for (int c = 0; c < 256; ++c)
            advances.of[static_cast<std::size_t>(c)] = 384 + 64 * (c % 5);
        advances.of[' '] = 256;
        advances.of['i'] = advances.of['l'] = advances.of['.'] = 192;
        advances.tabStop = 80 * 64;
        const LineBreaker breaker(advances, 374 * 64);
        constexpr std::size_t kAppend = 2048;
        constexpr std::uint64_t kScreen = 20;
        constexpr std::uint64_t kLineCharacters = 64;

        std::mt19937 random(16);
        std::uint64_t number = 0;
        const auto block = [&] {
            std::string text;
            while (text.size() < kAppend) {
                if (kind == "prose") {
                    text += kSentence;
                } else if (kind == "random words") {
                    text += std::string(std::uniform_int_distribution<std::size_t>(1, 15)(random), 'a' + char(number++ % 26));
                    text += ' ';
                } else if (kind == "hello world") {
                    text += "hello world ";
                } else if (kind == "one byte") {
                    text += 'x';
                } else if (kind == "words") {
                    text += "abcdefg ";
                } else {
                    const std::string line = "t00 " + std::to_string(number++) + " ";
                    text += line + repeated("abcdefg ", 8).substr(0, 62 - line.size()) + "\r\n";
                }
            }
            return text.substr(0, kAppend);
        };

        // Filled up to the lines wanted, with a frame now and then as the display has them.
        LineBuffer buffer(breaker);
        while (buffer.lineCount() < lines) {
            buffer.append(block());
            buffer.applyCeiling();
        }
        std::uint64_t mostScanned = 0;
        std::uint64_t mostPlaced = 0;
        for (int append = 0; append < 30; ++append) {
            const BreakWork before = buffer.work();
            buffer.append(block());
            mostScanned = std::max(mostScanned, buffer.work().charactersScanned - before.charactersScanned);
            mostPlaced = std::max(mostPlaced, buffer.work().linesPlaced - before.linesPlaced);

            // A frame reads every line: each line is placed at most once for it, and each paragraph
            // checked once more at its end.
            const BreakWork beforeFrame = buffer.work();
            const auto shown = std::uint64_t(buffer.lineCount());
            buffer.applyCeiling();
            (void)buffer.line(buffer.lineCount() - 1);
            const std::uint64_t placed = buffer.work().linesPlaced - beforeFrame.linesPlaced;
            const std::string text = buffer.text();
            const auto paragraphs = std::uint64_t(std::count(text.begin(), text.end(), '\n') + 1);
            QVERIFY2(placed <= shown + paragraphs, qPrintable(QStringLiteral("a frame placed %1 lines of %2").arg(placed).arg(shown)));
        }
        // An append scans a few times what it brings and places the few lines each deletion of its
        // trim touches, however long the paragraph it lands in or the one it trims.
        const std::uint64_t scannedBound = 3 * kAppend + kScreen * kLineCharacters;
        QVERIFY2(mostScanned <= scannedBound,
            qPrintable(QStringLiteral("an append scanned %1 characters, more than %2").arg(mostScanned).arg(scannedBound)));
        const std::uint64_t placedBound = 4 * LineBuffer::kTrimDeletions + kScreen;
        QVERIFY2(mostPlaced <= placedBound,
            qPrintable(QStringLiteral("an append placed %1 lines, more than %2").arg(mostPlaced).arg(placedBound)));
    }
};

QTEST_APPLESS_MAIN(LineBufferTest)
#include "tst_linebuffer.moc"
