#include "net/endpointsetup.h"

#include "sockets/conversion.h"
#include "net/receiveworker.h"
#include "net/serverslotworker.h"
#include "net/workerthread.h"

#include <cerrno>
#include <utility>

namespace net {

namespace {

constexpr int kListenBacklog = 0x7FFFFFFF;

std::string closeFailedLine(int code)
{
    return "Socket close failed " + std::to_string(code) + "\r";
}

std::string connectFailedLine(int code)
{
    return "connect failed: " + std::to_string(code);
}

/// A successful set-up puts a new socket into MainSocket, and no handler can reach the one it
/// replaced any more: close it, so that its descriptor and port are not held until exit. Its
/// worker is no longer the current one and ends without a report when the close wakes it.
void closeReplaced(Engine& engine, SOCKET replaced)
{
    if (replaced != 0)
        engine.sockets->closesocket(replaced);
}

/// Runs on the UI thread once the connect worker is done with socket `s`.
void finishConnect(const std::shared_ptr<Engine>& engine, Console& console, SOCKET s, const SetUpRequest& request,
    const SocketAddress& address, int failure)
{
    // Given up by a mode change or another press, which has answered the press and closed `s`.
    if (s != engine->pendingConnect)
        return;
    engine->pendingConnect = 0;
    if (failure != 0) {
        console.logLine(connectFailedLine(failure));
        engine->sockets->closesocket(s);
        return;
    }
    const SOCKET replaced = engine->state.replaceMainSocket(s);
    console.connected(request.connectAddress, request.portText);
    startReceiveWorker(engine, inet_ntoa(address.address));
    closeReplaced(*engine, replaced);
}

/// A blocking connect would freeze the window for as long as the kernel retries (minutes, against
/// a listener whose queue is full): it runs on a worker, and the press is answered when it ends.
void connectInBackground(const std::shared_ptr<Engine>& engine, SOCKET s, const SetUpRequest& request,
    SocketAddress address)
{
    engine->pendingConnect = s;
    startWorker("connect", [engine, s, request, address] {
        const int failure = engine->sockets->connect(s, address) < 0 ? engine->sockets->lastError() : 0;
        engine->output->post([engine, s, request, address, failure](Console& console) {
            finishConnect(engine, console, s, request, address, failure);
        });
    });
}

/// The operator no longer wants a connect still under way: its press is answered now, and closing
/// its socket ends the connect at once.
void cancelPendingConnect(Engine& engine, Console& console)
{
    const SOCKET s = std::exchange(engine.pendingConnect, 0);
    if (s == 0)
        return;
    console.logLine(connectFailedLine(ECANCELED));
    engine.sockets->closesocket(s);
}

void startServer(const std::shared_ptr<Engine>& engine, Console& console, SOCKET s)
{
    // Its result is not examined: a listen that failed shows as a failing accept.
    engine->sockets->listen(s, kListenBacklog);
    console.logLine("Listening for incoming TCP connection...");
    freeAbandonedClients(*engine, console);
    // None is free while fifteen clients of earlier runs are still served: a departure re-arms.
    if (const auto first = engine->state.startServerRun(s))
        engine->state.recordFirstWorker(*first, startServerSlotWorker(engine, *first, s));
}

/// The endpoint's address: all local addresses, or the server a TCP client connects to; the port
/// as typed. Raises EConvertError when the port text does not convert.
SocketAddress endpointAddress(const SetUpRequest& request)
{
    SocketAddress address;
    address.port = portFromText(request.portText);
    if (request.mode == Mode::TcpClient)
        address.address = inet_addr(request.connectAddress);
    return address;
}

} // namespace

void setUp(const std::shared_ptr<Engine>& engine, Console& console, const SetUpRequest& request)
{
    if (!cancelConnectAndCloseIfPositive(*engine, console))
        return;
    SocketApi& sockets = *engine->sockets;
    const SOCKET s = sockets.socket(AF_INET_FAMILY, request.mode == Mode::Udp ? SOCK_DGRAM_TYPE : SOCK_STREAM_TYPE, 0);
    if (s == INVALID_SOCKET) {
        console.logLine("Socket Failed.");
        return;
    }
    console.socketCreated();

    // A press that fails from here on closes its own socket and leaves the earlier endpoint alone,
    // which can then still be closed and goes on receiving.
    SocketAddress address;
    try {
        address = endpointAddress(request);
    } catch (const EConvertError& error) {
        sockets.closesocket(s);
        console.refused(error.what());
        return;
    }
    // A client of an earlier run may still be served.
    if (request.mode == Mode::TcpServer && !engine->state.anyClientConnected())
        console.awaitingFirstClient();

    if (request.mode == Mode::TcpClient) {
        connectInBackground(engine, s, request, address);
        return;
    }
    if (sockets.bind(s, address) == SOCKET_ERROR) {
        console.logLine("bind failed: " + std::to_string(sockets.lastError()));
        sockets.closesocket(s);
        return;
    }
    const SOCKET replaced = engine->state.replaceMainSocket(s);
    if (request.mode == Mode::TcpServer)
        startServer(engine, console, s);
    else
        startReceiveWorker(engine, std::string());
    closeReplaced(*engine, replaced);
}

void tearDown(Engine& engine, Console& console)
{
    if (const auto failure = engine.state.disconnect(*engine.sockets))
        console.logLine(closeFailedLine(*failure));
}

bool cancelConnectAndCloseIfPositive(Engine& engine, Console& console)
{
    cancelPendingConnect(engine, console);
    if (const auto failure = engine.state.closeIfPositive(*engine.sockets)) {
        console.logLine(closeFailedLine(*failure));
        return false;
    }
    return true;
}

void leaveMode(Engine& engine, Console& console)
{
    engine.senders->cancelAll();
    cancelConnectAndCloseIfPositive(engine, console);
}

} // namespace net
