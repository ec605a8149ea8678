#pragma once

#include "net/socketapi.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace net {

inline constexpr int MaxConnections = 15;

/// One connection slot of the TCP server.
struct CLIENTS {
    std::uint8_t InUse = 0;
    SOCKET Socket = 0;
    std::string PeerAddress;
    std::uint32_t WorkerThread = 0;
    int ListIndex = -1;
};

/// A slot taken for an acceptor. The ticket tells this claim from a later one of the same slot.
struct SlotClaim {
    int slot;
    std::uint64_t ticket;
};

/// The client a list position maps to.
struct SlotChoice {
    int slot;
    SOCKET socket;
};

/// The state that the window's handlers and every worker share. Each read-modify-write step is one
/// call, serialised by one lock; no blocking socket call is made while it is held.
class EndpointState {
public:
    SOCKET mainSocket() const { return mainSocket_.load(); }
    void setMainSocket(SOCKET s) { mainSocket_.store(s); }

    int connectionCount() const;
    void raiseConnectionCount();
    /// Lowers the count, but never below 0.
    void lowerConnectionCount();

    /// Closes MainSocket when ConnectionCount is above 0 and zeroes the count when that close
    /// succeeds. The code of a failed close, or nothing.
    std::optional<int> closeIfPositive(SocketApi& sockets);
    /// Zeroes the count and closes MainSocket whatever the count: the code of a failed close.
    std::optional<int> disconnect(SocketApi& sockets);

    void resetSlots();
    CLIENTS slot(int index) const;
    /// Bind's claim of slot 0 for the first acceptor, whatever it held.
    SlotClaim claimFirstSlot();
    void recordFirstWorker(std::uint32_t workerThread);
    /// Takes the lowest free slot for the next acceptor.
    std::optional<SlotClaim> claimFreeSlot();
    /// Gives an acceptor's slot back after its accept failed, unless the slot was claimed anew
    /// meanwhile (a new server run puts its first acceptor in slot 0 whatever slot 0 holds).
    void releaseAcceptor(SlotClaim claim);
    void recordConnection(int index, SOCKET s, const std::string& peer, int listIndex);
    /// Frees a departing client's slot and moves every later list position up by one.
    /// Returns the list position to delete.
    int releaseConnection(int index);
    /// Re-arms a freed slot for a new acceptor when the table was full.
    SlotClaim rearm(int index);
    /// The lowest slot whose recorded list position is `listIndex`.
    std::optional<SlotChoice> slotForListIndex(int listIndex) const;

    /// Each new ReceiveWorker takes a new number; older ones end at their next mode test.
    std::uint64_t startReceiver() { return ++receiverGeneration_; }
    bool isCurrentReceiver(std::uint64_t generation) const { return receiverGeneration_.load() == generation; }

private:
    SlotClaim claimLocked(int index);

    mutable std::mutex lock_;
    std::atomic<SOCKET> mainSocket_{0};
    int connectionCount_ = 0;
    std::array<CLIENTS, MaxConnections> slots_;
    std::array<std::uint64_t, MaxConnections> claimTickets_{};
    std::uint64_t lastTicket_ = 0;
    std::atomic<std::uint64_t> receiverGeneration_{0};
};

} // namespace net
