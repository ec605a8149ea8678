#pragma once

#include <algorithm>
#include <string>

namespace net {

/// What the two receive workers share: how much one receive takes, how received bytes read as
/// text, and the line a failed receive on a connection logs.
inline constexpr int kReceiveSize = 2048;

/// A received block as the display shows it, and its bytes as they came off the socket when they
/// differ from that text (empty otherwise, so that the common case copies nothing).
struct Received {
    std::string text;
    std::string raw;
};

/// Received bytes read as text: they end at the first NUL.
inline Received textUpToNul(const char* bytes, int count)
{
    const char* nul = std::find(bytes, bytes + count, '\0');
    Received block{std::string(bytes, nul), {}};
    if (nul != bytes + count)
        block.raw.assign(bytes, static_cast<std::size_t>(count));
    return block;
}

/// Received bytes shown whole, each NUL as a space.
inline Received textWithNulsAsSpaces(const char* bytes, int count)
{
    Received block{std::string(bytes, static_cast<std::size_t>(count)), {}};
    if (block.text.find('\0') != std::string::npos) {
        block.raw = block.text;
        std::replace(block.text.begin(), block.text.end(), '\0', ' ');
    }
    return block;
}

inline std::string socketErrorLine(int code)
{
    return "Socket Error Winsock Error:" + std::to_string(code);
}

} // namespace net
