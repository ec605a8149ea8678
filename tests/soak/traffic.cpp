/*
 * Builds the byte tables at compile time and makes every peer payload from a seed: each stream
 * keeps to its own two letters, device bytes use none of those letters, and datagrams from 24
 * bytes on carry a "<sender:number:size>" header, so any shown piece can be traced back to its
 * sender.
 */
#include "tests/soak/traffic.h"

#include "tests/soak/seededrandom.h"

#include <array>
#include <cstdio>

namespace soak::traffic {

namespace {

/// Letters that only streams send: A-Z, a-z and the Latin-1 letters from 0xC0 (without the
/// multiplication and division signs), two to an alphabet.
constexpr std::array<unsigned char, 2 * kAlphabets> kStreamLetters = [] {
    // 52 ASCII letters plus the 62 Latin-1 values from 0xC0 to 0xFF, not counting 0xD7 and 0xF7,
    // exactly fill the 114 places that 57 alphabets need.
    std::array<unsigned char, 2 * kAlphabets> letters{};
    std::size_t next = 0;
    for (int c = 'A'; c <= 'Z'; ++c)
        letters[next++] = static_cast<unsigned char>(c);
    for (int c = 'a'; c <= 'z'; ++c)
        letters[next++] = static_cast<unsigned char>(c);
    for (int c = 0xC0; c <= 0xFF && next < letters.size(); ++c) {
        if (c != 0xD7 && c != 0xF7)
            letters[next++] = static_cast<unsigned char>(c);
    }
    return letters;
}();

// The inverse table: entries 2k and 2k+1 both map back to alphabet k, and every other byte maps to
// -1.
constexpr std::array<int, 256> kAlphabetOfCharacter = [] {
    std::array<int, 256> of{};
    of.fill(-1);
    for (std::size_t i = 0; i < kStreamLetters.size(); ++i)
        of[kStreamLetters[i]] = static_cast<int>(i / 2);
    return of;
}();

/// What device bytes are drawn from: every byte that no stream sends, but '<' and NUL.
constexpr std::array<unsigned char, 256> kDeviceCharacters = [] {
    std::array<unsigned char, 256> characters{};
    std::size_t next = 0;
    for (int c = 1; c < 256; ++c) {
        if (c != '<' && kAlphabetOfCharacter[static_cast<std::size_t>(c)] < 0)
            characters[next++] = static_cast<unsigned char>(c);
    }
    return characters;
}();
// 255 non-NUL bytes minus '<' and the 114 stream letters leaves 140, the number of places filled
// in the table above; the draw is limited to that count, so the zeroed tail is never picked.
constexpr std::size_t kDeviceCharacterCount = [] {
    std::size_t count = 0;
    for (int c = 1; c < 256; ++c)
        count += c != '<' && kAlphabetOfCharacter[static_cast<std::size_t>(c)] < 0;
    return count;
}();

} // namespace

int alphabetOf(std::uint64_t stream)
{
    return static_cast<int>(stream % kAlphabets);
}

std::optional<int> alphabetOfCharacter(unsigned char c)
{
    const int alphabet = kAlphabetOfCharacter[c];
    return alphabet < 0 ? std::nullopt : std::optional<int>(alphabet);
}

char streamByte(std::uint64_t stream, std::uint64_t offset)
{
    // One mixed 64-bit word covers each block of 64 offsets, and bit offset % 64 picks the first
    // or the second letter; stream 58, for example, is in alphabet 1 and sends only 'C' and 'D'.
    const std::uint64_t bits = SeededRandom::mix((stream << 40) ^ (offset / 64));
    const std::size_t letter = static_cast<std::size_t>(2 * alphabetOf(stream)) + ((bits >> (offset % 64)) & 1);
    return static_cast<char>(kStreamLetters[letter]);
}

std::string streamBytes(std::uint64_t stream, std::uint64_t offset, std::size_t count)
{
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = streamByte(stream, offset + i);
    return bytes;
}

std::string deviceBytes(std::uint64_t key, std::size_t count, bool nul)
{
    std::string bytes(count, '\0');
    SeededRandom random(key);
    for (char& byte : bytes) {
        // Out of 100 draws: 8 LF, 3 CR, 2 tab, 1 NUL (a space when `nul` is false), 21 spaces, and
        // 65 bytes from the device table.
        const int draw = random.below(100);
        // Mostly printable text in lines, some of every other kind.
        if (draw < 8)
            byte = '\n';
        else if (draw < 11)
            byte = '\r';
        else if (draw < 13)
            byte = '\t';
        else if (draw < 14 && nul)
            byte = '\0';
        else if (draw < 35)
            byte = ' ';
        else
            byte = static_cast<char>(kDeviceCharacters[static_cast<std::size_t>(random.below(static_cast<int>(kDeviceCharacterCount)))]);
    }
    return bytes;
}

std::string datagram(int sender, std::uint64_t number, std::size_t size)
{
    const std::uint64_t key = SeededRandom::mix((static_cast<std::uint64_t>(sender) << 56) ^ number);
    // Below 24 bytes, or when the header would not fit inside `size`, the datagram is device bytes
    // only and has no header; "<1:7:100>" takes 9 bytes, leaving 91 device bytes.
    if (size < kHeaderMost)
        return deviceBytes(key, size, true);
    char header[kHeaderMost + 1];
    const int length = std::snprintf(header, sizeof header, "<%d:%llu:%zu>", sender,
        static_cast<unsigned long long>(number), size);
    if (length <= 0 || static_cast<std::size_t>(length) >= size)
        return deviceBytes(key, size, true);
    return std::string(header, static_cast<std::size_t>(length)) + deviceBytes(key, size - static_cast<std::size_t>(length), true);
}

std::optional<DatagramName> datagramName(const std::string& shown)
{
    int sender = 0;
    unsigned long long number = 0;
    std::size_t size = 0;
    int consumed = 0;
    // %n is written only once the closing '>' has matched, so a zero count rejects a header that
    // is cut off.
    if (shown.empty() || shown[0] != '<'
        || std::sscanf(shown.c_str(), "<%d:%llu:%zu>%n", &sender, &number, &size, &consumed) != 3 || consumed == 0)
        return std::nullopt;
    return DatagramName{sender, number, size};
}

} // namespace soak::traffic
