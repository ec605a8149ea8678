/*
 * Looks up the descriptor behind one of the window's socket handles and reports through the kernel
 * what that socket is: its type, whether it listens, its local port and its connected peer.
 */
#include "tests/soak/windowsocket.h"

#include "tests/support/faultysocketapi.h"

#include <netinet/in.h>
#include <sys/socket.h>

namespace soak {

WindowSocket inspect(const FaultySocketApi& sockets, net::SOCKET handle)
{
    WindowSocket seen;
    // A zero handle, or one with no known descriptor, returns everything closed and zeroed.
    const auto descriptor = handle == 0 ? std::nullopt : sockets.descriptor(handle);
    if (!descriptor)
        return seen;
    seen.open = true;
    int value = 0;
    socklen_t length = sizeof value;
    seen.datagram = ::getsockopt(*descriptor, SOL_SOCKET, SO_TYPE, &value, &length) == 0 && value == SOCK_DGRAM;
    // The length is reset before each call because every call writes the size it used back into
    // it.
    length = sizeof value;
    seen.listening = ::getsockopt(*descriptor, SOL_SOCKET, SO_ACCEPTCONN, &value, &length) == 0 && value == 1;
    sockaddr_in address{};
    length = sizeof address;
    if (::getsockname(*descriptor, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        seen.localPort = ntohs(address.sin_port);
    length = sizeof address;
    if (::getpeername(*descriptor, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        seen.connected = true;
        // The peer address stays in network byte order, while both ports are converted to host
        // order.
        seen.peerAddress = address.sin_addr.s_addr;
        seen.peerPort = ntohs(address.sin_port);
    }
    return seen;
}

} // namespace soak
