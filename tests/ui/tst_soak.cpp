#include "tests/peers/peers.h"
#include "tests/support/processcounts.h"
#include "tests/support/testwindow.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// Long runs against the real window on 127.0.0.1: every run is bounded in count and in time, and
// ends by checking that the program holds no descriptor and no thread more than before it.
namespace {

using namespace std::chrono_literals;

/// Counts the log lines from now on that start with `prefix`.
LogCount linesStartingWith(const TestWindow& window, const QString& prefix)
{
    return window.logCount(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(prefix)));
}

/// Waits, with the event loop running, until `count()` reaches `target`, for as long as it keeps
/// moving: a slow machine (a sanitizer build under load) gets the time it needs, and a server that
/// stopped serving still fails once the count has stood still for `stallMs`.
bool waitForCount(const std::function<int()>& count, int target, int stallMs = 10000)
{
    int last = count();
    QElapsedTimer still;
    still.start();
    while (last != target) {
        if (still.elapsed() > stallMs)
            return false;
        QTest::qWait(100);
        if (const int now = count(); now != last) {
            last = now;
            still.restart();
        }
    }
    return true;
}

/// Presses Transmit `presses` times, then waits until `reported` counts `total` lines.
bool pressRound(TestWindow& window, int presses, LogCount& reported, int total)
{
    for (int press = 0; press < presses; ++press)
        window.pressTransmit();
    return waitUntil([&] { return reported() == total; }, 30000);
}

/// None of the lines that would mean something went wrong; `allowed` ones are the run's own.
void expectNoFailures(const TestWindow& window, const QString& allowed = QString())
{
    QStringList found = window.log().filter(QRegularExpression(QStringLiteral("failed|Error|Invalid")));
    if (!allowed.isEmpty())
        found.removeIf([&](const QString& line) { return line.startsWith(allowed); });
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('|'))));
}

/// Waits, with the event loop running, until the process is back to `descriptors` and `threads`
/// (workers end on their own threads, a moment after their last output).
void expectBackTo(int descriptors, int threads)
{
    QVERIFY2(waitUntil([&] { return openDescriptorCount() == descriptors; }, 10000),
        qPrintable(QStringLiteral("%1 descriptors open, %2 before").arg(openDescriptorCount()).arg(descriptors)));
    QVERIFY2(waitUntil([&] { return threadCount() == threads; }, 10000),
        qPrintable(QStringLiteral("%1 threads, %2 before").arg(threadCount()).arg(threads)));
    qInfo("descriptors before and after: %d, %d; threads: %d, %d", descriptors, openDescriptorCount(), threads,
        threadCount());
}

/// Every connected slot maps one list entry, each entry exactly once, and exactly one slot waits
/// to accept while fewer than 15 are connected.
void expectSlotsMatch(const TestWindow& window, int clients)
{
    const net::EndpointState& state = const_cast<TestWindow&>(window).state();
    QCOMPARE(state.connectionCount(), clients);
    QCOMPARE(const_cast<TestWindow&>(window)->TransmitIPAddressComboBox->count(), clients);
    QList<int> entries;
    int acceptors = 0;
    for (int index = 0; index < net::MaxConnections; ++index) {
        const net::CLIENTS slot = state.slot(index);
        if (slot.InUse && slot.ListIndex >= 0) {
            QVERIFY(slot.Socket != 0);
            entries.append(slot.ListIndex);
        } else if (slot.InUse) {
            ++acceptors;
        }
    }
    std::sort(entries.begin(), entries.end());
    QList<int> expected;
    for (int entry = 0; entry < clients; ++entry)
        expected.append(entry);
    QCOMPARE(entries, expected);
    QCOMPARE(acceptors, clients < net::MaxConnections ? 1 : 0);
}

