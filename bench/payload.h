#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// What the bench's peers send. Sequenced lines carry their number, so arrivals can be checked in
/// the display; the other kinds load the display's line breaking in their own ways.
namespace payload {

enum class Kind {
    /// One line: 'u', a ten-digit sequence number, words, CR LF. As a TCP stream: 64-byte lines,
    /// each naming its client and its number.
    SequencedLine,
    /// Line feeds only: as many lines as bytes.
    Newlines,
    /// 'x' over and over, no line break: one paragraph that only grows.
    RepeatedByte,
    /// "abcdefg " over and over, no line break: a paragraph broken at every word that does not fit.
    Words,
    /// An English paragraph over and over, no line break: words of 1 to 13 letters and punctuation,
    /// so that breaks moved by a trim never line up with the old ones again.
    Prose,
    /// Words of 1 to 15 random letters from a seeded generator, no line break.
    RandomWords,
    /// "hello world " over and over, no line break.
    HelloWorld,
    /// Bytes of every value from a seeded generator: line breaks, NULs, tabs and bytes past ASCII
    /// where they fall.
    Binary,
};

/// Sent once the flood is over and the receiver has read everything before it: when the display
/// ends with it, all that came before has been shown.
inline constexpr std::string_view kEndMarker = "end of flood\r\n";

/// A datagram of `size` bytes (at least 16 for a sequenced line) with sequence number 0.
std::string datagram(Kind kind, std::size_t size);
/// Writes `sequence` into a sequenced line made by datagram(); other kinds stay as they are.
void stamp(Kind kind, std::string& datagram, std::uint64_t sequence);

/// The sequence numbers of the sequenced lines in `text`, in the order they appear.
std::vector<std::uint64_t> sequences(std::string_view text);

/// `bytes` of a stream of `kind` from `client`, for a TCP peer to send over and over.
std::string streamBlock(Kind kind, int client, std::size_t bytes);

} // namespace payload
