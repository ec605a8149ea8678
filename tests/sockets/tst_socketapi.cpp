// The socket layer over POSIX sockets, on 127.0.0.1: the faults the program's logic relies on.

#include "sockets/posixsocketapi.h"
#include "tests/peers/peers.h"
#include "tests/support/posixsocketapitestaccess.h"

#include <QTest>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;
using net::INVALID_SOCKET;
using net::SOCKET;
using net::SOCKET_ERROR;
using net::SocketAddress;
using Access = net::PosixSocketApiTestAccess;

namespace {

using Clock = std::chrono::steady_clock;

/// Long enough for a call to be blocked in poll; short enough to keep the suite quick.
constexpr auto settle = 200ms;
/// The most any step waits before the test fails instead of hanging.
constexpr auto patience = 5s;

std::uint32_t loopback()
{
    return htonl(INADDR_LOOPBACK);
}

/// An address in network byte order from its four bytes.
std::uint32_t address(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    // The bytes are laid out in memory in the order given, so the first byte is the first on the
    // wire whatever the host's byte order; address(127, 0, 0, 1) equals loopback().
    const std::uint8_t bytes[4] = {a, b, c, d};
    std::uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

/// The local port (network byte order) of an open handle, or 0.
std::uint16_t localPort(const net::PosixSocketApi& api, SOCKET s)
{
    // Access::descriptor maps the layer's handle to its kernel descriptor and is empty for a
    // handle that is unknown or closed, so both cases give port 0.
    const auto fd = Access::descriptor(api, s);
    if (!fd)
        return 0;
    sockaddr_in sa{};
    socklen_t length = sizeof sa;
    if (::getsockname(*fd, reinterpret_cast<sockaddr*>(&sa), &length) != 0)
        return 0;
    // sin_port is returned unconverted, in network order, which is the form SocketAddress ports
    // take, so it can be passed straight back to bind or connect.
    return sa.sin_port;
}

// Reads a SOL_SOCKET integer option straight from the kernel descriptor, going around the layer;
// -1 means the handle is unknown or getsockopt failed, a value none of the checked options can
// report.
int intOption(const net::PosixSocketApi& api, SOCKET s, int option)
{
    const auto fd = Access::descriptor(api, s);
    if (!fd)
        return -1;
    int value = -1;
    socklen_t length = sizeof value;
    if (::getsockopt(*fd, SOL_SOCKET, option, &value, &length) != 0)
        return -1;
    return value;
}

/// What a call returned and the last error on its thread right after it.
struct Outcome {
    int result = 0;
    // The thread's last error, read right after the call on that same thread;
    // datagramWaitsForDataSentLater reuses this field as a content check instead (0 or -1).
    int error = 0;
};

/**
 * A call run on its own thread, which the test waits for with a time-out. Whatever the call uses
 * it holds by value or shared pointer, so a call that never returns (a failed test) is left behind
 * detached instead of hanging the suite.
 */
class Background {
public:
    explicit Background(std::function<Outcome()> call)
    {
        // The packaged task links the call's result to future_, and moving the task into the
        // thread gives that thread ownership of the call and everything it captured.
        std::packaged_task<Outcome()> task(std::move(call));
        future_ = task.get_future();
        thread_ = std::thread(std::move(task));
    }

    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    ~Background()
    {
        // If the call is still running the thread is detached so a hung call cannot block the
        // suite. An invalid future means waitFor already took the result, so the thread has
        // finished and joining is immediate.
        if (future_.valid() && future_.wait_for(0s) != std::future_status::ready)
            thread_.detach();
        else
            thread_.join();
    }

    /// The outcome, or nothing while the call is still running after `timeout`.
    std::optional<Outcome> waitFor(std::chrono::milliseconds timeout)
    {
        // A successful waitFor consumes the future with get(), so asking a second time returns
        // nothing even though the call has finished.
        if (!future_.valid())
            return std::nullopt;
        if (future_.wait_for(timeout) != std::future_status::ready)
            return std::nullopt;
        return future_.get();
    }

private:
    std::future<Outcome> future_;
    std::thread thread_;
};

/// A connected stream pair on loopback, with its listener.
struct StreamPair {
    // 0 marks an unset handle; handlesAreNeverZeroNorReused checks that the layer never gives out
    // 0.
    SOCKET listener = 0;
    SOCKET client = 0;
    SOCKET server = 0;
    SocketAddress peer; ///< the client's address as accept() reported it
};

// Returns false at the first step that fails, leaving earlier handles open. Connecting before
// accepting works on a single thread because the listener's backlog of 8 holds the finished
// connection until accept takes it. Port 0 lets the kernel choose a free port.
bool makeStreamPair(net::PosixSocketApi& api, StreamPair& pair)
{
    pair.listener = api.socket(AF_INET, SOCK_STREAM, 0);
    if (pair.listener == INVALID_SOCKET || api.bind(pair.listener, {0, loopback()}) != 0
        || api.listen(pair.listener, 8) != 0)
        return false;
    // The client connects to whatever port the kernel gave the listener, already in network order.
    const std::uint16_t port = localPort(api, pair.listener);
    pair.client = api.socket(AF_INET, SOCK_STREAM, 0);
    if (pair.client == INVALID_SOCKET || api.connect(pair.client, {port, loopback()}) != 0)
        return false;
    pair.server = api.accept(pair.listener, &pair.peer);
    return pair.server != INVALID_SOCKET;
}

/// Interfaces written as "address [up] [lo]", in order.
std::vector<net::InterfaceAddress> interfaceList(const QStringList& entries)
{
    std::vector<net::InterfaceAddress> list;
    for (const QString& entry : entries) {
        const QStringList words = entry.split(QLatin1Char(' '));
        list.push_back({::inet_addr(qPrintable(words.first())), words.contains(QLatin1String("up")),
            words.contains(QLatin1String("lo"))});
    }
    return list;
}

QStringList dotted(const std::optional<std::vector<std::uint32_t>>& addresses)
{
    // An empty optional and an empty vector both give an empty list, so callers that care about
    // the difference check has_value separately.
    QStringList texts;
    for (const std::uint32_t each : addresses.value_or(std::vector<std::uint32_t>()))
        texts << QString::fromStdString(net::inet_ntoa(each));
    return texts;
}

SOCKET boundDatagramSocket(net::PosixSocketApi& api)
{
    // Binding to port 0 on loopback makes the kernel choose the port; any failure gives
    // INVALID_SOCKET, and a socket that was created but failed to bind is left open.
    const SOCKET s = api.socket(AF_INET, SOCK_DGRAM, 0);
    if (s == INVALID_SOCKET || api.bind(s, {0, loopback()}) != 0)
        return INVALID_SOCKET;
    return s;
}

/// A receiving and a sending datagram socket, both bound on 127.0.0.1, and where the sender sends.
struct DatagramPair {
    // Members are initialised in declaration order, receiver before sender before to, which is why
    // `to` can read the receiver's port; if the receiver failed, the port is 0 and valid() is
    // false.
    explicit DatagramPair(net::PosixSocketApi& api)
        : receiver(boundDatagramSocket(api))
        , sender(boundDatagramSocket(api))
        , to{receiver == INVALID_SOCKET ? std::uint16_t(0) : localPort(api, receiver), loopback()}
    {
    }
    bool valid() const { return receiver != INVALID_SOCKET && sender != INVALID_SOCKET; }

    SOCKET receiver;
    SOCKET sender;
    SocketAddress to;
};

/// The calls that block, each on the kind of socket it blocks on.
enum class BlockingCall { RecvfromOnDatagram, RecvOnStream, AcceptOnListener, SendOnStream, ConnectToFullListener };

/// A call blocked on `socket` on its own thread, for closesocket() to wake, and what its start
/// keeps open until the test ends.
struct BlockedCall {
    /// Runs `callOn`, a call on `s`, on a thread of its own; the outcome holds the last error it
    /// left on that thread.
    void start(const std::shared_ptr<net::PosixSocketApi>& api, SOCKET s, std::function<int()> callOn)
    {
        socket = s;
        // The lambda holds api by shared pointer and callOn by value, so a call left behind on a
        // detached thread still has everything it touches alive.
        call = std::make_unique<Background>([api, callOn = std::move(callOn)] {
            const int result = callOn();
            // lastError is read on the worker thread, since the last error is kept per thread (see
            // lastErrorIsPerThread).
            return Outcome{result, api->lastError()};
        });
    }

    SOCKET socket = INVALID_SOCKET;
    // Owning the Background here keeps the blocked thread's handle until the test ends; its
    // destructor detaches it if the call never returned.
    std::unique_ptr<Background> call;
    /// The port `socket` listens on, when it is a listener (0 when not).
    std::uint16_t listenerPort = 0;
    /// Connections begun to fill a listener's queue.
    std::vector<peers::Socket> fillers;
};

} // namespace

// Registers BlockingCall with Qt's meta-type system so it can be used as a QTest data column.
Q_DECLARE_METATYPE(BlockingCall)

class SocketApiTest final : public QObject {
    Q_OBJECT

private:
    /// Closes `s` (on another thread, so a close that never finishes fails the test rather than
    /// hanging it) while `blocked` is blocked on it: the close must wake the blocked call, which
    /// returns closedUnderCallError(), and a later call on `s` must fail with EBADF.
    void expectWokenByClose(const std::shared_ptr<net::PosixSocketApi>& api, SOCKET s,
                            Background& blocked)
    {
        // Waiting `settle` with no outcome shows the call is really blocked before the close is
        // tried.
        QVERIFY2(!blocked.waitFor(settle), "the call did not block");
        // The close runs on its own thread so that a closesocket that never returns fails the test
        // at the waitFor below instead of hanging the suite.
        Background closer([api, s] { return Outcome{api->closesocket(s), api->lastError()}; });
        const auto outcome = blocked.waitFor(patience);
        QVERIFY2(outcome, "closesocket did not wake the blocked call");
        QCOMPARE(outcome->result, SOCKET_ERROR);
        // The woken call must report the layer's closed-under-call error, which the next line pins
        // to EINTR.
        QCOMPARE(outcome->error, net::closedUnderCallError());
        QCOMPARE(outcome->error, EINTR);
        const auto closed = closer.waitFor(patience);
        QVERIFY2(closed, "closesocket did not return");
        QCOMPARE(closed->result, 0);

        // After the close the handle is retired: any call on it, and a second close, fail with
        // EBADF.
        char buffer[8];
        QCOMPARE(api->recv(s, buffer, sizeof buffer, 0), SOCKET_ERROR);
        QCOMPARE(api->lastError(), EBADF);
        QCOMPARE(api->closesocket(s), SOCKET_ERROR);
        QCOMPARE(api->lastError(), EBADF);
    }

