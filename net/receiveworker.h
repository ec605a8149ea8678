#pragma once

#include "net/engine.h"

#include <cstdint>
#include <memory>
#include <string>

namespace net {

/// Shows what arrives on `s`, the MainSocket that Bind set up, in UDP mode and in TCP client mode.
/// `generation` is the number Bind gave this worker; `peer` the dotted address of the server a TCP
/// client connected to.
void ReceiveWorker(std::shared_ptr<Engine> engine, std::uint64_t generation, SOCKET s, std::string peer);

/// Starts a ReceiveWorker that supersedes any earlier one.
void startReceiveWorker(const std::shared_ptr<Engine>& engine, std::string peer);

} // namespace net
