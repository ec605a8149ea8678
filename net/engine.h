#pragma once

#include "net/controlsnapshot.h"
#include "net/endpointstate.h"
#include "net/outputqueue.h"
#include "net/sendqueues.h"
#include "sockets/socketapi.h"

#include <memory>

namespace net {

/// Everything the handlers and workers share. Workers hold it by shared pointer, so a worker still
/// blocked when the window goes away never reaches freed state.
struct Engine {
    Engine(std::shared_ptr<SocketApi> socketApi, std::shared_ptr<OutputQueue> outputQueue)
        : sockets(std::move(socketApi))
        , output(std::move(outputQueue))
        , senders(std::make_shared<SendQueues>(sockets, output))
    {
    }

    /// The window is gone: nothing reaches it any more, and no worker stays blocked on its behalf.
    /// Blocked senders give up at once, and so does an acceptor that waits out failing accepts.
    void shutDown()
    {
        output->close();
        senders->cancelAll();
        state.stopServing();
    }

    std::shared_ptr<SocketApi> sockets;
    std::shared_ptr<OutputQueue> output;
    std::shared_ptr<SendQueues> senders;
    EndpointState state;
    ControlSnapshot controls;
    /// The socket of a TCP client connect still under way (0: none). UI thread only.
    SOCKET pendingConnect = 0;
};

} // namespace net