    /// Starts `call` on another thread, on a socket of the kind it blocks on.
    void startBlocked(BlockingCall call, const std::shared_ptr<net::PosixSocketApi>& api,
                      BlockedCall& blocked)
    {
        // Each helper fails through QVERIFY or QCOMPARE, which only returns from the helper, so
        // the caller checks QTest::currentTestFailed() afterwards.
        switch (call) {
        case BlockingCall::RecvfromOnDatagram:
            return startRecvfromOnDatagram(api, blocked);
        case BlockingCall::RecvOnStream:
            return startRecvOnStream(api, blocked);
        case BlockingCall::AcceptOnListener:
            return startAcceptOnListener(api, blocked);
        case BlockingCall::SendOnStream:
            return startSendOnStream(api, blocked);
        case BlockingCall::ConnectToFullListener:
            return startConnectToFullListener(api, blocked);
        }
    }

    // A bound datagram socket that no one sends to, so recvfrom has nothing to read and waits.
    void startRecvfromOnDatagram(const std::shared_ptr<net::PosixSocketApi>& api, BlockedCall& blocked)
    {
        const SOCKET s = boundDatagramSocket(*api);
        QVERIFY(s != INVALID_SOCKET);
        blocked.start(api, s, [api, s] {
            char buffer[64];
            SocketAddress from;
            return api->recvfrom(s, buffer, sizeof buffer, 0, &from);
        });
    }

    // The server end of the pair never sends, so the client's recv waits. The listener and server
    // handles are never closed, so the connection stays up while the call is blocked.
    void startRecvOnStream(const std::shared_ptr<net::PosixSocketApi>& api, BlockedCall& blocked)
    {
        StreamPair pair;
        QVERIFY(makeStreamPair(*api, pair));
        const SOCKET s = pair.client;
        blocked.start(api, s, [api, s] {
            char buffer[64];
            return api->recv(s, buffer, sizeof buffer, 0);
        });
    }

    // The port is recorded so that, once the close has woken accept, the test can check that
    // connections to it are refused.
    void startAcceptOnListener(const std::shared_ptr<net::PosixSocketApi>& api, BlockedCall& blocked)
    {
        const SOCKET s = api->socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(s != INVALID_SOCKET);
        QCOMPARE(api->bind(s, {0, loopback()}), 0);
        QCOMPARE(api->listen(s, 5), 0);
        // listenerPort becomes non-zero only in this case, and that is what makes
        // closeWakesTheCallBlockedOnIt run its refused-connection check.
        blocked.listenerPort = localPort(*api, s);
        blocked.start(api, s, [api, s] {
            SocketAddress peer;
            return static_cast<int>(api->accept(s, &peer));
        });
    }

    void startSendOnStream(const std::shared_ptr<net::PosixSocketApi>& api, BlockedCall& blocked)
    {
        StreamPair pair;
        QVERIFY(makeStreamPair(*api, pair));
        const SOCKET s = pair.client;
        // Far more than the socket buffers on both sides hold while nobody reads.
        const auto data = std::make_shared<std::vector<char>>(64 * 1024 * 1024, 'x');
        blocked.start(api, s, [api, s, data] {
            return api->send(s, data->data(), static_cast<int>(data->size()), 0);
        });
    }

