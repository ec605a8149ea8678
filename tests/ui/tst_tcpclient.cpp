#include "tests/peers/peers.h"
#include "tests/support/testwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>
#include <vector>

namespace {

/// A window in TCP client mode, its fields aimed at the test's own server.
struct ClientWindow {
    ClientWindow()
    {
        window.aimAtServer(server.port());
    }

    /// Connects and returns the server's side of the connection; an invalid socket when the window
    /// never reports the connection.
    peers::Socket connect()
    {
        window.pressBind();
        if (!window.waitForLog(QStringLiteral("connection successful to 127.0.0.1")))
            return peers::Socket();
        return server.accept();
    }

    TestWindow window;
    peers::TcpServer server;
};

/// A listener whose queue is full: a connect to it waits for the kernel's retries, for minutes.
struct BusyListener {
    BusyListener()
    {
        for (int client = 0; client < 4; ++client)
            queued.emplace_back(server.port(), /*waitForConnect=*/false);
    }

    peers::TcpServer server{0};
    std::vector<peers::TcpClient> queued;
};

const QString kConnectAnswer = QStringLiteral("^connect(ion successful to| failed:) ");

QStringList connectAnswers(const TestWindow& window)
{
    return window.log().filter(QRegularExpression(kConnectAnswer));
}

} // namespace

class TcpClientTest final : public QObject {
    Q_OBJECT

private slots:
    void refusedConnectKeepsConnect()
    {
        TestWindow window;
        const peers::Socket refusing = peers::refusingTcpPort();
        window.aimAtServer(refusing.localPort());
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
        QVERIFY(peer.fd() >= 0);
        peers::sendOn(peer, std::string("ab\0cd", 5));
        QVERIFY(client.window.waitForDisplay("ab cd"));
    }

    void serverClosingEndsTheConnection()
    {
        ClientWindow client;
        peers::Socket peer = client.connect();
        QVERIFY(peer.fd() >= 0);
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
        QVERIFY(peer.fd() >= 0);
        TestWindow& window = client.window;
        // Data shown: the worker has begun receiving (a socket closed before its first receive
        // would fail that receive with EBADF instead).
        peers::sendOn(peer, "x");
        QVERIFY(window.waitForDisplay("x"));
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
        QVERIFY(peer.fd() >= 0);
        TestWindow& window = client.window;
        window->TransmitEdit->setText(QStringLiteral("ab"));
        QTest::mouseClick(window->SendReturnCheckBox, Qt::LeftButton);
        window.pressTransmit();
        QCOMPARE(peers::receiveOn(peer), std::optional<std::string>("ab\r"));
        QVERIFY(window.waitForLog(QStringLiteral("3 bytes to 127.0.0.1\r")));
    }

    void failedDisconnectIsLoggedAndLeavesConnect()
    {
        ClientWindow client;
        const peers::Socket peer = client.connect();
        QVERIFY(peer.fd() >= 0);
        TestWindow& window = client.window;
        window.sockets().failNextClose(EIO);
        window.pressBind();
        QCOMPARE(window.log().filter(QStringLiteral("Socket close failed")),
            QStringList{QStringLiteral("Socket close failed %1\r").arg(EIO)});
        QCOMPARE(window->BindButton->text(), QStringLiteral("Connect"));
        QCOMPARE(window.state().connectionCount(), 0);
    }

    void connectThatHangsNeverBlocksTheWindow()
    {
        BusyListener busy;
        TestWindow window;
        window.aimAtServer(busy.server.port());
        window.pressBind();
        // The press returned while the connect is still under way: no answer yet.
        QCOMPARE(connectAnswers(window), QStringList());
        QVERIFY(window->engine()->pendingConnect != 0);
        QCOMPARE(window->BindButton->text(), QStringLiteral("Connect"));
        QCOMPARE(window.state().mainSocket(), net::SOCKET(0));
        // The window goes on: leaving the mode answers the press and ends the connect.
        window.chooseProtocol(0);
        QCOMPARE(connectAnswers(window), QStringList{QStringLiteral("connect failed: %1").arg(ECANCELED)});
    }

