/*
 * Turns the command line into soak options, or into the usage text plus the reason it was refused;
 * the caller gets exactly one of the two.
 */
#include "tests/soak/soakoptions.h"

#include <chrono>
#include <cstdlib>
#include <random>

namespace soak {

namespace {

constexpr const char* kUsage = "usage: ondara_soak [--seed N] [--seconds N | --minutes N] [--phases N] [--trace]\n"
                               "  Drives the real window (offscreen) from a seeded random schedule, with device-like\n"
                               "  peers on 127.0.0.1 and 127.0.0.2, and checks its invariants after each phase.\n"
                               "  Without --seed a new seed is drawn; the same seed replays the same schedule.\n";

// Accepts only a whole, non-negative number: empty text, trailing characters such as "5s" and
// negative values all give nullopt.
std::optional<double> number(const char* text)
{
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || value < 0)
        return std::nullopt;
    return value;
}

} // namespace

ParsedOptions parseOptions(int argc, char** argv)
{
    SoakOptions options;
    // With no --seed a fresh seed is drawn from the device and the clock, and the run prints it so
    // it can be replayed.
    options.seed = std::random_device()() ^ static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--help" || name == "-h")
            return {std::nullopt, kUsage};
        if (name == "--trace") {
            options.trace = true;
            continue;
        }
        // Every option but --trace and --help must be followed by a number, so a lone unknown
        // option such as "--foo" reports a missing number rather than an unknown name.
        const auto value = i + 1 < argc ? number(argv[i + 1]) : std::nullopt;
        if (!value)
            return {std::nullopt, std::string(kUsage) + "a number must follow " + name + "\n"};
        ++i;
        if (name == "--seed")
            options.seed = std::strtoull(argv[i], nullptr, 10);
        else if (name == "--seconds")
            options.seconds = *value;
        else if (name == "--minutes")
            options.seconds = *value * 60;
        else if (name == "--phases")
            options.phases = static_cast<int>(*value);
        else
            return {std::nullopt, std::string(kUsage) + "unknown option " + name + "\n"};
    }
    return {options, {}};
}

} // namespace soak