    void startConnectToFullListener(const std::shared_ptr<net::PosixSocketApi>& api, BlockedCall& blocked)
    {
        // A listener whose queue is full drops further connection requests, so a connect waits.
        const SOCKET listener = api->socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(listener != INVALID_SOCKET);
        QCOMPARE(api->bind(listener, {0, loopback()}), 0);
        // Backlog 0 gives the smallest queue the kernel allows, so a few pending connections are
        // enough to fill it.
        QCOMPARE(api->listen(listener, 0), 0);
        const std::uint16_t port = localPort(*api, listener);

        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = port;
        sa.sin_addr.s_addr = loopback();
        for (int i = 0; i < 4; ++i) {
            // Non-blocking so that connect starts the handshake and returns at once; its result is
            // ignored because an in-progress connect is expected.
            peers::Socket filler(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
            QVERIFY(filler.fd() >= 0);
            ::connect(filler.fd(), reinterpret_cast<sockaddr*>(&sa), sizeof sa);
            // The fillers are kept in `blocked` so their connections keep the queue full until the
            // test ends.
            blocked.fillers.push_back(std::move(filler));
        }
        // Gives the fillers' handshakes time to reach the listener before the connect that should
        // wait is started.
        std::this_thread::sleep_for(100ms);

        const SOCKET s = api->socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(s != INVALID_SOCKET);
        blocked.start(api, s, [api, s, port] { return api->connect(s, {port, loopback()}); });
    }

private slots:
    // startup succeeds with either version word it is given.
    void startupReturnsZero()
    {
        net::PosixSocketApi api;
        QCOMPARE(api.startup(0x0101), 0);
        QCOMPARE(api.startup(0x0202), 0);
    }

    // Each of the 100 sockets, alternating stream and datagram, is closed at once so the kernel
    // reuses descriptor numbers, while every handle must still be new.
    void handlesAreNeverZeroNorReused()
    {
        net::PosixSocketApi api;
        std::set<SOCKET> seen;
        for (int i = 0; i < 100; ++i) {
            const SOCKET s = api.socket(AF_INET, i % 2 ? SOCK_DGRAM : SOCK_STREAM, 0);
            QVERIFY(s != 0);
            QVERIFY(s != INVALID_SOCKET);
            QVERIFY2(seen.insert(s).second, "a handle was given out twice");
            QCOMPARE(api.closesocket(s), 0);
        }

        // The descriptor number comes back at once, the handle does not.
        const SOCKET first = api.socket(AF_INET, SOCK_DGRAM, 0);
        QVERIFY(first != INVALID_SOCKET);
        QCOMPARE(api.closesocket(first), 0);
        const SOCKET second = api.socket(AF_INET, SOCK_DGRAM, 0);
        QVERIFY(second != INVALID_SOCKET);
        // `first` was just closed, so the kernel is likely to hand its descriptor number back; the
        // handle must still differ.
        QVERIFY(second != first);
        QVERIFY(!seen.count(second));

        // Not within the process either: another instance goes on counting.
        net::PosixSocketApi other;
        // A second instance keeps counting from the same sequence, and `api` does not know the
        // handle `other` gave out.
        const SOCKET third = other.socket(AF_INET, SOCK_DGRAM, 0);
        QVERIFY(third != INVALID_SOCKET);
        QVERIFY(third != second);
        QVERIFY(!seen.count(third));
        QVERIFY(!Access::descriptor(api, third));
        QCOMPARE(other.closesocket(third), 0);
        QCOMPARE(api.closesocket(second), 0);
    }

    void callsOnNoneOrUnknownHandlesFailWithEbadf_data()
    {
        QTest::addColumn<SOCKET>("handle");
        QTest::newRow("none") << SOCKET(0);
        // A handle that was never given out, as the row name says; together with 0 and
        // INVALID_SOCKET, these are the three kinds of bad handle.
        QTest::newRow("never given") << SOCKET(0x7FFFFFF0u);
        QTest::newRow("invalid") << INVALID_SOCKET;
    }

    void callsOnNoneOrUnknownHandlesFailWithEbadf()
    {
        QFETCH(SOCKET, handle);
        net::PosixSocketApi api;
        char buffer[8] = {};
        SocketAddress address{htons(peers::freePort(SOCK_DGRAM)), loopback()};
        // Reading the error and then clearing it means each check needs the call under test to set
        // EBADF itself.
        const auto expectEbadf = [&](int result) {
            const int error = api.lastError();
            Access::setLastError(0);
            return result == SOCKET_ERROR && error == EBADF;
        };
        QVERIFY(expectEbadf(api.bind(handle, address)));
        QVERIFY(expectEbadf(api.connect(handle, address)));
        QVERIFY(expectEbadf(api.listen(handle, 5)));
        // accept fails with INVALID_SOCKET rather than SOCKET_ERROR, so it is checked outside
        // expectEbadf.
        QCOMPARE(api.accept(handle, &address), INVALID_SOCKET);
        QCOMPARE(api.lastError(), EBADF);
        QVERIFY(expectEbadf(api.recv(handle, buffer, sizeof buffer, 0)));
        QVERIFY(expectEbadf(api.recvfrom(handle, buffer, sizeof buffer, 0, &address)));
        QVERIFY(expectEbadf(api.send(handle, buffer, sizeof buffer, 0)));
        QVERIFY(expectEbadf(api.sendto(handle, buffer, sizeof buffer, 0, address)));
        QVERIFY(expectEbadf(api.setBroadcast(handle, 1)));
        QVERIFY(expectEbadf(api.closesocket(handle)));
        // The failed close must not have created a mapping for the bad handle.
        QVERIFY(!Access::descriptor(api, handle));
    }

    // Once closed, a handle gives EBADF for sendto, setBroadcast and a second close, and has no
    // descriptor behind it.
    void closedHandleFailsWithEbadf()
    {
        net::PosixSocketApi api;
        const SOCKET s = boundDatagramSocket(api);
        QVERIFY(s != INVALID_SOCKET);
        QCOMPARE(api.closesocket(s), 0);
        char buffer[8] = {};
        QCOMPARE(api.sendto(s, buffer, sizeof buffer, 0, {htons(peers::freePort(SOCK_DGRAM)), loopback()}),
                 SOCKET_ERROR);
        QCOMPARE(api.lastError(), EBADF);
        QCOMPARE(api.setBroadcast(s, 1), SOCKET_ERROR);
        QCOMPARE(api.lastError(), EBADF);
        QCOMPARE(api.closesocket(s), SOCKET_ERROR);
        QCOMPARE(api.lastError(), EBADF);
        QVERIFY(!Access::descriptor(api, s));
    }

    // Every handle, including the one made by accept, must be non-blocking and close-on-exec at
    // the descriptor level; the layer does its own waiting in poll, as the comment in
    // twoReceiversOnOneSocketTakeOneDatagramEach notes.
    void descriptorsAreNonBlocking()
    {
        net::PosixSocketApi api;
        StreamPair pair;
        QVERIFY(makeStreamPair(api, pair));
        for (const SOCKET s : {pair.listener, pair.client, pair.server}) {
            const auto fd = Access::descriptor(api, s);
            QVERIFY(fd);
            QVERIFY(::fcntl(*fd, F_GETFL) & O_NONBLOCK);
            QVERIFY(::fcntl(*fd, F_GETFD) & FD_CLOEXEC);
        }
    }

    void closeWakesTheCallBlockedOnIt_data()
    {
        QTest::addColumn<BlockingCall>("call");
        QTest::newRow("recvfrom on a datagram socket") << BlockingCall::RecvfromOnDatagram;
        QTest::newRow("recv on a stream") << BlockingCall::RecvOnStream;
        QTest::newRow("accept on a listener") << BlockingCall::AcceptOnListener;
        QTest::newRow("send on a stream") << BlockingCall::SendOnStream;
        QTest::newRow("connect on a stream to a full listener") << BlockingCall::ConnectToFullListener;
    }

    void closeWakesTheCallBlockedOnIt()
    {
        QFETCH(BlockingCall, call);
        const auto api = std::make_shared<net::PosixSocketApi>();
        BlockedCall blocked;
        startBlocked(call, api, blocked);
        // A helper that failed returns without starting a call, so there is nothing to wait for.
        if (QTest::currentTestFailed())
            return;
        // If the connect finished within `settle`, this stack did not queue it. The socket is
        // closed and the row is skipped, because there is no blocked call to wake.
        if (call == BlockingCall::ConnectToFullListener && blocked.call->waitFor(settle)) {
            api->closesocket(blocked.socket);
            QSKIP("this network stack does not make a connect to a full listener wait");
        }
        expectWokenByClose(api, blocked.socket, *blocked.call);
        // Only the accept row has a listener port to check.
        if (QTest::currentTestFailed() || blocked.listenerPort == 0)
            return;

        // The listener is really closed: nothing is accepted on its port any more.
        const SOCKET client = api->socket(AF_INET, SOCK_STREAM, 0);
        // The listener's port now refuses connections, which shows the close really shut the
        // listening descriptor.
        QCOMPARE(api->connect(client, {blocked.listenerPort, loopback()}), SOCKET_ERROR);
        QCOMPARE(api->lastError(), ECONNREFUSED);
        QCOMPARE(api->closesocket(client), 0);
    }

    // holdSends(s, true) wakes a blocked send with ECANCELED without closing the socket. Later
    // sends fail at once, receives keep working, and holdSends(s, false) lets sends through again.
    void holdingSendsWakesABlockedSendAndLeavesTheSocketOpen()
    {
        const auto api = std::make_shared<net::PosixSocketApi>();
        StreamPair pair;
        QVERIFY(makeStreamPair(*api, pair));
        const SOCKET s = pair.client;
        const auto data = std::make_shared<std::vector<char>>(64 * 1024 * 1024, 'x');
        Background blocked([api, s, data] {
            const int result = api->send(s, data->data(), static_cast<int>(data->size()), 0);
            return Outcome{result, api->lastError()};
        });
        QVERIFY2(!blocked.waitFor(settle), "the send did not block");

        QCOMPARE(api->holdSends(s, true), 0);
        const auto outcome = blocked.waitFor(patience);
        QVERIFY2(outcome, "holding the sends did not wake the blocked send");
        QCOMPARE(outcome->result, SOCKET_ERROR);
        QCOMPARE(outcome->error, ECANCELED);
        // A send that starts while they are held fails at once; receives go on.
        QCOMPARE(api->send(s, "y", 1, 0), SOCKET_ERROR);
        QCOMPARE(api->lastError(), ECANCELED);
        // The opposite direction is not affected: the server can still send and the client
        // receives it.
        QCOMPARE(api->send(pair.server, "z", 1, 0), 1);
        char received = 0;
        QCOMPARE(api->recv(s, &received, 1, 0), 1);
        QCOMPARE(received, 'z');

        // Let through again: the socket sends as before, once the peer reads what is queued.
        QCOMPARE(api->holdSends(s, false), 0);
        // This send can only go through once the peer has drained what the cancelled 64 MiB send
        // left queued, so it runs in the background while the loop below reads.
        Background after([api, s] { return Outcome{api->send(s, "y", 1, 0), api->lastError()}; });
        const auto serverFd = Access::descriptor(*api, pair.server);
        QVERIFY(serverFd);
        std::vector<char> sink(1024 * 1024);
        const auto deadline = Clock::now() + patience;
        char last = 0;
        // Every byte queued earlier is 'x', so seeing 'y' as the last byte read means this send's
        // data arrived. The 100 ms poll lets the deadline be checked between reads.
        while (last != 'y' && Clock::now() < deadline) {
            pollfd entry{*serverFd, POLLIN, 0};
            if (::poll(&entry, 1, 100) == 1) {
                const ssize_t n = ::recv(*serverFd, sink.data(), sink.size(), 0);
                QVERIFY(n > 0);
                last = sink[std::size_t(n) - 1];
            }
        }
        QCOMPARE(last, 'y');
        const auto sent = after.waitFor(patience);
        QVERIFY(sent);
        QCOMPARE(sent->result, 1);
        // holdSends, like every other call, rejects handle 0 with EBADF.
        QCOMPARE(api->holdSends(0, true), SOCKET_ERROR);
        QCOMPARE(api->lastError(), EBADF);
    }

    // A held datagram socket fails sendto with ECANCELED; after release, the same sendto delivers
    // its one byte.
    void heldDatagramSendFails()
    {
        net::PosixSocketApi api;
        DatagramPair pair(api);
        QVERIFY(pair.valid());
        QCOMPARE(api.holdSends(pair.sender, true), 0);
        QCOMPARE(api.sendto(pair.sender, "d", 1, 0, pair.to), SOCKET_ERROR);
        QCOMPARE(api.lastError(), ECANCELED);
        QCOMPARE(api.holdSends(pair.sender, false), 0);
        QCOMPARE(api.sendto(pair.sender, "d", 1, 0, pair.to), 1);
    }

    // A datagram exactly as long as the buffer (1000 into 1000) must arrive whole and is not
    // treated as too long. The bytes follow the pattern i * 7 so a misplaced byte would be
    // noticed.
    void datagramOfBufferSizeIsReceived()
    {
        net::PosixSocketApi api;
        const DatagramPair pair(api);
        QVERIFY(pair.valid());
        // The structured binding copies the three members out of the const pair.
        const auto [receiver, sender, to] = pair;

        constexpr int size = 1000;
        std::vector<char> data(size);
        for (int i = 0; i < size; ++i)
            data[i] = static_cast<char>(i * 7);
        QCOMPARE(api.sendto(sender, data.data(), size, 0, to), size);

        std::vector<char> buffer(size);
        SocketAddress from;
        QCOMPARE(api.recvfrom(receiver, buffer.data(), size, 0, &from), size);
        QVERIFY(buffer == data);
        QCOMPARE(from.address, loopback());
        // The sender's port comes back in network order, matching localPort's form.
        QCOMPARE(from.port, localPort(api, sender));
    }

    // One byte too many (1001 into 1000) fails with EMSGSIZE, yet the datagram is consumed, so the
    // next receive gets "next" rather than the rest of the long one.
    void longerDatagramGivesEmsgsizeAndIsConsumed()
    {
        net::PosixSocketApi api;
        const DatagramPair pair(api);
        QVERIFY(pair.valid());
        const auto [receiver, sender, to] = pair;

        constexpr int size = 1000;
        const std::vector<char> tooLong(size + 1, 'L');
        QCOMPARE(api.sendto(sender, tooLong.data(), size + 1, 0, to), size + 1);
        QCOMPARE(api.sendto(sender, "next", 4, 0, to), 4);

        std::vector<char> buffer(size);
        SocketAddress from;
        QCOMPARE(api.recvfrom(receiver, buffer.data(), size, 0, &from), SOCKET_ERROR);
        QCOMPARE(api.lastError(), EMSGSIZE);
        QCOMPARE(api.recvfrom(receiver, buffer.data(), size, 0, &from), 4);
        QCOMPARE(std::string(buffer.data(), 4), std::string("next"));

        // recv() on a datagram socket says the same.
        QCOMPARE(api.sendto(sender, tooLong.data(), size + 1, 0, to), size + 1);
        QCOMPARE(api.sendto(sender, "again", 5, 0, to), 5);
        QCOMPARE(api.recv(receiver, buffer.data(), size, 0), SOCKET_ERROR);
        QCOMPARE(api.lastError(), EMSGSIZE);
        QCOMPARE(api.recv(receiver, buffer.data(), size, 0), 5);
        QCOMPARE(std::string(buffer.data(), 5), std::string("again"));
    }

    // A zero-length datagram is received as 0, which is not a failure, with the sender's address
    // filled in. It is not skipped, so "x" comes second.
    void emptyDatagramReturnsZero()
    {
        net::PosixSocketApi api;
        const DatagramPair pair(api);
        QVERIFY(pair.valid());
        const auto [receiver, sender, to] = pair;
        QCOMPARE(api.sendto(sender, "", 0, 0, to), 0);
        QCOMPARE(api.sendto(sender, "x", 1, 0, to), 1);
        char buffer[16];
        SocketAddress from;
        QCOMPARE(api.recvfrom(receiver, buffer, sizeof buffer, 0, &from), 0);
        QCOMPARE(from.port, localPort(api, sender));
        QCOMPARE(api.recvfrom(receiver, buffer, sizeof buffer, 0, &from), 1);
        QCOMPARE(buffer[0], 'x');
    }

    void datagramWaitsForDataSentLater()
    {
        const auto api = std::make_shared<net::PosixSocketApi>();
        const SOCKET receiver = boundDatagramSocket(*api);
        const SOCKET sender = boundDatagramSocket(*api);
        QVERIFY(receiver != INVALID_SOCKET && sender != INVALID_SOCKET);
        const SocketAddress to{localPort(*api, receiver), loopback()};
        Background waiting([api, receiver] {
            char buffer[16];
            SocketAddress from;
            const int result = api->recvfrom(receiver, buffer, sizeof buffer, 0, &from);
            // The error field is reused as a content check here: 0 only when exactly the three
            // bytes "abc" arrived.
            return Outcome{result, result == 3 && std::memcmp(buffer, "abc", 3) == 0 ? 0 : -1};
        });
        // The receive must still be waiting after `settle`, so the datagram below is sent after
        // recvfrom started waiting.
        QVERIFY(!waiting.waitFor(settle));
        QCOMPARE(api->sendto(sender, "abc", 3, 0, to), 3);
        const auto outcome = waiting.waitFor(patience);
        QVERIFY(outcome);
        QCOMPARE(outcome->result, 3);
        QCOMPARE(outcome->error, 0);
    }

    void twoReceiversOnOneSocketTakeOneDatagramEach()
    {
        // Both wait in poll; the one that loses the race for a datagram must go on waiting
        // (not fail with EAGAIN).
        const auto api = std::make_shared<net::PosixSocketApi>();
        const SOCKET receiver = boundDatagramSocket(*api);
        const SOCKET sender = boundDatagramSocket(*api);
        QVERIFY(receiver != INVALID_SOCKET && sender != INVALID_SOCKET);
        const SocketAddress to{localPort(*api, receiver), loopback()};
        const auto receive = [api, receiver] {
            char buffer[16];
            SocketAddress from;
            const int result = api->recvfrom(receiver, buffer, sizeof buffer, 0, &from);
            return Outcome{result, api->lastError()};
        };
        // The sleep after starting both receivers lets each of them start waiting before the first
        // datagram. The second sleep lets one receiver take "1" before "2" is sent.
        Background first(receive);
        Background second(receive);
        std::this_thread::sleep_for(settle);
        QCOMPARE(api->sendto(sender, "1", 1, 0, to), 1);
        std::this_thread::sleep_for(settle);
        QCOMPARE(api->sendto(sender, "2", 1, 0, to), 1);
        const auto a = first.waitFor(patience);
        const auto b = second.waitFor(patience);
        QVERIFY(a && b);
        // Each receiver got exactly one byte, so the receiver that lost the race for "1" kept
        // waiting until "2" arrived instead of failing.
        QCOMPARE(a->result, 1);
        QCOMPARE(b->result, 1);
    }

    // Datagram sockets are left without SO_REUSEADDR, so a second bind of a port in use fails with
    // EADDRINUSE, which the test pins to 98. The port is free again as soon as the first socket
    // closes.
    void secondDatagramBindOfAPortFails98()
    {
        net::PosixSocketApi api;
        const SOCKET first = boundDatagramSocket(api);
        QVERIFY(first != INVALID_SOCKET);
        const std::uint16_t port = localPort(api, first);
        const SOCKET second = api.socket(AF_INET, SOCK_DGRAM, 0);
        QVERIFY(second != INVALID_SOCKET);
        QCOMPARE(api.bind(second, {port, loopback()}), SOCKET_ERROR);
        QCOMPARE(api.lastError(), 98);
        QCOMPARE(api.lastError(), EADDRINUSE);
        QCOMPARE(intOption(api, second, SO_REUSEADDR), 0);

        // Once the first is closed the port is free at once.
        QCOMPARE(api.closesocket(first), 0);
        QCOMPARE(api.bind(second, {port, loopback()}), 0);
    }

    void streamPortBindsAgainRightAfterListenerClosed()
    {
        net::PosixSocketApi api;
        StreamPair pair;
        QVERIFY(makeStreamPair(api, pair));
        const std::uint16_t port = localPort(api, pair.listener);
        // Stream sockets carry SO_REUSEADDR as set by the layer, unlike the datagram case above.
        QCOMPARE(intOption(api, pair.listener, SO_REUSEADDR), 1);

        // The server side closes first, so its end of the connection stays in TIME_WAIT.
        QCOMPARE(api.send(pair.server, "bye", 3, 0), 3);
        QCOMPARE(api.closesocket(pair.server), 0);
        char buffer[8];
        QCOMPARE(api.recv(pair.client, buffer, sizeof buffer, 0), 3);
        QCOMPARE(api.recv(pair.client, buffer, sizeof buffer, 0), 0);
        QCOMPARE(api.closesocket(pair.client), 0);
        QCOMPARE(api.closesocket(pair.listener), 0);
        // Gives the closes time to finish so that the kernel's connection state is settled before
        // the port is probed.
        std::this_thread::sleep_for(50ms);

        // Without SO_REUSEADDR the port would still be taken.
        {
            // A raw socket without SO_REUSEADDR probes whether TIME_WAIT still holds the port. If
            // the bind succeeds, the layer's rebind below proves nothing, so only a warning is
            // printed.
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_port = port;
            sa.sin_addr.s_addr = loopback();
            const int plain = ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
            ::close(fd);
            if (plain == 0)
                qWarning("no TIME_WAIT seen on this network stack: the rebind is not put to the test");
        }

        const SOCKET again = api.socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(again != INVALID_SOCKET);
        // The layer's socket can bind and listen on the port again at once, and a connection to it
        // is accepted.
        QCOMPARE(api.bind(again, {port, loopback()}), 0);
        QCOMPARE(api.listen(again, 5), 0);
        const SOCKET client = api.socket(AF_INET, SOCK_STREAM, 0);
        QCOMPARE(api.connect(client, {port, loopback()}), 0);
        SocketAddress peer;
        const SOCKET server = api.accept(again, &peer);
        QVERIFY(server != INVALID_SOCKET);
    }

    void connectRefusedGives111()
    {
        const auto api = std::make_shared<net::PosixSocketApi>();
        // localPort() here is in host order, hence htons before it is used in a SocketAddress.
        const peers::Socket refusing = peers::refusingTcpPort();
        const std::uint16_t port = htons(refusing.localPort());
        const SOCKET s = api->socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(s != INVALID_SOCKET);
        // The connect runs in the background so that a refusal that never comes fails at the
        // time-out instead of hanging.
        Background connecting([api, s, port] { return Outcome{api->connect(s, {port, loopback()}), api->lastError()}; });
        const auto outcome = connecting.waitFor(patience);
        QVERIFY2(outcome, "the connect was not answered");
        QCOMPARE(outcome->result, SOCKET_ERROR);
        // ECONNREFUSED must be the plain Linux number 111, the value the next line also compares
        // against.
        QCOMPARE(outcome->error, 111);
        QCOMPARE(outcome->error, ECONNREFUSED);
        QCOMPARE(api->closesocket(s), 0);
    }

    void acceptFillsThePeerAddress()
    {
        net::PosixSocketApi api;
        StreamPair pair;
        QVERIFY(makeStreamPair(api, pair));
        QCOMPARE(pair.peer.address, loopback());
        // The peer address from accept is the client's own loopback address and port, in network
        // order.
        QCOMPARE(pair.peer.port, localPort(api, pair.client));
        QVERIFY(pair.server != pair.client && pair.server != pair.listener);

        // And without a place for the address.
        const SOCKET client = api.socket(AF_INET, SOCK_STREAM, 0);
        QCOMPARE(api.connect(client, {localPort(api, pair.listener), loopback()}), 0);
        // accept also works with no place for the peer address.
        QVERIFY(api.accept(pair.listener, nullptr) != INVALID_SOCKET);
    }

    void largeStreamSendIsReceivedWhole()
    {
        const auto api = std::make_shared<net::PosixSocketApi>();
        StreamPair pair;
        QVERIFY(makeStreamPair(*api, pair));
        constexpr int size = 4 * 1024 * 1024;
        const auto data = std::make_shared<std::vector<char>>(size);
        // The pattern mixes in i >> 11, so chunks that arrived out of order or were repeated would
        // not compare equal.
        for (int i = 0; i < size; ++i)
            (*data)[i] = static_cast<char>((i * 31) ^ (i >> 11));

        const SOCKET client = pair.client;
        Background sending([api, client, data] {
            // send must return the whole 4 MiB, so the layer keeps writing partial chunks until
            // every byte is out.
            const int result = api->send(client, data->data(), static_cast<int>(data->size()), 0);
            return Outcome{result, api->lastError()};
        });

        std::vector<char> received;
        received.reserve(size);
        std::vector<char> buffer(65536);
        const auto deadline = Clock::now() + 20s;
        // Reads until all 4 MiB have arrived or 20 s have passed. Each recv must return data,
        // since the sender does not close early.
        while (static_cast<int>(received.size()) < size && Clock::now() < deadline) {
            const int n = api->recv(pair.server, buffer.data(), static_cast<int>(buffer.size()), 0);
            QVERIFY(n > 0);
            received.insert(received.end(), buffer.begin(), buffer.begin() + n);
        }
        const auto sent = sending.waitFor(patience);
        QVERIFY(sent);
        QCOMPARE(sent->result, size);
        QCOMPARE(static_cast<int>(received.size()), size);
        QVERIFY(received == *data);
    }

    void sendToAClosedPeerFailsWithoutSigpipe()
    {
        net::PosixSocketApi api;
        StreamPair pair;
        QVERIFY(makeStreamPair(api, pair));
        QCOMPARE(api.closesocket(pair.server), 0);
        const std::vector<char> data(65536, 'p');
        // The peer's reset answers the first send; the send after it fails.
        int result = 0;
        // The first sends may still succeed before the reset arrives, so the loop keeps sending
        // until one fails or patience runs out.
        for (const auto deadline = Clock::now() + patience; result != SOCKET_ERROR && Clock::now() < deadline;) {
            result = api.send(pair.client, data.data(), static_cast<int>(data.size()), 0);
            std::this_thread::sleep_for(10ms);
        }
        QCOMPARE(result, SOCKET_ERROR);
        const int error = api.lastError();
        // Reaching this check at all shows the failing send did not raise SIGPIPE, which would
        // have killed the test process.
        QVERIFY2(error == EPIPE || error == ECONNRESET, qPrintable(QString::number(error)));
    }

    // The other thread fails with EBADF on handle 0 and signals it. It then waits until the main
    // thread has failed with ECONNREFUSED before reading its own error, so each thread must still
    // see only its own.
    void lastErrorIsPerThread()
    {
        const auto api = std::make_shared<net::PosixSocketApi>();
        const auto failed = std::make_shared<std::promise<void>>();
        auto failedFuture = failed->get_future();
        std::promise<void> mainFailed;
        auto mainFailedFuture = mainFailed.get_future().share();
        Background other([api, failed, mainFailedFuture] {
            char buffer[4];
            api->recv(0, buffer, sizeof buffer, 0); // EBADF on this thread
            failed->set_value();
            mainFailedFuture.wait_for(patience);
            return Outcome{0, api->lastError()};
        });
        // The main thread's failure must happen after the other thread has set its error, which
        // makes overwriting between threads possible if errors were shared.
        QVERIFY(failedFuture.wait_for(patience) == std::future_status::ready);

        const SOCKET s = api->socket(AF_INET, SOCK_STREAM, 0);
        const peers::Socket refusing = peers::refusingTcpPort();
        QCOMPARE(api->connect(s, {htons(refusing.localPort()), loopback()}), SOCKET_ERROR);
        mainFailed.set_value();
        const auto outcome = other.waitFor(patience);
        QVERIFY(outcome);
        QCOMPARE(outcome->error, EBADF);
        QCOMPARE(api->lastError(), ECONNREFUSED);
        QCOMPARE(api->closesocket(s), 0);
    }

    // inetAddr is net::inet_addr's lenient result, which accepts fewer parts, hex and octal and
    // gives all ones on failure, the same value as 255.255.255.255. dotted and parsed describe
    // parseDottedAddress, which only accepts four plain decimal parts.
    void addressTexts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<quint32>("inetAddr");
        QTest::addColumn<bool>("dotted");
        QTest::addColumn<quint32>("parsed");

        const quint32 none = 0xFFFFFFFFu;
        QTest::newRow("loopback") << QByteArray("127.0.0.1") << address(127, 0, 0, 1) << true
                                  << address(127, 0, 0, 1);
        QTest::newRow("all ones") << QByteArray("255.255.255.255") << none << true << none;
        QTest::newRow("zero") << QByteArray("0.0.0.0") << 0u << true << 0u;
        QTest::newRow("plain") << QByteArray("10.20.30.40") << address(10, 20, 30, 40) << true
                               << address(10, 20, 30, 40);
        QTest::newRow("leading space") << QByteArray(" 1.2.3.4") << none << false << 0u;
        QTest::newRow("trailing space") << QByteArray("1.2.3.4 ") << address(1, 2, 3, 4) << false
                                        << 0u;
        // With three parts the last one fills the low 16 bits: 1.2.3 is 1.2.0.3. One part fills
        // all 32 bits: 16909060 = 0x01020304, which is 1.2.3.4.
        QTest::newRow("three parts") << QByteArray("1.2.3") << address(1, 2, 0, 3) << false << 0u;
        QTest::newRow("one part") << QByteArray("16909060") << address(1, 2, 3, 4) << false << 0u;
        QTest::newRow("hex") << QByteArray("0x7f.1") << address(127, 0, 0, 1) << false << 0u;
        QTest::newRow("octal") << QByteArray("010.0.0.1") << address(8, 0, 0, 1) << false << 0u;
        QTest::newRow("too large") << QByteArray("256.1.1.1") << none << false << 0u;
        QTest::newRow("five parts") << QByteArray("1.2.3.4.5") << none << false << 0u;
        QTest::newRow("letters") << QByteArray("abc") << none << false << 0u;
        QTest::newRow("empty") << QByteArray("") << none << false << 0u;
        // The explicit length 9 keeps the nul and the 'x' after it, so both parsers see them and
        // refuse the text.
        QTest::newRow("embedded nul") << QByteArray("1.2.3.4\0x", 9) << none << false << 0u;
    }

