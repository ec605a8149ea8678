#pragma once

#include "tests/peers/peers.h"

#include <chrono>
#include <cstdint>

/// The bench's own plain POSIX sockets, all on 127.0.0.1.
namespace loopback {

/// A UDP socket connected to 127.0.0.1:`port`, so each send skips the address lookup.
peers::Socket udpSender(std::uint16_t port);

/// A UDP socket bound to 127.0.0.1 on a port of its own, asking for `receiveBuffer` bytes of
/// receive buffer as the program's socket does.
peers::Socket udpReceiver(int receiveBuffer);

/// The receive buffer the kernel gave `socket` (it doubles what was asked, for its overhead).
int receiveBuffer(const peers::Socket& socket);

/// A non-blocking TCP connection to 127.0.0.1:`port` with a send buffer of `sendBuffer` bytes, or
/// an exception when it is not up within `timeout`.
peers::Socket tcpClient(std::uint16_t port, int sendBuffer, std::chrono::milliseconds timeout);

} // namespace loopback
