/*
 * Lists the system's IPv4 interface addresses; ownHostAddresses then filters such a list down to
 * the addresses the PC reports as its own.
 */
#include "sockets/interfaceaddresses.h"

#include <algorithm>

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace net {

std::vector<InterfaceAddress> systemInterfaceAddresses()
{
    std::vector<InterfaceAddress> found;
    ifaddrs* list = nullptr;
    // A failed getifaddrs yields an empty list, not an error, so callers cannot tell it from a PC
    // without IPv4 interfaces.
    if (::getifaddrs(&list) != 0)
        return found;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // Entries without an address, and those of any family but IPv4, are skipped.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        found.push_back(InterfaceAddress{ipv4->sin_addr.s_addr, (entry->ifa_flags & IFF_UP) != 0,
            (entry->ifa_flags & IFF_LOOPBACK) != 0});
    }
    ::freeifaddrs(list);
    return found;
}

std::vector<std::uint32_t> ownHostAddresses(const std::vector<InterfaceAddress>& interfaces)
{
    std::vector<std::uint32_t> addresses;
    const auto take = [&](bool loopback) {
        for (const InterfaceAddress& entry : interfaces) {
            // The linear search keeps each address once: an address on two interfaces stays at its
            // first position.
            if (entry.up && entry.loopback == loopback
                && std::find(addresses.begin(), addresses.end(), entry.address) == addresses.end())
                addresses.push_back(entry.address);
        }
    };
    take(false);
    // A PC with no network configured can still be reached on itself.
    if (addresses.empty())
        take(true);
    return addresses;
}

} // namespace net
