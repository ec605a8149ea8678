#pragma once

namespace soak {

/// Moves the process, before it starts any thread of its own, into a network namespace of its own
/// with only loopback up, so that no datagram can leave the machine (a broadcast included) and no
/// other program shares its ports. False where the process may not (it then stays where it is).
bool enterOwnNetworkNamespace();

} // namespace soak
