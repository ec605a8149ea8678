#pragma once

#include "net/console.h"
#include "net/engine.h"

namespace net {

/// The Broadcast box: gives MainSocket permission to broadcast when the box is checked.
void BroadcastCheckBoxClick(Engine& engine, Console& console, bool checked);

} // namespace net
