#pragma once

#include "tests/soak/schedule.h"
#include "tests/soak/seededrandom.h"
#include "tests/soak/streamregistry.h"
#include "tests/peers/peers.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace soak {

/// Where everything listens.
struct Ports {
    /// The window binds UDP here, and listens here as a TCP server.
    std::uint16_t windowUdp = 0;
    std::uint16_t windowServer = 0;
    /// The server peer, on 127.0.0.1 and 127.0.0.2, for the window's TCP client.
    std::uint16_t peerServer = 0;
    /// A listener on 127.0.0.1 whose queue is full: a connect to it stays pending.
    std::uint16_t busy = 0;
    /// Nothing listens here: a connect is refused (the peers hold the port, see refusingPort()).
    std::uint16_t refusing = 0;
    /// UDP receivers on 127.0.0.1 and 127.0.0.2 for the window's datagrams.
    std::uint16_t receiver = 0;
};

enum class Role { Streamer, Churner, Resetter, HalfCloser, Deaf, Holder, ServerSide };
const char* roleName(Role role);

/// One open connection of a peer: a client's to the window's server, or one the server peer
/// accepted from the window's TCP client.
struct PeerLink {
    std::uint64_t id = 0;
    Role role = Role::Holder;
    /// The peer's own end, as the window sees it as its peer: address in network order.
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    /// The window's end (the server peer's links only).
    std::uint16_t windowPort = 0;
    bool reads = true;
    bool sendingShut = false;
    /// What the window sent it (the last megabyte), when asked for.
    std::string received;
};

/// What the peers did, for the table.
struct PeerFigures {
    std::uint64_t bytesSent = 0;
    std::uint64_t bytesReceived = 0;
    std::uint64_t datagramsSent = 0;
    std::uint64_t datagramsReceived = 0;
    std::uint64_t connects = 0;
    std::uint64_t refused = 0;
    std::uint64_t resets = 0;
    std::uint64_t halfCloses = 0;
    std::uint64_t deafConnections = 0;
    std::uint64_t emptyDatagrams = 0;
    std::uint64_t fullDatagrams = 0;
    std::uint64_t oversizeDatagrams = 0;
    std::uint64_t serverCloses = 0;
    std::uint64_t serverResets = 0;
    std::uint64_t departuresOnDemand = 0;
    std::uint64_t endsSeen = 0;
};

/// Peers that behave as devices do, all on one thread of their own over non-blocking sockets on
/// 127.0.0.1 and 127.0.0.2: clients of the window's server that stream, churn, reset, half-close,
/// never read or just stay; UDP senders and receivers; a TCP server for the window's client that
/// streams and then closes or resets; a listener whose queue is full.
class DevicePeers final {
public:
    /// Each connection that streams to the window is announced to `streams` before its first byte.
    DevicePeers(const Ports& ports, std::uint64_t seed, StreamRegistry& streams);
    ~DevicePeers();
    DevicePeers(const DevicePeers&) = delete;
    DevicePeers& operator=(const DevicePeers&) = delete;

    /// A phase begins: these peers run, the others leave.
    void start(const PeerPlan& plan);
    /// No new connection and no more data; the clients that churn or reset end their connection.
    /// The others stay, and every reading peer goes on reading. Returns once the peers are still.
    void quiesce();

    /// The open links; what each received from the window only `withReceived` (it can be long).
    std::vector<PeerLink> links(bool withReceived = false) const;
    /// The client whose link is `id` leaves now, by a reset or an orderly close. False when it is
    /// gone already.
    bool leave(std::uint64_t id, bool reset);
    /// The server peer ends its connection from the window now. False when there is none.
    bool serverSideLeaves(bool reset);
    /// Datagrams received from the window at 127.0.0.1 or 127.0.0.2 (network order).
    std::vector<std::string> datagramsAt(std::uint32_t address) const;
    /// A port the peers hold on 127.0.0.1 without listening: a connect there is refused.
    std::uint16_t refusingPort() const { return refusing_.localPort(); }
    /// The descriptors the peers hold right now.
    int descriptors() const;
    PeerFigures figures() const;

private:
    using Clock = std::chrono::steady_clock;
    struct Link;
    struct Client;
    struct UdpSender;

    void run();
    void step(Clock::time_point now);
    void applyPlan(Clock::time_point now);
    void connectClient(Client& client, Clock::time_point now);
    void onWritable(Link& link, Clock::time_point now);
    void onReadable(Link& link);
    void act(Link& link, Clock::time_point now);
    void end(Link& link, bool reset);
    void sendStream(Link& link, std::size_t most);
    void sendDatagrams(Clock::time_point now);
    void acceptFromWindow(const peers::Socket& listener, Clock::time_point now);
    void receiveDatagrams(int receiver);
    void goQuiet(Clock::time_point now);
    Link* findLink(std::uint64_t id);
    std::uint64_t newStream();

    const Ports ports_;
    SeededRandom random_;
    StreamRegistry& streams_;

    mutable std::mutex mutex_;
    std::condition_variable still_;
    PeerPlan plan_;
    bool planChanged_ = false;
    bool quiet_ = true;
    std::uint64_t quietAsked_ = 0;
    std::uint64_t quietDone_ = 0;
    std::atomic<bool> stop_{false};

    std::list<std::unique_ptr<Link>> links_;
    std::vector<std::unique_ptr<Client>> clients_;
    std::vector<std::unique_ptr<UdpSender>> udpSenders_;
    std::vector<peers::Socket> serverListeners_;
    /// The receivers at 127.0.0.1 and 127.0.0.2, and what each received.
    std::array<peers::Socket, 2> receivers_;
    std::array<std::vector<std::string>, 2> received_;
    peers::Socket busyListener_;
    const peers::Socket refusing_ = peers::refusingTcpPort();
    std::vector<peers::Socket> busyFillers_;
    std::uint64_t nextId_ = 0;
    /// The next datagram's number, by sender (1 and 2).
    std::array<std::uint64_t, 3> nextDatagram_{};
    PeerFigures figures_;

    std::thread thread_;
};

} // namespace soak
