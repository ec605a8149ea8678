#pragma once

#include <string>
#include <vector>

/// What the command line asked for.
struct Options {
    int seconds = 3;
    /// Row names to run; empty runs every row.
    std::vector<std::string> rows;
    bool help = false;
};

/// Throws std::invalid_argument for an argument it does not know.
Options parseOptions(int argc, char** argv, const std::vector<std::string>& rowNames);
std::string usage(const std::vector<std::string>& rowNames);
