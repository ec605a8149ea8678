// The port and address text conversions against independent reference parses.

#include "fuzz/fuzzfailure.h"
#include "sockets/conversion.h"
#include "sockets/socketapi.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <arpa/inet.h>

namespace {

/// Blanks, an optional sign and decimal digits whose value fits in 32 bits. The range is judged
/// on the digits as text, so no arithmetic can overflow on the way.
std::optional<std::int32_t> referenceInt(const std::string& text)
{
    // Only spaces count as leading blanks; empty or all-blank text has no integer.
    std::size_t at = text.find_first_not_of(' ');
    if (at == std::string::npos)
        return std::nullopt;
    // A single sign is taken, so "+-5" fails at the digit check below.
    const bool negative = text[at] == '-';
    if (text[at] == '+' || text[at] == '-')
        ++at;
    const std::string digits = text.substr(at);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    // Leading zeros go; for all zeros find_first_not_of gives npos, clamped to the size, so "000"
    // or "-0" leaves an empty string that reads as 0.
    const std::string significant = digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
    const std::string limit = negative ? "2147483648" : "2147483647";
    // Digit strings of equal length compare as numbers, so "2147483648" passes only when negative
    // and "2147483649" never does.
    if (significant.size() > limit.size() || (significant.size() == limit.size() && significant > limit))
        return std::nullopt;
    // Read into 64 bits so that 2147483648 can be negated: -2147483648 then fits the 32-bit
    // result.
    const std::int64_t value = significant.empty() ? 0 : std::stoll(significant);
    return static_cast<std::int32_t>(negative ? -value : value);
}

/// Four decimal numbers 0..255 without leading zeros, joined by dots: an address's one canonical
/// text. (inet_addr reads a leading zero as octal.)
bool isCanonicalQuad(const std::string& text)
{
    // One empty part to start, so that each dot opens another: "1..2.3" has an empty part and is
    // refused.
    std::vector<std::string> parts(1);
    for (const char c : text) {
        if (c == '.')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    if (parts.size() != 4)
        return false;
    for (const std::string& part : parts) {
        // The length test comes before stoi, so stoi only ever reads up to three digits.
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos
            || (part.size() > 1 && part.front() == '0') || std::stoi(part) > 255)
            return false;
    }
    return true;
}

void checkInteger(const std::string& text)
{
    const std::optional<std::int32_t> expected = referenceInt(text);
    int value = 0;
    try {
        value = net::StrToInt(text);
    } catch (const net::EConvertError& error) {
        // A rejection is right only when the reference also finds no integer, and it must carry
        // the library's own message for this text.
        if (expected)
            fuzzFailure("StrToInt rejected \"" + printable(text) + "\", which is " + std::to_string(*expected));
        // what() is a C string: a NUL in the text ends the message there.
        if (std::string(error.what()) != net::notAnIntegerMessage(text).c_str())
            fuzzFailure("StrToInt rejected \"" + printable(text) + "\" with \"" + printable(error.what()) + "\"");
        // Any text that StrToInt rejects must be rejected as a port too.
        try {
            net::portFromText(text);
        } catch (const net::EConvertError&) {
            return;
        }
        fuzzFailure("portFromText accepted \"" + printable(text) + "\", which StrToInt rejects");
    }
    // An accepted text must give exactly the reference's value.
    if (!expected || *expected != value)
        fuzzFailure("StrToInt read \"" + printable(text) + "\" as " + std::to_string(value));
    // A port is the value's low 16 bits in network byte order: 65537 gives htons(1), and -1 gives
    // 0xFFFF.
    const std::uint16_t port = htons(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value)));
    if (net::portFromText(text) != port)
        fuzzFailure("portFromText of \"" + printable(text) + "\" is not the low 16 bits of " + std::to_string(value));
}

void checkAddressText(const std::string& text)
{
    // inet_addr takes looser forms than the strict parser; whenever both read the text, they must
    // give the same address.
    const std::uint32_t address = net::inet_addr(text);
    const std::optional<std::uint32_t> strict = net::parseDottedAddress(text);
    if (strict && *strict != address)
        fuzzFailure("parseDottedAddress and inet_addr read \"" + printable(text) + "\" differently");
    // A canonical quad must come back unchanged from inet_ntoa and must also pass the strict
    // parser.
    if (isCanonicalQuad(text) && (net::inet_ntoa(address) != text || !strict))
        fuzzFailure("\"" + printable(text) + "\" comes back as \"" + printable(net::inet_ntoa(address)) + "\"");
}

void checkAddressValue(std::uint32_t address)
{
    // The text of any 32-bit value must be a canonical quad that both parsers read back as that
    // value.
    const std::string text = net::inet_ntoa(address);
    if (!isCanonicalQuad(text) || net::inet_addr(text) != address || net::parseDottedAddress(text) != address)
        fuzzFailure("inet_ntoa of " + std::to_string(address) + " gives \"" + printable(text) + "\", which reads back otherwise");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The whole input as text, NUL bytes included, since the length is given.
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkInteger(text);
    checkAddressText(text);
    if (size >= sizeof(std::uint32_t)) {
        std::uint32_t address = 0;
        // The first four bytes, taken in host byte order, also make an address value to print and
        // read back.
        std::memcpy(&address, data, sizeof address);
        checkAddressValue(address);
    }
    return 0;
}
