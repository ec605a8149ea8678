#pragma once

#include "net/controlsnapshot.h"
#include "net/endpointstate.h"
#include "net/outputqueue.h"
#include "net/socketapi.h"

#include <cstdint>
#include <memory>

namespace net {

/// Everything the handlers and workers share. Workers hold it by shared pointer, so a worker still
/// blocked when the window goes away never reaches freed state.
struct Engine {
    Engine(std::shared_ptr<SocketApi> socketApi, std::shared_ptr<OutputQueue> outputQueue)
        : sockets(std::move(socketApi))
        , output(std::move(outputQueue))
    {
    }

    std::shared_ptr<SocketApi> sockets;
    std::shared_ptr<OutputQueue> output;
    EndpointState state;
    ControlSnapshot controls;
    /// Raised by every set-up press and mode change, so a connect that completes after one of them
    /// is dropped. UI thread only.
    std::uint64_t setupTicket = 0;
};

} // namespace net
