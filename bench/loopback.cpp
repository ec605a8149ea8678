#include "bench/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <stdexcept>
#include <string>

namespace loopback {

namespace {

sockaddr_in address(std::uint16_t port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    // htons and htonl put the port and the loopback address in the network byte order that
    // sockaddr_in needs.
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return sa;
}

peers::Socket openSocket(int type)
{
    // A failed socket() gives a negative descriptor, which the check below turns into an
    // exception.
    peers::Socket socket(::socket(AF_INET, type | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0)
        throw std::runtime_error("socket: " + std::to_string(errno));
    return socket;
}

void setOption(const peers::Socket& socket, int option, int value)
{
    if (::setsockopt(socket.fd(), SOL_SOCKET, option, &value, sizeof value) != 0)
        throw std::runtime_error("setsockopt: " + std::to_string(errno));
}

int connectTo(const peers::Socket& socket, std::uint16_t port)
{
    const sockaddr_in sa = address(port);
    return ::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
}

} // namespace

peers::Socket udpSender(std::uint16_t port)
{
    peers::Socket socket = openSocket(SOCK_DGRAM);
    if (connectTo(socket, port) != 0)
        throw std::runtime_error("UDP connect: " + std::to_string(errno));
    return socket;
}

peers::Socket udpReceiver(int receiveBuffer)
{
    peers::Socket socket = openSocket(SOCK_DGRAM);
    // Set before bind, so the buffer is in place before any datagram can arrive.
    setOption(socket, SO_RCVBUF, receiveBuffer);
    // Port 0 lets the kernel choose a free port.
    const sockaddr_in sa = address(0);
    if (::bind(socket.fd(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0)
        throw std::runtime_error("UDP bind: " + std::to_string(errno));
    return socket;
}

int receiveBuffer(const peers::Socket& socket)
{
    int size = 0;
    socklen_t length = sizeof size;
    ::getsockopt(socket.fd(), SOL_SOCKET, SO_RCVBUF, &size, &length);
    return size;
}

peers::Socket tcpClient(std::uint16_t port, int sendBuffer, std::chrono::milliseconds timeout)
{
    peers::Socket socket = openSocket(SOCK_STREAM | SOCK_NONBLOCK);
    setOption(socket, SO_SNDBUF, sendBuffer);
    // A non-blocking connect normally returns EINPROGRESS, so only other errors fail at once.
    if (connectTo(socket, port) != 0 && errno != EINPROGRESS)
        throw std::runtime_error("TCP connect: " + std::to_string(errno));
    pollfd entry{socket.fd(), POLLOUT, 0};
    int error = 0;
    socklen_t length = sizeof error;
    // The connection counts as up only when poll finds the socket writable within the timeout and
    // SO_ERROR reads 0. A time-out or a refused connection throws; error stays 0 when poll itself
    // gave out.
    if (::poll(&entry, 1, static_cast<int>(timeout.count())) != 1
        || ::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
        throw std::runtime_error("TCP connect did not complete: " + std::to_string(error));
    return socket;
}

} // namespace loopback
