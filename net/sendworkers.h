#pragma once

#include "net/console.h"
#include "net/engine.h"

#include <memory>

namespace net {

/// The Transmit button: starts one send worker for the protocol shown and returns at once.
void SendData(const std::shared_ptr<Engine>& engine);

/// Sends the text of TransmitEdit as one datagram to the Transmit panel's address and port, or to
/// 255.255.255.255 when Broadcast is checked.
void SendDatagramWorker(std::shared_ptr<Engine> engine);

/// Sends the text of TransmitEdit on the TCP client connection, or to the chosen server client.
/// Pressed while a TCP client connect was still under way (`connecting`), it sends nothing.
void SendStreamWorker(std::shared_ptr<Engine> engine, bool connecting);

/// The Broadcast box: gives MainSocket permission to broadcast when the box is checked.
void BroadcastCheckBoxClick(Engine& engine, Console& console, bool checked);

} // namespace net
