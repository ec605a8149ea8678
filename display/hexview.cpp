#include "display/hexview.h"

#include <algorithm>

namespace hexview {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";
constexpr std::size_t kOffsetDigits = 8;

bool printable(unsigned char byte)
{
    return byte >= 0x20 && byte <= 0x7E;
}

/// Adds the row, with blanks for its bytes outside [from, from + bytes.size()).
void appendRow(std::string& out, std::size_t row, std::size_t from, std::string_view bytes)
{
    const std::size_t at = out.size();
    out.append(kRowLength, ' ');
    // Eight digits: the display's ceiling keeps its text far below 4 GiB.
    std::size_t offset = rowStart(row);
    for (std::size_t digit = kOffsetDigits; digit-- > 0; offset >>= 4)
        out[at + digit] = kDigits[offset & 0xF];
    for (std::size_t index = 0; index < kBytesPerRow; ++index) {
        const std::size_t byteOffset = rowStart(row) + index;
        if (byteOffset < from || byteOffset - from >= bytes.size())
            continue;
        const auto byte = static_cast<unsigned char>(bytes[byteOffset - from]);
        out[at + hexColumn(index)] = kDigits[byte >> 4];
        out[at + hexColumn(index) + 1] = kDigits[byte & 0xF];
        out[at + charColumn(index)] = printable(byte) ? static_cast<char>(byte) : '.';
    }
}

} // namespace

std::size_t boundaryAt(std::size_t column)
{
    if (column >= charColumn(0))
        return std::min(column - charColumn(0), kBytesPerRow);
    if (column <= hexColumn(0))
        return 0;
    // A place inside a byte's digits rounds down to before it; the blank after it is after it.
    return std::min((column - hexColumn(0) + 1) / 3, kBytesPerRow);
}

std::string rows(std::size_t from, std::string_view bytes)
{
    std::string out;
    const std::size_t end = from + bytes.size();
    for (std::size_t row = rowOf(from); rowStart(row) < end; ++row) {
        if (!out.empty())
            out += '\n';
        appendRow(out, row, from, bytes);
    }
    return out;
}

std::size_t textLength(std::size_t byteCount)
{
    const std::size_t count = rowCount(byteCount);
    return count == 0 ? 0 : count * kRowStride - 1;
}

std::size_t textOffsetOf(std::size_t byteOffset)
{
    return rowOf(byteOffset) * kRowStride + hexColumn(byteOffset % kBytesPerRow);
}

std::size_t byteOffsetAt(std::size_t byteCount, std::size_t textOffset)
{
    return std::min(byteCount, rowStart(textOffset / kRowStride) + boundaryAt(textOffset % kRowStride));
}

std::string text(std::size_t byteCount, std::size_t from, std::size_t to, const ByteSource& bytes)
{
    to = std::min(to, textLength(byteCount));
    if (from >= to)
        return {};
    const std::size_t firstRow = from / kRowStride;
    const std::size_t lastRow = (to - 1) / kRowStride;
    const std::size_t first = rowStart(firstRow);
    std::string shown = rows(first, bytes(first, std::min(byteCount, rowStart(lastRow + 1))));
    // The range ends with the last row's line break, which only a next row brings.
    if ((to - 1) % kRowStride == kRowLength)
        shown += '\n';
    return shown.substr(from - firstRow * kRowStride, to - from);
}

} // namespace hexview
