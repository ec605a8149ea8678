#pragma once

#include "bench/payload.h"
#include "bench/senderthread.h"
#include "tests/peers/peers.h"

#include <chrono>
#include <cstddef>
#include <vector>

/// Each client's stream is one block of this size over and over.
inline constexpr std::size_t kStreamBlock = 64 * 1024;

/// On the sender's thread: every client sends its stream of `kind` as fast as the connection takes
/// it, until `duration` is over; then all of them close, which the program shows as departures.
void sendTcpFlood(std::vector<peers::Socket>& clients, payload::Kind kind, std::chrono::seconds duration,
    SenderThread& sender, SendTotals& totals);
