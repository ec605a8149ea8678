#include "net/serverslotworker.h"

#include "net/acceptclient.h"
#include "net/receiving.h"
#include "net/workerthread.h"

namespace net {

namespace {

/// On the UI thread: the accepting steps, from the slot's record to the next acceptor.
void recordClient(const std::shared_ptr<Engine>& engine, Console& console, int slot, SOCKET s,
    const std::string& peer, SOCKET listener)
{
    // A client of a run that ended while it was accepted is kept as the clients of earlier runs
    // are (served while the mode is TCP server, else freed by the next run), and not reported.
    if (!engine->state.recordConnection(slot, s, peer, listener))
        return;
    console.clientJoined(peer);
    // None is free when this was the fifteenth client: the next departure re-arms its own slot.
    if (const auto next = engine->state.claimNextAcceptor(listener))
        startServerSlotWorker(engine, *next, listener);
}

/// On the UI thread, as one unit: a ChangeInfo can never map a position through a half-done table.
/// `line` says how the client left; empty, nothing is logged.
void releaseClient(Engine& engine, Console& console, int slot, const std::string& line)
{
    const ReleasedClient released = engine.state.releaseConnection(slot);
    console.clientLeft(slot, released.position, released.wasLast, line);
}

/// On the UI thread: a client left and its slot is free again; when no acceptor was waiting, the
/// slot takes the next client.
void departClient(const std::shared_ptr<Engine>& engine, Console& console, int slot, const std::string& line)
{
    releaseClient(*engine, console, slot, line);
    if (const auto listener = engine->state.rearm(slot))
        startServerSlotWorker(engine, slot, *listener);
}

/// On the UI thread: an acceptor's accept failed for good, and its slot is given back, to the
/// current run when that has no acceptor: else a Bind that found no slot free but this one would
/// accept nobody until a client leaves.
void releaseAcceptor(const std::shared_ptr<Engine>& engine, int slot)
{
    if (const auto listener = engine->state.releaseAcceptor(slot))
        startServerSlotWorker(engine, slot, *listener);
}

} // namespace

void ServerSlotWorker(std::shared_ptr<Engine> engine, int slot, SOCKET listener)
{
    SocketApi& sockets = *engine->sockets;
    SocketAddress peerAddress;
    const auto accepted = acceptClient(engine, listener, peerAddress);
    if (!accepted) {
        engine->output->post([engine, slot](Console&) { releaseAcceptor(engine, slot); });
        return;
    }
    const SOCKET s = *accepted;
    const std::string peer = inet_ntoa(peerAddress.address);
    engine->output->post([engine, slot, s, peer, listener](Console& console) {
        recordClient(engine, console, slot, s, peer, listener);
    });

    const std::string tag = "[" + std::to_string(static_cast<std::int32_t>(s)) + "]";
    char buffer[kReceiveSize];
    while (engine->controls.mode() == Mode::TcpServer) {
        const int n = sockets.recv(s, buffer, kReceiveSize, 0);
        if (n > 0) {
            if (!engine->controls.ipStatusChecked.load())
                engine->output->appendTag(tag);
            Received block = textUpToNul(buffer, n);
            engine->output->append(std::move(block.text), std::move(block.raw));
            continue;
        }
        // The client left, or its connection failed (a reset): either way its slot, its entry and
        // its connection are given up.
        std::string line = n == 0 ? "Disconnect from: " + peer : socketErrorLine(sockets.lastError());
        engine->output->post([engine, slot, line = std::move(line)](Console& console) {
            departClient(engine, console, slot, line);
        });
        sockets.closesocket(s);
        return;
    }
    // Left TCP server mode: the connection stays open, with nobody serving it, until the next
    // server run frees it.
    engine->output->post([engine, slot](Console&) { engine->state.abandon(slot); });
}

std::uint32_t startServerSlotWorker(const std::shared_ptr<Engine>& engine, int slot, SOCKET listener)
{
    return startWorker("slot " + std::to_string(slot),
        [engine, slot, listener] { ServerSlotWorker(engine, slot, listener); });
}

void freeAbandonedClients(Engine& engine, Console& console)
{
    while (const auto slot = engine.state.abandonedConnection()) {
        const SOCKET s = engine.state.slot(*slot).Socket;
        releaseClient(engine, console, *slot, std::string());
        engine.sockets->closesocket(s);
    }
}

} // namespace net
