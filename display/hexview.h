#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

/// The data display's text as a hex dump. Each row shows 16 bytes:
///
///     00000010  48 65 6C 6C 6F 0D 0A 00 FF 20 77 6F 72 6C 64 21  Hello.... world!
///
/// the offset of its first byte from the first byte shown, each byte as two upper-case hex digits
/// with a space between, then the bytes as characters, those outside 0x20-0x7E as '.'. Every row
/// has the same length (a short last row is padded with blanks), and the hex text is the rows with
/// a line break between them. So rows, columns, characters of the hex text and byte offsets map
/// onto one another by arithmetic alone, and a view formats only the rows it shows.
namespace hexview {

inline constexpr std::size_t kBytesPerRow = 16;
/// A row's characters, without its line break.
inline constexpr std::size_t kRowLength = 75;
/// A row's characters in the hex text, its line break included.
inline constexpr std::size_t kRowStride = kRowLength + 1;

constexpr std::size_t rowCount(std::size_t byteCount)
{
    return (byteCount + kBytesPerRow - 1) / kBytesPerRow;
}
/// The row that shows the byte at `offset`.
constexpr std::size_t rowOf(std::size_t offset)
{
    return offset / kBytesPerRow;
}
/// The offset of a row's first byte.
constexpr std::size_t rowStart(std::size_t row)
{
    return row * kBytesPerRow;
}

/// The column of the first hex digit of a row's byte `index` (0 to 15), and of its character.
constexpr std::size_t hexColumn(std::size_t index)
{
    return 10 + 3 * index;
}
constexpr std::size_t charColumn(std::size_t index)
{
    return 59 + index;
}
/// The place between a row's bytes (0 to 16) nearest to the place before `column`: where a click
/// or a caret there stands, in the hex digits as in the characters.
std::size_t boundaryAt(std::size_t column);

/// The rows that show the bytes at offsets [from, from + bytes.size()), each whole, with a line
/// break between them; the rows' other bytes are left blank.
std::string rows(std::size_t from, std::string_view bytes);

/// The length of the hex text of `byteCount` bytes.
std::size_t textLength(std::size_t byteCount);
/// Where a byte's hex digits stand in the hex text.
std::size_t textOffsetOf(std::size_t byteOffset);
/// The byte boundary nearest to the place before a character of the hex text of `byteCount`
/// bytes; the blanks after the last byte are after it.
std::size_t byteOffsetAt(std::size_t byteCount, std::size_t textOffset);

/// The display's bytes at offsets [from, to).
using ByteSource = std::function<std::string(std::size_t from, std::size_t to)>;
/// The characters [from, to) of the hex text of `byteCount` bytes: it formats only the rows they
/// reach, and asks `bytes` only for the bytes of those rows.
std::string text(std::size_t byteCount, std::size_t from, std::size_t to, const ByteSource& bytes);

} // namespace hexview
