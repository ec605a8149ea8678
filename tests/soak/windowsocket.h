#pragma once

#include "sockets/socketapi.h"

#include <cstdint>

class FaultySocketApi;

namespace soak {

/// What one of the window's socket handles is, read from the kernel.
struct WindowSocket {
    bool open = false;
    bool datagram = false;
    bool listening = false;
    std::uint16_t localPort = 0;
    /// The other end, when it is connected (address in network order).
    bool connected = false;
    std::uint32_t peerAddress = 0;
    std::uint16_t peerPort = 0;
};

WindowSocket inspect(const FaultySocketApi& sockets, net::SOCKET handle);

} // namespace soak
