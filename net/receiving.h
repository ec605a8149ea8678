#pragma once

#include <algorithm>
#include <string>

namespace net {

/// What the two receive workers share: how much one receive takes, how received bytes read as
/// text, and the line a failed receive on a connection logs.
inline constexpr int kReceiveSize = 2048;

/// Received bytes read as text: they end at the first NUL.
inline std::string textUpToNul(const char* bytes, int count)
{
    return std::string(bytes, std::find(bytes, bytes + count, '\0'));
}

inline std::string socketErrorLine(int code)
{
    return "Socket Error Winsock Error:" + std::to_string(code);
}

} // namespace net
