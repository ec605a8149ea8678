/*
 * Turns the command line into Options, checking each argument in turn and throwing
 * std::invalid_argument at the first one it rejects, and builds the usage text from the same limit
 * and row names. A flag that takes a value takes the argument after it.
 */
#include "bench/options.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace {

constexpr int kMaxSeconds = 10; // keeps a full run within a couple of minutes

} // namespace

Options parseOptions(int argc, char** argv, const std::vector<std::string>& rowNames)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // A value flag given as the last argument has nothing to take, so it falls through to the
        // unknown-argument throw.
        const bool hasValue = i + 1 < argc;
        if (argument == "--help") {
            options.help = true;
        } else if (argument == "--seconds" && hasValue) {
            const std::string value = argv[++i];
            // Digits only and at most two of them, so std::stoi never sees a sign and cannot
            // overflow; "99" parses and is then refused by the range check.
            if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos || value.size() > 2)
                throw std::invalid_argument("--seconds takes a whole number");
            options.seconds = std::stoi(value);
            if (options.seconds < 1 || options.seconds > kMaxSeconds)
                throw std::invalid_argument("--seconds is out of range");
        } else if (argument == "--row" && hasValue) {
            const std::string name = argv[++i];
            if (std::find(rowNames.begin(), rowNames.end(), name) == rowNames.end())
                throw std::invalid_argument("no row named " + name);
            options.rows.push_back(name);
        } else {
            throw std::invalid_argument("unknown argument " + std::string(argument));
        }
    }
    return options;
}

std::string usage(const std::vector<std::string>& rowNames)
{
    std::string text = "usage: ondara_bench [--seconds N] [--row NAME]...\n"
                       "  --seconds N  flood time per row, 1.."
        + std::to_string(kMaxSeconds)
        + " (default 3)\n"
          "  --row NAME   run only this row (repeatable); rows:";
    for (const std::string& name : rowNames)
        text += " " + name;
    return text + "\n";
}