    void addressTexts()
    {
        QFETCH(QByteArray, text);
        QFETCH(quint32, inetAddr);
        QFETCH(bool, dotted);
        QFETCH(quint32, parsed);
        // Built with an explicit size so an embedded nul survives into the std::string.
        const std::string input(text.constData(), static_cast<std::size_t>(text.size()));
        QCOMPARE(net::inet_addr(input), inetAddr);
        const auto strict = net::parseDottedAddress(input);
        QCOMPARE(strict.has_value(), dotted);
        if (dotted)
            QCOMPARE(*strict, parsed);
    }

    void addressToText()
    {
        QCOMPARE(net::inet_ntoa(address(127, 0, 0, 1)), std::string("127.0.0.1"));
        QCOMPARE(net::inet_ntoa(0xFFFFFFFFu), std::string("255.255.255.255"));
        QCOMPARE(net::inet_ntoa(0), std::string("0.0.0.0"));
        QCOMPARE(net::inet_ntoa(address(10, 20, 30, 40)), std::string("10.20.30.40"));
        // Parsing and printing round-trip to the same dotted text.
        QCOMPARE(net::inet_ntoa(*net::parseDottedAddress("192.168.1.254")), std::string("192.168.1.254"));
    }

    void htonsGivesNetworkOrder()
    {
        // The parentheses around net::htons stop a function-like htons macro from expanding, so
        // the function is the one called.
        const std::uint16_t value = (net::htons)(0x1234);
        unsigned char bytes[2];
        std::memcpy(bytes, &value, sizeof bytes);
        // Network order is big-endian: 0x1234 is stored as 0x12 then 0x34.
        QCOMPARE(bytes[0], static_cast<unsigned char>(0x12));
        QCOMPARE(bytes[1], static_cast<unsigned char>(0x34));
    }

