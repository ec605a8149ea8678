#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

/// The other end of the wire, played by the test with plain POSIX sockets on 127.0.0.1. Every
/// wait has a time-out, so a failing test fails instead of hanging.
namespace peers {

/// A port on 127.0.0.1 that nothing uses right now.
std::uint16_t freePort(int type);
/// True when a socket of `type` can be bound to `port` on 127.0.0.1 right now.
bool canBind(int type, std::uint16_t port);

class Socket {
public:
    explicit Socket(int fd = -1);
    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket();

    int fd() const { return fd_; }
    std::uint16_t localPort() const;
    /// The receive buffer the kernel gave the socket (it doubles what was asked, for its overhead).
    int receiveBufferSize() const;
    void close();

private:
    int fd_;
};

/// A TCP socket bound to 127.0.0.1 on a port of its own that does not listen: a connect to that
/// port is refused, and no other socket can take the port while this one is open.
Socket refusingTcpPort();

/// A UDP socket connected to 127.0.0.1:`port`, so each send skips the address lookup.
Socket udpSender(std::uint16_t port);
/// A UDP socket bound to 127.0.0.1 on a port of its own, asking for `receiveBuffer` bytes of
/// receive buffer (as the program's socket does).
Socket udpReceiver(int receiveBuffer);
/// A non-blocking TCP connection to 127.0.0.1:`port` with a send buffer of `sendBuffer` bytes, or
/// an exception when it is not up within `timeout`.
Socket tcpSender(std::uint16_t port, int sendBuffer, std::chrono::milliseconds timeout);

/// A UDP socket bound to 127.0.0.1 on a port of its own.
class UdpPeer {
public:
    UdpPeer();
    std::uint16_t port() const { return socket_.localPort(); }
    void sendTo(std::uint16_t port, const std::string& bytes) const;
    /// The next datagram, or nothing within the time-out.
    std::optional<std::string> receive(int timeoutMs = 3000) const;

private:
    Socket socket_;
};

/// A TCP client connected to 127.0.0.1, from 127.0.0.1 or another loopback address.
class TcpClient {
public:
    /// Connects (from the address `from` when given), or fails the construction with an exception.
    /// Without waiting, the connection is only begun (for filling a listener's queue).
    explicit TcpClient(std::uint16_t port, bool waitForConnect = true, const char* from = nullptr);
    std::uint16_t localPort() const { return socket_.localPort(); }
    void send(const std::string& bytes) const;
    /// What arrives within the time-out, at most `max` bytes; empty at the end of the stream.
    std::optional<std::string> receive(int timeoutMs = 3000, std::size_t max = 65536) const;
    /// True once the other side has closed the connection (within the time-out).
    bool seesEnd(int timeoutMs = 3000) const;
    void close() { socket_.close(); }
    /// Ends the sending side in an orderly way; the connection stays open for receiving.
    void finishSending() const;
    /// Closes with a reset instead of an orderly end.
    void reset();

private:
    Socket socket_;
};

/// A TCP server on 127.0.0.1 that accepts one connection at a time.
class TcpServer {
public:
    explicit TcpServer(int backlog = 64);
    std::uint16_t port() const { return socket_.localPort(); }
    /// The next connection, or an invalid socket within the time-out.
    Socket accept(int timeoutMs = 3000) const;

private:
    Socket socket_;
};

/// Reads what arrives on a connected socket within the time-out.
std::optional<std::string> receiveOn(const Socket& socket, int timeoutMs = 3000, std::size_t max = 65536);
void sendOn(const Socket& socket, const std::string& bytes);

} // namespace peers
