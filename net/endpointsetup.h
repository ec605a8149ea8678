#pragma once

#include "net/console.h"
#include "net/engine.h"
#include "net/mode.h"

#include <memory>
#include <string>

namespace net {

/// What a set-up press hands the engine: the mode the radio groups show and the texts typed.
struct SetUpRequest {
    Mode mode = Mode::Udp;
    std::string portText;
    std::string connectAddress;
};

/// Sets up the endpoint of the request's mode. Never waits on the network: a TCP connect completes
/// on a worker and reports back through the output queue.
void setUp(const std::shared_ptr<Engine>& engine, Console& console, const SetUpRequest& request);

/// Tears the TCP client connection down: the count goes to 0 and MainSocket is closed.
void tearDown(Engine& engine, Console& console);

/// The first step of a new set-up: gives up a TCP client connect still under way (its press reads
/// "connect failed" with ECANCELED), then closes MainSocket when a server has accepted clients.
/// Logs a failed close and returns false then.
bool cancelConnectAndCloseIfPositive(Engine& engine, Console& console);

/// The first step of a mode change: gives up every Transmit press not yet sent (each reads "send
/// fail" or "sendto failed" with ECANCELED, a send under way at once), then as the first step of
/// a set-up.
void leaveMode(Engine& engine, Console& console);

} // namespace net
