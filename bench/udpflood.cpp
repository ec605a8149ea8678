#include "bench/udpflood.h"

#include "bench/kernelsockets.h"
#include "tests/peers/peers.h"

#include <sys/socket.h>

#include <thread>

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kBatch{1};
/// Bounds an unpaced flood by count as well as by time.
constexpr std::uint64_t kMaxUnpaced = 200'000'000;
constexpr int kClockChecks = 64; // unpaced sends between clock reads

void sendMarkerWhenRead(const UdpFlood& flood, int fd)
{
    const auto deadline = Clock::now() + flood.drainTimeout;
    while (Clock::now() < deadline) {
        if (kernelsockets::udpSocket(flood.port).receiveQueueBytes == 0)
            break;
        std::this_thread::sleep_for(milliseconds(1));
    }
    // Nothing waits in the socket now, so the marker cannot be dropped and comes last.
    ::send(fd, payload::kEndMarker.data(), payload::kEndMarker.size(), 0);
}

} // namespace

double offeredPerSecond(const SendTotals& totals)
{
    return static_cast<double>(totals.sent + totals.refused) / secondsBetween(totals.start, totals.floodEnd);
}

void sendUdpFlood(const UdpFlood& flood, SenderThread& sender, SendTotals& totals)
{
    const peers::Socket socket = peers::udpSender(flood.port);
    std::string datagram = payload::datagram(flood.kind, flood.size);
    std::uint64_t sequence = 0;
    const auto sendNext = [&] {
        payload::stamp(flood.kind, datagram, sequence++);
        if (::send(socket.fd(), datagram.data(), datagram.size(), MSG_DONTWAIT) == static_cast<ssize_t>(datagram.size()))
            ++totals.sent;
        else
            ++totals.refused;
    };

    totals.start = Clock::now();
    const auto end = totals.start + flood.duration;
    if (flood.rate == 0) {
        while (sequence < kMaxUnpaced && Clock::now() < end) {
            for (int i = 0; i < kClockChecks; ++i)
                sendNext();
        }
    } else {
        const auto rate = static_cast<std::uint64_t>(flood.rate);
        std::uint64_t batch = 0;
        for (auto tick = totals.start; tick < end; tick += kBatch) {
            std::this_thread::sleep_until(tick);
            // Due by the end of this batch: a late wake-up catches up instead of lowering the rate.
            const std::uint64_t due = rate * ++batch * static_cast<std::uint64_t>(kBatch.count()) / 1000;
            while (sequence < due)
                sendNext();
        }
    }
    sender.endFlood();
    sendMarkerWhenRead(flood, socket.fd());
}
