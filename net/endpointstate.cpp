#include "net/endpointstate.h"

namespace net {

int EndpointState::connectionCount() const
{
    std::lock_guard guard(lock_);
    return connectionCount_;
}

void EndpointState::raiseConnectionCount()
{
    std::lock_guard guard(lock_);
    ++connectionCount_;
}

void EndpointState::lowerConnectionCount()
{
    std::lock_guard guard(lock_);
    // A count below 0 would make a later server run disable Transmit with a client still connected.
    if (connectionCount_ > 0)
        --connectionCount_;
}

std::optional<int> EndpointState::closeIfPositive(SocketApi& sockets)
{
    std::lock_guard guard(lock_);
    if (connectionCount_ <= 0)
        return std::nullopt;
    if (sockets.closesocket(mainSocket_.load()) == SOCKET_ERROR)
        return sockets.lastError();
    connectionCount_ = 0;
    return std::nullopt;
}

std::optional<int> EndpointState::disconnect(SocketApi& sockets)
{
    std::lock_guard guard(lock_);
    connectionCount_ = 0;
    if (sockets.closesocket(mainSocket_.load()) == SOCKET_ERROR)
        return sockets.lastError();
    return std::nullopt;
}

void EndpointState::resetSlots()
{
    std::lock_guard guard(lock_);
    for (CLIENTS& client : slots_) {
        client.InUse = 0;
        client.Socket = 0;
        client.ListIndex = -1;
    }
}

CLIENTS EndpointState::slot(int index) const
{
    std::lock_guard guard(lock_);
    return slots_.at(index);
}

SlotClaim EndpointState::claimLocked(int index)
{
    slots_[index].InUse = 1;
    claimTickets_[index] = ++lastTicket_;
    return SlotClaim{index, lastTicket_};
}

SlotClaim EndpointState::claimFirstSlot()
{
    std::lock_guard guard(lock_);
    return claimLocked(0);
}

void EndpointState::recordFirstWorker(std::uint32_t workerThread)
{
    std::lock_guard guard(lock_);
    slots_[0].WorkerThread = workerThread;
}

std::optional<SlotClaim> EndpointState::claimFreeSlot()
{
    std::lock_guard guard(lock_);
    for (int index = 0; index < MaxConnections; ++index) {
        if (slots_[index].InUse == 0)
            return claimLocked(index);
    }
    return std::nullopt;
}

void EndpointState::releaseAcceptor(SlotClaim claim)
{
    std::lock_guard guard(lock_);
    if (claimTickets_.at(claim.slot) == claim.ticket)
        slots_[claim.slot].InUse = 0;
}

void EndpointState::recordConnection(int index, SOCKET s, const std::string& peer, int listIndex)
{
    std::lock_guard guard(lock_);
    CLIENTS& client = slots_.at(index);
    client.Socket = s;
    client.PeerAddress = peer;
    client.ListIndex = listIndex;
}

int EndpointState::releaseConnection(int index)
{
    std::lock_guard guard(lock_);
    CLIENTS& client = slots_.at(index);
    const int position = client.ListIndex;
    client.InUse = 0;
    client.Socket = 0;
    client.ListIndex = -1;
    if (position < 0)
        return position;
    // The entries after the deleted one move up a place; their slots must follow.
    for (CLIENTS& other : slots_) {
        if (other.ListIndex > position)
            --other.ListIndex;
    }
    return position;
}

SlotClaim EndpointState::rearm(int index)
{
    std::lock_guard guard(lock_);
    return claimLocked(index);
}

std::optional<SlotChoice> EndpointState::slotForListIndex(int listIndex) const
{
    std::lock_guard guard(lock_);
    for (int index = 0; index < MaxConnections; ++index) {
        if (slots_[index].ListIndex == listIndex)
            return SlotChoice{index, slots_[index].Socket};
    }
    return std::nullopt;
}

} // namespace net
