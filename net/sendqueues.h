#pragma once

#include "net/outputqueue.h"
#include "sockets/socketapi.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace net {

/// One press of Transmit, waiting for the sender of its socket.
struct Press {
    /// Sends the press whole on the socket and returns its log line.
    std::function<std::string(SocketApi&, SOCKET)> send;
    /// Its log line when a mode change gives it up before it went out.
    std::string cancelledLine;
    /// Its share of the queue's bound.
    std::size_t bytes = 0;
};

/// One sender per socket. A socket's presses go out one after another, each whole, in the order
/// pressed, and each logs its one line in that order, so two presses never mix their bytes on a
/// connection. A socket with presses waiting has one thread, blocked in its send while the peer
/// reads nothing; a socket with none has no thread at all.
class SendQueues final : public std::enable_shared_from_this<SendQueues> {
public:
    /// A queue that holds this many presses, or that a press would take past this many bytes,
    /// refuses the press: a peer that reads nothing must not make the program hoard memory.
    static constexpr std::size_t kMaxPresses = 64;
    static constexpr std::size_t kMaxBytes = 16 * 1024 * 1024;

    SendQueues(std::shared_ptr<SocketApi> sockets, std::shared_ptr<OutputQueue> output);

    /// Queues a press for `s` and starts its sender when it has none. False when the queue is
    /// full: the press is refused, and the caller reports it.
    bool submit(SOCKET s, Press press);

    /// A mode change, or the end of the program: every press not yet sent is given up with its
    /// cancelled line, and a send under way returns at once.
    void cancelAll();

private:
    struct Waiting {
        Press press;
        bool cancelled = false;
    };
    struct Queue {
        /// The front press is the one being sent; it counts against the bound until it is done.
        std::deque<Waiting> presses;
        std::size_t bytes = 0;
        bool sending = false;
        /// cancelAll() held the socket's sends; the next press lets them through again.
        bool held = false;
    };

    /// The sender of `s`, on a thread of its own until its queue is empty.
    void run(SOCKET s);
    void releaseLocked(SOCKET s, Queue& queue);

    const std::shared_ptr<SocketApi> sockets_;
    const std::shared_ptr<OutputQueue> output_;
    std::mutex lock_;
    /// A socket has a queue exactly while its sender runs.
    std::map<SOCKET, Queue> queues_;
};

} // namespace net
