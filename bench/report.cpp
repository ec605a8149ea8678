/*
 * Prints the run's report to stdout: a heading with the run's setting, one table line per row, a
 * legend for the columns, and then the targets from printTargets(). Every optional figure prints
 * as a dash when absent. The floor row's p99 is repeated beside each row that has a p99 of its
 * own.
 */
#include "bench/report.h"

#include "bench/figureformat.h"
#include "bench/targets.h"

#include <cstdio>
#include <optional>

namespace {

std::string orDash(const std::optional<double>& value, const char* pattern)
{
    return value ? formatNumber(pattern, *value) : "-";
}

std::string count(const RowResult& row)
{
    // TCP rows count bytes, so they show their total in MB; datagram rows show a count.
    return row.bytes ? formatNumber("%.1f MB", static_cast<double>(row.shown) / kMega)
                     : formatCount(row.shown);
}

void printTable(const std::vector<RowResult>& rows)
{
    // Looked up once: the floor row's p99, or nothing when that row or its p99 is missing.
    const std::optional<double> floor = floorP99Ms(rows);
    std::printf("%-26s %13s %13s %11s %9s %9s %6s %6s %7s %7s %7s %7s %7s %7s  %s\n", "row", "offered", "shown",
        "shown n", "drops", "queue KiB", "cpu s", "UI s", "peak MB", "RSS MB", "p50 ms", "p99 ms", "floor", "drain s",
        "check");
    // One line per row in the order given, with the same field widths as the heading so the
    // columns line up.
    for (const RowResult& row : rows) {
        // The strings from formatRate() and the others are temporaries that live until printf
        // returns, so their c_str() pointers stay valid for the call. Rates and counts print as
        // dashes when nothing was offered or the drain never completed.
        std::printf("%-26s %13s %13s %11s %9s %9s %6s %6s %7s %7s %7s %7s %7s %7s  %s\n", row.label.c_str(),
            row.offeredPerSecond > 0 ? formatRate(row, row.offeredPerSecond).c_str() : "-",
            row.drainSeconds ? formatRate(row, row.shownPerSecond).c_str() : "-",
            row.drainSeconds ? count(row).c_str() : "-",
            row.drops ? formatCount(*row.drops).c_str() : "-",
            orDash(row.backlogKiB, "%.0f").c_str(), formatNumber("%.2f", row.programCpuSeconds).c_str(),
            orDash(row.uiCpuSeconds, "%.2f").c_str(), orDash(row.peakMB, "%.1f").c_str(),
            orDash(row.afterMB, "%.1f").c_str(), orDash(row.lagP50Ms, "%.2f").c_str(),
            orDash(row.lagP99Ms, "%.2f").c_str(), orDash(row.lagP99Ms ? floor : std::nullopt, "%.2f").c_str(),
            orDash(row.drainSeconds, "%.3f").c_str(), row.check.c_str());
    }
}

void printLegend()
{
    std::printf("\n"
                "TCP rows  one client (or 15) sending as fast as the window takes it: 64 B lines\n"
                "          (CR LF, naming client and number), one byte ('x' over and over), words\n"
                "          (\"abcdefg \" over and over), prose (an English paragraph over and over),\n"
                "          random words (1 to 15 letters, seeded) or \"hello world \" over and over;\n"
                "          all but the first have no line break at all\n"
                "offered   what the bench tried to send, per second of flood\n"
                "shown     what reached the display model, per second from the first send until the last was\n"
                "          shown; shown n = sent - drops (UDP), all bytes sent (TCP)\n"
                "drops     kernel drops at the receiving socket (/proc/net/udp)\n"
                "queue KiB the receiving socket(s)' kernel receive queue when the flood ended\n"
                "cpu s     process CPU from the flood's start to the drain's end, less the bench's senders\n"
                "          (bare row: its receiving thread); UI s: the UI thread's own share, with the bench's\n"
                "          checks on it (a 5 ms timer; in the drain, a look at the display's text or, on\n"
                "          TCP, the log's every 5 ms)\n"
                "peak MB   VmHWM over the row (reset at its start, after malloc_trim); RSS MB: VmRSS after it\n"
                "p50/p99   how late the UI thread ran a 5 ms timer during the flood\n"
                "floor     the p99 of the row without traffic: how late the same timer runs on this machine\n"
                "          when the program has nothing to do; a p99 near it is the machine's, not the program's\n"
                "drain s   from the flood's end until everything sent was shown\n");
}

} // namespace

void printReport(const RunSetting& setting, const std::vector<RowResult>& rows)
{
    std::printf("Ondara flood benchmark: %d s per row, Qt %s on %s, %u cores, all traffic on 127.0.0.1\n",
        setting.seconds, setting.qtVersion.c_str(), setting.platform.c_str(), setting.cores);
    // Sets the receive buffer asked for beside what the kernel granted the program and the bare
    // loop.
    std::printf("net.core.rmem_max = %llu; SO_RCVBUF asked %d; the kernel grants the program's UDP socket %d, "
                "the bare loop's %d\n\n",
        setting.receiveBufferMax, setting.receiveBufferAsked, setting.programReceiveBufferGranted,
        setting.receiveBufferGranted);
    printTable(rows);
    printLegend();
    printTargets(rows);
    // stdout to a pipe or file is fully buffered; the flush puts the whole report out now.
    std::fflush(stdout);
}
