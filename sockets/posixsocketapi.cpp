#include "sockets/posixsocketapi.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace net {

static_assert(AF_INET_FAMILY == AF_INET);
static_assert(SOCK_STREAM_TYPE == SOCK_STREAM);
static_assert(SOCK_DGRAM_TYPE == SOCK_DGRAM);
static_assert(static_cast<int>(INVALID_SOCKET) == -1);

namespace {

thread_local int tLastError = 0;

/// The next handle to give out, for the whole process, so that no two instances share one.
std::atomic<SOCKET> nextHandle{1};

constexpr int datagramReceiveBuffer = 4 * 1024 * 1024;
constexpr std::size_t hostNameBuffer = 2048;

int fail(int code)
{
    tLastError = code;
    return SOCKET_ERROR;
}

SOCKET failSocket(int code)
{
    tLastError = code;
    return INVALID_SOCKET;
}

sockaddr_in toSockaddr(const SocketAddress& address)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = address.port;
    sa.sin_addr.s_addr = address.address;
    return sa;
}

SocketAddress fromSockaddr(const sockaddr_in& sa, socklen_t length)
{
    if (length < static_cast<socklen_t>(sizeof sa) || sa.sin_family != AF_INET)
        return {};
    return SocketAddress{sa.sin_port, sa.sin_addr.s_addr};
}

/// The system's host name, or nothing with errno set.
std::optional<std::string> systemHostName()
{
    char buffer[hostNameBuffer] = {};
    if (::gethostname(buffer, sizeof buffer) != 0)
        return std::nullopt;
    buffer[sizeof buffer - 1] = '\0';
    return std::string(buffer);
}

/// What closesocket() waits on: the entry's descriptor actually closed. It outlives the entry.
struct Closure {
    std::mutex mutex;
    std::condition_variable closed;
    bool done = false;
    int error = 0;
};

} // namespace

struct PosixSocketApi::Entry {
    Entry(int descriptor, int wakeDescriptor, int holdDescriptor, bool messageBased)
        : fd(descriptor)
        , wakeFd(wakeDescriptor)
        , holdFd(holdDescriptor)
        , messages(messageBased)
    {
    }

    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    /// Runs when the last user is done: only then is the descriptor number free for reuse.
    ~Entry()
    {
        int error = 0;
        if (::close(fd) != 0 && errno != EINTR) // after EINTR the descriptor is closed on Linux
            error = errno;
        ::close(wakeFd);
        ::close(holdFd);
        std::lock_guard lock(closure->mutex);
        closure->done = true;
        closure->error = error;
        closure->closed.notify_all();
    }

    /// Marks the handle closed and wakes every call waiting on it.
    void wake()
    {
        closed.store(true, std::memory_order_release);
        const std::uint64_t one = 1;
        // The counter is never read, so the eventfd stays readable from now on.
        [[maybe_unused]] const auto written = ::write(wakeFd, &one, sizeof one);
    }

    bool isClosed() const { return closed.load(std::memory_order_acquire); }

    /// Holds or lets through the sends. The flag and the eventfd change together, so a send that
    /// sees the eventfd readable finds the flag set, or the hold already lifted and the eventfd
    /// drained: it never spins.
    void holdSends(bool held)
    {
        std::lock_guard lock(holdMutex);
        if (held == sendsHeld.load(std::memory_order_acquire))
            return;
        std::uint64_t count = 1;
        if (held) {
            sendsHeld.store(true, std::memory_order_release);
            [[maybe_unused]] const auto written = ::write(holdFd, &count, sizeof count);
        } else {
            [[maybe_unused]] const auto drained = ::read(holdFd, &count, sizeof count);
            sendsHeld.store(false, std::memory_order_release);
        }
    }

    /// Why a call must not go on (EINTR: the handle was closed; ECANCELED: a send while sends are
    /// held), or 0.
    int stopped(bool sending) const
    {
        if (isClosed())
            return closedUnderCallError();
        if (sending && sendsHeld.load(std::memory_order_acquire))
            return ECANCELED;
        return 0;
    }

    /// Waits until the descriptor reports `events` (or an error or hang-up, which the next call
    /// then reports). False when the handle was closed (EINTR), a send's sends were held
    /// (ECANCELED) or poll() failed, with `error`.
    bool waitFor(short events, int& error, bool sending = false) const
    {
        for (;;) {
            if ((error = stopped(sending)) != 0)
                return false;
            pollfd fds[3] = {{fd, events, 0}, {wakeFd, POLLIN, 0}, {holdFd, POLLIN, 0}};
            const int ready = ::poll(fds, sending ? 3 : 2, -1);
            if (ready < 0) {
                if (errno == EINTR) // a signal: wait on
                    continue;
                error = errno;
                return false;
            }
            if (fds[1].revents != 0) {
                error = closedUnderCallError();
                return false;
            }
            if (fds[2].revents != 0) // held, or lifted again meanwhile: the next pass tells
                continue;
            if (fds[0].revents != 0)
                return true;
        }
    }