    void everyConnectPressIsAnswered_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("answers");

        const QString cancelled = QStringLiteral("connect failed: %1").arg(ECANCELED);
        QTest::newRow("protocol changed") << QStringList{"connect", "P0"} << QStringList{cancelled};
        QTest::newRow("architecture changed") << QStringList{"connect", "A1"} << QStringList{cancelled};
        QTest::newRow("pressed again, then the protocol changed")
            << QStringList{"connect", "connect", "P0"} << QStringList{cancelled, cancelled};
        QTest::newRow("pressed again at a server that answers")
            << QStringList{"connect", "answering", "connect"}
            << QStringList{cancelled, "connection successful to 127.0.0.1"};
    }

    void everyConnectPressIsAnswered()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, answers);
        BusyListener busy;
        peers::TcpServer answering;
        TestWindow window;
        window.aimAtServer(busy.server.port());
        LogCount answered = window.logCount(QRegularExpression(kConnectAnswer));
        for (const QString& step : steps) {
            if (step == QLatin1String("connect"))
                window.pressBind();
            else if (step == QLatin1String("answering"))
                window.setPort(answering.port());
            else if (step.startsWith(QLatin1Char('P')))
                window.chooseProtocol(step.at(1).digitValue());
            else
                window.chooseArchitecture(step.at(1).digitValue());
        }
        QVERIFY(waitUntil([&] { return answered() >= answers.size(); }));
        QTest::qWait(100);
        QCOMPARE(connectAnswers(window), answers);
        QCOMPARE(window->engine()->pendingConnect, net::SOCKET(0));
    }

    void connectionMadeAfterTheEndOfTheLastIsReadyToSend()
    {
        // Disconnect and Connect at once: the end of the torn-down connection is reported while the
        // new connect is still under way (its server's queue is full until the test makes room).
        ClientWindow client;
        const peers::Socket first = client.connect();
        QVERIFY(first.fd() >= 0);
        TestWindow& window = client.window;
        BusyListener busy;
        LogCount ended = window.logCount(QRegularExpression(QStringLiteral("^Socket Error Winsock Error:")));
        LogCount connected = window.logCount(wholeLine(QStringLiteral("connection successful to 127.0.0.1")));
        window.pressBind();
        window.setPort(busy.server.port());
        window.pressBind();
        QVERIFY(waitUntil([&] { return ended() == 1; }));
        QVERIFY(!window->TransmitButton->isEnabled());

        std::vector<peers::Socket> accepted;
        QVERIFY(waitUntil([&] {
            if (peers::Socket next = busy.server.accept(0); next.fd() >= 0)
                accepted.push_back(std::move(next));
            return connected() == 1;
        }, 20000));
        QCOMPARE(window->BindButton->text(), QStringLiteral("Disconnect"));
        QVERIFY(window->TransmitButton->isVisible());
        QVERIFY(window->TransmitButton->isEnabled());
    }

    void transmitDuringAPendingConnectSendsNothing()
    {
        // A connection made earlier stays open once the architecture has moved away and back.
        ClientWindow client;
        const peers::Socket peer = client.connect();
        QVERIFY(peer.fd() >= 0);
        TestWindow& window = client.window;
        window.chooseArchitecture(1);
        window.chooseArchitecture(0);

        BusyListener busy;
        window.setPort(busy.server.port());
        window.pressBind();
        QVERIFY(window->TransmitButton->isEnabled());
        window.pressTransmit();
        QVERIFY(window.waitForLog(QStringLiteral("send fail: %1\r").arg(ENOTCONN)));
        QVERIFY(!peers::receiveOn(peer, 200));
        QVERIFY(window.log().filter(QStringLiteral(" bytes to ")).isEmpty());
        window.chooseProtocol(0);
    }
};

QTEST_MAIN(TcpClientTest)
#include "tst_tcpclient.moc"
