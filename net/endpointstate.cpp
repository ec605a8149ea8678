#include "net/endpointstate.h"

#include <algorithm>
#include <utility>

namespace net {

SOCKET EndpointState::replaceMainSocket(SOCKET s)
{
    std::lock_guard guard(lock_);
    const SOCKET replaced = mainSocket_.exchange(s);
    // The caller closes it: no acceptor may be started on it any more.
    if (replaced == serverListener_)
        setServerListenerLocked(0);
    return replaced;
}

void EndpointState::setServerListenerLocked(SOCKET listener)
{
    serverListener_ = listener;
    serverListenerChanged_.notify_all();
}

int EndpointState::connectionCount() const
{
    std::lock_guard guard(lock_);
    return connectionCount_;
}

void EndpointState::lowerConnectionCount()
{
    std::lock_guard guard(lock_);
    // A count below 0 would make a later server run disable Transmit with a client still connected.
    if (connectionCount_ > 0)
        --connectionCount_;
}

std::optional<int> EndpointState::closeMainLocked(SocketApi& sockets)
{
    const SOCKET main = mainSocket_.load();
    if (sockets.closesocket(main) == SOCKET_ERROR)
        return sockets.lastError();
    if (main == serverListener_)
        setServerListenerLocked(0);
    return std::nullopt;
}

std::optional<int> EndpointState::closeIfPositive(SocketApi& sockets)
{
    std::lock_guard guard(lock_);
    if (connectionCount_ <= 0)
        return std::nullopt;
    if (const auto failure = closeMainLocked(sockets))
        return failure;
    // The clients still connected are counted out: only a later run's clients count from now on.
    connectionCount_ = 0;
    for (SlotLife& life : life_)
        life.counted = false;
    return std::nullopt;
}

std::optional<int> EndpointState::disconnect(SocketApi& sockets)
{
    std::lock_guard guard(lock_);
    connectionCount_ = 0;
    for (SlotLife& life : life_)
        life.counted = false;
    return closeMainLocked(sockets);
}

void EndpointState::resetSlots()
{
    std::lock_guard guard(lock_);
    for (CLIENTS& client : slots_) {
        client.InUse = 0;
        client.Socket = 0;
        client.ListIndex = -1;
    }
    life_ = {};
}

CLIENTS EndpointState::slot(int index) const
{
    std::lock_guard guard(lock_);
    return slots_.at(index);
}

bool EndpointState::anyClientConnected() const
{
    std::lock_guard guard(lock_);
    return anyConnectedLocked();
}

bool EndpointState::anyConnectedLocked() const
{
    return std::any_of(slots_.begin(), slots_.end(), [](const CLIENTS& client) { return client.Socket != 0; });
}

std::optional<int> EndpointState::claimLocked(SOCKET listener)
{
    for (int index = 0; index < MaxConnections; ++index) {
        if (slots_[index].InUse == 0) {
            slots_[index].InUse = 1;
            life_[index].acceptorListener = listener;
            return index;
        }
    }
    return std::nullopt;
}

std::optional<int> EndpointState::startServerRun(SOCKET listener)
{
    std::lock_guard guard(lock_);
    setServerListenerLocked(listener);
    return claimLocked(listener);
}

void EndpointState::recordFirstWorker(int index, std::uint32_t workerThread)
{
    std::lock_guard guard(lock_);
    slots_.at(index).WorkerThread = workerThread;
}

std::optional<int> EndpointState::claimNextAcceptor(SOCKET listener)
{
    std::lock_guard guard(lock_);
    // An acceptor of a replaced run: the current run has an acceptor of its own.
    if (listener == 0 || listener != serverListener_)
        return std::nullopt;
    return claimLocked(listener);
}

std::optional<SOCKET> EndpointState::releaseAcceptor(int index)
{
    std::lock_guard guard(lock_);
    const SOCKET listener = std::exchange(life_.at(index).acceptorListener, 0);
    slots_.at(index).InUse = 0;
    // The current run's own acceptor failed for good (its socket cannot accept): none replaces it.
    if (listener == serverListener_)
        return std::nullopt;
    return rearmLocked(index);
}

bool EndpointState::waitWhileServing(SOCKET listener, std::chrono::milliseconds delay)
{
    std::unique_lock guard(lock_);
    return !serverListenerChanged_.wait_for(guard, delay, [&] { return serverListener_ != listener; });
}

void EndpointState::stopServing()
{
    std::lock_guard guard(lock_);
    setServerListenerLocked(0);
}

bool EndpointState::recordConnection(int index, SOCKET s, const std::string& peer, SOCKET listener)
{
    std::lock_guard guard(lock_);
    CLIENTS& client = slots_.at(index);
    client.Socket = s;
    client.PeerAddress = peer;
    // Counted, a client of an ended run would make the next close step close the closed listener
    // again, and fail; listed, it would show in a mode that has no clients.
    const bool current = listener == serverListener_;
    // Its entry goes at the end of the list.
    client.ListIndex = current ? listed_++ : -1;
    life_[index] = SlotLife{0, true, current};
    if (current)
        ++connectionCount_;
    return current;
}

ReleasedClient EndpointState::releaseConnection(int index)
{
    std::lock_guard guard(lock_);
    CLIENTS& client = slots_.at(index);
    const int position = client.ListIndex;
    client.InUse = 0;
    client.Socket = 0;
    client.ListIndex = -1;
    // A client counted out by an earlier close step is not counted out twice.
    if (life_[index].counted && connectionCount_ > 0)
        --connectionCount_;
    life_[index] = SlotLife{};
    if (position >= 0) {
        --listed_;
        // The entries after the deleted one move up a place; their slots must follow.
        for (CLIENTS& other : slots_) {
            if (other.ListIndex > position)
                --other.ListIndex;
        }
    }
    return ReleasedClient{position, !anyConnectedLocked()};
}

std::optional<SOCKET> EndpointState::rearm(int index)
{
    std::lock_guard guard(lock_);
    return rearmLocked(index);
}

std::optional<SOCKET> EndpointState::rearmLocked(int index)
{
    const bool acceptorWaits = std::any_of(life_.begin(), life_.end(),
        [this](const SlotLife& life) { return life.acceptorListener == serverListener_; });
    if (serverListener_ == 0 || acceptorWaits || slots_.at(index).InUse != 0)
        return std::nullopt;
    slots_[index].InUse = 1;
    life_[index].acceptorListener = serverListener_;
    return serverListener_;
}

void EndpointState::abandon(int index)
{
    std::lock_guard guard(lock_);
    life_.at(index).served = false;
}

std::optional<int> EndpointState::abandonedConnection() const
{
    std::lock_guard guard(lock_);
    for (int index = 0; index < MaxConnections; ++index) {
        if (slots_[index].Socket != 0 && !life_[index].served)
            return index;
    }
    return std::nullopt;
}

void EndpointState::forgetListPositions()
{
    std::lock_guard guard(lock_);
    for (CLIENTS& client : slots_)
        client.ListIndex = -1;
    listed_ = 0;
}

std::optional<SlotChoice> EndpointState::slotForListIndex(int listIndex) const
{
    std::lock_guard guard(lock_);
    // No entry picked: a free slot's -1 must not match it.
    if (listIndex < 0)
        return std::nullopt;
    for (int index = 0; index < MaxConnections; ++index) {
        if (slots_[index].ListIndex == listIndex)
            return SlotChoice{index, slots_[index].Socket};
    }
    return std::nullopt;
}

} // namespace net