    void closedUnderCallErrorIsEintr()
    {
        // A call woken by closing its socket must report EINTR.
        QCOMPARE(net::closedUnderCallError(), EINTR);
    }

    void datagramSocketsAskForALargeReceiveBuffer()
    {
        net::PosixSocketApi api;
        const SOCKET s = api.socket(AF_INET, SOCK_DGRAM, 0);
        QVERIFY(s != INVALID_SOCKET);
        long rmemMax = 0;
        // rmem_max limits what an unprivileged socket can get; if the file cannot be read it stays
        // 0 and `asked` below falls back to 4 MiB.
        std::ifstream("/proc/sys/net/core/rmem_max") >> rmemMax;
        const int received = intOption(api, s, SO_RCVBUF);

        const int plain = ::socket(AF_INET, SOCK_DGRAM, 0);
        int defaultSize = 0;
        socklen_t length = sizeof defaultSize;
        ::getsockopt(plain, SOL_SOCKET, SO_RCVBUF, &defaultSize, &length);
        ::close(plain);

        qInfo("SO_RCVBUF %d (default %d, rmem_max %ld)", received, defaultSize, rmemMax);
        // The layer reads back what the kernel granted.
        QCOMPARE(api.receiveBufferSize(s), std::optional<int>(received));
        // The layer is expected to ask for 4 MiB, capped by rmem_max; with rmem_max at 1 MiB, for
        // example, asked is 1 MiB and received must be at least that.
        const long asked = std::min<long>(4 * 1024 * 1024, rmemMax > 0 ? rmemMax : 4 * 1024 * 1024);
        // Linux reports twice the size asked for (its bookkeeping overhead).
        QVERIFY(received >= asked);
        // The buffer can only be shown to have grown when the size asked for is above a plain
        // socket's default.
        if (asked > defaultSize)
            QVERIFY(received > defaultSize);
    }

