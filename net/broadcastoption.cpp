/*
 * Turns on MainSocket's broadcast permission when the box is checked; unchecking changes nothing,
 * and a failed setting logs its error code.
 */
#include "net/broadcastoption.h"

namespace net {

void BroadcastCheckBoxClick(Engine& engine, Console& console, bool checked)
{
    if (!checked)
        return;
    if (engine.sockets->setBroadcast(engine.state.mainSocket(), 1) != 0)
        console.logLine("socket setting failed " + std::to_string(engine.sockets->lastError()) + " ");
}

} // namespace net
