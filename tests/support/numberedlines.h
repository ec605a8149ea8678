#pragma once

#include <string>

/// Lines "line N", each followed by `words` when there are any, and CR LF, for N from `from` on.
inline std::string numberedLines(int from, int count, const std::string& words = {})
{
    std::string text;
    for (int line = from; line < from + count; ++line)
        text += "line " + std::to_string(line) + (words.empty() ? "" : " " + words) + "\r\n";
    return text;
}