    void setBroadcastSetsTheOption()
    {
        net::PosixSocketApi api;
        const SOCKET s = api.socket(AF_INET, SOCK_DGRAM, 0);
        QVERIFY(s != INVALID_SOCKET);
        // Datagram sockets start with broadcast off; setBroadcast switches the kernel option on
        // and off again.
        QCOMPARE(intOption(api, s, SO_BROADCAST), 0);
        QCOMPARE(api.setBroadcast(s, 1), 0);
        QCOMPARE(intOption(api, s, SO_BROADCAST), 1);
        QCOMPARE(api.setBroadcast(s, 0), 0);
        QCOMPARE(intOption(api, s, SO_BROADCAST), 0);
    }

    void listenTakesTheLargestBacklog()
    {
        net::PosixSocketApi api;
        const SOCKET s = api.socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(s != INVALID_SOCKET);
        QCOMPARE(api.bind(s, {0, loopback()}), 0);
        // The largest int backlog is accepted, and a connection still goes through.
        QCOMPARE(api.listen(s, 0x7FFFFFFF), 0);
        const SOCKET client = api.socket(AF_INET, SOCK_STREAM, 0);
        QCOMPARE(api.connect(client, {localPort(api, s), loopback()}), 0);
        QVERIFY(api.accept(s, nullptr) != INVALID_SOCKET);
    }

