#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace net {

/// A socket handle: a 32-bit number that is never 0 and never reused within the process.
using SOCKET = std::uint32_t;

/// The failure value of socket() and accept(): all bits set, so it compares equal to -1 as int32.
inline constexpr SOCKET INVALID_SOCKET = 0xFFFFFFFFu;

/// The failure value of every other call.
inline constexpr int SOCKET_ERROR = -1;

inline constexpr int AF_INET_FAMILY = 2;
inline constexpr int SOCK_STREAM_TYPE = 1;
inline constexpr int SOCK_DGRAM_TYPE = 2;

/// The IPv4 socket address (`sockaddr_in`): both fields in network byte order.
struct SocketAddress {
    std::uint16_t port = 0;
    std::uint32_t address = 0;
};

/// The code that a call blocked on a handle reports when closesocket() closes that handle under it
/// (EINTR: the blocking call was interrupted by the close).
int closedUnderCallError();

/**
 * The socket library: the calls the program makes, with the results its logic relies on.
 *
 * Every call may be made from any thread. A failing call returns its failure value and leaves its
 * code, a Linux `errno` number, for lastError() on the calling thread.
 */
class SocketApi {
public:
    virtual ~SocketApi() = default;

    /// Starts the library; 0 on success, else an error code (which is not a last-error code).
    virtual int startup(std::uint16_t requestedVersion) = 0;

    /// The host name, or SOCKET_ERROR.
    virtual int gethostname(std::string& name) = 0;

    /// The host's IPv4 addresses (network byte order), or nothing when the lookup finds none. For
    /// the PC's own name: the addresses of its interfaces that are up, in their order, loopback
    /// only when nothing else is up. For any other name: the resolver's, in its order (IPv4 only).
    virtual std::optional<std::vector<std::uint32_t>> gethostbyname(const std::string& name) = 0;

    /// A new handle, or INVALID_SOCKET. Datagram sockets ask for a large receive buffer.
    virtual SOCKET socket(int family, int type, int protocol) = 0;

    /// 0 or SOCKET_ERROR. A stream socket gets SO_REUSEADDR first, so a server port can be bound
    /// again right after its earlier listener closed; a datagram socket does not.
    virtual int bind(SOCKET s, const SocketAddress& address) = 0;

    /// 0 or SOCKET_ERROR. Blocks until the connection is made or refused.
    virtual int connect(SOCKET s, const SocketAddress& address) = 0;

    /// 0 or SOCKET_ERROR; the backlog is passed on as given.
    virtual int listen(SOCKET s, int backlog) = 0;

    /// Blocks for the next client: a new handle and the peer's address, or INVALID_SOCKET.
    virtual SOCKET accept(SOCKET s, SocketAddress* peer) = 0;

    /// Blocks for data: the byte count, 0 at the end of a stream, or SOCKET_ERROR.
    virtual int recv(SOCKET s, char* buffer, int length, int flags) = 0;

    /// Blocks for one datagram: its length (0 for an empty one) or SOCKET_ERROR. A datagram longer
    /// than `length` is discarded and reported as SOCKET_ERROR with EMSGSIZE.
    virtual int recvfrom(SOCKET s, char* buffer, int length, int flags, SocketAddress* from) = 0;

    /// Sends all `length` bytes (blocking as long as needed): `length`, or SOCKET_ERROR.
    virtual int send(SOCKET s, const char* buffer, int length, int flags) = 0;

    /// Sends one datagram: its length or SOCKET_ERROR.
    virtual int sendto(SOCKET s, const char* buffer, int length, int flags, const SocketAddress& to) = 0;

    /// setsockopt(SOL_SOCKET, SO_BROADCAST) with a 32-bit value: 0 or SOCKET_ERROR.
    virtual int setBroadcast(SOCKET s, int value) = 0;

    /// Holds the sends on `s` (`held` true) or lets them through again: 0 or SOCKET_ERROR. While
    /// they are held, a send or sendto blocked on `s` returns SOCKET_ERROR with ECANCELED at once,
    /// and so does every one that starts; the socket stays open and receives go on.
    virtual int holdSends(SOCKET s, bool held) = 0;

    /// Closes the handle: 0 or SOCKET_ERROR. Every call blocked on it returns its failure value at
    /// once with closedUnderCallError(); any later call on it fails with EBADF.
    virtual int closesocket(SOCKET s) = 0;

    /// The code of the last failed call on this thread.
    virtual int lastError() = 0;
};

/// Dotted-decimal text of an address in network byte order.
std::string inet_ntoa(std::uint32_t address);

/// The address in network byte order of any text inet_addr(3) accepts; 0xFFFFFFFF (which is also
/// 255.255.255.255) when it accepts none.
std::uint32_t inet_addr(const std::string& text);

/// The address of a strict dotted-decimal text ("a.b.c.d"), or nothing.
std::optional<std::uint32_t> parseDottedAddress(const std::string& text);

/// The value in network byte order. The name stands in parentheses because <netinet/in.h> may
/// define htons as a function-like macro (glibc does when optimizing); where that header is
/// included, call it as `(net::htons)(value)`.
std::uint16_t(htons)(std::uint16_t value);

} // namespace net
