#pragma once

namespace net {

/// The three modes the two radio groups choose: UDP (whatever the architecture), TCP client and
/// TCP server.
enum class Mode { Udp, TcpClient, TcpServer };

/// The mode of a protocol index (0 UDP, 1 TCP) and an architecture index (0 Client, 1 Server).
constexpr Mode modeOf(int protocolIndex, int archIndex)
{
    if (protocolIndex == 0)
        return Mode::Udp;
    return archIndex == 0 ? Mode::TcpClient : Mode::TcpServer;
}

} // namespace net
