#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace net {

/// One IPv4 address of a network interface, as the system lists it.
struct InterfaceAddress {
    std::uint32_t address = 0; ///< network byte order
    bool up = false;
    bool loopback = false;
};

/// Where the host lookup finds the PC's own interfaces: the system, or a list a test gives.
using InterfaceSource = std::function<std::vector<InterfaceAddress>()>;

/// The IPv4 addresses of the system's interfaces (getifaddrs), in the system's order; none when
/// they cannot be listed.
std::vector<InterfaceAddress> systemInterfaceAddresses();

/// The PC's own addresses, as a device has to be told them: those of the interfaces that are up,
/// in their order and each once, leaving loopback out unless nothing else is up.
std::vector<std::uint32_t> ownHostAddresses(const std::vector<InterfaceAddress>& interfaces);

} // namespace net
