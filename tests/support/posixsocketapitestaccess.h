#pragma once

#include "sockets/posixsocketapi.h"

#include <optional>

namespace net {

/// What tests may see and do inside the socket library beyond its calls: the descriptor behind a
/// handle (to query its options), and a last error set by hand (to inject a failure).
struct PosixSocketApiTestAccess {
    static std::optional<int> descriptor(const PosixSocketApi& api, SOCKET s) { return api.descriptor(s); }
    static void setLastError(int code) { PosixSocketApi::setLastError(code); }
};

} // namespace net
