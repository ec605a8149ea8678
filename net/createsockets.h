#pragma once

#include "net/engine.h"
#include "registry/registryreader.h"

#include <optional>
#include <string>
#include <vector>

namespace net {

/// What the window's creation step found out, for the window to show.
struct HostReport {
    /// Lines for the activity log, in order.
    std::vector<std::string> log;
    /// Nothing when the host name could not be had: the PC panel then stays as it is.
    std::optional<std::string> hostName;
    /// The host's IPv4 addresses, dotted.
    std::vector<std::string> addresses;
    /// The operating system's lines for the PC memo.
    std::vector<std::string> pcLines;
};

/// The window's creation step: frees every connection slot, starts the socket library and finds
/// the host name, its IPv4 addresses and the operating system.
HostReport createSockets(Engine& engine, RegistryReader& registry);

} // namespace net
