#pragma once

#include "bench/benchwindow.h"
#include "bench/rows.h"

#include <chrono>

/// Each waits this long at most for everything sent to be shown.
inline constexpr std::chrono::milliseconds kDrainTimeout{10000};
/// What the program asks of the kernel for its UDP socket.
inline constexpr int kProgramReceiveBuffer = 4 * 1024 * 1024;

/// A result naming the row, its figures still to come.
RowResult namedResult(const RowSpec& row);

RowResult runIdleRow(const RowSpec& row, std::chrono::seconds duration);
RowResult runWindowUdpRow(const RowSpec& row, BenchWindow& window, std::chrono::seconds duration);
RowResult runWindowTcpRow(const RowSpec& row, BenchWindow& window, std::chrono::seconds duration);
RowResult runBareUdpRow(const RowSpec& row, std::chrono::seconds duration);
