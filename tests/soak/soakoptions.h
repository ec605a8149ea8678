#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace soak {

struct SoakOptions {
    std::uint64_t seed = 0;
    /// How long the phases may go on starting; the phase under way is finished and checked.
    double seconds = 60;
    /// At most this many phases (a replay can stop where the failure was).
    int phases = 1 << 30;
    /// Every operation printed as it runs.
    bool trace = false;
};

/// The options from the command line, or the message to print when they are wrong.
struct ParsedOptions {
    std::optional<SoakOptions> options;
    std::string message;
};
ParsedOptions parseOptions(int argc, char** argv);

} // namespace soak