    /// Makes a non-blocking call `attempt` behave as a blocking one: retries it after a signal,
    /// and waits for `events` while it says EAGAIN (also after poll said ready: another thread
    /// may have taken the data). Its result, or -1 with `error`.
    template <typename Attempt>
    ssize_t blocking(short events, int& error, Attempt attempt, bool sending = false) const
    {
        for (;;) {
            if ((error = stopped(sending)) != 0)
                return -1;
            const ssize_t result = attempt();
            if (result >= 0)
                return result;
            const int code = errno;
            if (code == EINTR)
                continue;
            if (code != EAGAIN && code != EWOULDBLOCK) {
                error = code;
                return -1;
            }
            if (!waitFor(events, error, sending))
                return -1;
        }
    }

    const int fd;
    const int wakeFd;
    const int holdFd;
    /// Datagram (or other message-based) socket: a receive reports a truncated message.
    const bool messages;
    /// What the kernel granted a datagram socket's receive buffer; set before the entry is shared.
    int receiveBuffer = 0;
    const std::shared_ptr<Closure> closure = std::make_shared<Closure>();

private:
    std::atomic<bool> closed{false};
    std::mutex holdMutex;
    std::atomic<bool> sendsHeld{false};
};

namespace {

/// An entry for a new non-blocking descriptor, or null with `error` (the descriptor is closed).
template <typename Entry>
std::shared_ptr<Entry> makeEntry(int fd, bool messageBased, int& error)
{
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const int holdFd = wakeFd < 0 ? -1 : ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (holdFd < 0) {
        error = errno;
        ::close(fd);
        if (wakeFd >= 0)
            ::close(wakeFd);
        return nullptr;
    }
    try {
        return std::make_shared<Entry>(fd, wakeFd, holdFd, messageBased);
    } catch (const std::bad_alloc&) {
        ::close(fd);
        ::close(wakeFd);
        ::close(holdFd);
        error = ENOMEM;
        return nullptr;
    }
}

} // namespace

PosixSocketApi::PosixSocketApi(InterfaceSource interfaces)
    : interfaces_(std::move(interfaces))
{
}

PosixSocketApi::~PosixSocketApi()
{
    std::unordered_map<SOCKET, std::shared_ptr<Entry>> open;
    {
        std::lock_guard lock(mutex_);
        open.swap(table_);
    }
    for (auto& [handle, entry] : open)
        entry->wake();
}

void PosixSocketApi::setLastError(int code)
{
    tLastError = code;
}

int PosixSocketApi::lastError()
{
    return tLastError;
}

std::shared_ptr<PosixSocketApi::Entry> PosixSocketApi::lookUp(SOCKET s) const
{
    std::lock_guard lock(mutex_);
    const auto it = table_.find(s);
    return it == table_.end() ? nullptr : it->second;
}

std::shared_ptr<PosixSocketApi::Entry> PosixSocketApi::find(SOCKET s) const
{
    auto entry = lookUp(s);
    if (!entry)
        tLastError = EBADF;
    return entry;
}

std::optional<int> PosixSocketApi::descriptor(SOCKET s) const
{
    const auto entry = lookUp(s);
    return entry ? std::optional<int>(entry->fd) : std::nullopt;
}

std::optional<int> PosixSocketApi::receiveBufferSize(SOCKET s) const
{
    const auto entry = lookUp(s);
    return entry ? std::optional<int>(entry->receiveBuffer) : std::nullopt;
}

SOCKET PosixSocketApi::enter(std::shared_ptr<Entry> entry)
{
    SOCKET handle = nextHandle.load(std::memory_order_relaxed);
    do {
        if (handle == INVALID_SOCKET) // all 2^32 - 2 handles given out: none is ever reused
            return failSocket(EMFILE);
    } while (!nextHandle.compare_exchange_weak(handle, handle + 1, std::memory_order_relaxed));

    try {
        std::lock_guard lock(mutex_);
        table_.emplace(handle, std::move(entry));
    } catch (const std::bad_alloc&) {
        return failSocket(ENOMEM);
    }
    return handle;
}

int PosixSocketApi::startup(std::uint16_t)
{
    return 0; // nothing to start on Linux
}

