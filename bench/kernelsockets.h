#pragma once

#include <cstdint>

/// What the kernel reports about the program's sockets, read from /proc/net: the only view of the
/// window's sockets that needs nothing from the window itself.
namespace kernelsockets {

struct UdpCounters {
    std::uint64_t receiveQueueBytes = 0;
    std::uint64_t drops = 0;
};

/// The IPv4 UDP socket bound to `port`; zeros when none is.
UdpCounters udpSocket(std::uint16_t port);

/// Bytes waiting to be read on the connected TCP sockets whose local port is `port` (a server's
/// accepted connections), summed.
std::uint64_t tcpReceiveQueueBytes(std::uint16_t port);

/// net.core.rmem_max: the most SO_RCVBUF can ask for.
std::uint64_t receiveBufferMax();

} // namespace kernelsockets
