#include "bench/eventwait.h"
#include "bench/rowmeter.h"
#include "bench/rowrunners.h"

RowResult runIdleRow(const RowSpec& row, std::chrono::seconds duration)
{
    RowResult result = namedResult(row);
    result.floor = true;
    RowMeter meter;
    meter.start();
    // The window stands by with nothing to show: what is late now is late for the machine.
    runEventsUntil([] { return false; }, duration);
    meter.floodEnded();
    meter.finish(result, 0);
    result.check = "ok";
    return result;
}
