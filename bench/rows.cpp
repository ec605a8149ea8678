#include "bench/rows.h"

#include "bench/besiderow.h"
#include "bench/rowrunners.h"

#include <algorithm>

namespace {

/// A window row's own bars, then those every window row is held to.
std::vector<Bar> windowBars(std::vector<Bar> own)
{
    own.push_back(Bar::Drain);
    own.push_back(Bar::PeakMemory);
    return own;
}

/// A row with a capture beside it is held to its row's bars, to the file's bytes and to the rate
/// of its row without one.
std::vector<Bar> captured(std::vector<Bar> bars)
{
    bars.push_back(Bar::CaptureFile);
    bars.push_back(Bar::PlainShare);
    return bars;
}

RowResult runFlood(const RowSpec& row, BenchWindow& window, std::chrono::seconds duration)
{
    switch (row.target) {
    case RowSpec::Target::Idle:
        return runIdleRow(row, duration);
    case RowSpec::Target::WindowUdp:
        return runWindowUdpRow(row, window, duration);
    case RowSpec::Target::WindowTcp:
        return runWindowTcpRow(row, window, duration);
    case RowSpec::Target::BareUdp:
        break;
    }
    return runBareUdpRow(row, duration);
}

} // namespace

const std::vector<RowSpec>& rowCatalogue()
{
    using Target = RowSpec::Target;
    using payload::Kind;
    using Beside = RowSpec::Beside;
    // One client per stream kind: 64-byte lines, one byte repeated, words without a line break.
    const std::vector<Bar> tcpStream = windowBars({Bar::StreamRate, Bar::LoopP99});
    static const std::vector<RowSpec> rows = {
        {"floor", "no traffic (floor)", Target::Idle, Kind::SequencedLine, 0, 0, 0, {}, ""},
        {"udp-10k", "UDP 32 B at 10k/s", Target::WindowUdp, Kind::SequencedLine, 32, 10'000, 0, windowBars({}), ""},
        {"udp-50k", "UDP 32 B at 50k/s", Target::WindowUdp, Kind::SequencedLine, 32, 50'000, 0,
            windowBars({Bar::NoDrops, Bar::LoopP99}), ""},
        {"udp-100k", "UDP 32 B at 100k/s", Target::WindowUdp, Kind::SequencedLine, 32, 100'000, 0, windowBars({}), ""},
        {"udp-max", "UDP 32 B max", Target::WindowUdp, Kind::SequencedLine, 32, 0, 0, windowBars({Bar::BareShare}),
            "bare-max"},
        {"bare-max", "bare recvfrom 32 B max", Target::BareUdp, Kind::SequencedLine, 32, 0, 0, {}, ""},
        {"udp-1400-10k", "UDP 1400 B at 10k/s", Target::WindowUdp, Kind::SequencedLine, 1400, 10'000, 0,
            windowBars({Bar::NoDrops}), "bare-1400-10k"},
        // A row named after the one before it with "-capture" or "-find" is the same flood with a
        // capture running to a file, or with the find bar open: it runs right after the row it is
        // measured against, so that both meet the same load on the machine.
        {"udp-1400-10k-capture", "UDP 1400 B 10k/s + capture", Target::WindowUdp, Kind::SequencedLine, 1400, 10'000, 0,
            captured(windowBars({Bar::NoDrops, Bar::LoopP99})), "", Beside::Capture, "udp-1400-10k"},
        {"bare-1400-10k", "bare recvfrom 1400 B 10k/s", Target::BareUdp, Kind::SequencedLine, 1400, 10'000, 0, {}, ""},
        {"udp-1400-max", "UDP 1400 B max", Target::WindowUdp, Kind::SequencedLine, 1400, 0, 0, windowBars({}), ""},
        // 15 clients first: after a server run, a new Bind leaves one slot held by the old
        // listener's acceptor, so a later run accepts one client fewer.
        {"tcp-15", "TCP 15 clients, 64 B lines", Target::WindowTcp, Kind::SequencedLine, 0, 0, 15, windowBars({}), ""},
        {"tcp-1", "TCP 1 client, 64 B lines", Target::WindowTcp, Kind::SequencedLine, 0, 0, 1, tcpStream, ""},
        {"tcp-byte", "TCP 1 client, one byte", Target::WindowTcp, Kind::RepeatedByte, 0, 0, 1, tcpStream, ""},
        {"tcp-words", "TCP 1 client, words", Target::WindowTcp, Kind::Words, 0, 0, 1, tcpStream, ""},
        {"tcp-words-capture", "TCP words + capture", Target::WindowTcp, Kind::Words, 0, 0, 1, captured(tcpStream), "",
            Beside::Capture, "tcp-words"},
        {"tcp-words-find", "TCP words + find bar", Target::WindowTcp, Kind::Words, 0, 0, 1, tcpStream, "",
            Beside::Find},
        {"tcp-prose", "TCP 1 client, prose", Target::WindowTcp, Kind::Prose, 0, 0, 1, tcpStream, ""},
        {"tcp-prose-capture", "TCP prose + capture", Target::WindowTcp, Kind::Prose, 0, 0, 1, captured(tcpStream), "",
            Beside::Capture, "tcp-prose"},
        {"tcp-random", "TCP 1 client, random words", Target::WindowTcp, Kind::RandomWords, 0, 0, 1, tcpStream, ""},
        {"tcp-hello", "TCP 1 client, hello world", Target::WindowTcp, Kind::HelloWorld, 0, 0, 1, tcpStream, ""},
        {"tcp-hello-capture", "TCP hello world + capture", Target::WindowTcp, Kind::HelloWorld, 0, 0, 1,
            captured(tcpStream), "", Beside::Capture, "tcp-hello"},
        {"tcp-binary", "TCP 1 client, binary", Target::WindowTcp, Kind::Binary, 0, 0, 1, tcpStream, ""},
        {"udp-lines", "UDP 2048 LF at 100/s", Target::WindowUdp, Kind::Newlines, 2048, 100, 0, windowBars({}), ""},
    };
    return rows;
}

std::vector<RowSpec> rowsToRun(const std::vector<std::string>& names)
{
    std::vector<RowSpec> rows;
    for (const RowSpec& row : rowCatalogue()) {
        if (names.empty() || row.target == RowSpec::Target::Idle
            || std::find(names.begin(), names.end(), row.name) != names.end())
            rows.push_back(row);
    }
    return rows;
}

RowResult namedResult(const RowSpec& row)
{
    RowResult result;
    result.name = row.name;
    result.label = row.label;
    result.bytes = row.target == RowSpec::Target::WindowTcp;
    result.bars = row.bars;
    result.bareLoop = row.bareLoop;
    return result;
}

RowResult runRow(const RowSpec& row, BenchWindow& window, std::chrono::seconds duration)
{
    if (row.beside == RowSpec::Beside::Nothing)
        return runFlood(row, window, duration);
    BesideRow beside(row, window);
    RowResult result = runFlood(row, window, duration);
    beside.finish(result);
    return result;
}
