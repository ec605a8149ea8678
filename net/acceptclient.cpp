#include "net/acceptclient.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace net {

namespace {

enum class AcceptFailure {
    /// The program closed the listener itself (a mode change or a new Bind).
    Closed,
    /// The pending connection failed; the next one may well be accepted.
    RetryAtOnce,
    /// Out of descriptors or memory, or a cause unknown: it passes, but not at once.
    WaitOut,
    /// The socket does not listen (a listen that failed): no retry can help.
    Hopeless,
};

AcceptFailure classify(int code)
{
    if (code == closedUnderCallError() || code == EBADF)
        return AcceptFailure::Closed;
    switch (code) {
    // accept(2): Linux passes network errors already pending on the new connection to accept.
    case ECONNABORTED:
    case ENETDOWN:
    case EPROTO:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
        return AcceptFailure::RetryAtOnce;
    case EINVAL:
    case ENOTSOCK:
    case EFAULT:
        return AcceptFailure::Hopeless;
    default: // EMFILE, ENFILE, ENOBUFS, ENOMEM and whatever else: a retry at once would spin a core
        return AcceptFailure::WaitOut;
    }
}

constexpr std::chrono::milliseconds kFirstWait{10};
constexpr std::chrono::milliseconds kLongestWait{1000};

} // namespace

std::optional<SOCKET> acceptClient(const std::shared_ptr<Engine>& engine, SOCKET listener, SocketAddress& peer)
{
    SocketApi& sockets = *engine->sockets;
    bool reported = false;
    std::chrono::milliseconds wait = kFirstWait;
    for (;;) {
        const SOCKET s = sockets.accept(listener, &peer);
        if (s != INVALID_SOCKET)
            return s;
        const int code = sockets.lastError();
        const AcceptFailure failure = classify(code);
        if (failure == AcceptFailure::Closed)
            break;
        // One line for a streak of failures, however long: a flood must not flood the log.
        if (!reported) {
            reported = true;
            engine->output->post([code](Console& console) { console.logLine("accept failed: " + std::to_string(code)); });
        }
        if (failure == AcceptFailure::Hopeless)
            break;
        if (failure == AcceptFailure::WaitOut) {
            if (!engine->state.waitWhileServing(listener, wait))
                break;
            wait = std::min(wait * 2, kLongestWait);
        }
    }
    return std::nullopt;
}

} // namespace net
