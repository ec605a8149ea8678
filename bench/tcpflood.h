#pragma once

#include "bench/senderthread.h"
#include "tests/support/peers.h"

#include <chrono>
#include <vector>

/// On the sender's thread: every client sends its stream as fast as the connection takes it, until
/// `duration` is over; then all of them close, which the program shows as departures.
void sendTcpFlood(std::vector<peers::Socket>& clients, std::chrono::seconds duration, SenderThread& sender,
    SendTotals& totals);
