#include "net/sendworkers.h"

#include "sockets/conversion.h"

#include <cerrno>

namespace net {

namespace {

constexpr std::uint32_t kBroadcastAddress = 0xFFFFFFFFu;

std::string sendFailLine(int code)
{
    return "send fail: " + std::to_string(code) + "\r";
}

std::string sendtoFailedLine(int code)
{
    return "sendto failed: " + std::to_string(code) + "\r";
}

/// On the sender of `s`: sends `data` as one datagram; the press's line.
std::string SendDatagramWorker(SocketApi& sockets, SOCKET s, const SendRequest& request, const std::string& data)
{
    SocketAddress to;
    try {
        to.port = portFromText(request.portText);
    } catch (const EConvertError& error) {
        return error.what();
    }
    if (request.broadcast) {
        to.address = kBroadcastAddress;
    } else if (const auto address = parseDottedAddress(request.addressText)) {
        to.address = *address;
    } else {
        // A mistyped address must not turn into a broadcast.
        return "Invalid IP address: " + request.addressText + "\r";
    }
    if (sockets.sendto(s, data.data(), static_cast<int>(data.size()), 0, to) == SOCKET_ERROR)
        return sendtoFailedLine(sockets.lastError());
    return "Sent to " + inet_ntoa(to.address) + "\r";
}

/// On the sender of `s`: sends `data` whole on the connection; the press's line.
std::string SendStreamWorker(SocketApi& sockets, SOCKET s, const SendRequest& request, const std::string& data)
{
    const int sent = sockets.send(s, data.data(), static_cast<int>(data.size()), 0);
    if (sent == SOCKET_ERROR)
        return sendFailLine(sockets.lastError());
    return std::to_string(sent) + " bytes to " + request.addressText + "\r";
}

/// A press's line from the UI thread, after the lines of the presses before it.
void log(Engine& engine, std::string line)
{
    engine.output->postFromUiThread([line = std::move(line)](Console& console) { console.logLine(line); });
}

} // namespace

void SendData(const std::shared_ptr<Engine>& engine, SendRequest request)
{
    const bool datagram = request.mode == Mode::Udp;
    const auto failLine = datagram ? sendtoFailedLine : sendFailLine;
    SOCKET target = engine->state.mainSocket();
    if (!datagram && engine->pendingConnect != 0) {
        // The connect under way replaces the endpoint: nothing goes out on the one it replaces.
        log(*engine, sendFailLine(ENOTCONN));
        return;
    }
    if (request.mode == Mode::TcpServer) {
        const int tag = request.target;
        target = tag >= 0 && tag < MaxConnections ? engine->state.slot(tag).Socket : 0;
    }

    // The text to send, with its carriage return when Send Enter is checked: whole, however long.
    std::string data = std::move(request.text);
    if (request.sendReturn)
        data += '\r';
    const std::size_t bytes = data.size();
    Press press{[datagram, request = std::move(request), data = std::move(data)](SocketApi& sockets, SOCKET s) {
                    return datagram ? SendDatagramWorker(sockets, s, request, data)
                                    : SendStreamWorker(sockets, s, request, data);
                },
        failLine(ECANCELED), bytes};
    if (!engine->senders->submit(target, std::move(press)))
        log(*engine, failLine(ENOBUFS));
}

} // namespace net
