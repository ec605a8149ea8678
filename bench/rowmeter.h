#pragma once

#include "bench/looplag.h"
#include "bench/rowresult.h"

/// The program's figures over one row, taken on the UI thread: CPU from start() to finish(), peak
/// memory, and the event loop's lateness from start() to floodEnded().
class RowMeter final {
public:
    void start();
    void floodEnded();
    /// Fills the result's CPU, memory and latency figures; `senderCpuSeconds` is the bench's own.
    void finish(RowResult& result, double senderCpuSeconds);

private:
    LoopLag lag_;
    double processCpu_ = 0;
    double uiCpu_ = 0;
};
