#pragma once

#include <cstdint>

namespace soak {

/// A small generator whose every draw follows from its seed alone, on any machine and library, so
/// that a seed replays the same schedule and the same data.
class SeededRandom final {
public:
    explicit SeededRandom(std::uint64_t seed)
        : state_(seed)
    {
    }

    std::uint64_t next()
    {
        return mix(state_ += 0x9E3779B97F4A7C15ull);
    }
    /// 0 to n - 1 (n > 0).
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    /// From `low` to `high`, both included.
    int between(int low, int high) { return low + below(high - low + 1); }
    bool percent(int chance) { return below(100) < chance; }

    /// The same mixing as a pure function: a value for any (stream, position) without a generator.
    static std::uint64_t mix(std::uint64_t z)
    {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

private:
    std::uint64_t state_;
};

} // namespace soak
