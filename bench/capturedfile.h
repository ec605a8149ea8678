#pragma once

#include "bench/rowresult.h"
#include "bench/rows.h"

#include <string>

/// Reads a capture's file against what the row's peers sent, piece by piece: a TCP client's
/// stream, or the numbered datagrams and the end marker. "ok", or where they part.
std::string compareCapturedFile(const std::string& path, const RowSpec& row, const RowResult& result);
