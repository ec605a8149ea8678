#pragma once

#include "net/console.h"
#include "net/engine.h"

#include <cstdint>
#include <memory>

namespace net {

/// Accepts one client on `listener` into its slot, records it, starts the next acceptor on the same
/// listener, then shows the client's data until the client leaves, the connection fails, or the
/// window leaves TCP server mode. The listener is the one of the server run that started the chain,
/// never a later MainSocket: an acceptor of a replaced run fails quietly on its closed handle.
void ServerSlotWorker(std::shared_ptr<Engine> engine, int slot, SOCKET listener);

/// Starts a ServerSlotWorker on a slot already claimed; returns its thread handle.
std::uint32_t startServerSlotWorker(const std::shared_ptr<Engine>& engine, int slot, SOCKET listener);

/// On the UI thread, before a new server run's first acceptor: closes and frees the connections
/// whose worker ended on a mode change, with their list entries.
void freeAbandonedClients(Engine& engine, Console& console);

} // namespace net
