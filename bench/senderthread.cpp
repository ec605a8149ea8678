/*
 * Runs a sender body on its own thread and hands back its totals on join().
 */
#include "bench/senderthread.h"

#include "bench/processfigures.h"

SenderThread::SenderThread(Body body)
    : thread_([this, body = std::move(body)] {
        body(*this, totals_);
        // floodEnd is set even by a body that never called endFlood().
        if (!floodEnded())
            endFlood();
        totals_.cpuSeconds = processfigures::threadCpuSeconds();
    })
{
}

SenderThread::~SenderThread()
{
    if (thread_.joinable())
        thread_.join();
}

void SenderThread::endFlood()
{
    totals_.floodEnd = Clock::now();
    floodEnded_.store(true, std::memory_order_release);
}

SendTotals SenderThread::join()
{
    if (thread_.joinable())
        thread_.join();
    return totals_;
}
