#pragma once

#include "bench/bar.h"
#include "bench/benchwindow.h"
#include "bench/payload.h"
#include "bench/rowresult.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

/// One row of the table: what floods what.
struct RowSpec {
    /// Idle: no traffic at all, the event loop's lateness alone: the machine's floor.
    enum class Target { Idle, WindowUdp, WindowTcp, BareUdp };

    std::string name;
    std::string label;
    Target target;
    /// What the peers send: each datagram, or each TCP client's stream.
    payload::Kind payload = payload::Kind::SequencedLine;
    /// Datagram bytes; TCP streams send as much as the connection takes.
    std::size_t size = 32;
    /// Datagrams per second; 0 as fast as possible.
    int rate = 0;
    int clients = 0;
    /// The targets the report holds this row to.
    std::vector<Bar> bars;
    /// The bare loop's row that this one is measured against; empty when none applies.
    std::string bareLoop;
};

/// Every row, in the table's order.
const std::vector<RowSpec>& rowCatalogue();
/// The rows named, in the table's order (all of them when none is), and the floor in any case:
/// every p99 is printed beside it.
std::vector<RowSpec> rowsToRun(const std::vector<std::string>& names);

RowResult runRow(const RowSpec& row, BenchWindow& window, std::chrono::seconds duration);
