#include "net/sendqueues.h"

#include "net/workerthread.h"

namespace net {

SendQueues::SendQueues(std::shared_ptr<SocketApi> sockets, std::shared_ptr<OutputQueue> output)
    : sockets_(std::move(sockets))
    , output_(std::move(output))
{
}

bool SendQueues::submit(SOCKET s, Press press)
{
    bool created = false;
    {
        std::lock_guard guard(lock_);
        auto [found, added] = queues_.try_emplace(s);
        Queue& queue = found->second;
        // An empty queue takes a press of any size: its text is in memory already.
        if (!queue.presses.empty()
            && (queue.presses.size() >= kMaxPresses || queue.bytes + press.bytes > kMaxBytes))
            return false;
        queue.bytes += press.bytes;
        queue.presses.push_back(Waiting{std::move(press)});
        created = added;
    }
    if (created)
        startWorker("send " + std::to_string(s), [self = shared_from_this(), s] { self->run(s); });
    return true;
}

void SendQueues::cancelAll()
{
    std::lock_guard guard(lock_);
    for (auto& [s, queue] : queues_) {
        for (Waiting& waiting : queue.presses)
            waiting.cancelled = true;
        // The hold stays until the sender takes its next press, so a send that has not yet begun
        // is given up as surely as one blocked already.
        if (queue.sending && !queue.held) {
            sockets_->holdSends(s, true);
            queue.held = true;
        }
    }
}

void SendQueues::releaseLocked(SOCKET s, Queue& queue)
{
    if (queue.held) {
        sockets_->holdSends(s, false);
        queue.held = false;
    }
}

void SendQueues::run(SOCKET s)
{
    for (;;) {
        std::function<std::string(SocketApi&, SOCKET)> send;
        std::string line;
        {
            std::lock_guard guard(lock_);
            Queue& queue = queues_.at(s);
            if (queue.presses.empty()) {
                releaseLocked(s, queue);
                queues_.erase(s);
                return;
            }
            Waiting& next = queue.presses.front();
            if (next.cancelled) {
                line = next.press.cancelledLine;
            } else {
                releaseLocked(s, queue);
                send = std::move(next.press.send);
                queue.sending = true;
            }
        }
        if (send)
            line = send(*sockets_, s);
        // Posted before the next press is taken: the lines come in the order pressed.
        output_->post([line = std::move(line)](Console& console) { console.logLine(line); });
        std::lock_guard guard(lock_);
        Queue& queue = queues_.at(s);
        queue.bytes -= queue.presses.front().press.bytes;
        queue.presses.pop_front();
        queue.sending = false;
    }
}

} // namespace net
