/*
 * Implements the peers helpers on plain POSIX IPv4 sockets bound or connected to 127.0.0.1. Socket
 * owns one descriptor and closes it on destruction, on close and on move-assignment, and every
 * other helper returns or holds one. The anonymous-namespace helpers build the loopback address,
 * open sockets with SOCK_CLOEXEC and turn failed calls into std::runtime_error carrying errno.
 * Waits go through poll with a time-out, so a test fails instead of hanging.
 */
#include "tests/peers/peers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <utility>

namespace peers {

namespace {

// Port and address are put in network byte order; port 0 in a bind lets the kernel pick the port.
sockaddr_in loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

/// Fails with what failed and the error it left.
[[noreturn]] void fail(const std::string& what)
{
    // errno is read here, so fail must be called straight after the failing call, before anything
    // that could change it.
    throw std::runtime_error(what + ": " + std::to_string(errno));
}

Socket openSocket(int type)
{
    // SOCK_CLOEXEC keeps the descriptor from surviving an exec.
    Socket socket(::socket(AF_INET, type | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0)
        fail("socket");
    return socket;
}

void setOption(const Socket& socket, int option, int value)
{
    if (::setsockopt(socket.fd(), SOL_SOCKET, option, &value, sizeof value) != 0)
        fail("setsockopt");
}

void bindToLoopback(const Socket& socket, std::uint16_t port)
{
    const sockaddr_in address = loopback(port);
    if (::bind(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        fail("bind");
}

int connectTo(const Socket& socket, std::uint16_t port)
{
    const sockaddr_in address = loopback(port);
    return ::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

// Port 0 by default, so the kernel assigns a free port, which localPort reads back.
Socket boundSocket(int type, std::uint16_t port = 0)
{
    Socket socket = openSocket(type);
    bindToLoopback(socket, port);
    return socket;
}

bool readable(int fd, int timeoutMs)
{
    pollfd entry{fd, POLLIN, 0};
    // True only when poll reports the single descriptor ready; a time-out (0) and a poll error
    // (-1) both read as not readable.
    return ::poll(&entry, 1, timeoutMs) == 1;
}

} // namespace

std::uint16_t freePort(int type)
{
    // The bound socket is a temporary, closed on return, so the port is only known to have been
    // free at that moment.
    return boundSocket(type).localPort();
}

Socket refusingTcpPort()
{
    // Bound but never listening, so a connect to its port is refused for as long as the returned
    // socket is kept.
    return boundSocket(SOCK_STREAM);
}

bool canBind(int type, std::uint16_t port)
{
    try {
        // The temporary closes at the end of this statement, so a successful probe frees the port
        // again; a failing socket or bind reads as false.
        boundSocket(type, port);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

Socket::Socket(int fd)
    : fd_(fd)
{
}

Socket::Socket(Socket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1))
{
}

Socket& Socket::operator=(Socket&& other) noexcept
{
    // Without this check, self-assignment would close the descriptor and then take the -1 left
    // behind.
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Socket::~Socket()
{
    close();
}

void Socket::close()
{
    // exchange sets fd_ to -1 before the close, so a second close or the destructor does nothing.
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
}

std::uint16_t Socket::localPort() const
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    // The port the kernel bound, back in host order; after a port-0 bind this is the assigned
    // port.
    return ntohs(address.sin_port);
}

int Socket::receiveBufferSize() const
{
    int size = 0;
    socklen_t length = sizeof size;
    ::getsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, &length);
    return size;
}

Socket udpSender(std::uint16_t port)
{
    Socket socket = openSocket(SOCK_DGRAM);
    // Connecting fixes the destination, so the socket can send with plain send and only receives
    // from that port.
    if (connectTo(socket, port) != 0)
        fail("UDP connect");
    return socket;
}

Socket udpReceiver(int receiveBuffer)
{
    Socket socket = openSocket(SOCK_DGRAM);
    setOption(socket, SO_RCVBUF, receiveBuffer);
    bindToLoopback(socket, 0);
    return socket;
}

Socket tcpSender(std::uint16_t port, int sendBuffer, std::chrono::milliseconds timeout)
{
    // Non-blocking, so connect returns at once and the wait below is bounded by timeout.
    Socket socket = openSocket(SOCK_STREAM | SOCK_NONBLOCK);
    setOption(socket, SO_SNDBUF, sendBuffer);
    // EINPROGRESS is the usual answer of a non-blocking connect; any other error fails at once.
    if (connectTo(socket, port) != 0 && errno != EINPROGRESS)
        fail("TCP connect");
    pollfd entry{socket.fd(), POLLOUT, 0};
    int error = 0;
    socklen_t length = sizeof error;
    // Writable within timeout means the handshake ended, and SO_ERROR then tells success (0) from
    // refusal; on a time-out error stays 0, so the message shows 0.
    if (::poll(&entry, 1, static_cast<int>(timeout.count())) != 1
        || ::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
        throw std::runtime_error("TCP connect did not complete: " + std::to_string(error));
    return socket;
}

UdpPeer::UdpPeer()
    : socket_(boundSocket(SOCK_DGRAM))
{
}

void UdpPeer::sendTo(std::uint16_t port, const std::string& bytes) const
{
    sockaddr_in address = loopback(port);
    ::sendto(socket_.fd(), bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

std::optional<std::string> UdpPeer::receive(int timeoutMs) const
{
    if (!readable(socket_.fd(), timeoutMs))
        return std::nullopt;
    // 65536 bytes is more than the largest IPv4 UDP payload, so no datagram is cut short.
    std::string buffer(65536, '\0');
    const ssize_t n = ::recv(socket_.fd(), buffer.data(), buffer.size(), 0);
    if (n < 0)
        return std::nullopt;
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

TcpClient::TcpClient(std::uint16_t port, bool waitForConnect, const char* from)
    : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (waitForConnect ? 0 : SOCK_NONBLOCK), 0))
{
    // Only the address is taken from `from`; port 0 leaves the source port to the kernel at bind.
    sockaddr_in local = loopback(0);
    if (from
        && (::inet_pton(AF_INET, from, &local.sin_addr) != 1
            || ::bind(socket_.fd(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0))
        throw std::runtime_error("bind");
    // Without waiting, the socket is non-blocking and EINPROGRESS counts as success, leaving the
    // connection only begun.
    if (connectTo(socket_, port) != 0 && (waitForConnect || errno != EINPROGRESS))
        throw std::runtime_error("connect");
}

void TcpClient::send(const std::string& bytes) const
{
    sendOn(socket_, bytes);
}

std::optional<std::string> TcpClient::receive(int timeoutMs, std::size_t max) const
{
    return receiveOn(socket_, timeoutMs, max);
}

bool TcpClient::seesEnd(int timeoutMs) const
{
    const auto received = receive(timeoutMs);
    // An empty read marks the end of the stream; nothing arriving within the time-out yields no
    // value, so false.
    return received && received->empty();
}

void TcpClient::finishSending() const
{
    ::shutdown(socket_.fd(), SHUT_WR);
}

void TcpClient::reset()
{
    // Linger on with a zero time makes the close send a reset instead of the orderly end.
    linger option{1, 0};
    ::setsockopt(socket_.fd(), SOL_SOCKET, SO_LINGER, &option, sizeof option);
    socket_.close();
}

// Bound to a kernel-chosen loopback port, then set listening with room for backlog pending
// connections.
TcpServer::TcpServer(int backlog)
    : socket_(boundSocket(SOCK_STREAM))
{
    ::listen(socket_.fd(), backlog);
}

Socket TcpServer::accept(int timeoutMs) const
{
    // With no pending connection within the time-out, the returned Socket holds -1.
    if (!readable(socket_.fd(), timeoutMs))
        return Socket();
    // The peer's address is not asked for; the accepted descriptor gets SOCK_CLOEXEC like the
    // others.
    return Socket(::accept4(socket_.fd(), nullptr, nullptr, SOCK_CLOEXEC));
}

std::optional<std::string> receiveOn(const Socket& socket, int timeoutMs, std::size_t max)
{
    if (!readable(socket.fd(), timeoutMs))
        return std::nullopt;
    std::string buffer(max, '\0');
    const ssize_t n = ::recv(socket.fd(), buffer.data(), buffer.size(), 0);
    // A failed recv comes back as an empty string, the same as the end of the stream.
    if (n < 0)
        return std::string();
    // recv returns 0 at the end of the stream, so the buffer shrinks to empty then.
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

// MSG_NOSIGNAL keeps a send on a connection the other side has closed from raising SIGPIPE.
void sendOn(const Socket& socket, const std::string& bytes)
{
    ::send(socket.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

} // namespace peers