    void hostNameIsTheSystems()
    {
        net::PosixSocketApi api;
        std::string name;
        QCOMPARE(api.gethostname(name), 0);
        QVERIFY(!name.empty());
        // The buffer is zeroed and one byte shorter is passed, so the name is nul-terminated even
        // if it was cut short.
        char expected[2048] = {};
        QCOMPARE(::gethostname(expected, sizeof expected - 1), 0);
        QCOMPARE(name, std::string(expected));
    }

    void localhostResolvesToLoopback()
    {
        const auto api = std::make_shared<net::PosixSocketApi>();
        const auto found = std::make_shared<std::optional<std::vector<std::uint32_t>>>();
        // The lookup runs in the background so a resolver that hangs fails the test. The result is
        // kept in shared memory so a detached thread still writes into live storage.
        Background lookup([api, found] {
            *found = api->gethostbyname("localhost");
            return Outcome{};
        });
        QVERIFY2(lookup.waitFor(patience), "the lookup did not return");
        const auto& addresses = *found;
        QVERIFY(addresses);
        QVERIFY(!addresses->empty());
        QCOMPARE(addresses->front(), loopback());
        const std::set<std::uint32_t> unique(addresses->begin(), addresses->end());
        // Converting to a set and comparing sizes checks that no address is listed twice.
        QCOMPARE(unique.size(), addresses->size());
    }

