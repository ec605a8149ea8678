/*
 * Builds the window's creation report: frees the connection slots, starts the socket library, then
 * looks up the host name, its IPv4 addresses and operating-system lines from the registry. Each
 * failure adds a log line instead of throwing, and only a failed host-name lookup ends the report
 * early.
 */
#include "net/createsockets.h"

namespace net {

namespace {

constexpr std::uint16_t kRequestedVersion = 0x0202;

// Empty when a key cannot be opened; for example, an empty ProductName with version "5.1" gives
// "NT version 5.1".
std::vector<std::string> operatingSystemLines(RegistryReader& registry)
{
    registry.setRootKey(RootKey::HKEY_LOCAL_MACHINE);
    if (!registry.openKey("Software\\Microsoft\\Windows NT\\CurrentVersion", false))
        return {};
    const std::string version = registry.readString("CurrentVersion");
    if (version.empty()) {
        // Without a CurrentVersion value, ProductName and VersionNumber are read from the other
        // key instead.
        registry.closeKey();
        if (!registry.openKey("Software\\Microsoft\\Windows\\CurrentVersion", false))
            return {};
        std::string product = registry.readString("ProductName");
        return {std::move(product), registry.readString("VersionNumber")};
    }
    const std::string product = registry.readString("ProductName");
    const std::string servicePack = registry.readString("CSDVersion");
    return {(product.empty() ? std::string("NT version ") : product + " ") + version,
        servicePack.empty() ? std::string("No Service Pack") : servicePack};
}

} // namespace

HostReport createSockets(Engine& engine, RegistryReader& registry)
{
    HostReport report;
    engine.state.resetSlots();
    SocketApi& sockets = *engine.sockets;

    const int started = sockets.startup(kRequestedVersion);
    // A failed startup is logged but does not stop the lookups that follow.
    if (started == 0)
        report.log.push_back("WINSOCK DLL Loaded Correctly");
    else
        report.log.push_back("Error trying to load WINSOCK DLL: " + std::to_string(started));

    std::string hostName;
    if (sockets.gethostname(hostName) == SOCKET_ERROR) {
        report.log.push_back("Host name lookup failed: " + std::to_string(sockets.lastError()));
        // The report then has no host name, addresses or PC lines.
        return report;
    }
    report.hostName = hostName;
    if (const auto addresses = sockets.gethostbyname(hostName)) {
        for (const std::uint32_t address : *addresses)
            report.addresses.push_back(inet_ntoa(address));
    } else {
        // The operating-system lines are still read.
        report.log.push_back("Bad host lookup.");
    }
    report.pcLines = operatingSystemLines(registry);
    return report;
}

} // namespace net
