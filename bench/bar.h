#pragma once

/// One target a row's figures are held to; the report prints each beside its figure.
enum class Bar {
    /// No kernel drops at the receiving socket.
    NoDrops,
    /// The UI thread's event loop late by under bars::kLoopP99Ms at p99 during the flood.
    LoopP99,
    /// The shown rate bars::kBareShare or more of the same run's bare loop's.
    BareShare,
    /// bars::kStreamMBps or more shown.
    StreamRate,
    /// Everything sent shown within bars::kDrainSeconds of the flood's end.
    Drain,
    /// Peak RSS under bars::kPeakMB.
    PeakMemory,
    /// The shown rate within bars::kBesideCost of the same row's with nothing beside it.
    PlainShare,
    /// The capture's file holds exactly the bytes sent.
    CaptureFile,
};

namespace bars {

inline constexpr double kLoopP99Ms = 20;
inline constexpr double kBareShare = 0.60;
/// MB of 10^6 bytes, as the table counts them.
inline constexpr double kStreamMBps = 50;
inline constexpr double kDrainSeconds = 1;
inline constexpr double kPeakMB = 80;
/// What a capture may cost a row, as a share of its rate without one.
inline constexpr double kBesideCost = 0.10;

} // namespace bars