int PosixSocketApi::gethostname(std::string& name)
{
    const auto own = systemHostName();
    if (!own)
        return fail(errno);
    name = *own;
    return 0;
}

std::optional<std::vector<std::uint32_t>> PosixSocketApi::gethostbyname(const std::string& name)
{
    if (name.find('\0') != std::string::npos)
        return std::nullopt;

    // The resolver answers the PC's own name from /etc/hosts, usually with a loopback address:
    // never the one a device has to be given.
    if (systemHostName() == name) {
        auto addresses = ownHostAddresses(interfaces_());
        if (addresses.empty())
            return std::nullopt;
        return addresses;
    }

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM; // one entry per address, not one per socket type
    addrinfo* found = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0)
        return std::nullopt;

    std::vector<std::uint32_t> addresses;
    for (const addrinfo* info = found; info != nullptr; info = info->ai_next) {
        if (info->ai_family != AF_INET || info->ai_addr == nullptr
            || info->ai_addrlen < static_cast<socklen_t>(sizeof(sockaddr_in)))
            continue;
        sockaddr_in sa{};
        std::memcpy(&sa, info->ai_addr, sizeof sa);
        const std::uint32_t address = sa.sin_addr.s_addr;
        if (std::find(addresses.begin(), addresses.end(), address) == addresses.end())
            addresses.push_back(address);
    }
    ::freeaddrinfo(found);

    if (addresses.empty())
        return std::nullopt;
    return addresses;
}

SOCKET PosixSocketApi::socket(int family, int type, int protocol)
{
    const int fd = ::socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
    if (fd < 0)
        return failSocket(errno);

    const int baseType = type & ~(SOCK_NONBLOCK | SOCK_CLOEXEC);
    int granted = 0;
    if (baseType == SOCK_DGRAM) {
        // Best effort: the kernel caps it at net.core.rmem_max without a word, so read it back.
        const int size = datagramReceiveBuffer;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        socklen_t length = sizeof granted;
        ::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &granted, &length);
    }

    int error = 0;
    auto entry = makeEntry<Entry>(fd, baseType != SOCK_STREAM, error);
    if (!entry)
        return failSocket(error);
    entry->receiveBuffer = granted;
    return enter(std::move(entry));
}

