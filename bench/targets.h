#pragma once

#include "bench/rowresult.h"

#include <vector>

/// Each row's bars, one line each: the target, the row's figure, and MET or MISSED.
void printTargets(const std::vector<RowResult>& rows);
