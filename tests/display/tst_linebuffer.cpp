#include "tests/display/displayreference.h"
#include "display/linebuffer.h"

#include <QTest>

#include <random>
#include <string>
#include <vector>

namespace {

// Ten units a character, four a blank, a tab stop every forty: short lines, so that a few appends
// pass the trim threshold. At 104 a blank and ten characters fill a line exactly.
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

/// Fails the test, naming the append, where the buffer and the reference part.
void expectSameLines(const LineBuffer& buffer, const DisplayReference& reference, std::size_t append)
{
    const std::string where = "after append " + std::to_string(append);
    QVERIFY2(buffer.text() == reference.text(), where.c_str());
    const std::vector<ReferenceLine> lines = reference.lines();
    QVERIFY2(buffer.lineCount() == static_cast<int>(lines.size()),
        (where + ": " + std::to_string(buffer.lineCount()) + " lines, not " + std::to_string(lines.size())).c_str());
    for (int index = 0; index < buffer.lineCount(); ++index) {
        QVERIFY2(buffer.line(index).text == lines[static_cast<std::size_t>(index)].text,
            (where + ", line " + std::to_string(index) + ": \"" + buffer.line(index).text + "\", not \""
                + lines[static_cast<std::size_t>(index)].text + "\"")
                .c_str());
    }
    QVERIFY2(buffer.characterCount() == reference.text().size(), where.c_str());
}

void appendBoth(LineBuffer& buffer, DisplayReference& reference, const std::vector<std::string>& appends)
{
    for (std::size_t append = 0; append < appends.size(); ++append) {
        buffer.append(appends[append]);
        reference.append(appends[append]);
        expectSameLines(buffer, reference, append);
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

    void ceilingDropsTheOldestLines()
    {
        LineBuffer buffer(breakerOfWidth());
        DisplayReference reference(breakerOfWidth());
        // Each append brings far more lines than a trim takes away.
        std::vector<std::string> appends;
        for (int append = 0; append < 24; ++append)
            appends.push_back(numberedLines(append * 500, 500, "\n"));
        appendBoth(buffer, reference, appends);
        QCOMPARE(buffer.lineCount(), LineBuffer::kCeiling);
        QCOMPARE(buffer.line(buffer.lineCount() - 1).text, std::string("L11999"));
    }

    void newWidthBreaksEverythingAgain()
    {
        LineBuffer buffer(breakerOfWidth());
        const std::string text = repeated("abc defgh\t", 50) + "\r\n" + std::string(300, 'x') + "\n\n" + repeated("ii W", 30);
        buffer.append(text);
        buffer.setBreaker(breakerOfWidth(170));
        QCOMPARE(buffer.text(), text);
        const std::vector<ReferenceLine> lines = referenceLines(text, breakerOfWidth(170));
        QCOMPARE(buffer.lineCount(), int(lines.size()));
        for (int index = 0; index < buffer.lineCount(); ++index)
            QCOMPARE(buffer.line(index).text, lines[static_cast<std::size_t>(index)].text);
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

    void serialsFollowTheirLinesThroughTrims()
    {
        LineBuffer buffer(breakerOfWidth());
        buffer.append(numberedLines(0, 251, "\n"));
        const TextPosition held{100, 2};
        const std::uint64_t serial = buffer.serialOf(held);
        QCOMPARE(buffer.line(held.line).text, std::string("L100"));
        buffer.append("more");
        // Nineteen lines before it went: it stands 19 lines higher, same column.
        QCOMPARE(buffer.positionOf(serial), (TextPosition{81, 2}));
        QCOMPARE(buffer.line(81).text, std::string("L100"));
        // A character of a deleted line maps to the nearest line before it.
        QCOMPARE(buffer.positionOf(buffer.serialOf(TextPosition{0, 0}) + 5).line, 0);
    }
};

QTEST_APPLESS_MAIN(LineBufferTest)
#include "tst_linebuffer.moc"
