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

/// The Transmit button: starts one send worker for the request's protocol and returns at once.
void SendData(const std::shared_ptr<Engine>& engine, SendRequest request);

/// Sends the text as one datagram to the request's address and port, or to 255.255.255.255 when
/// Broadcast is checked.
void SendDatagramWorker(std::shared_ptr<Engine> engine, SendRequest request);

/// Sends the text on the TCP client connection, or to the chosen server client. Pressed while a
/// TCP client connect was still under way (`connecting`), it sends nothing.
void SendStreamWorker(std::shared_ptr<Engine> engine, SendRequest request, bool connecting);

} // namespace net
