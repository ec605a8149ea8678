/*
 * Brackets a row with snapshots of process and thread CPU, memory and loop lateness, and turns
 * them into the row's figures in finish().
 */
#include "bench/rowmeter.h"

#include "bench/processfigures.h"

void RowMeter::start()
{
    // Reset before the CPU snapshots, so malloc_trim's own time stays out of the row.
    processfigures::resetPeakResident();
    processCpu_ = processfigures::processCpuSeconds();
    uiCpu_ = processfigures::threadCpuSeconds();
    lag_.start();
}

void RowMeter::floodEnded()
{
    lag_.stop();
}

void RowMeter::finish(RowResult& result, double senderCpuSeconds)
{
    result.programCpuSeconds = processfigures::processCpuSeconds() - processCpu_ - senderCpuSeconds;
    result.uiCpuSeconds = processfigures::threadCpuSeconds() - uiCpu_;
    result.peakMB = processfigures::peakResidentMB();
    result.afterMB = processfigures::residentMB();
    result.lagP50Ms = lag_.quantileMs(0.5);
    result.lagP99Ms = lag_.quantileMs(0.99);
}
