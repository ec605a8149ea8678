#include "bench/report.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

constexpr double kMega = 1e6;
constexpr double kLatencyTargetMs = 50;
constexpr double kShareTarget = 0.25;
constexpr double kMemoryTargetMB = 80;
constexpr double kDrainTargetSeconds = 1;

std::string format(const char* pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string orDash(const std::optional<double>& value, const char* pattern)
{
    return value ? format(pattern, *value) : "-";
}

std::string rate(const RowResult& row, double perSecond)
{
    return row.bytes ? format("%.2f MB/s", perSecond / kMega) : format("%.0f/s", perSecond);
}

std::string count(const RowResult& row)
{
    return row.bytes ? format("%.1f MB", static_cast<double>(row.shown) / kMega)
                     : format("%.0f", static_cast<double>(row.shown));
}

const RowResult* find(const std::vector<RowResult>& rows, const std::string& name)
{
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const RowResult& row) { return row.name == name; });
    return it == rows.end() ? nullptr : &*it;
}

const char* verdict(bool met)
{
    return met ? "MET" : "MISSED";
}

void printTable(const std::vector<RowResult>& rows)
{
    std::printf("%-24s %13s %13s %11s %9s %9s %6s %6s %7s %7s %7s %7s %7s  %s\n", "row", "offered", "shown", "shown n",
        "drops", "queue KiB", "cpu s", "UI s", "peak MB", "RSS MB", "p50 ms", "p99 ms", "drain s", "check");
    for (const RowResult& row : rows) {
        std::printf("%-24s %13s %13s %11s %9s %9s %6s %6s %7s %7s %7s %7s %7s  %s\n", row.label.c_str(),
            rate(row, row.offeredPerSecond).c_str(), row.drainSeconds ? rate(row, row.shownPerSecond).c_str() : "-",
            row.drainSeconds ? count(row).c_str() : "-",
            row.drops ? format("%.0f", static_cast<double>(*row.drops)).c_str() : "-",
            orDash(row.backlogKiB, "%.0f").c_str(), format("%.2f", row.programCpuSeconds).c_str(),
            orDash(row.uiCpuSeconds, "%.2f").c_str(), orDash(row.peakMB, "%.1f").c_str(),
            orDash(row.afterMB, "%.1f").c_str(), orDash(row.lagP50Ms, "%.2f").c_str(),
            orDash(row.lagP99Ms, "%.2f").c_str(), orDash(row.drainSeconds, "%.3f").c_str(), row.check.c_str());
    }
}

void printLegend()
{
    std::printf("\n"
                "offered   what the bench tried to send, per second of flood\n"
                "shown     what reached the display model, per second from the first send until the last was\n"
                "          shown; shown n = sent - drops (UDP), all bytes sent (TCP)\n"
                "drops     kernel drops at the receiving socket (/proc/net/udp)\n"
                "queue KiB the receiving socket(s)' kernel receive queue when the flood ended\n"
                "cpu s     process CPU from the flood's start to the drain's end, less the bench's senders\n"
                "          (bare row: its receiving thread); UI s: the UI thread's own share, with the bench's\n"
                "          checks on it (a 5 ms timer; in the drain, a look at the display's text every 5 ms)\n"
                "peak MB   VmHWM over the row (reset at its start, after malloc_trim); RSS MB: VmRSS after it\n"
                "p50/p99   how late the UI thread ran a 5 ms timer during the flood\n"
                "drain s   from the flood's end until everything sent was shown\n");
}

void printTargets(const std::vector<RowResult>& rows)
{
    std::printf("\ntargets\n");
    if (const RowResult* row = find(rows, "udp-50k"); row && row->drops && row->lagP99Ms) {
        const bool met = *row->drops == 0 && *row->lagP99Ms < kLatencyTargetMs && row->drainSeconds;
        std::printf("  at 50,000 datagrams/s: zero drops, p99 < %.0f ms        %.0f drops, p99 %.2f ms   %s\n",
            kLatencyTargetMs, static_cast<double>(*row->drops), *row->lagP99Ms, verdict(met));
    }
    const RowResult* program = find(rows, "udp-max");
    const RowResult* bare = find(rows, "bare-max");
    if (program && bare && program->drainSeconds && bare->drainSeconds && bare->shownPerSecond > 0) {
        const double share = program->shownPerSecond / bare->shownPerSecond;
        std::printf("  sustained 32 B rate >= %.0f%% of the bare loop's        %.0f/s of %.0f/s = %.1f%%   %s\n",
            kShareTarget * 100, program->shownPerSecond, bare->shownPerSecond, share * 100, verdict(share >= kShareTarget));
        if (bare->drops == 0U)
            std::printf("    (the bare loop dropped nothing: the sender set its rate, the machine's limit lies higher)\n");
    }
    const auto worst = [&](const std::function<std::optional<double>(const RowResult&)>& figure) {
        const RowResult* found = nullptr;
        for (const RowResult& row : rows) {
            if (figure(row) && (!found || *figure(row) > *figure(*found)))
                found = &row;
        }
        return found;
    };
    if (const RowResult* row = worst([](const RowResult& r) { return r.peakMB; })) {
        std::printf("  peak RSS < %.0f MB                                     %.1f MB (%s)   %s\n", kMemoryTargetMB,
            *row->peakMB, row->label.c_str(), verdict(*row->peakMB < kMemoryTargetMB));
    }
    const auto drainOrForever = [](const RowResult& r) { return std::optional<double>(r.drainSeconds.value_or(1e9)); };
    if (const RowResult* row = worst(drainOrForever)) {
        std::printf("  drain < %.0f s, every row                               worst %s s (%s)   %s\n",
            kDrainTargetSeconds, orDash(row->drainSeconds, "%.3f").c_str(), row->label.c_str(),
            verdict(row->drainSeconds && *row->drainSeconds < kDrainTargetSeconds));
    }
}

} // namespace

void printReport(const RunSetting& setting, const std::vector<RowResult>& rows)
{
    std::printf("Ondara flood benchmark: %d s per row, Qt %s on %s, %u cores, all traffic on 127.0.0.1\n",
        setting.seconds, setting.qtVersion.c_str(), setting.platform.c_str(), setting.cores);
    std::printf("net.core.rmem_max = %llu; the program's UDP socket asks SO_RCVBUF %d, the kernel grants %d\n\n",
        setting.receiveBufferMax, setting.receiveBufferAsked, setting.receiveBufferGranted);
    printTable(rows);
    printLegend();
    printTargets(rows);
    std::fflush(stdout);
}
