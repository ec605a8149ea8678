/*
 * Measures the UI loop's lateness with a repeating precise timer. start clears the samples and
 * sets the reference time. Each firing records how far past one interval it came. quantileMs sorts
 * a copy and picks a nearest-rank value.
 */
#include "bench/looplag.h"

#include <algorithm>
#include <cmath>

LoopLag::LoopLag(QObject* parent)
    : QObject(parent)
{
    // A coarse timer may fire early or late by design; the measure needs it on time.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kInterval);
    connect(&timer_, &QTimer::timeout, this, &LoopLag::fired);
}

void LoopLag::start()
{
    latenessMs_.clear();
    previous_ = std::chrono::steady_clock::now();
    timer_.start();
}

void LoopLag::stop()
{
    timer_.stop();
}

void LoopLag::fired()
{
    const auto now = std::chrono::steady_clock::now();
    // Firings 12 ms apart are 12 − 5 = 7 ms late; an early firing counts as 0.
    const std::chrono::duration<double, std::milli> late = now - previous_ - kInterval;
    previous_ = now;
    latenessMs_.push_back(std::max(0.0, late.count()));
}

double LoopLag::quantileMs(double fraction) const
{
    if (latenessMs_.empty())
        return 0;
    std::vector<double> sorted = latenessMs_;
    std::sort(sorted.begin(), sorted.end());
    // With 200 samples, 0.99 gives rank 198; the clamp turns fraction 0 into the first.
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}
