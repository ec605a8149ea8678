#pragma once

#include "bench/rowresult.h"

#include <cstdint>
#include <string>

/// One number as text, by a printf pattern.
std::string formatNumber(const char* pattern, double value);

/// A count of datagrams or drops as a whole number.
std::string formatCount(std::uint64_t value);

/// A rate as the table shows it: MB/s for a row that counts bytes, per second for the others.
std::string formatRate(const RowResult& row, double perSecond);

/// MB of 10^6 bytes, as the table counts them.
inline constexpr double kMega = 1e6;
