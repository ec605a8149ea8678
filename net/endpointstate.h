#pragma once

#include "sockets/socketapi.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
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

/// The client a list position maps to.
struct SlotChoice {
    int slot;
    SOCKET socket;
};

/// What freeing a client's slot leaves for the window to do.
struct ReleasedClient {
    /// The list entry to delete; -1 when the client had none.
    int position;
    /// No client is connected any more.
    bool wasLast;
};

/// The state that the window's handlers and every worker share. Each read-modify-write step is one
/// call, serialised by one lock; no blocking socket call is made while it is held.
///
/// The table holds only live clients, each in a slot of its own: a slot is free, waits for a
/// client on a listener, or holds a connection. Acceptors are started only on the listener of the
/// latest server run, so a run that replaced another never shares a slot with it.
class EndpointState {
public:
    SOCKET mainSocket() const { return mainSocket_.load(); }
    /// Puts a successful set-up's socket into MainSocket: the socket it replaces (0: none).
    SOCKET replaceMainSocket(SOCKET s);

    int connectionCount() const;
    /// Lowers the count, but never below 0.
    void lowerConnectionCount();

    /// Closes MainSocket when ConnectionCount is above 0 and zeroes the count when that close
    /// succeeds. The code of a failed close, or nothing.
    std::optional<int> closeIfPositive(SocketApi& sockets);
    /// Zeroes the count and closes MainSocket whatever the count: the code of a failed close.
    std::optional<int> disconnect(SocketApi& sockets);

    void resetSlots();
    CLIENTS slot(int index) const;
    bool anyClientConnected() const;

    /// A new server run on `listener`: the slot its first acceptor takes (the lowest free one), or
    /// nothing when every slot holds a client.
    std::optional<int> startServerRun(SOCKET listener);
    void recordFirstWorker(int index, std::uint32_t workerThread);
    /// The lowest free slot for the next acceptor on `listener`; nothing when the table is full or
    /// `listener` is no longer the server run's.
    std::optional<int> claimNextAcceptor(SOCKET listener);
    /// Gives an acceptor's slot back after its accept failed for good. When the acceptor was an
    /// ended run's, the slot is re-armed for the current run if that has no acceptor (it may have
    /// found no free slot while this one was held): the listener to accept on, or nothing.
    std::optional<SOCKET> releaseAcceptor(int index);
    /// Waits `delay`, or less when `listener` stops being the server run's (it was closed, or the
    /// program ends): true when it still is.
    bool waitWhileServing(SOCKET listener, std::chrono::milliseconds delay);
    /// The program ends: no listener is the server run's any more.
    void stopServing();
    /// A client accepted on `listener`: its slot's record, its entry at the end of the list, and
    /// one more in ConnectionCount; true. When `listener` is no longer the server run's (a mode
    /// change or a new Bind closed it while the accept was under way) the client belongs to no run:
    /// its slot records it, with no entry and not counted; false.
    bool recordConnection(int index, SOCKET s, const std::string& peer, SOCKET listener);
    /// Frees a client's slot, moves every later list position up by one and counts the client out.
    ReleasedClient releaseConnection(int index);
    /// Re-arms a freed slot when no acceptor waits on the server run's listener (the table was
    /// full): that listener, or nothing.
    std::optional<SOCKET> rearm(int index);
    /// The slot's worker ended on a mode change: the connection stays open, served by nobody.
    void abandon(int index);
    /// A connection that no worker serves any more, or nothing.
    std::optional<int> abandonedConnection() const;
    /// The list was cleared: it holds no entry, and no slot one of its own.
    void forgetListPositions();
    /// The lowest slot whose recorded list position is `listIndex`.
    std::optional<SlotChoice> slotForListIndex(int listIndex) const;

    /// Each new ReceiveWorker takes a new number; older ones end at their next mode test.
    std::uint64_t startReceiver() { return ++receiverGeneration_; }
    bool isCurrentReceiver(std::uint64_t generation) const { return receiverGeneration_.load() == generation; }

private:
    /// What a slot's record does not show: which listener its acceptor waits on (0: none), whether
    /// a worker serves its connection, and whether the connection is in ConnectionCount.
    struct SlotLife {
        SOCKET acceptorListener = 0;
        bool served = false;
        bool counted = false;
    };

    std::optional<int> claimLocked(SOCKET listener);
    std::optional<SOCKET> rearmLocked(int index);
    void setServerListenerLocked(SOCKET listener);
    std::optional<int> closeMainLocked(SocketApi& sockets);
    bool anyConnectedLocked() const;

    mutable std::mutex lock_;
    std::atomic<SOCKET> mainSocket_{0};
    int connectionCount_ = 0;
    std::array<CLIENTS, MaxConnections> slots_;
    std::array<SlotLife, MaxConnections> life_;
    /// How many entries the list holds: one for each client recorded since it was last cleared
    /// that has not left.
    int listed_ = 0;
    /// The listener of the latest server run while it is open; 0 otherwise.
    SOCKET serverListener_ = 0;
    /// Signalled whenever serverListener_ changes.
    std::condition_variable serverListenerChanged_;
    std::atomic<std::uint64_t> receiverGeneration_{0};
};

} // namespace net
