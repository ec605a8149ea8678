#pragma once

#include "net/engine.h"
#include "net/mode.h"

#include <memory>
#include <string>

namespace net {

/// What a Transmit press hands the engine: the mode shown and the controls a send reads, as they
/// stand at the press.
struct SendRequest {
    Mode mode = Mode::Udp;
    /// The text of TransmitEdit.
    std::string text;
    bool sendReturn = false;
    bool broadcast = false;
    /// The text of the address box and of PortNumberEdit2 (the destination of a datagram).
    std::string addressText;
    std::string portText;
    /// The tag of PortNumberEdit2: the slot of the server client to send to.
    int target = 0;
};

/// The Transmit button: queues the press for the sender of its socket (MainSocket, or the chosen
/// server client's connection) and returns at once. A UDP press goes out as one datagram to the
/// request's address and port, or to 255.255.255.255 when Broadcast is checked; a TCP press in one
/// send on the connection. A press that finds a TCP client connect under way, or its socket's
/// queue full, sends nothing and logs its failure line at once.
void SendData(const std::shared_ptr<Engine>& engine, SendRequest request);

} // namespace net
