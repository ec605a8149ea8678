/*
 * Builds what the bench's peers send: fixed texts repeated to a size, seeded random words or
 * bytes, and sequenced lines whose ten-digit number stamp() writes in place and sequences() reads
 * back from received text. datagram() and streamBlock() send every kind but the sequenced line
 * through unnumbered().
 */
#include "bench/payload.h"

#include <cctype>
#include <cstdio>
#include <random>
#include <stdexcept>

namespace payload {

namespace {

constexpr char kSequenceTag = 'u';
constexpr std::size_t kDigits = 10;
constexpr char kRepeatedByte = 'x';
constexpr std::string_view kWords = "abcdefg ";
constexpr std::string_view kProse
    = "The operator connects the terminal to a device on the bench, types a short command and waits. "
      "A reply arrives: temperatures, voltages, counters, and now and then a warning about an unexpected "
      "configuration. Nothing is lost, although the link is noisy; every frame is checked, acknowledged "
      "and written to the display in order. \"I think it works,\" she said, and we went home. ";
constexpr std::string_view kHelloWorld = "hello world ";
constexpr std::uint32_t kRandomWordsSeed = 20261216;
constexpr std::uint32_t kBinarySeed = 20261213;
constexpr int kLongestRandomWord = 15;
constexpr std::size_t kStreamLine = 64;

/// `size` bytes of `pattern` over and over.
std::string repeated(std::string_view pattern, std::size_t size)
{
    std::string text;
    text.reserve(size);
    // Appends whole copies of the pattern, then only the prefix that still fits: "abcdefg " at
    // size 20 gives two copies and then "abcd".
    while (text.size() < size)
        text += pattern.substr(0, size - text.size());
    return text;
}

/// `size` bytes: `head`, then words, then CR LF.
std::string line(std::string_view head, std::size_t size)
{
    if (size < head.size() + 2)
        throw std::invalid_argument("line too short for its head");
    // The head plus CR LF must fit: the 12-byte sequenced head at size 32 leaves 18 bytes of
    // words.
    return std::string(head) + repeated(kWords, size - 2 - head.size()) + "\r\n";
}

/// `size` bytes of words of 1 to 15 letters, each followed by a blank, the same on every run.
std::string randomWords(std::size_t size)
{
    // A fresh generator with a fixed seed on each call makes the same text for the same size on
    // every run.
    std::mt19937 random(kRandomWordsSeed);
    std::uniform_int_distribution<int> length(1, kLongestRandomWord);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string text;
    // The last word can overshoot size by up to 15 letters and a blank before resize() cuts it
    // back.
    text.reserve(size + kLongestRandomWord + 1);
    while (text.size() < size) {
        for (int count = length(random); count > 0; --count)
            text += static_cast<char>(letter(random));
        text += ' ';
    }
    text.resize(size);
    return text;
}

/// `size` bytes of every value, the same on every run.
std::string binary(std::size_t size)
{
    std::mt19937 random(kBinarySeed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(size, '\0');
    for (char& each : bytes)
        each = static_cast<char>(byte(random));
    return bytes;
}

/// `size` bytes of a kind that carries no number.
std::string unnumbered(Kind kind, std::size_t size)
{
    switch (kind) {
    case Kind::Newlines:
        return std::string(size, '\n');
    case Kind::RepeatedByte:
        return std::string(size, kRepeatedByte);
    case Kind::Words:
        return repeated(kWords, size);
    case Kind::Prose:
        return repeated(kProse, size);
    case Kind::RandomWords:
        return randomWords(size);
    case Kind::HelloWorld:
        return repeated(kHelloWorld, size);
    case Kind::Binary:
        return binary(size);
    case Kind::SequencedLine:
        break;
    }
    throw std::invalid_argument("a sequenced line carries a number");
}

} // namespace

std::string datagram(Kind kind, std::size_t size)
{
    if (kind != Kind::SequencedLine)
        return unnumbered(kind, size);
    // The head is 'u', ten zeros and a blank. The tag sits at index 0 and the digits at 1 to 10,
    // where stamp() writes.
    return line(std::string(1, kSequenceTag) + std::string(kDigits, '0') + " ", size);
}

void stamp(Kind kind, std::string& datagram, std::uint64_t sequence)
{
    if (kind != Kind::SequencedLine)
        return;
    // Writes from the last digit at index 10 back to index 1, so 42 becomes u0000000042. Digits
    // above the tenth are dropped.
    for (std::size_t digit = kDigits; digit > 0; --digit) {
        datagram[digit] = static_cast<char>('0' + sequence % 10);
        sequence /= 10;
    }
}

std::vector<std::uint64_t> sequences(std::string_view text)
{
    std::vector<std::uint64_t> found;
    for (std::size_t at = text.find(kSequenceTag); at != std::string_view::npos; at = text.find(kSequenceTag, at + 1)) {
        if (text.size() - at <= kDigits)
            break;
        std::uint64_t value = 0;
        std::size_t digit = 1;
        for (; digit <= kDigits && std::isdigit(static_cast<unsigned char>(text[at + digit])); ++digit)
            value = value * 10 + static_cast<std::uint64_t>(text[at + digit] - '0');
        // Only a tag followed by ten digits counts, so a 'u' followed by fewer digits is skipped.
        if (digit > kDigits)
            found.push_back(value);
    }
    return found;
}

std::string streamBlock(Kind kind, int client, std::size_t bytes)
{
    if (kind != Kind::SequencedLine)
        return unnumbered(kind, bytes);
    std::string block;
    for (std::size_t number = 0; block.size() < bytes; ++number) {
        char head[32];
        // An 11-byte head: 't', two client digits, a blank, six line digits and a blank. Words and
        // CR LF fill the rest of each 64-byte line.
        std::snprintf(head, sizeof head, "t%02d %06zu ", client, number);
        block += line(head, kStreamLine);
    }
    // The last line is cut at `bytes`, so a block can end mid-line.
    block.resize(bytes);
    return block;
}

} // namespace payload
