#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

/// Text with every byte outside printable ASCII written as an escape, so a failure report shows
/// exactly what the input held.
inline std::string printable(std::string_view text)
{
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\')
            shown += "\\\\";
        else if (byte >= 0x20 && byte < 0x7F)
            shown += c;
        else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            shown += escape;
        }
    }
    return shown;
}

/// A property failed: says which on stderr and aborts, so that libFuzzer keeps the input.
[[noreturn]] inline void fuzzFailure(const std::string& message)
{
    std::fprintf(stderr, "==FUZZ FAILURE== %s\n", message.c_str());
    std::abort();
}
