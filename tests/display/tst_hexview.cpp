/*
 * Checks the hex dump formatter against hand-written rows, then checks the column and offset
 * mappings a view uses for selection against that same text, and checks that text() reads only the
 * rows a range reaches. Each row shown is an eight-digit address, two blanks, sixteen upper-case
 * byte pairs parted by blanks, two blanks and sixteen characters. Rows are joined by a line break,
 * with none after the last.
 */
#include "display/hexview.h"

#include <QTest>

#include <random>

namespace {

// Gives each byte the low eight bits of at*7, since * binds before &; 7 is odd, so the first 256
// values all differ, and at 37 the value 259 gives 3.
std::string allByteValues(std::size_t size)
{
    std::string bytes;
    for (std::size_t at = 0; at < size; ++at)
        bytes += static_cast<char>(at * 7 & 0xFF);
    return bytes;
}

} // namespace

class HexViewTest final : public QObject {
    Q_OBJECT

private slots:
    void rowsOfKnownBytes_data()
    {
        // from is the first byte's offset: it sets the printed addresses and where in its row the
        // first byte is drawn.
        QTest::addColumn<std::size_t>("from");
        QTest::addColumn<std::string>("bytes");
        QTest::addColumn<std::string>("rows");

        // CR, LF, NUL, 0xFF (and 0x7F, 0x80, 0x1F and tab below) show as dots among the
        // characters; the blank 0x20 shows as itself.
        QTest::newRow("one whole row: printable, line breaks, NUL, 0xFF, a blank")
            << std::size_t{0} << std::string("Hello\r\n\0\xFF world!", 16)
            << std::string("00000000  48 65 6C 6C 6F 0D 0A 00 FF 20 77 6F 72 6C 64 21  Hello.... world!");
        // Twenty bytes fill one row and four of the next; the twelve missing bytes' digits and
        // characters are blanks, so the row keeps its full length.
        QTest::newRow("a short last row, padded to the row's length")
            << std::size_t{0} << std::string("0123456789abcdefOK\x7F\x80")
            << std::string("00000000  30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66  0123456789abcdef\n"
                           "00000010  4F 4B 7F 80                                      OK..            ");
        // 0x1234567C lies twelve bytes into the row at 0x12345670, so four bytes end that row and
        // '!' opens the row at 0x12345680.
        QTest::newRow("from inside a row, far on: the bytes before it blank")
            << std::size_t{0x1234567C} << std::string("~ \x1F\t!")
            << std::string("12345670                                      7E 20 1F 09              ~ ..\n"
                           "12345680  21                                               !               ");
        // No bytes give no text, not a row of blanks, whatever from is.
        QTest::newRow("nothing") << std::size_t{32} << std::string() << std::string();
    }

    void rowsOfKnownBytes()
    {
        QFETCH(std::size_t, from);
        QFETCH(std::string, bytes);
        QFETCH(std::string, rows);

        QCOMPARE(hexview::rows(from, bytes), rows);
    }

    // A click or a caret on a column lands on the byte drawn there, in the digits as in the
    // characters, and a byte's hex text maps back to it: what a view needs for selection.
    void columnsAndOffsetsMapBothWays()
    {
        const std::string bytes = allByteValues(40);
        const std::string text = hexview::rows(0, bytes);
        // The length follows from the byte count alone, so a view can size the text without
        // formatting it.
        QCOMPARE(text.size(), hexview::textLength(bytes.size()));
        for (std::size_t index = 0; index < hexview::kBytesPerRow; ++index) {
            const QByteArray byte = QByteArray(1, bytes[index]).toHex().toUpper();
            QCOMPARE(QByteArray::fromStdString(text.substr(hexview::hexColumn(index), 2)), byte);
            // Both digits of a byte give its boundary, and the blank after them gives the next
            // byte's; in the rows above, byte 1's digits sit at columns 13 and 14 and the blank at
            // 15 gives 2.
            QCOMPARE(hexview::boundaryAt(hexview::hexColumn(index)), index);
            QCOMPARE(hexview::boundaryAt(hexview::hexColumn(index) + 1), index);
            QCOMPARE(hexview::boundaryAt(hexview::hexColumn(index) + 2), index + 1);
            QCOMPARE(hexview::boundaryAt(hexview::charColumn(index)), index);
        }
        // The address columns give the row's first byte; the row's end gives the boundary after
        // its last byte.
        QCOMPARE(hexview::boundaryAt(0), std::size_t{0});
        QCOMPARE(hexview::boundaryAt(hexview::kRowLength), hexview::kBytesPerRow);
        for (std::size_t offset = 0; offset < bytes.size(); ++offset) {
            const std::size_t at = hexview::textOffsetOf(offset);
            QCOMPARE(QByteArray::fromStdString(text.substr(at, 2)), QByteArray(1, bytes[offset]).toHex().toUpper());
            QCOMPARE(hexview::byteOffsetAt(bytes.size(), at), offset);
            // A row takes kRowStride characters of the text, its line break included, so a text
            // offset divided by it is the row.
            QCOMPARE(hexview::rowOf(offset), at / hexview::kRowStride);
        }
        // The blanks after the last byte, among the digits and among the characters, are after it.
        const std::size_t lastRow = hexview::rowOf(bytes.size() - 1) * hexview::kRowStride;
        // With 40 bytes the last row holds 40 % 16 = 8 of them.
        const std::size_t inLastRow = bytes.size() % hexview::kBytesPerRow;
        for (std::size_t column = hexview::hexColumn(inLastRow - 1) + 2; column <= hexview::kRowLength; ++column) {
            // Skips the character columns of bytes that are there; every other blank, from the
            // digits on, must map to the byte count.
            if (column < hexview::charColumn(0) || column >= hexview::charColumn(inLastRow))
                QCOMPARE(hexview::byteOffsetAt(bytes.size(), lastRow + column), bytes.size());
        }
    }

    // Any range of the hex text, as assistive technology asks for it, equals that range of the
    // whole text, and only the rows it reaches are read and formatted.
    void textOfARangeReadsOnlyItsRows()
    {
        // 1000 bytes make 63 rows, the last holding eight.
        const std::string bytes = allByteValues(1000);
        const std::string whole = hexview::rows(0, bytes);
        std::mt19937 random(4);
        for (int range = 0; range < 500; ++range) {
            // Up to ten past the end, so some ranges start beyond the text and must come back
            // empty.
            const std::size_t from = random() % (whole.size() + 10);
            const std::size_t to = from + random() % 300;
            std::size_t asked = 0;
            const std::string text = hexview::text(bytes.size(), from, to, [&](std::size_t first, std::size_t last) {
                asked += last - first;
                return bytes.substr(first, last - first);
            });
            // substr stops at the end of whole, so a range running past it keeps only what exists.
            const std::string expected = from < whole.size() ? whole.substr(from, to - from) : std::string();
            QCOMPARE(text, expected);
            // From the row of from to the row of the last character: at the 76-character stride
            // above, from 70 with 10 characters ends at 79, which is rows 0 and 1, so at most 32
            // bytes may be read.
            const std::size_t rowsReached = expected.empty() ? 0 : (from + expected.size() - 1) / hexview::kRowStride - from / hexview::kRowStride + 1;
            QVERIFY(asked <= rowsReached * hexview::kBytesPerRow);
        }
    }
};

QTEST_APPLESS_MAIN(HexViewTest)
#include "tst_hexview.moc"
