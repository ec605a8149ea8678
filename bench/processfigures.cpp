/*
 * Reads the process's CPU time from getrusage() and its resident memory from /proc/self/status,
 * and returns both as plain doubles.
 */
#include "bench/processfigures.h"

#include <fstream>
#include <string>

#include <malloc.h>
#include <sys/resource.h>

namespace processfigures {

namespace {

double cpuSeconds(int who)
{
    rusage usage{};
    ::getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double statusMB(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    for (std::string name; status >> name;) {
        if (name == key + ":") {
            double kib = 0;
            status >> kib;
            // The status file gives kB of 1024 bytes, so 51200 kB becomes 52.4288 MB of 10^6
            // bytes.
            return kib * 1024.0 / 1e6;
        }
        // Skips the rest of the line, up to 4096 characters, so the next read gets the next key.
        status.ignore(1 << 12, '\n');
    }
    // 0 when the key is absent or the file cannot be read.
    return 0;
}

} // namespace

double processCpuSeconds()
{
    return cpuSeconds(RUSAGE_SELF);
}

double threadCpuSeconds()
{
    return cpuSeconds(RUSAGE_THREAD);
}

double peakResidentMB()
{
    return statusMB("VmHWM");
}

double residentMB()
{
    return statusMB("VmRSS");
}

void resetPeakResident()
{
    ::malloc_trim(0);
    // "5" resets the peak to the current resident set; it changes nothing else.
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace processfigures
