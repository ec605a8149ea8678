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
std::string payload(const SendRequest& request)
{
    return request.sendReturn ? request.text + '\r' : request.text;
}

} // namespace

void SendData(const std::shared_ptr<Engine>& engine, SendRequest request)
{
    if (request.mode == Mode::Udp) {
        startWorker("send datagram", [engine, request = std::move(request)] { SendDatagramWorker(engine, request); });
    } else {
        const bool connecting = engine->pendingConnect != 0;
        startWorker("send stream", [engine, request = std::move(request), connecting] {
            SendStreamWorker(engine, request, connecting);
        });
    }
}

void SendDatagramWorker(std::shared_ptr<Engine> engine, SendRequest request)
{
    const std::string data = payload(request);
    SocketAddress to;
    try {
        to.port = portFromText(request.portText);
    } catch (const EConvertError& error) {
        log(*engine, error.what());
        return;
    }
    if (request.broadcast) {
        to.address = kBroadcastAddress;
    } else if (const auto address = parseDottedAddress(request.addressText)) {
        to.address = *address;
    } else {
        // A mistyped address must not turn into a broadcast.
        log(*engine, "Invalid IP address: " + request.addressText + "\r");
        return;
    }

    SocketApi& sockets = *engine->sockets;
    if (sockets.sendto(engine->state.mainSocket(), data.data(), static_cast<int>(data.size()), 0, to) == SOCKET_ERROR)
        log(*engine, "sendto failed: " + std::to_string(sockets.lastError()) + "\r");
    else
        log(*engine, "Sent to " + inet_ntoa(to.address) + "\r");
}

void SendStreamWorker(std::shared_ptr<Engine> engine, SendRequest request, bool connecting)
{
    // The connect under way replaces the endpoint: nothing goes out on the one it replaces.
    if (connecting) {
        log(*engine, sendFailLine(ENOTCONN));
        return;
    }
    const std::string data = payload(request);
    SOCKET target = engine->state.mainSocket();
    if (request.mode == Mode::TcpServer) {
        const int tag = request.target;
        target = tag >= 0 && tag < MaxConnections ? engine->state.slot(tag).Socket : 0;
    }

    SocketApi& sockets = *engine->sockets;
    const int sent = sockets.send(target, data.data(), static_cast<int>(data.size()), 0);
    if (sent == SOCKET_ERROR)
        log(*engine, sendFailLine(sockets.lastError()));
    else
        log(*engine, std::to_string(sent) + " bytes to " + request.addressText + "\r");
}

} // namespace net
