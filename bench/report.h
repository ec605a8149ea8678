#pragma once

#include "bench/rowresult.h"

#include <string>
#include <vector>

/// What the run ran on, for the table's heading.
struct RunSetting {
    int seconds = 0;
    std::string qtVersion;
    std::string platform;
    unsigned cores = 0;
    unsigned long long receiveBufferMax = 0;
    int receiveBufferAsked = 0;
    /// What the kernel granted the bare loop's socket, and the window's (0: no UDP row ran).
    int receiveBufferGranted = 0;
    int programReceiveBufferGranted = 0;
};

/// The table, what its columns mean, and the targets beside the figures.
void printReport(const RunSetting& setting, const std::vector<RowResult>& rows);
