/*
 * Turns decimal texts into numbers, raising EConvertError with one shared message for any text
 * that does not convert.
 */
#include "sockets/conversion.h"

#include "sockets/socketapi.h"

#include <cstdint>

namespace net {

std::string notAnIntegerMessage(const std::string& text)
{
    return "'" + text + "' is not a valid integer value";
}

int StrToInt(const std::string& text)
{
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    // Nothing is left after the blanks and sign, so "", "  " and "-" all fail here.
    if (at == text.size())
        throw EConvertError(notAnIntegerMessage(text));
    std::int64_t value = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c < '0' || c > '9')
            throw EConvertError(notAnIntegerMessage(text));
        value = value * 10 + (c - '0');
        // Beyond 32 bits the text names no integer the conversion can hold.
        if (value > (negative ? 2147483648LL : 2147483647LL))
            throw EConvertError(notAnIntegerMessage(text));
    }
    // The bound allows 2147483648 only when negative, so "-2147483648" negates to INT_MIN in 64
    // bits before narrowing.
    return static_cast<int>(negative ? -value : value);
}

std::uint16_t portFromText(const std::string& text)
{
    // A negative value keeps its low 16 bits: "-1" becomes 0xFFFF before the byte swap.
    return htons(static_cast<std::uint16_t>(static_cast<std::uint32_t>(StrToInt(text)) & 0xFFFFu));
}

} // namespace net
