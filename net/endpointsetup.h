#pragma once

#include "net/console.h"
#include "net/engine.h"

#include <memory>

namespace net {

/// The Bind button: tears the TCP client connection down when it reads "Disconnect", otherwise sets
/// up the endpoint of the mode shown. Never waits on the network: a TCP connect completes on a
/// worker and reports back through the output queue.
void Bind(const std::shared_ptr<Engine>& engine, Console& console);

/// The close step shared by a new set-up and a mode change: closes MainSocket when a server has
/// accepted clients. Logs a failed close and returns false then.
bool closeEndpointIfPositive(Engine& engine, Console& console);

} // namespace net
