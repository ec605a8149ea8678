/*
 * Spins a local Qt event loop with a precise polling timer until `done` holds or the deadline
 * passes. The first check comes before any loop, so a condition that already holds returns without
 * running events.
 */
#include "bench/eventwait.h"

#include <QEventLoop>
#include <QTimer>

bool runEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout, std::chrono::milliseconds poll)
{
    if (done())
        return true;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool held = false;
    QEventLoop loop;
    QTimer check;
    check.setTimerType(Qt::PreciseTimer);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        held = done();
        if (held || std::chrono::steady_clock::now() >= deadline)
            loop.quit();
    });
    check.start(poll);
    loop.exec();
    return held;
}
