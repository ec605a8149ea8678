#include "bench/rows.h"

#include "bench/rowrunners.h"

const std::vector<RowSpec>& rowCatalogue()
{
    using Target = RowSpec::Target;
    using payload::Kind;
    static const std::vector<RowSpec> rows = {
        {"udp-10k", "UDP 32 B at 10k/s", Target::WindowUdp, Kind::SequencedLine, 32, 10'000, 0},
        {"udp-50k", "UDP 32 B at 50k/s", Target::WindowUdp, Kind::SequencedLine, 32, 50'000, 0},
        {"udp-100k", "UDP 32 B at 100k/s", Target::WindowUdp, Kind::SequencedLine, 32, 100'000, 0},
        {"udp-max", "UDP 32 B max", Target::WindowUdp, Kind::SequencedLine, 32, 0, 0},
        {"bare-max", "bare recvfrom 32 B max", Target::BareUdp, Kind::SequencedLine, 32, 0, 0},
        {"udp-1400-max", "UDP 1400 B max", Target::WindowUdp, Kind::SequencedLine, 1400, 0, 0},
        // 15 clients first: after a server run, a new Bind leaves one slot held by the old
        // listener's acceptor, so a later run accepts one client fewer.
        {"tcp-15", "TCP server, 15 clients", Target::WindowTcp, Kind::SequencedLine, 0, 0, 15},
        {"tcp-1", "TCP server, 1 client", Target::WindowTcp, Kind::SequencedLine, 0, 0, 1},
        {"udp-lines", "UDP 2048 LF at 100/s", Target::WindowUdp, Kind::Newlines, 2048, 100, 0},
    };
    return rows;
}

RowResult namedResult(const RowSpec& row)
{
    RowResult result;
    result.name = row.name;
    result.label = row.label;
    result.bytes = row.target == RowSpec::Target::WindowTcp;
    return result;
}

RowResult runRow(const RowSpec& row, BenchWindow& window, std::chrono::seconds duration)
{
    switch (row.target) {
    case RowSpec::Target::WindowUdp:
        return runWindowUdpRow(row, window, duration);
    case RowSpec::Target::WindowTcp:
        return runWindowTcpRow(row, window, duration);
    case RowSpec::Target::BareUdp:
        break;
    }
    return runBareUdpRow(row, duration);
}