    void ownNameIsAnsweredFromTheInterfaces_data()
    {
        QTest::addColumn<QStringList>("interfaces");
        // Empty: the lookup finds nothing.
        QTest::addColumn<QStringList>("addresses");

        // The own name gives the up, non-loopback addresses in interface order, each listed once.
        // Loopback is used only when nothing else is up, and with nothing up there is no answer.
        QTest::newRow("those up, in order, loopback left out")
            << QStringList{"127.0.0.1 up lo", "192.0.2.9 up", "10.1.2.3 up"} << QStringList{"192.0.2.9", "10.1.2.3"};
        QTest::newRow("an interface that is down left out")
            << QStringList{"10.1.2.3", "192.0.2.9 up", "127.0.0.1 up lo"} << QStringList{"192.0.2.9"};
        QTest::newRow("loopback when nothing else is up")
            << QStringList{"127.0.0.1 up lo", "10.1.2.3"} << QStringList{"127.0.0.1"};
        QTest::newRow("an address on two interfaces listed once")
            << QStringList{"10.1.2.3 up", "10.9.9.9 up", "10.1.2.3 up"} << QStringList{"10.1.2.3", "10.9.9.9"};
        QTest::newRow("nothing up") << QStringList{"127.0.0.1 lo", "10.1.2.3"} << QStringList{};
        QTest::newRow("no interface at all") << QStringList{} << QStringList{};
    }

    void ownNameIsAnsweredFromTheInterfaces()
    {
        QFETCH(QStringList, interfaces);
        QFETCH(QStringList, addresses);
        // The layer is given this list in place of the machine's real interfaces, so its own-name
        // answer can be checked against each row.
        net::PosixSocketApi api([list = interfaceList(interfaces)] { return list; });
        std::string own;
        QCOMPARE(api.gethostname(own), 0);

        const auto found = api.gethostbyname(own);
        QCOMPARE(found.has_value(), !addresses.isEmpty());
        // An empty expected list means the lookup must return no value at all, not an empty
        // vector.
        QCOMPARE(dotted(found), addresses);
        // Any other name still goes to the resolver.
        QCOMPARE(dotted(api.gethostbyname("127.0.0.2")), QStringList{"127.0.0.2"});
    }

    void ownNameOnThisMachineGivesItsInterfaces()
    {
        // What getifaddrs reports: the IPv4 addresses of the interfaces that are up, loopback
        // only when there is nothing else.
        QStringList external;
        QStringList loopbackOnes;
        ifaddrs* list = nullptr;
        QCOMPARE(::getifaddrs(&list), 0);
        // Applies the same rule to the real getifaddrs list: IPv4 only, up only, split into
        // loopback and others.
        for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
            if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !(entry->ifa_flags & IFF_UP))
                continue;
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr, text, sizeof text);
            ((entry->ifa_flags & IFF_LOOPBACK) ? loopbackOnes : external) << QString::fromLatin1(text);
        }
        ::freeifaddrs(list);
        // An address on two interfaces appears once, as in the table-driven test.
        external.removeDuplicates();
        loopbackOnes.removeDuplicates();

        net::PosixSocketApi api;
        std::string own;
        QCOMPARE(api.gethostname(own), 0);
        // The layer's answer must be the external addresses, or the loopback ones when there are
        // none.
        QCOMPARE(dotted(api.gethostbyname(own)), external.isEmpty() ? loopbackOnes : external);
    }

    void numericHostResolvesToItself()
    {
        net::PosixSocketApi api;
        const auto addresses = api.gethostbyname("127.0.0.2");
        QVERIFY(addresses);
        QCOMPARE(addresses->size(), std::size_t(1));
        QCOMPARE(addresses->front(), address(127, 0, 0, 2));
        // The ten-character name includes a nul, and it must find nothing instead of being cut
        // short to "local" at the nul.
        QVERIFY(!api.gethostbyname(std::string("local\0host", 10)));
    }
};

// An appless main: the tests need no QCoreApplication, and each slot makes its own socket layer.
QTEST_APPLESS_MAIN(SocketApiTest)

#include "tst_socketapi.moc"
