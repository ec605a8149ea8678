#include "tests/support/peers.h"
#include "tests/support/testwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <sys/socket.h>

namespace {

/// A window in TCP client mode, its fields aimed at the test's own server.
struct ClientWindow {
    ClientWindow()
    {
        window.aimAtServer(server.port());
    }

    /// Connects and returns the server's side of the connection.
    peers::Socket connect()
    {
        window.pressBind();
        [&] { QVERIFY(window.waitForLog(QStringLiteral("connection successful to 127.0.0.1"))); }();
        return server.accept();
    }

    TestWindow window;
    peers::TcpServer server;
};

} // namespace

class TcpClientTest final : public QObject {
    Q_OBJECT

private slots:
    void refusedConnectKeepsConnect()
    {
        TestWindow window;
        window.aimAtServer(peers::freePort(SOCK_STREAM));
        window.pressBind();
        QVERIFY(window.waitForLog(QStringLiteral("connect failed: 111")));
        QCOMPARE(window->BindButton->text(), QStringLiteral("Connect"));
        QVERIFY(window->TransmitButton->isVisible());
        QVERIFY(window->TransmitButton->isEnabled());
        QCOMPARE(window.state().mainSocket(), net::SOCKET(0));
    }

    void connectSetsTheControls()
    {
        ClientWindow client;
        const peers::Socket peer = client.connect();
        QVERIFY(peer.fd() >= 0);
        TestWindow& window = client.window;
        QCOMPARE(window->BindButton->text(), QStringLiteral("Disconnect"));
        QVERIFY(window->TransmitIPAddressComboBox->isEnabled());
        QCOMPARE(window->TransmitIPAddressComboBox->currentText(), QStringLiteral("127.0.0.1"));
        QCOMPARE(window->PortNumberEdit2->text(), window->PortNumberEdit->text());
        QVERIFY(window->TransmitButton->isEnabled());
        QVERIFY(!window.log().contains(QStringLiteral("Listening for incoming UDP data...")));
        QCOMPARE(window.state().connectionCount(), 0);
    }

    void streamShowsNulAsSpace()
    {
        ClientWindow client;
        const peers::Socket peer = client.connect();
        peers::sendOn(peer, std::string("ab\0cd", 5));
        QVERIFY(client.window.waitForDisplay("ab cd"));
    }

    void serverClosingEndsTheConnection()
    {
        ClientWindow client;
        peers::Socket peer = client.connect();
        peer.close();
        TestWindow& window = client.window;
        QVERIFY(window.waitForLog(QStringLiteral("Disconnect from: 127.0.0.1")));
        QCOMPARE(window->BindButton->text(), QStringLiteral("Connect"));
        QVERIFY(!window->TransmitButton->isEnabled());
        QCOMPARE(window.state().connectionCount(), 0);
    }

    void disconnectWakesTheReceive()
    {
        ClientWindow client;
        const peers::Socket peer = client.connect();
        TestWindow& window = client.window;
        window.pressBind();
        QCOMPARE(window->BindButton->text(), QStringLiteral("Connect"));
        QVERIFY(window.waitForLog(QStringLiteral("Socket Error Winsock Error:%1").arg(net::closedUnderCallError())));
        QVERIFY(!window->TransmitButton->isEnabled());
        QCOMPARE(window.state().connectionCount(), 0);
        // The server sees the connection end.
        const auto end = peers::receiveOn(peer);
        QVERIFY(end && end->empty());
    }

    void transmitReportsTheBytesSent()
    {
        ClientWindow client;
        const peers::Socket peer = client.connect();
        TestWindow& window = client.window;
        window->TransmitEdit->setText(QStringLiteral("ab"));
        QTest::mouseClick(window->SendReturnCheckBox, Qt::LeftButton);
        window.pressTransmit();
        QCOMPARE(peers::receiveOn(peer), std::optional<std::string>("ab\r"));
        QVERIFY(window.waitForLog(QStringLiteral("3 bytes to 127.0.0.1\r")));
    }

    void connectThatHangsNeverBlocksTheWindow()
    {
        // A listener whose queue is full leaves a connect waiting for the kernel's retries.
        peers::TcpServer busy(0);
        std::vector<peers::TcpClient> queued;
        for (int client = 0; client < 4; ++client)
            queued.emplace_back(busy.port(), /*waitForConnect=*/false);
        TestWindow window;
        window.aimAtServer(busy.port());
        QElapsedTimer pressed;
        pressed.start();
        window.pressBind();
        QVERIFY(pressed.elapsed() < 500);
        QTest::qWait(200);
        QVERIFY(!window.log().join(QLatin1Char('\n')).contains(QLatin1String("connect")));
        // The window goes on: a mode change drops the pending connect quietly.
        window.chooseProtocol(0);
        QCOMPARE(window->BindButton->text(), QStringLiteral("Bind"));
        QCOMPARE(window.state().mainSocket(), net::SOCKET(0));
    }
};

QTEST_MAIN(TcpClientTest)
#include "tst_tcpclient.moc"
