/*
 * Plain POSIX socket helpers for the far end of a test link: UDP and TCP sockets bound to any
 * address on a port the system picks, a send to a dotted address, and waits for a datagram or a
 * connection that give up after a time-out. Socket errors throw std::system_error built from
 * errno; waits that time out return nothing or an invalid socket instead.
 */
#include "tests/netns/linkpeers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace netns {

namespace {

// Room for a datagram longer than the link's MTU, which arrives reassembled.
constexpr std::size_t kLargestDatagram = 65536;

peers::Socket boundToAnyAddress(int type)
{
    // SOCK_CLOEXEC keeps the descriptor out of processes spawned later; the port is left 0 so the
    // kernel picks a free one.
    peers::Socket socket(::socket(AF_INET, type | SOCK_CLOEXEC, 0));
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    // Checked after construction so a failed socket() throws as well; errno then comes from
    // whichever call failed.
    if (socket.fd() < 0 || ::bind(socket.fd(), reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0)
        throw std::system_error(errno, std::generic_category(), "a socket on the link");
    return socket;
}

bool readable(const peers::Socket& socket, int timeoutMs)
{
    pollfd entry{socket.fd(), POLLIN, 0};
    // True only when the one descriptor is ready; 0 on time-out and -1 on error both give false.
    return ::poll(&entry, 1, timeoutMs) == 1;
}

} // namespace

peers::Socket udpSocket()
{
    peers::Socket socket = boundToAnyAddress(SOCK_DGRAM);
    const int on = 1;
    // Needed before sendto may target a broadcast address.
    if (::setsockopt(socket.fd(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
        throw std::system_error(errno, std::generic_category(), "SO_BROADCAST");
    return socket;
}

void sendTo(const peers::Socket& socket, const char* address, std::uint16_t port, const std::string& bytes)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    // inet_pton returns 1 only for a valid dotted IPv4 address; anything else, host names
    // included, throws with the address as the message.
    if (::inet_pton(AF_INET, address, &to.sin_addr) != 1)
        throw std::invalid_argument(address);
    const ssize_t sent = ::sendto(socket.fd(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    // A short send counts as a failure too.
    if (sent != static_cast<ssize_t>(bytes.size()))
        throw std::system_error(errno, std::generic_category(), "sendto");
}

std::optional<Datagram> receiveFrom(const peers::Socket& socket, int timeoutMs)
{
    if (!readable(socket, timeoutMs))
        return std::nullopt;
    // Sized for the largest datagram and cut down to the received length below.
    std::string bytes(kLargestDatagram, '\0');
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n = ::recvfrom(socket.fd(), bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0)
        return std::nullopt;
    bytes.resize(static_cast<std::size_t>(n));
    char address[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &from.sin_addr, address, sizeof address);
    return Datagram{std::move(bytes), address, ntohs(from.sin_port)};
}

peers::Socket tcpListener()
{
    peers::Socket socket = boundToAnyAddress(SOCK_STREAM);
    // Up to 8 pending connections wait for acceptOn.
    if (::listen(socket.fd(), 8) != 0)
        throw std::system_error(errno, std::generic_category(), "listen");
    return socket;
}

peers::Socket acceptOn(const peers::Socket& listener, int timeoutMs)
{
    if (!readable(listener, timeoutMs))
        return peers::Socket();
    // A failed accept4 gives a Socket around -1, the same invalid socket a time-out returns.
    return peers::Socket(::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC));
}

} // namespace netns
