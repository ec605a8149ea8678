/*
 * On the sender's thread, writes each client's stream of one repeated block through non-blocking
 * sends, using poll() to visit only writable sockets, until the duration ends. Sent bytes and
 * broken connections go into the shared totals. The flood is marked over before the clients close.
 */
#include "bench/tcpflood.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <string>

namespace {

// The poll() wait is bounded so the loop reads the clock again even when no socket is writable, so
// the flood outlasts `duration` by at most about this much.
constexpr int kPollMs = 10;

// One client's position in its repeating block: the next send starts at `offset`.
struct Stream {
    std::string block;
    std::size_t offset = 0;
};

} // namespace

void sendTcpFlood(std::vector<peers::Socket>& clients, payload::Kind kind, std::chrono::seconds duration,
    SenderThread& sender, SendTotals& totals)
{
    std::vector<Stream> streams;
    std::vector<pollfd> waits;
    for (std::size_t client = 0; client < clients.size(); ++client) {
        streams.push_back(Stream{payload::streamBlock(kind, static_cast<int>(client), kStreamBlock)});
        waits.push_back(pollfd{clients[client].fd(), POLLOUT, 0});
    }

    totals.start = Clock::now();
    const auto end = totals.start + duration;
    while (Clock::now() < end) {
        if (::poll(waits.data(), waits.size(), kPollMs) <= 0)
            continue;
        for (std::size_t client = 0; client < waits.size(); ++client) {
            if ((waits[client].revents & POLLOUT) == 0)
                continue;
            Stream& stream = streams[client];
            const ssize_t n = ::send(waits[client].fd, stream.block.data() + stream.offset,
                stream.block.size() - stream.offset, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0) {
                totals.sent += static_cast<std::uint64_t>(n);
                // The offset wraps, so the stream is the block again and again without a seam:
                // with a 65536-byte block, offset 65000 and 1000 bytes sent, the next send starts
                // at 464.
                stream.offset = (stream.offset + static_cast<std::size_t>(n)) % stream.block.size();
            } else if (n < 0 && errno != EAGAIN) {
                // A broken connection leaves the flood; poll() ignores a negative descriptor.
                ++totals.refused;
                waits[client].fd = -1;
            }
        }
    }
    // The flood is marked over before the clients close, so the time it records does not include
    // the closing.
    sender.endFlood();
    for (peers::Socket& client : clients)
        client.close();
}
