#pragma once

#include "bench/senderthread.h"
#include "tests/peers/peers.h"

#include <chrono>
#include <cstdint>
#include <thread>

/// The machine's own limit: a plain recvfrom loop on a thread of its own, with the receive buffer
/// the program asks for, and no window.
class BareReceiver final {
public:
    struct Totals {
        std::uint64_t received = 0;
        /// When the end marker came, or the time-out.
        Clock::time_point last;
        bool sawMarker = false;
        double cpuSeconds = 0;
    };

    /// Receives until the end marker or until `timeout` has passed.
    BareReceiver(int receiveBuffer, std::chrono::milliseconds timeout);
    ~BareReceiver();
    BareReceiver(const BareReceiver&) = delete;
    BareReceiver& operator=(const BareReceiver&) = delete;

    std::uint16_t port() const { return port_; }
    Totals join();

private:
    void receive(std::chrono::milliseconds timeout);

    peers::Socket socket_;
    std::uint16_t port_;
    Totals totals_;
    std::thread thread_;
};