int PosixSocketApi::bind(SOCKET s, const SocketAddress& address)
{
    const auto entry = find(s);
    if (!entry)
        return SOCKET_ERROR;
    if (!entry->messages) {
        const int on = 1;
        if (::setsockopt(entry->fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
            return fail(errno);
    }
    const sockaddr_in sa = toSockaddr(address);
    if (::bind(entry->fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0)
        return fail(errno);
    return 0;
}

int PosixSocketApi::connect(SOCKET s, const SocketAddress& address)
{
    const auto entry = find(s);
    if (!entry)
        return SOCKET_ERROR;
    if (entry->isClosed())
        return fail(closedUnderCallError());

    const sockaddr_in sa = toSockaddr(address);
    if (::connect(entry->fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0)
        return 0;
    const int code = errno;
    if (code != EINPROGRESS && code != EINTR) // after EINTR the attempt goes on, as after EINPROGRESS
        return fail(code);

    int error = 0;
    if (!entry->waitFor(POLLOUT, error))
        return fail(error);
    int soError = 0;
    socklen_t length = sizeof soError;
    if (::getsockopt(entry->fd, SOL_SOCKET, SO_ERROR, &soError, &length) != 0)
        return fail(errno);
    if (soError != 0)
        return fail(soError);
    return 0;
}

int PosixSocketApi::listen(SOCKET s, int backlog)
{
    const auto entry = find(s);
    if (!entry)
        return SOCKET_ERROR;
    if (::listen(entry->fd, backlog) != 0) // the kernel clamps a large backlog
        return fail(errno);
    return 0;
}

SOCKET PosixSocketApi::accept(SOCKET s, SocketAddress* peer)
{
    const auto entry = find(s);
    if (!entry)
        return INVALID_SOCKET;

    sockaddr_in sa{};
    socklen_t length = 0;
    int error = 0;
    const auto fd = entry->blocking(POLLIN, error, [&] {
        length = sizeof sa;
        return static_cast<ssize_t>(::accept4(entry->fd, reinterpret_cast<sockaddr*>(&sa), &length,
                                              SOCK_NONBLOCK | SOCK_CLOEXEC));
    });
    if (fd < 0)
        return failSocket(error);

    auto accepted = makeEntry<Entry>(static_cast<int>(fd), false, error);
    if (!accepted)
        return failSocket(error);
    const SOCKET handle = enter(std::move(accepted));
    if (handle != INVALID_SOCKET && peer != nullptr)
        *peer = fromSockaddr(sa, length);
    return handle;
}

int PosixSocketApi::recv(SOCKET s, char* buffer, int length, int flags)
{
    const auto entry = find(s);
    if (!entry)
        return SOCKET_ERROR;
    if (entry->messages) // one datagram, reported as too long when it does not fit
        return recvfrom(s, buffer, length, flags, nullptr);
    if (length < 0)
        return fail(EINVAL);

    int error = 0;
    const ssize_t received = entry->blocking(POLLIN, error, [&] {
        return ::recv(entry->fd, buffer, static_cast<std::size_t>(length), flags);
    });
    if (received < 0)
        return fail(error);
    return static_cast<int>(received);
}

int PosixSocketApi::recvfrom(SOCKET s, char* buffer, int length, int flags, SocketAddress* from)
{
    const auto entry = find(s);
    if (!entry)
        return SOCKET_ERROR;
    if (length < 0)
        return fail(EINVAL);

    // MSG_TRUNC makes a datagram socket return the datagram's real length (and on a stream socket
    // it would discard data, so only there).
    const int extra = entry->messages ? MSG_TRUNC : 0;
    sockaddr_in sa{};
    socklen_t saLength = 0;
    int error = 0;
    const ssize_t received = entry->blocking(POLLIN, error, [&] {
        saLength = sizeof sa;
        return ::recvfrom(entry->fd, buffer, static_cast<std::size_t>(length), flags | extra,
                          reinterpret_cast<sockaddr*>(&sa), &saLength);
    });
    if (received < 0)
        return fail(error);
    if (from != nullptr)
        *from = fromSockaddr(sa, saLength);
    if (entry->messages && received > length) // the datagram is consumed all the same
        return fail(EMSGSIZE);
    return static_cast<int>(received);
}

int PosixSocketApi::send(SOCKET s, const char* buffer, int length, int flags)
{
    const auto entry = find(s);
    if (!entry)
        return SOCKET_ERROR;
    if (length < 0)
        return fail(EINVAL);

    const std::size_t total = static_cast<std::size_t>(length);
    std::size_t sent = 0;
    int error = 0;
    do {
        const ssize_t written = entry->blocking(POLLOUT, error, [&] {
            return ::send(entry->fd, buffer + sent, total - sent, flags | MSG_NOSIGNAL);
        }, /*sending=*/true);
        if (written < 0)
            return fail(error);
        if (entry->messages) // one datagram, sent whole or not at all
            return static_cast<int>(written);
        sent += static_cast<std::size_t>(written);
    } while (sent < total);
    return length;
}

int PosixSocketApi::sendto(SOCKET s, const char* buffer, int length, int flags, const SocketAddress& to)
{
    const auto entry = find(s);
    if (!entry)
        return SOCKET_ERROR;
    if (!entry->messages) // a stream socket sends to its peer
        return send(s, buffer, length, flags);
    if (length < 0)
        return fail(EINVAL);

    const sockaddr_in sa = toSockaddr(to);
    int error = 0;
    const ssize_t written = entry->blocking(POLLOUT, error, [&] {
        return ::sendto(entry->fd, buffer, static_cast<std::size_t>(length), flags | MSG_NOSIGNAL,
                        reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    }, /*sending=*/true);
    if (written < 0)
        return fail(error);
    return static_cast<int>(written);
}

int PosixSocketApi::setBroadcast(SOCKET s, int value)
{
    const auto entry = find(s);
    if (!entry)
        return SOCKET_ERROR;
    if (::setsockopt(entry->fd, SOL_SOCKET, SO_BROADCAST, &value, sizeof value) != 0)
        return fail(errno);
    return 0;
}

int PosixSocketApi::holdSends(SOCKET s, bool held)
{
    const auto entry = find(s);
    if (!entry)
        return SOCKET_ERROR;
    entry->holdSends(held);
    return 0;
}

int PosixSocketApi::closesocket(SOCKET s)
{
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard lock(mutex_);
        const auto it = table_.find(s);
        if (it == table_.end())
            return fail(EBADF);
        entry = std::move(it->second);
        table_.erase(it);
    }
    const auto closure = entry->closure;
    entry->wake();
    entry.reset();

    // The calls woken above return at once; the last of them closes the descriptor.
    std::unique_lock lock(closure->mutex);
    closure->closed.wait(lock, [&] { return closure->done; });
    if (closure->error != 0)
        return fail(closure->error);
    return 0;
}

} // namespace net
