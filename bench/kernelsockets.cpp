/*
 * Reads the kernel's socket tables under /proc as text. forEachSocket skips the title line, splits
 * each row on whitespace and matches the hexadecimal local port. The public functions pull the
 * queue and drop columns from the rows it passes on. A missing file or no matching row leaves the
 * results at zero.
 */
#include "bench/kernelsockets.h"

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace kernelsockets {

namespace {

// The TCP table's hexadecimal state code for a listening socket, which holds no data to read.
constexpr const char* kTcpListen = "0A";

/// Calls `row` with the whitespace-separated fields of each socket line whose local port is `port`.
void forEachSocket(const char* table, std::uint16_t port, const std::function<void(const std::vector<std::string>&)>& row)
{
    std::ifstream file(table);
    std::string line;
    std::getline(file, line); // the column titles
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string field; words >> field;)
            fields.push_back(field);
        // sl, local address:port, remote, state, tx_queue:rx_queue, ...
        if (fields.size() < 5)
            continue;
        const std::size_t colon = fields[1].find(':');
        // Ports are hexadecimal, so 8080 appears as 1F90 and is parsed in base 16.
        if (colon == std::string::npos || std::stoul(fields[1].substr(colon + 1), nullptr, 16) != port)
            continue;
        row(fields);
    }
}

std::uint64_t receiveQueue(const std::vector<std::string>& fields)
{
    // The fifth field reads tx_queue:rx_queue in hexadecimal; the part after the colon is the
    // receive queue.
    return std::stoull(fields[4].substr(fields[4].find(':') + 1), nullptr, 16);
}

} // namespace

UdpCounters udpSocket(std::uint16_t port)
{
    UdpCounters found;
    forEachSocket("/proc/net/udp", port, [&](const std::vector<std::string>& fields) {
        // The drops column is the last one.
        found = UdpCounters{receiveQueue(fields), std::stoull(fields.back())};
    });
    return found;
}

std::uint64_t tcpReceiveQueueBytes(std::uint16_t port)
{
    std::uint64_t total = 0;
    forEachSocket("/proc/net/tcp", port, [&](const std::vector<std::string>& fields) {
        if (fields[3] != kTcpListen)
            total += receiveQueue(fields);
    });
    return total;
}

std::uint64_t receiveBufferMax()
{
    std::uint64_t bytes = 0;
    std::ifstream("/proc/sys/net/core/rmem_max") >> bytes;
    return bytes;
}

} // namespace kernelsockets
