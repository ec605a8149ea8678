/*
 * Runs a set of simulated device peers on one thread of their own, started by the constructor.
 * Each pass of run() does two things under the mutex. First it calls step(), which applies a new
 * plan, goes quiet, connects due clients, runs due role scripts and sends datagrams. Then it polls
 * every socket for 2 ms and dispatches readiness to the accept, receive, write and read handlers.
 * The public methods take the same mutex, so the caller and the peer thread never touch state at
 * the same time. A Client is a slot the plan asks for and owns at most one Link at a time, by id.
 * end() is the only place a Link is freed; it also books its client's next connect.
 */
#include "tests/soak/devicepeers.h"

#include "tests/soak/traffic.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <tuple>

namespace soak {

namespace {

using namespace std::chrono_literals;

// Kept in network order, as sin_addr.s_addr and PeerLink::address hold them, so they go straight
// into socket addresses and compare directly with what callers pass to datagramsAt().
const std::uint32_t kLoopback1 = htonl(0x7F000001);
const std::uint32_t kLoopback2 = htonl(0x7F000002);

/// A full-speed stream sends this much whenever its socket takes more.
constexpr std::size_t kFloodChunk = 16 * 1024;
/// What a peer keeps of what the window sent it: enough for every marker of a phase.
constexpr std::size_t kReceivedMost = 1 << 20;

// `address` must already be in network order; `port` is in host order and is converted here.
sockaddr_in socketAddress(std::uint32_t address, std::uint16_t port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = address;
    return sa;
}

// Port 0 lets the kernel choose the port. If the socket cannot be made or bound, an empty Socket
// is returned, and callers see an fd below zero.
peers::Socket openSocket(int type, std::uint32_t address, std::uint16_t port)
{
    peers::Socket socket(::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    const int on = 1;
    ::setsockopt(socket.fd(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in sa = socketAddress(address, port);
    if (socket.fd() < 0 || ::bind(socket.fd(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0)
        return peers::Socket();
    return socket;
}

// The address stays in network order and the port comes back in host order, matching the PeerLink
// fields.
std::pair<std::uint32_t, std::uint16_t> ownEnd(int fd)
{
    sockaddr_in sa{};
    socklen_t length = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &length);
    return {sa.sin_addr.s_addr, ntohs(sa.sin_port)};
}

std::uint16_t otherEndPort(int fd)
{
    sockaddr_in sa{};
    socklen_t length = sizeof sa;
    ::getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &length);
    return ntohs(sa.sin_port);
}

// A zero linger makes the later close send a reset instead of an orderly close, and unsent bytes
// are dropped.
void resetOnClose(int fd)
{
    const linger option{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &option, sizeof option);
}

} // namespace

const char* roleName(Role role)
{
    switch (role) {
    case Role::Streamer: return "streamer";
    case Role::Churner: return "churner";
    case Role::Resetter: return "resetter";
    case Role::HalfCloser: return "half-closer";
    case Role::Deaf: return "deaf client";
    case Role::Holder: return "holder";
    case Role::ServerSide: return "server peer";
    }
    return "?";
}

// One device the plan wants. `link` is the id of its current Link, or 0 while it has none. Ids
// start at 1, so findLink(0) never matches. `connectAt` is when step() next tries to connect it.
struct DevicePeers::Client {
    Role role;
    std::uint32_t address;
    std::uint64_t link = 0;
    Clock::time_point connectAt;
};

struct DevicePeers::Link {
    peers::Socket socket;
    /// What the checks see, what the window sent kept apart: it is long, and seldom asked for.
    PeerLink view;
    // Capped at kReceivedMost by onReadable(), which drops the oldest bytes.
    std::string received;
    // Null for server peer links. It points into clients_, and applyPlan() ends a client's link
    // before it erases that client.
    Client* client = nullptr;
    // True while the non-blocking connect is unresolved; such links are skipped by act() and
    // links().
    bool connecting = false;
    // Bytes queued for sending, flushed by onWritable() as the socket takes them.
    std::string pending;
    bool streams = false;
    std::uint64_t stream = 0;
    // The stream's number from the registry, and the offset of the next byte to send from it.
    std::uint64_t streamed = 0;
    /// The role's next step, and how far its script has gone.
    Clock::time_point actAt;
    // Position in the role's script; act() reads and advances it.
    int step = 0;
    /// The server peer's end of its connection: none, or when, and how.
    std::optional<Clock::time_point> leaveAt;
    bool leaveByReset = false;
};

struct DevicePeers::UdpSender {
    peers::Socket socket;
    int sender = 1;
    Clock::time_point sendAt;
};

DevicePeers::DevicePeers(const Ports& ports, std::uint64_t seed, StreamRegistry& streams)
    : ports_(ports)
    , random_(SeededRandom::mix(seed ^ 0x5EEDull))
    , streams_(streams)
{
    // The server peer listens on the same port at both addresses, so the window's client can reach
    // either one.
    for (const std::uint32_t address : {kLoopback1, kLoopback2}) {
        peers::Socket listener = openSocket(SOCK_STREAM, address, ports_.peerServer);
        ::listen(listener.fd(), 16);
        serverListeners_.push_back(std::move(listener));
    }
    receivers_[0] = openSocket(SOCK_DGRAM, kLoopback1, ports_.receiver);
    receivers_[1] = openSocket(SOCK_DGRAM, kLoopback2, ports_.receiver);

    // A queue of none that one connection fills: later connects get no answer and stay pending.
    busyListener_ = openSocket(SOCK_STREAM, kLoopback1, ports_.busy);
    ::listen(busyListener_.fd(), 0);
    const sockaddr_in busy = socketAddress(kLoopback1, ports_.busy);
    // The fillers are never accepted, and busyListener_ is never polled. They stay for the
    // object's life, and descriptors() counts them.
    for (int filler = 0; filler < 3; ++filler) {
        peers::Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        ::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&busy), sizeof busy);
        busyFillers_.push_back(std::move(socket));
    }
    // Started last, since run() reads every member set up above.
    thread_ = std::thread([this] { run(); });
}

// stop_ is atomic and read without the lock. The loop sees it within one 2 ms poll, and the join
// happens before any socket is destroyed.
DevicePeers::~DevicePeers()
{
    stop_ = true;
    thread_.join();
}

// Only sets flags. The peer thread applies the plan at its next step(). quiet_ starts true, so no
// peer acts before the first start().
void DevicePeers::start(const PeerPlan& plan)
{
    std::lock_guard lock(mutex_);
    plan_ = plan;
    planChanged_ = true;
    quiet_ = false;
}

// Each call takes a new ticket. step() serves every outstanding ask with one goQuiet() and then
// sets quietDone_ to the latest ticket. So this returns once the peer thread has gone quiet for
// this ask or a later one.
void DevicePeers::quiesce()
{
    std::unique_lock lock(mutex_);
    quiet_ = true;
    const std::uint64_t asked = ++quietAsked_;
    still_.wait(lock, [&] { return quietDone_ >= asked; });
}

// A link still connecting is left out, since it has no connection yet. The received bytes, up to
// kReceivedMost per link, are copied only on request.
std::vector<PeerLink> DevicePeers::links(bool withReceived) const
{
    std::lock_guard lock(mutex_);
    std::vector<PeerLink> open;
    for (const auto& link : links_) {
        if (link->connecting)
            continue;
        open.push_back(link->view);
        if (withReceived)
            open.back().received = link->received;
    }
    return open;
}

// Works for any link id, server peer links included. For a client, end() books its next connect.
bool DevicePeers::leave(std::uint64_t id, bool reset)
{
    std::lock_guard lock(mutex_);
    Link* link = findLink(id);
    if (!link)
        return false;
    ++figures_.departuresOnDemand;
    end(*link, reset);
    return true;
}

// Ends only the first server peer link in list order, which is the oldest still open, since
// accepts are appended.
bool DevicePeers::serverSideLeaves(bool reset)
{
    std::lock_guard lock(mutex_);
    for (const auto& link : links_) {
        if (link->view.role == Role::ServerSide) {
            ++(reset ? figures_.serverResets : figures_.serverCloses);
            end(*link, reset);
            return true;
        }
    }
    return false;
}

std::vector<std::string> DevicePeers::datagramsAt(std::uint32_t address) const
{
    std::lock_guard lock(mutex_);
    return received_[address == kLoopback1 ? 0 : 1];
}

// Links and server listeners are counted by number; a link counts even while it is connecting. The
// other sockets count only while their fd is valid.
int DevicePeers::descriptors() const
{
    std::lock_guard lock(mutex_);
    int count = static_cast<int>(links_.size() + serverListeners_.size() + busyFillers_.size());
    count += busyListener_.fd() >= 0;
    count += refusing_.fd() >= 0;
    for (const peers::Socket& receiver : receivers_)
        count += receiver.fd() >= 0;
    for (const auto& sender : udpSenders_)
        count += sender->socket.fd() >= 0;
    return count;
}

PeerFigures DevicePeers::figures() const
{
    std::lock_guard lock(mutex_);
    return figures_;
}

// A linear scan by id, since links are named by id across unlocks and never kept by pointer.
DevicePeers::Link* DevicePeers::findLink(std::uint64_t id)
{
    for (const auto& link : links_) {
        if (link->view.id == id)
            return link.get();
    }
    return nullptr;
}

std::uint64_t DevicePeers::newStream()
{
    return streams_.start();
}

// Poll runs without the lock so that public calls can get in between passes. For that reason
// entries name links by id and look them up again: a public call, or an earlier entry's handler,
// may have freed a link in the meantime.
void DevicePeers::run()
{
    enum class Kind { Link, Listener, Receiver };
    struct Watched {
        Kind kind;
        std::uint64_t id;
    };
    std::vector<pollfd> polled;
    std::vector<Watched> watched;
    while (!stop_) {
        polled.clear();
        watched.clear();
        {
            std::lock_guard lock(mutex_);
            step(Clock::now());
            for (const auto& link : links_) {
                // POLLRDHUP is always asked, so a link that never reads still sees the window hang
                // up.
                short events = POLLRDHUP;
                if (link->view.reads)
                    events |= POLLIN;
                // Writability matters while connecting, with bytes queued, or for a full-speed
                // stream that is not quiet.
                if (link->connecting || !link->pending.empty() || (link->streams && plan_.fullSpeed && !quiet_))
                    events |= POLLOUT;
                polled.push_back(pollfd{link->socket.fd(), events, 0});
                watched.push_back(Watched{Kind::Link, link->view.id});
            }
            for (std::size_t i = 0; i < serverListeners_.size(); ++i) {
                polled.push_back(pollfd{serverListeners_[i].fd(), POLLIN, 0});
                watched.push_back(Watched{Kind::Listener, i});
            }
            for (std::size_t i = 0; i < receivers_.size(); ++i) {
                polled.push_back(pollfd{receivers_[i].fd(), POLLIN, 0});
                watched.push_back(Watched{Kind::Receiver, i});
            }
        }
        // Short, so that paced sends and the other side's requests are served on time.
        ::poll(polled.data(), polled.size(), 2);
        std::lock_guard lock(mutex_);
        const auto now = Clock::now();
        for (std::size_t i = 0; i < polled.size(); ++i) {
            if (polled[i].revents == 0)
                continue;
            switch (watched[i].kind) {
            case Kind::Listener:
                acceptFromWindow(serverListeners_[watched[i].id], now);
                break;
            case Kind::Receiver:
                receiveDatagrams(static_cast<int>(watched[i].id));
                break;
            case Kind::Link: {
                Link* link = findLink(watched[i].id);
                if (!link)
                    break;
                // Writes go first, so a connect that just completed is no longer marked connecting
                // when its read is handled.
                if (polled[i].revents & (POLLOUT | POLLERR | POLLHUP))
                    onWritable(*link, now);
                // onWritable() may have ended the link, for example after a refused connect, so it
                // is looked up again before reading.
                if ((link = findLink(watched[i].id)) && (polled[i].revents & (POLLIN | POLLRDHUP | POLLERR | POLLHUP)))
                    onReadable(*link);
                break;
            }
            }
        }
    }
}

// The plan is applied before going quiet, and quiet stops everything after it. While quiet_ holds,
// no client connects, no script runs and no datagram is sent.
void DevicePeers::step(Clock::time_point now)
{
    if (planChanged_) {
        planChanged_ = false;
        applyPlan(now);
    }
    if (quietDone_ != quietAsked_) {
        goQuiet(now);
        quietDone_ = quietAsked_;
        still_.notify_all();
    }
    if (quiet_)
        return;
    for (const auto& client : clients_) {
        if (client->link == 0 && now >= client->connectAt)
            connectClient(*client, now);
    }
    // Due links are gathered first, because act() may end a link, and removing from links_ while
    // iterating it would break the loop.
    std::vector<Link*> due;
    for (const auto& link : links_) {
        if (!link->connecting && now >= link->actAt)
            due.push_back(link.get());
    }
    for (Link* link : due)
        act(*link, now);
    sendDatagrams(now);
}

// Per role, the first `count` clients in list order are kept, and any beyond that are ended and
// erased. For example, three streamers and a plan of one keeps the first and drops two. New
// clients alternate addresses by index: indices 0, 1, 2 go to .1, .2, .1. Each first connect is
// jittered by 0–50 ms. Server peer links are not planned here.
void DevicePeers::applyPlan(Clock::time_point now)
{
    const std::pair<Role, int> wanted[] = {{Role::Streamer, plan_.streamers}, {Role::Churner, plan_.churners},
        {Role::Resetter, plan_.resetters}, {Role::HalfCloser, plan_.halfClosers}, {Role::Deaf, plan_.deaf},
        {Role::Holder, plan_.holders}};
    for (const auto& [role, count] : wanted) {
        int have = 0;
        for (auto client = clients_.begin(); client != clients_.end();) {
            if ((*client)->role != role) {
                ++client;
            } else if (have < count) {
                ++have;
                ++client;
            } else {
                if (Link* link = findLink((*client)->link))
                    end(*link, false);
                client = clients_.erase(client);
            }
        }
        for (; have < count; ++have) {
            // Every second one from 127.0.0.2, so the list shows two addresses.
            clients_.push_back(std::make_unique<Client>(Client{role, have % 2 ? kLoopback2 : kLoopback1, 0,
                now + std::chrono::milliseconds(random_.between(0, 50))}));
        }
    }
    // Shrinking destroys the surplus senders' sockets. Kept senders keep their sendAt and their
    // numbering.
    udpSenders_.resize(std::min<std::size_t>(udpSenders_.size(), static_cast<std::size_t>(plan_.udpSenders)));
    while (udpSenders_.size() < static_cast<std::size_t>(plan_.udpSenders)) {
        const int sender = static_cast<int>(udpSenders_.size()) + 1;
        auto udp = std::make_unique<UdpSender>();
        udp->socket = openSocket(SOCK_DGRAM, sender == 1 ? kLoopback1 : kLoopback2, 0);
        udp->sender = sender;
        udp->sendAt = now;
        udpSenders_.push_back(std::move(udp));
    }
}

// Connecting links of any role are closed plainly. Connected churners are closed, and connected
// resetters are reset. Every leaveAt is cleared, so server peer links stay until the window or
// serverSideLeaves() ends them. connectAt = now overrides the delay end() just set, so once
// start() clears quiet_, every client connects at once.
void DevicePeers::goQuiet(Clock::time_point now)
{
    std::vector<Link*> ending;
    for (const auto& link : links_) {
        const Role role = link->view.role;
        if (link->connecting || role == Role::Churner || role == Role::Resetter)
            ending.push_back(link.get());
        link->leaveAt.reset();
    }
    for (Link* link : ending)
        end(*link, link->view.role == Role::Resetter && !link->connecting);
    for (const auto& client : clients_)
        client->connectAt = now;
}

// The socket is bound to the client's address with port 0, so each connection gets a fresh source
// port.
void DevicePeers::connectClient(Client& client, Clock::time_point now)
{
    auto link = std::make_unique<Link>();
    link->socket = openSocket(SOCK_STREAM, client.address, 0);
    if (client.role == Role::Deaf) {
        // A small device: a few presses fill what it never reads.
        const int size = 4096;
        ::setsockopt(link->socket.fd(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    const sockaddr_in server = socketAddress(kLoopback1, ports_.windowServer);
    // A non-blocking connect normally reports EINPROGRESS. Any other failure makes no link and
    // tries again 200 ms later.
    if (link->socket.fd() < 0
        || (::connect(link->socket.fd(), reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0
            && errno != EINPROGRESS)) {
        client.connectAt = now + 200ms;
        return;
    }
    // An id is given only once a connect is under way. connecting keeps the link out of act() and
    // links() until onWritable() learns the result.
    link->view.id = ++nextId_;
    link->view.role = client.role;
    link->view.reads = client.role != Role::Deaf;
    std::tie(link->view.address, link->view.port) = ownEnd(link->socket.fd());
    link->client = &client;
    link->connecting = true;
    client.link = link->view.id;
    links_.push_back(std::move(link));
}

// Takes one connection per readiness; the listener stays readable, so the next poll takes the
// next. The link reads, since reads defaults to true. It gets its stream number before any byte is
// sent, and it has no client, so end() books no reconnect.
void DevicePeers::acceptFromWindow(const peers::Socket& listener, Clock::time_point now)
{
    peers::Socket accepted(::accept4(listener.fd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (accepted.fd() < 0)
        return;
    auto link = std::make_unique<Link>();
    link->view.id = ++nextId_;
    link->view.role = Role::ServerSide;
    std::tie(link->view.address, link->view.port) = ownEnd(accepted.fd());
    link->view.windowPort = otherEndPort(accepted.fd());
    link->socket = std::move(accepted);
    link->streams = true;
    link->stream = newStream();
    link->actAt = now;
    // Streams, and then closes, resets, or waits for the window to end the connection.
    const int ending = random_.below(3);
    if (ending > 0 && !quiet_) {
        link->leaveAt = now + std::chrono::milliseconds(random_.between(100, 1500));
        link->leaveByReset = ending == 2;
    }
    ++figures_.connects;
    links_.push_back(std::move(link));
}

void DevicePeers::onWritable(Link& link, Clock::time_point now)
{
    // SO_ERROR gives the result of the non-blocking connect. A client is captured before end(),
    // which frees the link; the 50–200 ms delay then overrides the one end() set.
    if (link.connecting) {
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(link.socket.fd(), SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0) {
            ++figures_.refused;
            Client* client = link.client;
            end(link, false);
            if (client)
                client->connectAt = now + std::chrono::milliseconds(random_.between(50, 200));
            return;
        }
        link.connecting = false;
        link.actAt = now;
        ++figures_.connects;
        // A streamer's stream number is taken only now, before its first byte.
        if (link.view.role == Role::Streamer) {
            link.streams = true;
            link.stream = newStream();
        }
        if (link.view.role == Role::Deaf)
            ++figures_.deafConnections;
        return;
    }
    // A partial send drops only what was taken. A send of zero or an error stops the loop, and the
    // rest waits for the next POLLOUT; a socket error then reaches onReadable().
    while (!link.pending.empty()) {
        const ssize_t sent = ::send(link.socket.fd(), link.pending.data(), link.pending.size(), MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        figures_.bytesSent += static_cast<std::uint64_t>(sent);
        link.pending.erase(0, static_cast<std::size_t>(sent));
    }
    if (link.streams && plan_.fullSpeed && !quiet_)
        sendStream(link, kFloodChunk);
}

// Bytes are built from the current offset, and only what the kernel took advances it. For example,
// 16384 built and 5000 taken moves streamed by 5000, and the next call rebuilds from there.
void DevicePeers::sendStream(Link& link, std::size_t most)
{
    const std::string bytes = traffic::streamBytes(link.stream, link.streamed, most);
    const ssize_t sent = ::send(link.socket.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent > 0) {
        link.streamed += static_cast<std::uint64_t>(sent);
        figures_.bytesSent += static_cast<std::uint64_t>(sent);
    }
}

void DevicePeers::onReadable(Link& link)
{
    // A non-reading link asks no POLLIN, so it gets here only on a hangup or error event.
    if (!link.view.reads) {
        // A client that never reads still learns that the window hung up.
        ++figures_.endsSeen;
        end(link, false);
        return;
    }
    char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = ::recv(link.socket.fd(), buffer, sizeof buffer, 0);
        if (n > 0) {
            figures_.bytesReceived += static_cast<std::uint64_t>(n);
            link.received.append(buffer, static_cast<std::size_t>(n));
            // Example: 1048000 kept plus 16384 read is 15808 over 1048576, so the oldest 15808
            // bytes go.
            if (link.received.size() > kReceivedMost)
                link.received.erase(0, link.received.size() - kReceivedMost);
            continue;
        }
        // Would-block ends this drain, and so does EINTR; the next poll comes back. A return of 0,
        // an orderly end, or any other error falls through.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        // The window ended the connection: a device hangs up too, and comes back later.
        ++figures_.endsSeen;
        end(link, false);
        return;
    }
}

void DevicePeers::act(Link& link, Clock::time_point now)
{
    // A server peer's booked leave is checked first, before the role's script.
    if (link.leaveAt && now >= *link.leaveAt) {
        ++(link.leaveByReset ? figures_.serverResets : figures_.serverCloses);
        end(link, link.leaveByReset);
        return;
    }
    const auto after = [&](int low, int high) { return now + std::chrono::milliseconds(random_.between(low, high)); };
    const std::uint64_t key = random_.next();
    switch (link.view.role) {
    case Role::Streamer:
    case Role::ServerSide:
        // Paced mode sends 32–1500 bytes every 10–40 ms. At full speed, onWritable() sends
        // instead, and this only reschedules.
        if (!plan_.fullSpeed)
            sendStream(link, static_cast<std::size_t>(random_.between(32, 1500)));
        link.actAt = after(10, 40);
        return;
    case Role::Churner:
    case Role::Resetter: {
        // Says a little, holds the connection a moment and leaves, by an orderly close or a reset;
        // comes back later.
        const bool resets = link.view.role == Role::Resetter;
        if (link.step++ == 0) {
            const int most = resets ? 100 : 200;
            link.pending = traffic::deviceBytes(key, static_cast<std::size_t>(random_.between(0, most)), true);
            link.actAt = after(0, 40);
        } else {
            Client* client = link.client;
            figures_.resets += resets;
            end(link, resets);
            // The client is taken before end() frees the link. The delay set here overrides
            // end()'s 20–200 ms. Pending bytes not yet sent are dropped, and with a reset they are
            // discarded.
            client->connectAt = resets ? after(50, 300) : plan_.fullSpeed ? after(0, 10) : after(10, 80);
        }
        return;
    }
    case Role::HalfCloser:
        if (link.step == 0) {
            link.pending = traffic::deviceBytes(key, static_cast<std::size_t>(random_.between(1, 200)), true);
            link.step = 1;
            link.actAt = after(0, 100);
        } else if (link.step == 1 && link.pending.empty()) {
            // Ends its sending and keeps reading until the window hangs up.
            ::shutdown(link.socket.fd(), SHUT_WR);
            link.view.sendingShut = true;
            ++figures_.halfCloses;
            link.step = 2;
            // The maximum time point is never reached, so act() never runs for this link again.
            link.actAt = Clock::time_point::max();
        } else {
            // Step 1 with bytes still queued checks again every 5–20 ms.
            link.actAt = after(5, 20);
        }
        return;
    case Role::Deaf:
    case Role::Holder:
        // One message, then never acted on again. A deaf client keeps the connection without
        // reading; a holder keeps reading.
        if (link.step++ == 0)
            link.pending = traffic::deviceBytes(key, static_cast<std::size_t>(random_.between(1, 60)), true);
        link.actAt = Clock::time_point::max();
        return;
    }
}

// The link is freed by remove_if, so callers must not touch it afterwards. Callers may override
// the reconnect time set here, but only through a client pointer taken before the call.
void DevicePeers::end(Link& link, bool reset)
{
    if (reset)
        resetOnClose(link.socket.fd());
    if (link.client) {
        link.client->link = 0;
        link.client->connectAt = Clock::now() + std::chrono::milliseconds(random_.between(20, 200));
    }
    links_.remove_if([&](const std::unique_ptr<Link>& each) { return each.get() == &link; });
}

void DevicePeers::sendDatagrams(Clock::time_point now)
{
    for (const auto& udp : udpSenders_) {
        if (now < udp->sendAt)
            continue;
        // At full speed a due sender sends a burst of 1–8 datagrams every 1 ms; otherwise it sends
        // one every 5–30 ms.
        const int burst = plan_.fullSpeed ? random_.between(1, 8) : 1;
        const sockaddr_in window = socketAddress(kLoopback1, ports_.windowUdp);
        for (int datagram = 0; datagram < burst; ++datagram) {
            // Of 100 draws, 0–3 send an empty datagram, 4–7 one of 2048 bytes, and 8–10 one of
            // 2049 bytes. The rest are random sizes up to 1400 bytes, or 600 when paced. The kind
            // counters grow even if the send then fails.
            const int kind = random_.below(100);
            std::size_t size = static_cast<std::size_t>(random_.between(1, plan_.fullSpeed ? 1400 : 600));
            if (kind < 4) {
                size = 0;
                ++figures_.emptyDatagrams;
            } else if (kind < 8) {
                size = 2048;
                ++figures_.fullDatagrams;
            } else if (kind < 11) {
                size = 2049;
                ++figures_.oversizeDatagrams;
            }
            // Numbers go on across phases, so that each datagram is named once in the whole run.
            const std::string bytes = traffic::datagram(udp->sender, nextDatagram_[static_cast<std::size_t>(udp->sender)]++, size);
            if (::sendto(udp->socket.fd(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&window),
                    sizeof window)
                >= 0) {
                ++figures_.datagramsSent;
                figures_.bytesSent += bytes.size();
            }
        }
        udp->sendAt = now + (plan_.fullSpeed ? 1ms : std::chrono::milliseconds(random_.between(5, 30)));
    }
}

// The buffer holds any UDP payload. Reading stops at the first failed recv, normally would-block.
// An empty datagram is kept as an empty string.
void DevicePeers::receiveDatagrams(int receiver)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(receivers_[static_cast<std::size_t>(receiver)].fd(), buffer, sizeof buffer, 0);
        if (n < 0)
            return;
        ++figures_.datagramsReceived;
        figures_.bytesReceived += static_cast<std::uint64_t>(n);
        received_[static_cast<std::size_t>(receiver)].emplace_back(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace soak
