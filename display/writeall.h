#pragma once

#include <cstdint>
#include <string_view>

/// Writes all of `bytes` to a descriptor, however many writes it takes, adding to `written` what
/// reached it. Returns 0, or the errno of the write that failed.
int writeAll(int fd, std::string_view bytes, std::uint64_t& written);
