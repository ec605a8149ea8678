#pragma once

#include "sockets/interfaceaddresses.h"
#include "sockets/socketapi.h"

#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace net {

/**
 * The socket library over POSIX sockets (Linux).
 *
 * Each handle names an entry in a table: the entry holds a non-blocking descriptor, an eventfd
 * that closesocket() signals and one that holdSends() signals. Every blocking call waits in poll()
 * on the descriptor and the first, a send also on the second, so closing a handle wakes the calls
 * blocked on it and holding its sends wakes its sends. A call in progress holds the entry by shared pointer: the
 * descriptor is closed only when the last such call is done, so its number cannot be reused under
 * a call; closesocket() waits for that (the woken calls return at once) before it returns.
 *
 * Handles are numbered from 1 for the whole process and never reused. The last error is kept per
 * thread, for all instances alike.
 *
 * The host lookup answers the PC's own name from its interfaces (see ownHostAddresses), which
 * `interfaces` lists; any other name goes to the resolver.
 */
class PosixSocketApi final : public SocketApi {
public:
    explicit PosixSocketApi(InterfaceSource interfaces = systemInterfaceAddresses);
    ~PosixSocketApi() override;

    PosixSocketApi(const PosixSocketApi&) = delete;
    PosixSocketApi& operator=(const PosixSocketApi&) = delete;

    int startup(std::uint16_t requestedVersion) override;
    int gethostname(std::string& name) override;
    std::optional<std::vector<std::uint32_t>> gethostbyname(const std::string& name) override;
    SOCKET socket(int family, int type, int protocol) override;
    int bind(SOCKET s, const SocketAddress& address) override;
    int connect(SOCKET s, const SocketAddress& address) override;
    int listen(SOCKET s, int backlog) override;
    SOCKET accept(SOCKET s, SocketAddress* peer) override;
    int recv(SOCKET s, char* buffer, int length, int flags) override;
    int recvfrom(SOCKET s, char* buffer, int length, int flags, SocketAddress* from) override;
    int send(SOCKET s, const char* buffer, int length, int flags) override;
    int sendto(SOCKET s, const char* buffer, int length, int flags, const SocketAddress& to) override;
    int setBroadcast(SOCKET s, int value) override;
    int holdSends(SOCKET s, bool held) override;
    int closesocket(SOCKET s) override;
    int lastError() override;

    /// The receive buffer the kernel granted a datagram socket when it was made, read back (it
    /// caps what was asked at net.core.rmem_max, silently, and reports twice the size for its own
    /// bookkeeping); 0 for a stream socket; nothing for a handle that is not open.
    std::optional<int> receiveBufferSize(SOCKET s) const;

private:
    /// Tests reach the two hooks below through this type alone.
    friend struct PosixSocketApiTestAccess;

    /// The descriptor behind an open handle (to query a socket option), or nothing. It stays
    /// valid only while the handle is open.
    std::optional<int> descriptor(SOCKET s) const;

    /// Sets the calling thread's last error, as a failed call would (for wrappers that inject
    /// failures).
    static void setLastError(int code);

    struct Entry;

    /// The entry of an open handle, or null.
    std::shared_ptr<Entry> lookUp(SOCKET s) const;
    /// The same, with EBADF as the last error when there is none.
    std::shared_ptr<Entry> find(SOCKET s) const;
    /// Enters a new entry in the table under a new handle, or INVALID_SOCKET (the entry is then
    /// dropped, closing its descriptors).
    SOCKET enter(std::shared_ptr<Entry> entry);

    const InterfaceSource interfaces_;
    mutable std::mutex mutex_;
    std::unordered_map<SOCKET, std::shared_ptr<Entry>> table_;
};

} // namespace net