/// Sends datagrams to a port from a thread of its own until stopped.
class UdpFlood {
public:
    explicit UdpFlood(std::uint16_t port)
        : port_(port)
        , thread_([this] {
            while (!stop_) {
                for (int burst = 0; burst < 50; ++burst)
                    peer_.sendTo(port_, "0123456789abcdef0123456789abcde\n");
                std::this_thread::sleep_for(1ms);
            }
        })
    {
    }
    void aimAt(std::uint16_t port) { port_ = port; }
    ~UdpFlood()
    {
        stop_ = true;
        thread_.join();
    }

private:
    peers::UdpPeer peer_;
    std::atomic<std::uint16_t> port_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

/// A TCP server that streams to every connection it accepts, until the other side closes it.
class StreamingServer {
public:
    StreamingServer()
        : thread_([this] {
            while (!stop_) {
                peers::Socket connection = server_.accept(50);
                if (connection.fd() < 0)
                    continue;
                // Until the window's side is closed: then a send fails and the connection goes.
                while (!stop_ && ::send(connection.fd(), "streamed line\r\n", 15, MSG_NOSIGNAL) > 0)
                    std::this_thread::sleep_for(200us);
            }
        })
    {
    }
    ~StreamingServer()
    {
        stop_ = true;
        thread_.join();
    }
    std::uint16_t port() const { return server_.port(); }

private:
    peers::TcpServer server_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace

class SoakTest final : public QObject {
    Q_OBJECT

private slots:
    void serverChurn()
    {
        TestWindow window;
        const std::uint16_t port = window.listenTcpOnFreePort();
        QVERIFY(port);
        const int descriptors = openDescriptorCount();
        const int threads = threadCount();
        LogCount departed = linesStartingWith(window, QStringLiteral("Disconnect from: 127.0.0.1"));
        LogCount connected = linesStartingWith(window, QStringLiteral("Connection from: 127.0.0.1"));

        // Several clients at once, each connecting, sending and leaving again and again.
        constexpr int kClients = 4;
        constexpr int kCyclesEach = 500;
        std::atomic<int> cycles{0};
        std::atomic<bool> outOfTime{false};
        std::vector<std::thread> clients;
        for (int client = 0; client < kClients; ++client) {
            clients.emplace_back([&] {
                for (int cycle = 0; cycle < kCyclesEach && !outOfTime; ++cycle) {
                    peers::TcpClient connection(port);
                    connection.send("hello");
                    ++cycles;
                }
            });
        }
        // Meanwhile the operator keeps picking entries, so every departure races a pick.
        QElapsedTimer running;
        running.start();
        while (cycles < kClients * kCyclesEach && running.elapsed() < 60000) {
            const int count = window->TransmitIPAddressComboBox->count();
            if (count > 0) {
                const int entry = int(running.elapsed()) % count;
                window->TransmitIPAddressComboBox->setCurrentIndex(entry);
                emit window->TransmitIPAddressComboBox->activated(entry);
            }
            QTest::qWait(2);
        }
        outOfTime = true;
        for (std::thread& client : clients)
            client.join();
        const int run = cycles;
        QVERIFY2(run >= 1000, qPrintable(QStringLiteral("only %1 cycles in the time").arg(run)));

        QVERIFY2(waitForCount([&] { return departed(); }, run),
            qPrintable(QStringLiteral("%1 of %2 clients seen leaving").arg(departed()).arg(run)));
        QCOMPARE(connected(), run);
        expectNoFailures(window);
        expectSlotsMatch(window, 0);
        qInfo("%d connect/accept/disconnect cycles from %d clients at once in %lld ms", run, kClients,
            running.elapsed());

        // The table still serves: clients that stay are each on their own slot.
        {
            std::vector<std::unique_ptr<peers::TcpClient>> staying;
            for (int client = 0; client < 3; ++client)
                staying.push_back(std::make_unique<peers::TcpClient>(port));
            QVERIFY(waitUntil([&] { return window.state().connectionCount() == 3; }));
            expectSlotsMatch(window, 3);
        }
        QVERIFY(waitUntil([&] { return window.state().connectionCount() == 0; }));
        expectSlotsMatch(window, 0);
        expectBackTo(descriptors, threads);
    }

    void clientConnectsAgainAndAgain()
    {
        TestWindow window;
        peers::TcpServer server;
        window.aimAtServer(server.port());
        const int descriptors = openDescriptorCount();
        const int threads = threadCount();
        LogCount connections = linesStartingWith(window, QStringLiteral("connection successful to 127.0.0.1"));

        // Each connection ends one of two ways in turn: the server closes it, or the operator
        // presses Disconnect.
        const auto connectAndEnd = [&](bool serverCloses) {
            window.pressBind();
            QVERIFY(waitUntil([&] { return window->BindButton->text() == QStringLiteral("Disconnect"); }));
            peers::Socket accepted = server.accept();
            QVERIFY(accepted.fd() >= 0);
            LogCount ends = linesStartingWith(window, serverCloses ? QStringLiteral("Disconnect from: 127.0.0.1")
                                                                  : QStringLiteral("Socket Error Winsock Error:"));
            if (serverCloses)
                accepted.close();
            else
                window.pressBind();
            QVERIFY(waitUntil([&] { return ends() == 1; }));
            QCOMPARE(window->BindButton->text(), QStringLiteral("Connect"));
        };
        QElapsedTimer running;
        running.start();
        int made = 0;
        for (; made < 300 && running.elapsed() < 60000; ++made) {
            connectAndEnd(made % 2 == 0);
            if (QTest::currentTestFailed())
                return;
        }
        // The last one ended by the operator, so that the program holds no connection.
        connectAndEnd(false);
        ++made;
        QCOMPARE(connections(), made);
        expectNoFailures(window, QStringLiteral("Socket Error Winsock Error:"));
        qInfo("%d connections made and ended in %lld ms", made, running.elapsed());
        expectBackTo(descriptors, threads);
    }

