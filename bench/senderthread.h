#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

using Clock = std::chrono::steady_clock;

inline double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

/// What a sender did.
struct SendTotals {
    /// Datagrams, or bytes on TCP, that the kernel took.
    std::uint64_t sent = 0;
    /// Sends the kernel refused (its buffer full); their sequence numbers never arrive.
    std::uint64_t refused = 0;
    Clock::time_point start;
    Clock::time_point floodEnd;
    /// The sender's own CPU, so that it can be taken off the process's.
    double cpuSeconds = 0;
};

/// A peer on a thread of its own: it floods, calls endFlood(), then ends the flood its own way.
class SenderThread final {
public:
    using Body = std::function<void(SenderThread&, SendTotals&)>;

    explicit SenderThread(Body body);
    ~SenderThread();
    SenderThread(const SenderThread&) = delete;
    SenderThread& operator=(const SenderThread&) = delete;

    /// On the sender: the flood is over now.
    void endFlood();
    bool floodEnded() const { return floodEnded_.load(std::memory_order_acquire); }
    /// Waits for the sender to finish.
    SendTotals join();

private:
    SendTotals totals_;
    std::atomic<bool> floodEnded_{false};
    std::thread thread_;
};
