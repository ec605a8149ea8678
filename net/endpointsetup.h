#pragma once

#include "net/console.h"
#include "net/engine.h"

#include <memory>

namespace net {

/// The Bind button: tears the TCP client connection down when it reads "Disconnect", otherwise sets
/// up the endpoint of the mode shown. Never waits on the network: a TCP connect completes on a
/// worker and reports back through the output queue.
void Bind(const std::shared_ptr<Engine>& engine, Console& console);

/// The first step of a new set-up and of a mode change: gives up a TCP client connect still under
/// way (its press reads "connect failed" with ECANCELED), then closes MainSocket when a server has
/// accepted clients. Logs a failed close and returns false then.
bool cancelConnectAndCloseIfPositive(Engine& engine, Console& console);

} // namespace net
