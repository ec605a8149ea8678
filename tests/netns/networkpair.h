#pragma once

#include <functional>
#include <stdexcept>

/// Two hosts on a real network link, for tests that need a second machine or a broadcast: two
/// network namespaces of the test's own, joined by a veth pair. Plain C++, no Qt: any test, soak or
/// benchmark can run inside.
///
///     netns::NetworkPair pair;                                  // or netns::Unavailable: skip
///     netns::ThreadInside here(pair, netns::Host::Local);      // this thread, and the threads
///                                                              // it starts, are on Local now
///     pair.runOn(netns::Host::Peer, [&] { peer = openSocket(); });  // a socket on Peer
///
/// Each host has the loopback interface up and `eth0` on the link (MTU 1500), its address from
/// 198.51.100.0/24 (set aside for documentation, routed nowhere) and a default route on the link;
/// nothing else is reachable, so whatever a test sends, a broadcast included, stays on the link.
/// The namespaces have no names: only this process holds them, so the kernel removes them, and the
/// link with them, once the pair is gone and nothing inside lives on, or when the process ends,
/// however it ends.
namespace netns {

enum class Host { Local, Peer };

inline constexpr const char* kLocalAddress = "198.51.100.1";
inline constexpr const char* kPeerAddress = "198.51.100.2";
inline constexpr const char* kSubnetBroadcast = "198.51.100.255";
/// An address on the link that no host answers.
inline constexpr const char* kAbsentAddress = "198.51.100.3";

/// Why no pair can be made on this machine: no privilege to make namespaces, no iproute2, no veth.
class Unavailable final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class NetworkPair final {
public:
    /// Makes both hosts and the link; throws Unavailable.
    NetworkPair();
    ~NetworkPair();
    NetworkPair(const NetworkPair&) = delete;
    NetworkPair& operator=(const NetworkPair&) = delete;

    /// Runs `work` on a thread of its own on `host` and waits for it; an exception it throws comes
    /// out here. Sockets it opens stay on that host, whichever thread uses them later.
    void runOn(Host host, const std::function<void()>& work) const;
    /// The namespace of `host`, a descriptor for setns(2).
    int descriptor(Host host) const;

private:
    int local_ = -1;
    int peer_ = -1;
};

/// Puts the calling thread on `host` for its lifetime and back where it was afterwards. Threads it
/// starts meanwhile start on `host` and stay there.
class ThreadInside final {
public:
    ThreadInside(const NetworkPair& pair, Host host);
    ~ThreadInside();
    ThreadInside(const ThreadInside&) = delete;
    ThreadInside& operator=(const ThreadInside&) = delete;

private:
    int before_;
};

} // namespace netns
