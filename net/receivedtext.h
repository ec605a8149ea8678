#pragma once

#include <algorithm>
#include <string>

namespace net {

/// Received bytes read as text: they end at the first NUL.
inline std::string textUpToNul(const char* bytes, int count)
{
    return std::string(bytes, std::find(bytes, bytes + count, '\0'));
}

} // namespace net
