/*
 * Runs the bare row. A BareReceiver takes a UDP flood from a sender thread on its own port while
 * the UI thread's event loop runs. The kernel's counters and the receiver's totals then become the
 * row's figures.
 */
#include "bench/barereceiver.h"
#include "bench/eventwait.h"
#include "bench/kernelsockets.h"
#include "bench/rowrunners.h"
#include "bench/udpflood.h"

RowResult runBareUdpRow(const RowSpec& row, std::chrono::seconds duration)
{
    RowResult result = namedResult(row);
    // The receiver waits a drain time-out longer than the wait below, so it is still listening
    // when the flood's drain ends.
    BareReceiver receiver(kProgramReceiveBuffer, duration + 2 * kDrainTimeout);
    const UdpFlood flood{receiver.port(), row.payload, row.size, row.rate, duration, kDrainTimeout};
    SenderThread sender([&flood](SenderThread& self, SendTotals& totals) { sendUdpFlood(flood, self, totals); });
    runEventsUntil([&] { return sender.floodEnded(); }, duration + kDrainTimeout);
    // Read before the joins, while the flood's last datagrams may still be queued in the kernel.
    result.backlogKiB = static_cast<double>(kernelsockets::udpSocket(receiver.port()).receiveQueueBytes) / 1024.0;
    const SendTotals totals = sender.join();
    const BareReceiver::Totals received = receiver.join();

    result.drops = kernelsockets::udpSocket(receiver.port()).drops;
    result.programCpuSeconds = received.cpuSeconds;
    result.offeredPerSecond = offeredPerSecond(totals);
    // With no marker there is no end time, so the rate and drain stay unset.
    if (!received.sawMarker) {
        result.check = "marker never came";
        return result;
    }
    result.shown = received.received;
    // For example, 1,000,000 datagrams with start and last 10 s apart give 100,000 per second.
    result.shownPerSecond = static_cast<double>(received.received) / secondsBetween(totals.start, received.last);
    result.drainSeconds = secondsBetween(totals.floodEnd, received.last);
    // The kernel's count of drops and the loop's of arrivals add up to what was sent: the window
    // rows count their arrivals from the same drops column.
    result.check = received.received + *result.drops == totals.sent ? "ok" : "sent != received + drops";
    return result;
}
