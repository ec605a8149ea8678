#pragma once

#include "tests/peers/peers.h"

#include <cstdint>
#include <optional>
#include <string>

/// The far end of the link, played with plain POSIX sockets on every address of the host whose
/// thread opens them (see NetworkPair::runOn). Every wait has a time-out.
namespace netns {

struct Datagram {
    std::string bytes;
    std::string fromAddress;
    std::uint16_t fromPort;
};

/// A UDP socket on a port of its own, allowed to broadcast.
peers::Socket udpSocket();
void sendTo(const peers::Socket& socket, const char* address, std::uint16_t port, const std::string& bytes);
/// The next datagram and where it came from, or nothing within the time-out.
std::optional<Datagram> receiveFrom(const peers::Socket& socket, int timeoutMs = 3000);

/// A listening TCP socket on a port of its own.
peers::Socket tcpListener();
/// The next connection, or an invalid socket within the time-out.
peers::Socket acceptOn(const peers::Socket& listener, int timeoutMs = 3000);

} // namespace netns
