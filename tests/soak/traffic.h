#pragma once

#include <cstdint>
#include <optional>
#include <string>

/// What the peers send, made so that every piece the window shows can be traced to where it came
/// from: a stream's bytes come from two letters that belong to it alone, a datagram starts with its
/// sender, number and size; all other traffic uses neither those letters nor '<'.
namespace soak::traffic {

/// Streams run through this many two-letter alphabets before one comes back.
inline constexpr int kAlphabets = 57;

/// Byte `offset` of stream `stream` (each connection that streams to the window is one stream).
char streamByte(std::uint64_t stream, std::uint64_t offset);
std::string streamBytes(std::uint64_t stream, std::uint64_t offset, std::size_t count);
/// The alphabet a stream's bytes come from, and the alphabet a shown character belongs to (none
/// for a character no stream uses).
int alphabetOf(std::uint64_t stream);
std::optional<int> alphabetOfCharacter(unsigned char c);

/// Bytes of the kind devices send (digits, punctuation, blanks, tabs, CR, LF, control and high
/// bytes; NUL only when `nul`), never a stream's letter or '<'.
std::string deviceBytes(std::uint64_t key, std::size_t count, bool nul);

/// Datagram `number` of UDP sender `sender` (1 or 2), `size` bytes. From kHeaderMost bytes on it
/// starts with "<sender:number:size>"; shorter ones are device bytes alone.
inline constexpr std::size_t kHeaderMost = 24;
std::string datagram(int sender, std::uint64_t number, std::size_t size);

/// The sender, number and size named at the start of a shown datagram, if it names them.
struct DatagramName {
    int sender;
    std::uint64_t number;
    std::size_t size;
};
std::optional<DatagramName> datagramName(const std::string& shown);

} // namespace soak::traffic
