#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// What the bench's peers send: text lines that carry their sequence number, so arrivals can be
/// checked in the display.
namespace payload {

enum class Kind {
    /// One line: 'u', a ten-digit sequence number, words, CR LF.
    SequencedLine,
    /// Line feeds only: as many lines as bytes.
    Newlines,
};

/// Sent once the flood is over and the receiver has read everything before it: when the display
/// ends with it, all that came before has been shown.
inline constexpr std::string_view kEndMarker = "end of flood\r\n";

/// A datagram of `size` bytes (at least 16 for a sequenced line) with sequence number 0.
std::string datagram(Kind kind, std::size_t size);
/// Writes `sequence` into a sequenced line made by datagram(); a newline datagram stays as it is.
void stamp(Kind kind, std::string& datagram, std::uint64_t sequence);

/// The sequence numbers of the sequenced lines in `text`, in the order they appear.
std::vector<std::uint64_t> sequences(std::string_view text);

/// A stream of 64-byte lines naming `client`, `bytes` long, for a TCP peer to send over and over.
std::string streamBlock(int client, std::size_t bytes);

} // namespace payload
