/*
 * Runs one TCP row on the window's server bound to a free port. It connects the row's clients and
 * waits until the activity log shows them all accepted. Then it floods from a sender thread while
 * the event loop runs, and waits for every departure to appear in the log. Log counts are taken as
 * differences from counts read at the start. The row then gets its backlog, rates, drain time and
 * a check line.
 */
#include "bench/eventwait.h"
#include "bench/kernelsockets.h"
#include "bench/rowmeter.h"
#include "bench/rowrunners.h"
#include "bench/tcpflood.h"
#include "tests/peers/peers.h"

#include <sys/socket.h>

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kConnectTimeout{5000};
/// The peers' own send buffers stay small, so that the drain measures the program's backlog (its
/// sockets' receive queues and its output queue) rather than the bench's.
constexpr int kClientSendBuffer = 64 * 1024;

const QString kConnected = QStringLiteral("Connection from: ");
const QString kDeparted = QStringLiteral("Disconnect from: ");
const QString kSocketError = QStringLiteral("Socket Error");

} // namespace

RowResult runWindowTcpRow(const RowSpec& row, BenchWindow& window, std::chrono::seconds duration)
{
    RowResult result = namedResult(row);
    const std::uint16_t port = peers::freePort(SOCK_STREAM);
    window.bindTcpServer(port);

    // Counted before connecting, so lines that earlier rows left in the log are not counted again.
    const int connectedBefore = window.logCount(kConnected);
    const int departedBefore = window.logCount(kDeparted);
    const int errorsBefore = window.logCount(kSocketError);
    std::vector<peers::Socket> clients;
    for (int client = 0; client < row.clients; ++client)
        clients.push_back(peers::tcpSender(port, kClientSendBuffer, kConnectTimeout));
    const auto accepted = [&] { return window.logCount(kConnected) - connectedBefore; };
    // If the clients are not all accepted within the connect time-out, the row returns with only
    // its check set, for example "accepted 3 of 4".
    if (!runEventsUntil([&] { return accepted() == row.clients; }, kConnectTimeout)) {
        result.check = "accepted " + std::to_string(accepted()) + " of " + std::to_string(row.clients);
        return result;
    }
    window.clearDisplay();

    RowMeter meter;
    meter.start();
    SenderThread sender([&clients, &row, duration](SenderThread& self, SendTotals& totals) {
        sendTcpFlood(clients, row.payload, duration, self, totals);
    });
    // Runs the window's events while the sender floods, so the program reads during the flood. It
    // is bounded by the duration plus the drain time-out.
    runEventsUntil([&] { return sender.floodEnded(); }, duration + kDrainTimeout);
    meter.floodEnded();
    // Taken when the flood ends: the bytes still waiting in the program's receive queues on this
    // port.
    result.backlogKiB = static_cast<double>(kernelsockets::tcpReceiveQueueBytes(port)) / 1024.0;
    // A departure is posted behind all of that connection's data: once every client's shows, all
    // that was sent has been shown.
    const bool drained
        = runEventsUntil([&] { return window.logCount(kDeparted) - departedBefore == row.clients; }, kDrainTimeout);
    const auto shownAt = Clock::now();
    const SendTotals totals = sender.join();
    meter.finish(result, totals.cpuSeconds);

    // The offered rate counts only the flood's own time, and it is filled in even when the row did
    // not drain.
    result.offeredPerSecond = static_cast<double>(totals.sent) / secondsBetween(totals.start, totals.floodEnd);
    if (!drained) {
        result.check = "not shown within the time-out";
        return result;
    }
    // Every byte sent counts as shown, because the departures were seen after the data. Broken
    // connections are reported in the check line instead.
    result.shown = totals.sent;
    result.shownPerSecond = static_cast<double>(totals.sent) / secondsBetween(totals.start, shownAt);
    result.drainSeconds = secondsBetween(totals.floodEnd, shownAt);
    const int errors = window.logCount(kSocketError) - errorsBefore;
    // Sends that failed on the bench's side and "Socket Error" lines in the log are added together
    // into one count.
    if (totals.refused > 0 || errors > 0)
        result.check = std::to_string(totals.refused + static_cast<std::uint64_t>(errors)) + " connections broke";
    else
        result.check = "ok";
    return result;
}
