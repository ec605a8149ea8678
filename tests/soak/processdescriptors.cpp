/*
 * Counts the process's open descriptors by listing /proc/self/fd and reading where each link
 * points: targets starting with "socket:" count as sockets, all others as the rest.
 */
#include "tests/soak/processdescriptors.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace soak {

ProcessDescriptors processDescriptors()
{
    ProcessDescriptors counted;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        // rfind from position 0 tests for the prefix only.
        if (target.rfind("socket:", 0) == 0)
            ++counted.sockets;
        else
            ++counted.others;
    }
    // The iterator's own descriptor, open while it counted.
    --counted.others;
    return counted;
}

} // namespace soak
