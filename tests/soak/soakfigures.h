#pragma once

#include "tests/soak/devicepeers.h"
#include "tests/soak/schedule.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace soak {

/// Everything the run counts, and the one table it prints.
struct SoakFigures {
    int phases = 0;
    int floodPhases = 0;
    std::array<std::uint64_t, kOpKinds> ops{};
    /// Mode changes by the operator, "from -> to".
    std::map<std::string, std::uint64_t> transitions;
    std::uint64_t transmits = 0;
    std::uint64_t transmitsWithEnter = 0;
    std::uint64_t markers = 0;
    std::uint64_t checksPassed = 0;
    std::uint64_t displayComparisons = 0;
    std::uint64_t displayComparisonsSkipped = 0;
    int peakDescriptors = 0;
    int peakThreads = 0;
    double peakResidentMB = 0;
    /// Each phase's event-loop lateness: its 99th percentile and its worst, in ms.
    std::vector<double> phaseP99Ms;
    std::vector<double> phaseMaxMs;
    std::uint64_t appends = 0;
    std::uint64_t bytesShown = 0;
    std::uint64_t streamPieces = 0;
    std::uint64_t datagramsShown = 0;
    std::uint64_t logLines = 0;
    std::uint64_t bytesTransmitted = 0;
    PeerFigures peers;

    void print(std::uint64_t seed, double seconds, bool isolated) const;
};

} // namespace soak
