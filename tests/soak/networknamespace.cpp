#include "tests/soak/networknamespace.h"

#include "tests/peers/peers.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace soak {

namespace {

/// Brings loopback up, as `ip link set lo up` does: a new namespace starts with it down.
bool loopbackUp()
{
    const peers::Socket control(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (control.fd() < 0 || ::ioctl(control.fd(), SIOCGIFFLAGS, &request) != 0)
        return false;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
    return ::ioctl(control.fd(), SIOCSIFFLAGS, &request) == 0;
}

} // namespace

bool enterOwnNetworkNamespace()
{
    const int original = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    if (original < 0)
        return false;
    bool entered = ::unshare(CLONE_NEWNET) == 0;
    if (entered && !loopbackUp()) {
        // Without loopback nothing would work: back to where the process was.
        ::setns(original, CLONE_NEWNET);
        entered = false;
    }
    ::close(original);
    return entered;
}

} // namespace soak
