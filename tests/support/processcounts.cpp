#include "tests/support/processcounts.h"

#include <filesystem>
#include <iterator>

namespace {

int entries(const char* folder)
{
    // The directory iterator's own descriptor is open while it counts: take it off.
    const auto count = std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
    return static_cast<int>(count);
}

} // namespace

int openDescriptorCount()
{
    return entries("/proc/self/fd") - 1;
}

int threadCount()
{
    return entries("/proc/self/task");
}
