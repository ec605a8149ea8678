#include "tests/peers/peers.h"
#include "tests/support/processcounts.h"
#include "tests/support/testwindow.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <sys/socket.h>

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
        TestWindow window;
        peers::TcpServer server;
        window.aimAtServer(server.port());

        window.pressBind();
        QVERIFY(window.waitForLog(QStringLiteral("connection successful to 127.0.0.1")));
        peers::Socket accepted = server.accept();
        QVERIFY(accepted.fd() >= 0);
        const int held = openDescriptorCount();
        accepted.close();
        QVERIFY(window.waitForLog(QStringLiteral("Disconnect from: 127.0.0.1")));
        QCOMPARE(window->BindButton->text(), QStringLiteral("Connect"));

        LogCount connected = window.logCount(wholeLine(QStringLiteral("connection successful to 127.0.0.1")));
        window.pressBind();
        QVERIFY(waitUntil([&] { return connected() == 1; }));
        peers::Socket second = server.accept();
        QVERIFY(second.fd() >= 0);
        QVERIFY(waitUntil([&] { return openDescriptorCount() == held; }));
        QCOMPARE(window->BindButton->text(), QStringLiteral("Disconnect"));
        QCOMPARE(window.log().filter(QStringLiteral("Disconnect from")).size(), 1);
    }
};

QTEST_MAIN(EndpointReplaceTest)
#include "tst_endpointreplace.moc"
