/*
 * Runs one UDP row. It binds the window to a free port, clears the display, and floods datagrams
 * from a sender thread while the event loop runs. It then waits for the display to end with the
 * end marker, which is sent only once the receiving socket is read empty. The kernel's drop count
 * is read next, and the shown sequence numbers are checked against what was sent.
 */
#include "bench/eventwait.h"
#include "bench/kernelsockets.h"
#include "bench/rowmeter.h"
#include "bench/rowrunners.h"
#include "bench/udpflood.h"
#include "tests/peers/peers.h"

#include <sys/socket.h>

#include <algorithm>
#include <functional>

namespace {

/// What the display's text says about the datagrams it shows, given what was sent and dropped.
std::string checkSequences(const RowSpec& row, const std::string& text, const SendTotals& totals, std::uint64_t drops)
{
    // Checked first, because the shown count is the number sent minus the drops.
    if (drops > totals.sent)
        return "more drops than sent";
    // Only sequenced lines carry numbers to check, so any other payload passes here.
    if (row.payload != payload::Kind::SequencedLine)
        return "ok";
    const std::vector<std::uint64_t> shown = payload::sequences(text);
    if (shown.empty())
        return "no numbers shown";
    // greater_equal flags any pair whose earlier number is not below the later one, so a repeat
    // such as 5, 6, 6 also counts as out of order.
    if (std::adjacent_find(shown.begin(), shown.end(), std::greater_equal<>()) != shown.end())
        return "out of order";
    // Numbers are stamped on every attempt, refused ones included, counting from 0: with 1000 sent
    // and 0 refused, the last is 999.
    const std::uint64_t last = totals.sent + totals.refused - 1;
    if (shown.back() > last)
        return "unknown number";
    // With losses, gaps are expected, so only order and range are checked.
    if (drops > 0 || totals.refused > 0)
        return "ok";
    // Nothing lost: the newest half of what the display holds, which its trim has not reached,
    // runs without a gap up to the last one sent.
    const std::size_t tail = std::max<std::size_t>(1, shown.size() / 2);
    // Example: with 10 numbers shown, tail is 5; with last 999, shown[5] must be 995 and the final
    // number 999.
    if (shown.back() != last || shown[shown.size() - tail] != last - (tail - 1))
        return "gap in the newest lines";
    return "ok";
}

} // namespace

RowResult runWindowUdpRow(const RowSpec& row, BenchWindow& window, std::chrono::seconds duration)
{
    RowResult result = namedResult(row);
    const std::uint16_t port = peers::freePort(SOCK_DGRAM);
    window.bindUdp(port);
    window.clearDisplay();

    const UdpFlood flood{port, row.payload, row.size, row.rate, duration, kDrainTimeout};
    RowMeter meter;
    meter.start();
    SenderThread sender([&flood](SenderThread& self, SendTotals& totals) { sendUdpFlood(flood, self, totals); });
    runEventsUntil([&] { return sender.floodEnded(); }, duration + kDrainTimeout);
    meter.floodEnded();
    result.backlogKiB = static_cast<double>(kernelsockets::udpSocket(port).receiveQueueBytes) / 1024.0;
    // Because the marker comes after the socket was read empty, a display ending with it has shown
    // everything that was read.
    const bool drained = runEventsUntil([&] { return window.displayEndsWith(payload::kEndMarker); }, kDrainTimeout);
    const auto shownAt = Clock::now();
    const SendTotals totals = sender.join();
    meter.finish(result, totals.cpuSeconds);

    const std::uint64_t drops = kernelsockets::udpSocket(port).drops;
    result.drops = drops;
    result.offeredPerSecond = offeredPerSecond(totals);
    if (!drained) {
        result.check = "not shown within the time-out";
        return result;
    }
    // Clamped so that the shown count cannot go below zero.
    result.shown = totals.sent - std::min(drops, totals.sent);
    result.shownPerSecond = static_cast<double>(result.shown) / secondsBetween(totals.start, shownAt);
    result.drainSeconds = secondsBetween(totals.floodEnd, shownAt);
    result.check = checkSequences(row, window.form().displayText(), totals, drops);
    return result;
}
