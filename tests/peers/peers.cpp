#include "tests/peers/peers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <utility>

namespace peers {

namespace {

sockaddr_in loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int boundSocket(int type, std::uint16_t port = 0)
{
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket");
    sockaddr_in address = loopback(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        throw std::runtime_error("bind");
    }
    return fd;
}

bool readable(int fd, int timeoutMs)
{
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, timeoutMs) == 1;
}

} // namespace

std::uint16_t freePort(int type)
{
    return Socket(boundSocket(type)).localPort();
}

bool canBind(int type, std::uint16_t port)
{
    try {
        Socket(boundSocket(type, port));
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
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
}

std::uint16_t Socket::localPort() const
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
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
    sockaddr_in local = loopback(0);
    if (from
        && (::inet_pton(AF_INET, from, &local.sin_addr) != 1
            || ::bind(socket_.fd(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0))
        throw std::runtime_error("bind");
    sockaddr_in address = loopback(port);
    if (::connect(socket_.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        && (waitForConnect || errno != EINPROGRESS))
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
    return received && received->empty();
}

void TcpClient::finishSending() const
{
    ::shutdown(socket_.fd(), SHUT_WR);
}

void TcpClient::reset()
{
    linger option{1, 0};
    ::setsockopt(socket_.fd(), SOL_SOCKET, SO_LINGER, &option, sizeof option);
    socket_.close();
}

TcpServer::TcpServer(int backlog)
    : socket_(boundSocket(SOCK_STREAM))
{
    ::listen(socket_.fd(), backlog);
}

Socket TcpServer::accept(int timeoutMs) const
{
    if (!readable(socket_.fd(), timeoutMs))
        return Socket();
    return Socket(::accept4(socket_.fd(), nullptr, nullptr, SOCK_CLOEXEC));
}

std::optional<std::string> receiveOn(const Socket& socket, int timeoutMs, std::size_t max)
{
    if (!readable(socket.fd(), timeoutMs))
        return std::nullopt;
    std::string buffer(max, '\0');
    const ssize_t n = ::recv(socket.fd(), buffer.data(), buffer.size(), 0);
    if (n < 0)
        return std::string();
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

void sendOn(const Socket& socket, const std::string& bytes)
{
    ::send(socket.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

} // namespace peers
