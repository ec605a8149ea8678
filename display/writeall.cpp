/*
 * Calls write until every byte is out, retrying on EINTR.
 */
#include "display/writeall.h"

#include <cerrno>
#include <unistd.h>

int writeAll(int fd, std::string_view bytes, std::uint64_t& written)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // After a short write, the loop goes on from where it stopped.
        written += static_cast<std::uint64_t>(n);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}
