#pragma once

#include "bench/payload.h"
#include "bench/senderthread.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

/// A UDP flood at one receiving port on 127.0.0.1.
struct UdpFlood {
    std::uint16_t port = 0;
    payload::Kind kind = payload::Kind::SequencedLine;
    std::size_t size = 32;
    /// Datagrams per second, sent in 1 ms batches; 0 sends as fast as the sender can.
    int rate = 0;
    std::chrono::seconds duration{3};
    /// How long to wait, after the flood, for the receiver to read its socket empty.
    std::chrono::milliseconds drainTimeout{10000};
};

/// On the sender's thread: the flood with datagrams numbered from 0, then, once the receiving
/// socket is read empty, the end marker.
void sendUdpFlood(const UdpFlood& flood, SenderThread& sender, SendTotals& totals);

/// Datagrams the sender tried to send per second of flood.
double offeredPerSecond(const SendTotals& totals);
