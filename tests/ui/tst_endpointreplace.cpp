#include "tests/peers/peers.h"
#include "tests/support/processcounts.h"
#include "tests/support/testwindow.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <sys/socket.h>

#include <chrono>
#include <thread>

namespace {

/// Presses Connect with the window aimed at `server`: the server's side of the new connection, or
/// an invalid socket when the window never reports it.
peers::Socket connectTo(TestWindow& window, const peers::TcpServer& server)
{
    LogCount connected = window.logCount(wholeLine(QStringLiteral("connection successful to 127.0.0.1")));
    window.pressBind();
    if (!waitUntil([&] { return connected() == 1; }))
        return peers::Socket();
    return server.accept();
}

/// A window aimed at the test's own server, and connected to it once.
struct ConnectedWindow {
    ConnectedWindow()
    {
        window.aimAtServer(server.port());
        first = connectTo(window, server);
    }

    TestWindow window;
    peers::TcpServer server;
    /// The server's side of the first connection; invalid when the window never reported it.
    peers::Socket first;
};

} // namespace

// A set-up that succeeds replaces MainSocket; the socket it replaced must not stay open until exit,
// and its worker, woken by the close, must not report anything.
class EndpointReplaceTest final : public QObject {
    Q_OBJECT

private slots:
    void udpBindOnAnotherPortReleasesTheFirst()
    {
        TestWindow window;
        const std::uint16_t first = window.listenUdpOnFreePort();
        QVERIFY(first);
        const int held = openDescriptorCount();

        const std::uint16_t second = window.listenUdpOnFreePort();
        QVERIFY(second);
        QVERIFY(waitUntil([&] { return openDescriptorCount() == held; }));

        peers::UdpPeer peer;
        peer.sendTo(second, "still here");
        QVERIFY(window.waitForDisplay("still here"));
        QTest::qWait(100);
        QVERIFY2(window.log().filter(QStringLiteral("Error")).isEmpty(), qPrintable(window.log().join(QLatin1Char('|'))));
        QVERIFY(peers::canBind(SOCK_DGRAM, first));
    }

    void failedSecondBindKeepsTheFirstOpen()
    {
        TestWindow window;
        const std::uint16_t port = window.listenUdpOnFreePort();
        QVERIFY(port);
        const int held = openDescriptorCount();
        window.pressBind();
        QVERIFY(window.waitForLog(QStringLiteral("bind failed: 98")));
        QCOMPARE(openDescriptorCount(), held);

        peers::UdpPeer peer;
        peer.sendTo(port, "first");
        QVERIFY(window.waitForDisplay("first"));
    }

    void serverReplacedByUdpStopsListening()
    {
        TestWindow window;
        const std::uint16_t serverPort = window.listenTcpOnFreePort();
        QVERIFY(serverPort);
        const int held = openDescriptorCount();

        // No client: the mode change closes nothing, the next Bind replaces the listener.
        QVERIFY(window.listenUdpOnFreePort());
        QVERIFY(waitUntil([&] { return openDescriptorCount() == held; }));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, peers::TcpClient refused(serverPort));
        QTest::qWait(100);
        QVERIFY2(window.log().filter(QStringLiteral("failed")).isEmpty(), qPrintable(window.log().join(QLatin1Char('|'))));
    }

    void clientConnectingAgainClosesTheEndedConnection()
    {
        ConnectedWindow connected;
        TestWindow& window = connected.window;
        QVERIFY(connected.first.fd() >= 0);
        const int held = openDescriptorCount();
        connected.first.close();
        QVERIFY(window.waitForLog(QStringLiteral("Disconnect from: 127.0.0.1")));
        QCOMPARE(window->BindButton->text(), QStringLiteral("Connect"));

        const peers::Socket second = connectTo(window, connected.server);
        QVERIFY(second.fd() >= 0);
        QVERIFY(waitUntil([&] { return openDescriptorCount() == held; }));
        QCOMPARE(window->BindButton->text(), QStringLiteral("Disconnect"));
        QCOMPARE(window.log().filter(QStringLiteral("Disconnect from")).size(), 1);
    }

    void replacedConnectionsEndIsNotShownAfterTheNewOne()
    {
        ConnectedWindow connected;
        TestWindow& window = connected.window;
        QVERIFY(connected.first.fd() >= 0);
        // Away and back: the caption reads "Connect" while the first connection stays open.
        window.chooseProtocol(0);
        window.chooseProtocol(1);
        QCOMPARE(window->BindButton->text(), QStringLiteral("Connect"));

        // The device takes the second connection, and only then drops the first: both workers
        // have posted their outcome, in that order, before the UI thread (this one) has run any.
        const int threads = threadCount();
        const auto waitForThreads = [](int count) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (threadCount() != count && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return threadCount() == count;
        };
        window->BindButton->click();
        const peers::Socket second = connected.server.accept();
        QVERIFY(second.fd() >= 0);
        QVERIFY(waitForThreads(threads)); // the connect worker
        connected.first.close();
        QVERIFY(waitForThreads(threads - 1)); // the first connection's receive worker

        // Data on the second connection is shown after whatever the first one's worker posted.
        peers::sendOn(second, "second");
        QVERIFY(window.waitForDisplay("second"));
        QCOMPARE(window.log().count(QStringLiteral("connection successful to 127.0.0.1")), 2);
        QCOMPARE(window.log().filter(QStringLiteral("Disconnect from")), QStringList());
        QCOMPARE(window->BindButton->text(), QStringLiteral("Disconnect"));
        QVERIFY(window->TransmitButton->isEnabled());
        // And the operator can still end it.
        window.pressBind();
        const auto end = peers::receiveOn(second);
        QVERIFY(end && end->empty());
    }
};

QTEST_MAIN(EndpointReplaceTest)
#include "tst_endpointreplace.moc"
