#pragma once

#include "net/console.h"
#include "net/engine.h"
#include "registry/registryreader.h"

namespace net {

/// The window's creation step: frees every connection slot, starts the socket library and fills
/// the PC panel (host name, IPv4 addresses, operating system) and the test message.
void createSockets(Engine& engine, Console& console, RegistryReader& registry);

} // namespace net
