/*
 * Formats through snprintf into a 64-byte buffer. Byte rows show MB of 10^6, so 52,400,000 per
 * second prints as "52.40 MB/s".
 */
#include "bench/figureformat.h"

#include <cstdio>

std::string formatNumber(const char* pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string formatCount(std::uint64_t value)
{
    return formatNumber("%.0f", static_cast<double>(value));
}

std::string formatRate(const RowResult& row, double perSecond)
{
    return row.bytes ? formatNumber("%.2f MB/s", perSecond / kMega) : formatNumber("%.0f/s", perSecond);
}
