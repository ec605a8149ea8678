/*
 * Checks a capture's file by rebuilding what was sent as a generator of pieces and reading the
 * file against each piece in turn. A TCP row yields its stream block over and over up to the bytes
 * shown. A UDP row yields the numbered datagrams, then the end marker. An empty piece ends the
 * loop.
 */
#include "bench/capturedfile.h"

#include "bench/payload.h"
#include "bench/tcpflood.h"

#include <algorithm>
#include <fstream>
#include <functional>

namespace {

/// Gives what was sent, piece by piece; an empty piece at the end.
using Pieces = std::function<std::string()>;

/// One client's stream: its block over and over, `total` bytes in all.
Pieces tcpStream(payload::Kind kind, std::uint64_t total)
{
    // Each call gives the block's first bytes, at most one block. For example, with a 4-byte block
    // and a total of 10 it gives 4, 4, 2, then empty pieces.
    return [block = payload::streamBlock(kind, 0, kStreamBlock), total, given = std::uint64_t{0}]() mutable {
        const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), total - given));
        given += size;
        return block.substr(0, size);
    };
}

/// The datagrams numbered from 0, then the end marker.
Pieces datagrams(payload::Kind kind, std::size_t size, std::uint64_t count)
{
    return [kind, count, datagram = payload::datagram(kind, size), next = std::uint64_t{0}]() mutable {
        if (next < count) {
            // Stamps the next number into the kept datagram, which is returned by value.
            payload::stamp(kind, datagram, next++);
            return datagram;
        }
        // The marker comes once, right after the last numbered datagram; every later call is
        // empty.
        if (next++ == count)
            return std::string(payload::kEndMarker);
        return std::string();
    };
}

} // namespace

std::string compareCapturedFile(const std::string& path, const RowSpec& row, const RowResult& result)
{
    // Only a single client's stream is rebuilt here, so other client counts are not compared.
    if (row.target == RowSpec::Target::WindowTcp && row.clients != 1)
        return "one client only";
    // The generator makes gap-free numbers, which a file missing dropped datagrams could not
    // match.
    if (result.drops.value_or(0) > 0)
        return "not compared: datagrams dropped";
    Pieces sent = row.target == RowSpec::Target::WindowTcp ? tcpStream(row.payload, result.shown)
                                                           : datagrams(row.payload, row.size, result.shown);
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return "cannot read the file";
    std::uint64_t offset = 0;
    std::string read;
    for (std::string piece = sent(); !piece.empty(); piece = sent()) {
        read.resize(piece.size());
        file.read(read.data(), static_cast<std::streamsize>(read.size()));
        // A short read shrinks the buffer, so a file cut off three bytes into a matching piece
        // reports offset plus 3.
        read.resize(static_cast<std::size_t>(file.gcount()));
        if (read != piece) {
            const auto parted = std::mismatch(read.begin(), read.end(), piece.begin());
            return "parts at byte " + std::to_string(offset + static_cast<std::uint64_t>(parted.first - read.begin()));
        }
        offset += piece.size();
    }
    // Bytes left after the last piece mean the file holds more than was sent.
    if (file.peek() != std::char_traits<char>::eof())
        return "longer than sent";
    return "ok";
}
