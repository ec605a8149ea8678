/*
 * Keeps a bounded history of the operator's steps: add appends each step and drops the oldest once
 * more than kKept are held, note only prints when tracing, and print lists what is kept, oldest
 * first.
 */
#include "tests/soak/oplog.h"

#include <cstdio>

namespace soak {

OpLog::OpLog(bool trace)
    : trace_(trace)
{
}

void OpLog::add(std::string step)
{
    // Flushed at once so a traced step shows even if the run then hangs or dies.
    if (trace_) {
        std::printf("%s\n", step.c_str());
        std::fflush(stdout);
    }
    steps_.push_back(std::move(step));
    if (steps_.size() > kKept)
        steps_.pop_front();
}

void OpLog::note(const std::string& text) const
{
    if (trace_) {
        std::printf("    %s\n", text.c_str());
        std::fflush(stdout);
    }
}

void OpLog::print() const
{
    std::printf("The last %zu operations, oldest first:\n", steps_.size());
    for (const std::string& step : steps_)
        std::printf("  %s\n", step.c_str());
}

} // namespace soak
