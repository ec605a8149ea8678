#pragma once

#include <atomic>
#include <cstdint>

namespace soak {

/// How many streams the peers have started, each announced before its first byte leaves, so that
/// the display's checks know which streams a shown piece can belong to.
class StreamRegistry final {
public:
    /// The number of the next stream, from 0.
    std::uint64_t start() { return started_.fetch_add(1); }
    std::uint64_t started() const { return started_.load(); }

private:
    std::atomic<std::uint64_t> started_{0};
};

} // namespace soak
