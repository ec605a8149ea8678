#include "net/serverslotworker.h"

#include "net/receivedtext.h"
#include "net/workerthread.h"

#include <cerrno>

namespace net {

namespace {

constexpr int kReceiveSize = 2048;

/// On the UI thread: the accepting steps, from the slot's record to the next acceptor.
void recordClient(const std::shared_ptr<Engine>& engine, Console& console, int slot, SOCKET s,
    const std::string& peer, SOCKET listener)
{
    engine->state.recordConnection(slot, s, peer, console.transmitAddressCount());
    console.addTransmitAddress(peer);
    console.logLine("Connection from: " + peer);
    console.setTransmitAddressEnabled(true);
    engine->state.raiseConnectionCount();
    console.setTransmitEnabled(true);
    // None is free when this was the fifteenth client: the next departure re-arms its own slot.
    if (const auto next = engine->state.claimFreeSlot())
        startServerSlotWorker(engine, *next, listener);
}

/// On the UI thread, as one unit: a ChangeInfo can never map a position through a half-done table.
void departClient(const std::shared_ptr<Engine>& engine, Console& console, int slot, SOCKET listener)
{
    EndpointState& state = engine->state;
    console.logLine("Disconnect from: " + state.slot(slot).PeerAddress);
    if (state.connectionCount() == 1)
        console.setTransmitEnabled(false);
    const int position = state.releaseConnection(slot);
    if (console.portNumber2Tag() == slot) {
        console.setPortNumber2Text(std::string());
        console.setTransmitAddressText(std::string());
    }
    console.deleteTransmitAddress(position);
    if (state.connectionCount() == MaxConnections)
        startServerSlotWorker(engine, state.rearm(slot), listener);
    state.lowerConnectionCount();
}

void failAccept(const std::shared_ptr<Engine>& engine, SlotClaim claim, int code)
{
    engine->output->post([engine, claim, code](Console& console) {
        engine->state.releaseAcceptor(claim);
        // The program closed the listener itself (a mode change or a new Bind): nothing to report.
        if (code != closedUnderCallError() && code != EBADF)
            console.logLine("accept failed: " + std::to_string(code));
    });
}

} // namespace

void ServerSlotWorker(std::shared_ptr<Engine> engine, SlotClaim claim, SOCKET listener)
{
    SocketApi& sockets = *engine->sockets;
    const int slot = claim.slot;
    SocketAddress peerAddress;
    const SOCKET s = sockets.accept(listener, &peerAddress);
    if (s == INVALID_SOCKET) {
        failAccept(engine, claim, sockets.lastError());
        return;
    }
    const std::string peer = inet_ntoa(peerAddress.address);
    engine->output->post([engine, slot, s, peer, listener](Console& console) {
        recordClient(engine, console, slot, s, peer, listener);
    });

    const std::string tag = "[" + std::to_string(static_cast<std::int32_t>(s)) + "]";
    char buffer[kReceiveSize];
    while (engine->controls.isTcpServer()) {
        const int n = sockets.recv(s, buffer, kReceiveSize, 0);
        if (n > 0) {
            if (!engine->controls.ipStatusChecked.load())
                engine->output->append(tag);
            engine->output->append(textUpToNul(buffer, n));
        } else if (n == 0) {
            engine->output->post([engine, slot, listener](Console& console) { departClient(engine, console, slot, listener); });
            sockets.closesocket(s);
            return;
        } else {
            const int code = sockets.lastError();
            engine->output->post([code](Console& console) {
                console.logLine("Socket Error Winsock Error:" + std::to_string(code));
            });
            // The slot keeps its record; the dead connection itself is closed.
            sockets.closesocket(s);
            return;
        }
    }
}

std::uint32_t startServerSlotWorker(const std::shared_ptr<Engine>& engine, SlotClaim claim, SOCKET listener)
{
    return startWorker("slot " + std::to_string(claim.slot),
        [engine, claim, listener] { ServerSlotWorker(engine, claim, listener); });
}

} // namespace net
