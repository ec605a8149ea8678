#pragma once

/// The process's own CPU and memory figures.
namespace processfigures {

/// User plus system CPU seconds of the whole process, ended threads included.
double processCpuSeconds();
/// User plus system CPU seconds of the calling thread.
double threadCpuSeconds();

/// Peak resident set since start or the last resetPeakResident(), in MB of 10^6 bytes (VmHWM).
double peakResidentMB();
/// Resident set now, in MB (VmRSS).
double residentMB();
/// Hands memory freed by earlier rows back to the system, then lets the next peakResidentMB()
/// report the peak from now on: a row's peak is then its own, not an earlier row's leftover.
void resetPeakResident();

} // namespace processfigures
