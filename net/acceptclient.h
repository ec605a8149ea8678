#pragma once

#include "net/engine.h"

#include <memory>
#include <optional>

namespace net {

/// Accepts the next client on `listener`, riding out failed accepts: the first failure of a streak
/// logs "accept failed: %d"; the errors that accept(2) reports for the pending connection itself
/// are retried at once, the others waited out (10 ms, doubling up to 1 s) for as long as
/// `listener` is the server run's. Nothing when the program closed the listener
/// or the socket cannot accept at all.
std::optional<SOCKET> acceptClient(const std::shared_ptr<Engine>& engine, SOCKET listener, SocketAddress& peer);

} // namespace net
