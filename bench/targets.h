#pragma once

#include "bench/rowresult.h"

#include <optional>
#include <vector>

/// The event-loop p99 of the row without traffic, if it ran.
std::optional<double> floorP99Ms(const std::vector<RowResult>& rows);

/// Each row's bars, one line each: the target, the row's figure, and MET or MISSED.
void printTargets(const std::vector<RowResult>& rows);
