#include "net/createsockets.h"

namespace net {

namespace {

constexpr std::uint16_t kRequestedVersion = 0x0202;

void reportOperatingSystem(Console& console, RegistryReader& registry)
{
    registry.setRootKey(RootKey::HKEY_LOCAL_MACHINE);
    if (!registry.openKey("Software\\Microsoft\\Windows NT\\CurrentVersion", false))
        return;
    const std::string version = registry.readString("CurrentVersion");
    if (version.empty()) {
        registry.closeKey();
        if (!registry.openKey("Software\\Microsoft\\Windows\\CurrentVersion", false))
            return;
        console.addPcLine(registry.readString("ProductName"));
        console.addPcLine(registry.readString("VersionNumber"));
        return;
    }
    const std::string product = registry.readString("ProductName");
    console.addPcLine((product.empty() ? std::string("NT version ") : product + " ") + version);
    const std::string servicePack = registry.readString("CSDVersion");
    console.addPcLine(servicePack.empty() ? std::string("No Service Pack") : servicePack);
}

} // namespace

void createSockets(Engine& engine, Console& console, RegistryReader& registry)
{
    engine.state.resetSlots();
    SocketApi& sockets = *engine.sockets;

    const int started = sockets.startup(kRequestedVersion);
    if (started == 0)
        console.logLine("WINSOCK DLL Loaded Correctly");
    else
        console.logLine("Error trying to load WINSOCK DLL: " + std::to_string(started));

    std::string hostName;
    if (sockets.gethostname(hostName) == SOCKET_ERROR) {
        console.logLine("Host name lookup failed: " + std::to_string(sockets.lastError()));
        return;
    }
    console.setHostName(hostName);
    console.setTransmitText("This is a test message from " + hostName + ".");

    if (const auto addresses = sockets.gethostbyname(hostName)) {
        for (const std::uint32_t address : *addresses)
            console.addHostAddress(inet_ntoa(address));
    } else {
        console.logLine("Bad host lookup.");
    }

    reportOperatingSystem(console, registry);
}

} // namespace net
