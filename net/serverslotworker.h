#pragma once

#include "net/engine.h"

#include <cstdint>
#include <memory>

namespace net {

/// Accepts one client into its slot, records it, starts the next acceptor, then shows the client's
/// data until the client leaves, the connection fails, or the window leaves TCP server mode.
void ServerSlotWorker(std::shared_ptr<Engine> engine, SlotClaim claim);

/// Starts a ServerSlotWorker on a slot already claimed; returns its thread handle.
std::uint32_t startServerSlotWorker(const std::shared_ptr<Engine>& engine, SlotClaim claim);

} // namespace net
