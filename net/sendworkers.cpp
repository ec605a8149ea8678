#include "net/sendworkers.h"

#include "sockets/conversion.h"
#include "net/workerthread.h"

#include <cerrno>

namespace net {

namespace {

constexpr std::uint32_t kBroadcastAddress = 0xFFFFFFFFu;

void log(Engine& engine, std::string line)
{
    engine.output->post([line = std::move(line)](Console& console) { console.logLine(line); });
}

std::string sendFailLine(int code)
{
    return "send fail: " + std::to_string(code) + "\r";
}

/// The text to send, with its carriage return when Send Enter is checked. Sent whole, however long.
std::string payload(const Engine& engine, const ControlSnapshot::Texts& texts)
{
    return engine.controls.sendReturnChecked.load() ? texts.transmitText + '\r' : texts.transmitText;
}

} // namespace

void SendData(const std::shared_ptr<Engine>& engine)
{
    if (engine->controls.isUdp()) {
        startWorker("send datagram", [engine] { SendDatagramWorker(engine); });
    } else {
        const bool connecting = engine->pendingConnect != 0;
        startWorker("send stream", [engine, connecting] { SendStreamWorker(engine, connecting); });
    }
}

void SendDatagramWorker(std::shared_ptr<Engine> engine)
{
    const ControlSnapshot::Texts texts = engine->controls.texts();
    const std::string data = payload(*engine, texts);

    SocketAddress to;
    try {
        to.port = portFromText(texts.portNumber2Text);
    } catch (const EConvertError& error) {
        log(*engine, error.what());
        return;
    }
    if (engine->controls.broadcastChecked.load()) {
        to.address = kBroadcastAddress;
    } else if (const auto address = parseDottedAddress(texts.transmitAddressText)) {
        to.address = *address;
    } else {
        // A mistyped address must not turn into a broadcast.
        log(*engine, "Invalid IP address: " + texts.transmitAddressText + "\r");
        return;
    }

    SocketApi& sockets = *engine->sockets;
    if (sockets.sendto(engine->state.mainSocket(), data.data(), static_cast<int>(data.size()), 0, to) == SOCKET_ERROR)
        log(*engine, "sendto failed: " + std::to_string(sockets.lastError()) + "\r");
    else
        log(*engine, "Sent to " + inet_ntoa(to.address) + "\r");
}

void SendStreamWorker(std::shared_ptr<Engine> engine, bool connecting)
{
    // The connect under way replaces the endpoint: nothing goes out on the one it replaces.
    if (connecting) {
        log(*engine, sendFailLine(ENOTCONN));
        return;
    }
    const ControlSnapshot::Texts texts = engine->controls.texts();
    const std::string data = payload(*engine, texts);

    SOCKET target = engine->state.mainSocket();
    if (engine->controls.archIndex.load() != 0) {
        const int tag = engine->controls.portNumber2Tag.load();
        target = tag >= 0 && tag < MaxConnections ? engine->state.slot(tag).Socket : 0;
    }

    SocketApi& sockets = *engine->sockets;
    const int sent = sockets.send(target, data.data(), static_cast<int>(data.size()), 0);
    if (sent == SOCKET_ERROR)
        log(*engine, sendFailLine(sockets.lastError()));
    else
        log(*engine, std::to_string(sent) + " bytes to " + texts.transmitAddressText + "\r");
}

void BroadcastCheckBoxClick(Engine& engine, Console& console, bool checked)
{
    if (!checked)
        return;
    if (engine.sockets->setBroadcast(engine.state.mainSocket(), 1) != 0)
        console.logLine("socket setting failed " + std::to_string(engine.sockets->lastError()) + " ");
}

} // namespace net
