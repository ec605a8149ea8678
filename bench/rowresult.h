#pragma once

#include "bench/bar.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// One line of the table.
struct RowResult {
    std::string name;
    std::string label;
    /// TCP rows count bytes (shown in MB/s), the others datagrams.
    bool bytes = false;
    /// The row without traffic: its event-loop lateness is the machine's, printed beside every p99.
    bool floor = false;
    std::vector<Bar> bars;
    /// The name of the bare loop's row to compare with; empty when none applies.
    std::string bareLoop;
    double offeredPerSecond = 0;
    double shownPerSecond = 0;
    std::uint64_t shown = 0;
    /// Kernel drops at the receiving socket; UDP only.
    std::optional<std::uint64_t> drops;
    /// What waited in the receiving socket(s) when the flood ended.
    std::optional<double> backlogKiB;
    /// The process's CPU less the bench's senders' (the bare row: its receiving thread's).
    double programCpuSeconds = 0;
    std::optional<double> uiCpuSeconds;
    std::optional<double> peakMB;
    std::optional<double> afterMB;
    std::optional<double> lagP50Ms;
    std::optional<double> lagP99Ms;
    /// From the flood's end until everything sent was shown; nothing when that never happened.
    std::optional<double> drainSeconds;
    /// "ok", or what went wrong.
    std::string check;
};
