/*
 * Prints the run's counters as one aligned table of name and value rows, grouped under operations,
 * traffic, faults injected, checks and process. The per-phase lateness lists are reduced here to a
 * median, a largest value and a count of phases whose worst lateness went over 50 ms.
 */
#include "tests/soak/soakfigures.h"

#include <algorithm>
#include <cstdio>

namespace soak {

namespace {

// Takes the upper middle element for an even count: {1, 2, 3, 4} gives 3, not 2.5. An empty list
// gives 0.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double largest(const std::vector<double>& values)
{
    // Zero for an empty list, so a run with no finished phase prints 0 ms.
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

void row(const char* name, std::uint64_t value)
{
    // Name left-aligned in 44 columns, value right-aligned in 12; the cast matches %llu.
    std::printf("  %-44s %12llu\n", name, static_cast<unsigned long long>(value));
}

void row(const char* name, double value, const char* unit)
{
    std::printf("  %-44s %12.1f %s\n", name, value, unit);
}

} // namespace

void SoakFigures::print(std::uint64_t seed, double seconds, bool isolated) const
{
    // Outside a namespace of its own the operator never presses Transmit with Broadcast checked,
    // which the header states.
    std::printf("\nChaos soak, seed %llu, %.0f s, %s\n", static_cast<unsigned long long>(seed), seconds,
        isolated ? "in a network namespace of its own" : "on the machine's loopback (Broadcast never sent)");
    row("phases run", static_cast<std::uint64_t>(phases));
    row("  of them at full speed", static_cast<std::uint64_t>(floodPhases));
    std::printf(" operations\n");
    // One row per OpKind in declaration order; ops is indexed by the enum's value.
    for (int kind = 0; kind < kOpKinds; ++kind)
        row(opName(static_cast<OpKind>(kind)), ops[static_cast<std::size_t>(kind)]);
    row("Transmit presses", transmits);
    row("  with Send Enter", transmitsWithEnter);
    // Mode changes come in the map's key order, sorted by the "from -> to" text, not in the order
    // they happened.
    for (const auto& [change, count] : transitions)
        row(("mode " + change).c_str(), count);
    std::printf(" traffic\n");
    row("bytes in (sent by the peers)", peers.bytesSent);
    row("datagrams in", peers.datagramsSent);
    row("appends shown", appends);
    row("bytes shown", bytesShown);
    row("stream pieces traced to their stream", streamPieces);
    row("datagrams traced to their sender", datagramsShown);
    row("bytes out (received by the peers)", peers.bytesReceived);
    row("datagrams out", peers.datagramsReceived);
    row("bytes handed to Transmit", bytesTransmitted);
    row("log lines", logLines);
    row("connections made", peers.connects);
    std::printf(" faults injected\n");
    row("connects refused", peers.refused);
    row("resets (SO_LINGER 0)", peers.resets);
    row("half-closes", peers.halfCloses);
    row("clients that never read", peers.deafConnections);
    row("empty datagrams", peers.emptyDatagrams);
    row("2,048-byte datagrams", peers.fullDatagrams);
    row("2,049-byte datagrams", peers.oversizeDatagrams);
    row("server peer closes", peers.serverCloses);
    row("server peer resets", peers.serverResets);
    row("clients leaving under a Transmit", peers.departuresOnDemand);
    row("connections the window ended", peers.endsSeen);
    std::printf(" checks\n");
    row("invariant checks passed", checksPassed);
    row("display compared with the model", displayComparisons);
    row("  not compared (model behind)", displayComparisonsSkipped);
    row("markers delivered to their client", markers);
    std::printf(" process\n");
    row("peak descriptors of the window", static_cast<std::uint64_t>(peakDescriptors));
    row("peak threads of the window", static_cast<std::uint64_t>(peakThreads));
    row("peak resident memory (whole soak)", peakResidentMB, "MB");
    row("event-loop lateness p99, median phase", median(phaseP99Ms), "ms");
    row("event-loop lateness p99, worst phase", largest(phaseP99Ms), "ms");
    row("event-loop lateness, worst", largest(phaseMaxMs), "ms");
    // Counts phases, not stalls: a phase with several stalls over 50 ms counts once.
    row("phases with a stall over 50 ms",
        static_cast<std::uint64_t>(std::count_if(phaseMaxMs.begin(), phaseMaxMs.end(), [](double ms) { return ms > 50; })));
    std::fflush(stdout);
}

} // namespace soak
