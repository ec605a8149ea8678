#pragma once

#include "bench/benchwindow.h"
#include "bench/payload.h"
#include "bench/rowresult.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

/// One row of the table: what floods what.
struct RowSpec {
    enum class Target { WindowUdp, WindowTcp, BareUdp };

    std::string name;
    std::string label;
    Target target;
    payload::Kind payload = payload::Kind::SequencedLine;
    std::size_t size = 32;
    /// Datagrams per second; 0 as fast as possible.
    int rate = 0;
    int clients = 0;
};

/// Every row, in the table's order.
const std::vector<RowSpec>& rowCatalogue();

RowResult runRow(const RowSpec& row, BenchWindow& window, std::chrono::seconds duration);
