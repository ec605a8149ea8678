/*
 * Turns one seed into an endless series of phases: each phase draws a mode, whether it floods, a
 * peer plan and a list of operator steps, all from the one SeededRandom, so a seed gives the same
 * phases in the same order. Set-up steps are fixed for each mode and end with Bind; body steps are
 * drawn by weight from kWeights. Each Op also carries a random choice and a pause of 0 to 15 ms
 * drawn when it is made.
 */
#include "tests/soak/schedule.h"

#include <array>
#include <utility>

namespace soak {

namespace {

/// How often each step comes up in the body of a phase.
constexpr std::array<std::pair<OpKind, int>, kOpKinds> kWeights{{
    {OpKind::ChooseUdp, 1},
    {OpKind::ChooseTcp, 1},
    {OpKind::ChooseClient, 1},
    {OpKind::ChooseServer, 1},
    {OpKind::Bind, 4},
    {OpKind::BindTwice, 2},
    {OpKind::AimConnect, 2},
    {OpKind::AimDatagrams, 2},
    {OpKind::Transmit, 12},
    {OpKind::ToggleSendEnter, 3},
    {OpKind::TransmitToChosen, 8},
    {OpKind::TransmitToDeparted, 3},
    {OpKind::TransmitWhileConnecting, 2},
    {OpKind::TransmitToFullPeer, 2},
    {OpKind::ClearScreen, 1},
    {OpKind::About, 2},
    {OpKind::PickTarget, 6},
    {OpKind::ToggleBroadcast, 3},
    {OpKind::ToggleWinsockStatus, 3},
    {OpKind::Pause, 8},
}};

// The sum of all weights, 67 for the table as it stands.
constexpr int totalWeight()
{
    int total = 0;
    for (const auto& [kind, weight] : kWeights)
        total += weight;
    return total;
}

} // namespace

const char* opName(OpKind kind)
{
    switch (kind) {
    case OpKind::ChooseUdp: return "choose UDP";
    case OpKind::ChooseTcp: return "choose TCP";
    case OpKind::ChooseClient: return "choose Client";
    case OpKind::ChooseServer: return "choose Server";
    case OpKind::Bind: return "Bind/Connect";
    case OpKind::BindTwice: return "Bind/Connect twice";
    case OpKind::AimConnect: return "aim Connect";
    case OpKind::AimDatagrams: return "aim datagrams";
    case OpKind::Transmit: return "Transmit";
    case OpKind::ToggleSendEnter: return "toggle Send Enter";
    case OpKind::TransmitToChosen: return "Transmit to a chosen client";
    case OpKind::TransmitToDeparted: return "Transmit to a client that just left";
    case OpKind::TransmitWhileConnecting: return "Transmit while a connect is pending";
    case OpKind::TransmitToFullPeer: return "Transmit to a peer that does not read";
    case OpKind::ClearScreen: return "Clear Screen";
    case OpKind::About: return "About opened and closed";
    case OpKind::PickTarget: return "pick a target";
    case OpKind::ToggleBroadcast: return "toggle Broadcast";
    case OpKind::ToggleWinsockStatus: return "toggle Winsock Status Off";
    case OpKind::Pause: return "pause";
    }
    // Reached only for a value outside the enumeration.
    return "?";
}

const char* modeName(Mode mode)
{
    switch (mode) {
    case Mode::Udp: return "UDP";
    case Mode::TcpClient: return "TCP client";
    case Mode::TcpServer: return "TCP server";
    }
    return "?";
}

Schedule::Schedule(std::uint64_t seed)
    : random_(seed)
{
}

Op Schedule::op(OpKind kind)
{
    // Each op draws the choice first, then the pause; an added draw anywhere shifts every later
    // draw of the seed.
    return Op{kind, static_cast<std::uint32_t>(random_.next()), random_.between(0, 15)};
}

Op Schedule::randomOp()
{
    // Subtracts each weight in turn until the pick falls inside one: with pick 5, the four
    // weight-1 choices take it down to 1, and Bind (weight 4) takes it since 1 < 4.
    int pick = random_.below(totalWeight());
    for (const auto& [kind, weight] : kWeights) {
        if (pick < weight)
            return op(kind);
        pick -= weight;
    }
    // Reached only if the pick were not below the total weight.
    return op(OpKind::Pause);
}

// Draw order matters for replay: in server mode holders draws percent and then between only when
// that misses, while other modes skip percent, so the number of draws depends on the mode.
PeerPlan Schedule::peerPlan(Mode mode, bool flood)
{
    PeerPlan plan;
    plan.fullSpeed = flood;
    plan.streamers = random_.between(0, 2);
    plan.churners = random_.between(0, 2);
    plan.resetters = random_.between(0, 1);
    plan.halfClosers = random_.between(0, 1);
    plan.deaf = random_.percent(30) ? 1 : 0;
    // Now and then enough clients for a full table and one more waiting for a free slot.
    plan.holders = mode == Mode::TcpServer && random_.percent(25) ? 16 : random_.between(0, 4);
    // UDP phases always get one or two datagram senders; the other modes get none or one.
    plan.udpSenders = mode == Mode::Udp ? random_.between(1, 2) : random_.between(0, 1);
    return plan;
}

void Schedule::setUp(Phase& phase)
{
    switch (phase.mode) {
    case Mode::Udp:
        phase.ops.push_back(op(OpKind::ChooseUdp));
        phase.ops.push_back(op(OpKind::AimDatagrams));
        break;
    case Mode::TcpClient:
        phase.ops.push_back(op(OpKind::ChooseTcp));
        phase.ops.push_back(op(OpKind::ChooseClient));
        phase.ops.push_back(op(OpKind::AimConnect));
        break;
    case Mode::TcpServer:
        phase.ops.push_back(op(OpKind::ChooseTcp));
        phase.ops.push_back(op(OpKind::ChooseServer));
        break;
    }
    phase.ops.push_back(op(OpKind::Bind));
}

Phase Schedule::next()
{
    Phase phase;
    phase.index = ++phases_;
    // Relies on Udp, TcpClient and TcpServer being 0, 1 and 2 in declaration order.
    phase.mode = static_cast<Mode>(random_.below(3));
    phase.flood = random_.percent(25);
    phase.peers = peerPlan(phase.mode, phase.flood);
    // Flood phases skip Clear Screen, as their display is not compared with the reference model.
    if (!phase.flood)
        phase.ops.push_back(op(OpKind::ClearScreen));
    setUp(phase);
    // The body is 15 to 40 weighted steps after the set-up.
    const int steps = random_.between(15, 40);
    for (int step = 0; step < steps; ++step)
        phase.ops.push_back(randomOp());
    // Half the phases end in the mode they began with, set up again, so the checks find an
    // endpoint of a known kind to hold against its sockets.
    if (random_.percent(50)) {
        setUp(phase);
        for (int step = random_.between(2, 6); step > 0; --step)
            phase.ops.push_back(randomOp());
    }
    return phase;
}

} // namespace soak
