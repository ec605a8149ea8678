#include "net/outputqueue.h"
#include "net/sendworkers.h"
#include "tests/peers/peers.h"
#include "tests/support/processcounts.h"
#include "tests/support/testwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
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

QStringList sendLines(const TestWindow& window)
{
    return window.log().filter(QRegularExpression(QStringLiteral("^(send fail: |\\d+ bytes to )")));
}

/// A Transmit press of `text` on the client connection, handed to the engine as the window hands
/// it: a text of megabytes would take the line edit seconds to lay out.
void transmit(TestWindow& window, std::string text)
{
    net::SendData(window->engine(), net::SendRequest{net::Mode::TcpClient, std::move(text), false, false, "127.0.0.1", "", 0});
}

QString bytesToLine(std::size_t bytes)
{
    return QStringLiteral("%1 bytes to 127.0.0.1\r").arg(bytes);
}

/// More than the kernel's buffers on both sides hold while the peer reads nothing.
constexpr int kBlockingPress = 12 * 1024 * 1024;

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

    void pressesToASlowReaderArriveWholeAndInOrder()
    {
        ClientWindow client;
        const peers::Socket peer = client.connect();
        QVERIFY(peer.fd() >= 0);
        TestWindow& window = client.window;
        const int threads = threadCount();

        // The peer reads nothing yet: large presses of one letter each, a small one after each.
        std::string expected;
        QStringList lines;
        for (const char letter : {'A', 'B', 'C'}) {
            for (std::string text : {std::string(4 * 1024 * 1024, letter), std::string("small ") + letter}) {
                expected += text;
                lines << bytesToLine(text.size());
                transmit(window, std::move(text));
            }
        }
        // One sender for the connection, however many presses wait for it.
        QVERIFY2(threadCount() <= threads + 1, qPrintable(QString::number(threadCount() - threads)));

        std::string received;
        while (received.size() < expected.size()) {
            const auto chunk = peers::receiveOn(peer, 5000, 16 * 1024);
            QVERIFY(chunk && !chunk->empty());
            received += *chunk;
        }
        const auto differ = std::mismatch(received.begin(), received.end(), expected.begin(), expected.end());
        QVERIFY2(differ.first == received.end(),
            qPrintable(QStringLiteral("first difference at byte %1").arg(differ.first - received.begin())));
        QVERIFY(waitUntil([&] { return sendLines(window).size() == lines.size(); }));
        QCOMPARE(sendLines(window), lines);
        QVERIFY(waitUntil([&] { return threadCount() == threads; }));
    }

    void blockedSenderIsWokenAtOnce_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("threadsLeft");

        // The lines of the press under way and of the one behind it; the threads left beside the
        // test's own: the receive worker, while the connection stays open.
        const QString cancelled = QStringLiteral("send fail: %1\r").arg(ECANCELED);
        QTest::newRow("Disconnect") << "disconnect"
                                    << QStringList{QStringLiteral("send fail: %1\r").arg(net::closedUnderCallError()),
                                           QStringLiteral("send fail: %1\r").arg(EBADF)}
                                    << 0;
        QTest::newRow("protocol changed") << "protocol" << QStringList{cancelled, cancelled} << 1;
        QTest::newRow("architecture changed") << "architecture" << QStringList{cancelled, cancelled} << 1;
        QTest::newRow("window closed") << "close" << QStringList() << 1;
    }

    void blockedSenderIsWokenAtOnce()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, lines);
        QFETCH(int, threadsLeft);
        auto client = std::make_unique<ClientWindow>();
        const peers::Socket peer = client->connect();
        QVERIFY(peer.fd() >= 0);
        TestWindow& window = client->window;
        // The receive worker aside.
        const int threads = threadCount() - 1;

        transmit(window, std::string(std::size_t(kBlockingPress), 'b'));
        transmit(window, "behind");
        // A first byte read: the send is under way (and soon blocked, the peer reading no more).
        QCOMPARE(peers::receiveOn(peer, 5000, 1), std::optional<std::string>("b"));
        if (action == QLatin1String("disconnect"))
            window.pressBind();
        else if (action == QLatin1String("protocol"))
            window.chooseProtocol(0);
        else if (action == QLatin1String("architecture"))
            window.chooseArchitecture(1);
        else
            client.reset();

        if (client) {
            QVERIFY(waitUntil([&] { return sendLines(window).size() >= lines.size(); }));
            QCOMPARE(sendLines(window), lines);
        }
        QVERIFY2(waitUntil([&] { return threadCount() == threads + threadsLeft; }),
            qPrintable(QStringLiteral("%1 threads, %2 expected").arg(threadCount()).arg(threads + threadsLeft)));
    }

    void fullQueueRefusesThePress_data()
    {
        QTest::addColumn<QList<int>>("presses");

        // Each queue is full: the next press, however small, is refused.
        // Each row's first press blocks, so that the queue cannot shrink under the test.
        QList<int> sixtyFour{kBlockingPress};
        while (sixtyFour.size() < 64)
            sixtyFour << 1;
        QTest::newRow("64 presses") << sixtyFour;
        QTest::newRow("16 MB") << QList<int>{kBlockingPress, 16 * 1024 * 1024 - kBlockingPress};
    }

    void fullQueueRefusesThePress()
    {
        QFETCH(QList<int>, presses);
        ClientWindow client;
        const peers::Socket peer = client.connect();
        QVERIFY(peer.fd() >= 0);
        TestWindow& window = client.window;

        std::size_t accepted = 0;
        QStringList lines;
        for (const int size : presses) {
            transmit(window, std::string(std::size_t(size), 'q'));
            accepted += std::size_t(size);
            lines << bytesToLine(std::size_t(size));
        }
        transmit(window, "refused");
        const QString refusal = QStringLiteral("send fail: %1\r").arg(ENOBUFS);
        // Answered at once, while every earlier press still waits for the peer.
        QVERIFY(window.waitForLog(refusal));
        lines.prepend(refusal);

        std::size_t received = 0;
        while (received < accepted) {
            const auto chunk = peers::receiveOn(peer, 5000, 1024 * 1024);
            QVERIFY(chunk && !chunk->empty());
            QVERIFY(chunk->find_first_not_of('q') == std::string::npos);
            received += chunk->size();
        }
        QCOMPARE(received, accepted);
        QVERIFY(waitUntil([&] { return sendLines(window).size() == lines.size(); }));
        QCOMPARE(sendLines(window), lines);
        QVERIFY(!peers::receiveOn(peer, 100));
    }

    void refusalNeverWaitsForRoomInTheBacklog_data()
    {
        QTest::addColumn<bool>("connectPending");
        QTest::addColumn<int>("code");
        QTest::newRow("a connect under way") << true << ENOTCONN;
        QTest::newRow("the connection's queue full") << false << ENOBUFS;
    }

    // Workers filled the window's backlog while the UI thread was busy; the UI thread, the one
    // that makes room, then refuses a press. The press is made on a thread standing in for it, so
    // that one waiting for room fails the test instead of hanging it.
    void refusalNeverWaitsForRoomInTheBacklog()
    {
        QFETCH(bool, connectPending);
        QFETCH(int, code);
        ClientWindow client;
        TestWindow& window = client.window;
        BusyListener busy;
        peers::Socket peer;
        if (connectPending) {
            window.setPort(busy.server.port());
            window.pressBind();
        } else {
            peer = client.connect();
            QVERIFY(peer.fd() >= 0);
            transmit(window, std::string(std::size_t(kBlockingPress), 'q'));
            transmit(window, std::string(std::size_t(16 * 1024 * 1024 - kBlockingPress), 'q'));
        }
        QTest::qWait(50);

        net::OutputQueue& backlog = *window->engine()->output;
        constexpr int kBacklog = 1024;
        std::atomic<int> posted{0};
        std::thread filler([&] {
            for (int item = 0; item < kBacklog; ++item, ++posted)
                backlog.post([](net::Console&) {});
        });
        std::atomic<bool> answered{false};
        std::thread press;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        const auto waitFor = [&](const std::function<bool()>& done) {
            while (!done() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return done();
        };
        const bool full = waitFor([&] { return posted == kBacklog; });
        if (full)
            press = std::thread([&] { transmit(window, "refused"); answered = true; });
        const bool refusedAtOnce = full && waitFor([&] { return answered.load(); });
        // The event loop drains the backlog, which lets a waiting post go on.
        QVERIFY(waitUntil([&] { return posted == kBacklog && (!press.joinable() || answered); }));
        filler.join();
        if (press.joinable())
            press.join();
        QVERIFY(full);
        QVERIFY(refusedAtOnce);
        QVERIFY(window.waitForLog(QStringLiteral("send fail: %1\r").arg(code)));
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