    void modeSwitchesUnderTraffic()
    {
        TestWindow window;
        auto streaming = std::make_unique<StreamingServer>();
        window->ConnectIPAddressEdit->setText(QStringLiteral("127.0.0.1"));
        const std::uint16_t udpPort = window.listenUdpOnFreePort();
        QVERIFY(udpPort);
        auto flood = std::make_unique<UdpFlood>(udpPort);
        const int descriptors = openDescriptorCount();
        const int threads = threadCount();

        // Every mode in turn, each set up while datagrams and a stream keep arriving.
        QElapsedTimer running;
        running.start();
        int rounds = 0;
        for (; rounds < 40 && running.elapsed() < 60000; ++rounds) {
            window.chooseProtocol(1);
            window.chooseArchitecture(0);
            window.setPort(streaming->port());
            window.pressBind();
            QVERIFY(waitUntil([&] { return window->BindButton->text() == QStringLiteral("Disconnect"); }));
            QTest::qWait(5);

            // Each set-up on a port of the kernel's choosing, which no other program can hold.
            window.chooseArchitecture(1);
            window.setPort(0);
            window.pressBind();
            QTest::qWait(5);

            const std::uint16_t port = window.listenUdpOnFreePort();
            QVERIFY(port);
            flood->aimAt(port);
            QTest::qWait(5);
        }
        flood.reset();
        streaming.reset();
        expectNoFailures(window);
        QVERIFY(!window->displayText().empty());
        qInfo("%d rounds of UDP, TCP client and TCP server set-ups under traffic in %lld ms", rounds,
            running.elapsed());
        // The streaming server's and the flood's own sockets and threads are gone with them.
        expectBackTo(descriptors - 2, threads - 2);
    }

    void manyQuickTransmitPresses()
    {
        TestWindow window;
        peers::UdpPeer peer;
        QVERIFY(window.listenUdpOnFreePort());
        window->TransmitIPAddressComboBox->setEditText(QStringLiteral("127.0.0.1"));
        window->PortNumberEdit2->setText(QString::number(peer.port()));
        window->TransmitEdit->setText(QStringLiteral("press"));
        const int descriptors = openDescriptorCount();
        const int threads = threadCount();

        constexpr int kPresses = 300;
        // Presses in rounds that the peer's socket buffer holds whole: a datagram the peer had no
        // room for is lost by the kernel, not by the program, however late the peer reads.
        constexpr int kRound = 50;
        LogCount reported = linesStartingWith(window, QStringLiteral("Sent to 127.0.0.1\r"));
        for (int sent = 0; sent < kPresses; sent += kRound) {
            QVERIFY(pressRound(window, kRound, reported, sent + kRound));
            for (int press = 0; press < kRound; ++press)
                QCOMPARE(peer.receive(2000), std::optional<std::string>("press"));
        }
        QVERIFY(!peer.receive(100));

        // The same to one client of the server.
        const std::uint16_t port = window.listenTcpOnFreePort();
        QVERIFY(port);
        {
            peers::TcpClient client(port);
            QVERIFY(waitUntil([&] { return window.state().connectionCount() == 1; }));
            window->TransmitIPAddressComboBox->setCurrentIndex(0);
            emit window->TransmitIPAddressComboBox->activated(0);
            LogCount sent = linesStartingWith(window, QStringLiteral("5 bytes to 127.0.0.1\r"));
            // In rounds too: a connection's queue takes at most 64 presses at a time.
            for (int done = 0; done < kPresses; done += kRound)
                QVERIFY(pressRound(window, kRound, sent, done + kRound));
            std::string stream;
            while (stream.size() < 5u * kPresses) {
                const auto chunk = client.receive(1000);
                QVERIFY(chunk && !chunk->empty());
                stream += *chunk;
            }
            QCOMPARE(stream, [] { std::string all; for (int press = 0; press < kPresses; ++press) all += "press"; return all; }());
        }
        QVERIFY(window.waitForLog(QStringLiteral("Disconnect from: 127.0.0.1")));
        expectNoFailures(window);
        // Back to a UDP endpoint, as before the presses: the server's listener is closed with it.
        QVERIFY(window.listenUdpOnFreePort());
        expectBackTo(descriptors, threads);
    }
};

QTEST_MAIN(SoakTest)
#include "tst_soak.moc"
