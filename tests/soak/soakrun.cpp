#include "tests/soak/soakrun.h"

#include "bench/looplag.h"
#include "bench/processfigures.h"
#include "tests/peers/peers.h"
#include "tests/soak/devicepeers.h"
#include "tests/soak/displaywatch.h"
#include "tests/soak/invariants.h"
#include "tests/soak/logwatch.h"
#include "tests/soak/oplog.h"
#include "tests/soak/schedule.h"
#include "tests/soak/soakfigures.h"
#include "tests/soak/soakoperator.h"
#include "tests/soak/streamregistry.h"
#include "tests/support/testwindow.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>

#include <sys/socket.h>

#include <cstdio>

namespace soak {

namespace {

/// Ports below the range the kernel hands out for port 0, which nothing holds now, each a different
/// one: a socket bound to port 0 (every peer's) can then never take a port the window binds later,
/// nor connect to itself through it.
Ports choosePorts()
{
    constexpr std::uint16_t kFirst = 20000;
    constexpr std::uint16_t kLast = 32000;
    std::uint16_t next = kFirst;
    const auto fresh = [&] {
        while (next < kLast && !(peers::canBind(SOCK_STREAM, next) && peers::canBind(SOCK_DGRAM, next)))
            ++next;
        return next++;
    };
    Ports ports;
    ports.windowUdp = fresh();
    ports.windowServer = fresh();
    ports.peerServer = fresh();
    ports.busy = fresh();
    ports.receiver = fresh();
    return ports;
}

/// After a full-speed phase the peers are still, but what they sent is still on its way: the next
/// phase's model starts once the display has taken it (nothing new for half a second), so that it
/// has no backlog of megabytes to work through.
void drain(const DisplayWatch& display)
{
    QElapsedTimer still;
    QElapsedTimer waited;
    still.start();
    waited.start();
    std::uint64_t appends = display.appends();
    while (still.elapsed() < 500 && waited.elapsed() < 30000) {
        QTest::qWait(20);
        if (display.appends() != appends) {
            appends = display.appends();
            still.restart();
        }
    }
}

void reportFailure(const std::string& failure, int phase, const SoakOptions& options, const OpLog& opLog)
{
    std::printf("\nINVARIANT FAILED after phase %d: %s\n", phase, failure.c_str());
    std::printf("seed %llu\n", static_cast<unsigned long long>(options.seed));
    opLog.print();
    std::printf("Replay: ondara_soak --seed %llu --phases %d\n", static_cast<unsigned long long>(options.seed), phase);
}

} // namespace

int runSoak(const SoakOptions& options, bool isolated)
{
    Ports ports = choosePorts();
    SoakFigures figures;
    OpLog opLog(options.trace);
    StreamRegistry streams;
    TestWindow window;
    DevicePeers peers(ports, options.seed, streams);
    ports.refusing = peers.refusingPort();
    DisplayWatch display(window.window(), streams);
    LogWatch log(window->WinsockMemo);
    SoakOperator op(window, peers, log, ports, isolated, figures, opLog);
    Invariants invariants(window, peers, display, log, op, ports, figures);
    op.keepToLoopback();
    invariants.measureBaseline();

    std::printf("Chaos soak: seed %llu, %.0f s%s\n", static_cast<unsigned long long>(options.seed), options.seconds,
        isolated ? ", in a network namespace of its own" : "");
    std::fflush(stdout);
    Schedule schedule(options.seed);
    LoopLag lag;
    QElapsedTimer running;
    running.start();
    int result = 0;
    while (figures.phases < options.phases && running.elapsed() < options.seconds * 1000) {
        const Phase phase = schedule.next();
        ++figures.phases;
        figures.floodPhases += phase.flood;
        display.follow(!phase.flood);
        peers.start(phase.peers);
        lag.start();
        for (std::size_t step = 0; step < phase.ops.size(); ++step)
            op.run(phase.ops[step], phase.index, static_cast<int>(step));
        lag.stop();
        figures.phaseP99Ms.push_back(lag.quantileMs(0.99));
        figures.phaseMaxMs.push_back(lag.quantileMs(1.0));
        peers.quiesce();
        opLog.add("phase " + std::to_string(phase.index) + ": peers still, invariants checked");
        if (const auto failure = invariants.check(phase)) {
            reportFailure(*failure, phase.index, options, opLog);
            result = 1;
            break;
        }
        if (phase.flood)
            drain(display);
    }
    figures.appends = display.appends();
    figures.bytesShown = display.bytesShown();
    figures.streamPieces = display.streamPieces();
    figures.datagramsShown = display.datagramsShown();
    figures.logLines = log.linesRead();
    figures.peers = peers.figures();
    figures.peakResidentMB = std::max(figures.peakResidentMB, processfigures::peakResidentMB());
    figures.print(options.seed, running.elapsed() / 1000.0, isolated);
    return result;
}

} // namespace soak
