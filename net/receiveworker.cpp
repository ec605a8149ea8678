#include "net/receiveworker.h"

#include "net/receiving.h"
#include "net/workerthread.h"

#include <algorithm>
#include <cerrno>

namespace net {

namespace {

/// On the UI thread: a later set-up put another socket into MainSocket (closing this one) or
/// started a newer worker. Decided here, where a replacement happens, and not on the worker: its
/// report would otherwise follow the new endpoint's and undo it.
bool superseded(const Engine& engine, std::uint64_t generation, SOCKET s)
{
    return !engine.state.isCurrentReceiver(generation) || engine.state.mainSocket() != s;
}

/// Reports a receive failure, unless the worker's endpoint has been replaced by then.
void reportFailure(const std::shared_ptr<Engine>& engine, std::uint64_t generation, SOCKET s, std::string line)
{
    engine->output->post([engine, generation, s, line = std::move(line)](Console& console) {
        if (!superseded(*engine, generation, s))
            console.logLine(line);
    });
}

/// The end of a TCP client connection, by the server closing it or by a failed receive, unless a
/// newer connection has replaced it by then.
void endConnection(const std::shared_ptr<Engine>& engine, std::uint64_t generation, SOCKET s, std::string line)
{
    engine->output->post([engine, generation, s, line = std::move(line)](Console& console) {
        if (superseded(*engine, generation, s))
            return;
        console.connectionEnded(line);
        engine->state.lowerConnectionCount();
    });
}

} // namespace

void ReceiveWorker(std::shared_ptr<Engine> engine, std::uint64_t generation, SOCKET s, std::string peer)
{
    SocketApi& sockets = *engine->sockets;
    const ControlSnapshot& controls = engine->controls;
    const auto current = [&] { return engine->state.isCurrentReceiver(generation); };
    char buffer[kReceiveSize];

    if (controls.mode() == Mode::Udp)
        engine->output->post([](Console& console) { console.logLine("Listening for incoming UDP data..."); });

    while (controls.mode() == Mode::Udp && current()) {
        SocketAddress from;
        const int n = sockets.recvfrom(s, buffer, kReceiveSize, 0, &from);
        if (n == SOCKET_ERROR) {
            const int code = sockets.lastError();
            reportFailure(engine, generation, s, "Recv Error Winsock Error:" + std::to_string(code));
            // One oversized datagram must not silence the port for good.
            if (code == EMSGSIZE)
                continue;
            return;
        }
        // A datagram shows up to its first NUL; an empty one still runs the display's trim.
        engine->output->append(textUpToNul(buffer, n));
    }

    while (controls.mode() == Mode::TcpClient && current()) {
        const int n = sockets.recv(s, buffer, kReceiveSize, 0);
        if (n > 0) {
            std::replace(buffer, buffer + n, '\0', ' ');
            engine->output->append(std::string(buffer, n));
        } else {
            endConnection(engine, generation, s, n == 0 ? "Disconnect from: " + peer : socketErrorLine(sockets.lastError()));
            return;
        }
    }
}

void startReceiveWorker(const std::shared_ptr<Engine>& engine, std::string peer)
{
    const std::uint64_t generation = engine->state.startReceiver();
    // Taken now, on the UI thread: a later set-up that replaces MainSocket must not hand this
    // worker the newer endpoint's socket.
    const SOCKET s = engine->state.mainSocket();
    startWorker("receive", [engine, generation, s, peer = std::move(peer)] { ReceiveWorker(engine, generation, s, peer); });
}

} // namespace net
