#include "sockets/socketapi.h"

#include <cerrno>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace net {

int closedUnderCallError()
{
    return EINTR;
}

std::string inet_ntoa(std::uint32_t address)
{
    in_addr in{};
    in.s_addr = address;
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &in, text, sizeof text) == nullptr)
        return {};
    return text;
}

std::uint32_t inet_addr(const std::string& text)
{
    if (text.find('\0') != std::string::npos) // not a C text: inet_addr would see only a prefix
        return INADDR_NONE;
    return ::inet_addr(text.c_str());
}

std::optional<std::uint32_t> parseDottedAddress(const std::string& text)
{
    if (text.find('\0') != std::string::npos)
        return std::nullopt;
    in_addr in{};
    if (::inet_pton(AF_INET, text.c_str(), &in) != 1)
        return std::nullopt;
    return in.s_addr;
}

// In parentheses: <netinet/in.h> may define htons as a function-like macro.
std::uint16_t(htons)(std::uint16_t value)
{
    return (::htons)(value);
}

} // namespace net
