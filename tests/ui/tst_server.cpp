#include "tests/support/peers.h"
#include "tests/support/testwindow.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QSet>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <sys/socket.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

namespace {

/// A window listening as a TCP server on a free port.
struct ServerWindow {
    ServerWindow()
        : port(peers::freePort(SOCK_STREAM))
    {
        [&] { QVERIFY(window.listenTcp(port)); }();
    }

    /// A new client, once the window has recorded it.
    std::unique_ptr<peers::TcpClient> connect()
    {
        const int before = connections();
        auto client = std::make_unique<peers::TcpClient>(port);
        [&] { QVERIFY(waitUntil([&] { return connections() == before + 1; })); }();
        return client;
    }

    int connections() const { return int(window.log().count(QStringLiteral("Connection from: 127.0.0.1"))); }
    int departures() const { return int(window.log().count(QStringLiteral("Disconnect from: 127.0.0.1"))); }

    /// The operator picks a list entry with the mouse.
    void pick(int entry)
    {
        window->TransmitIPAddressComboBox->setCurrentIndex(entry);
        emit window->TransmitIPAddressComboBox->activated(entry);
    }

    /// Sends `text` to the picked client and waits for the report.
    void transmit(const QString& text)
    {
        const int reports = int(window.log().filter(QStringLiteral(" bytes to ")).size());
        window->TransmitEdit->setText(text);
        window.pressTransmit();
        [&] { QVERIFY(waitUntil([&] { return window.log().filter(QStringLiteral(" bytes to ")).size() == reports + 1; })); }();
    }

    int slotOf(int entry) const
    {
        const auto choice = window.state().slotForListIndex(entry);
        return choice ? choice->slot : -1;
    }

    mutable TestWindow window;
    std::uint16_t port;
};

} // namespace

class ServerTest final : public QObject {
    Q_OBJECT

private slots:
    void listeningClaimsSlotZero()
    {
        ServerWindow server;
        const net::CLIENTS first = server.window.state().slot(0);
        QCOMPARE(first.InUse, std::uint8_t(1));
        QVERIFY(first.WorkerThread != 0);
        QCOMPARE(server.window.state().slot(1).InUse, std::uint8_t(0));
        QVERIFY(server.window->TransmitButton->isVisible());
        QVERIFY(!server.window->TransmitButton->isEnabled());
        QCOMPARE(server.window.state().connectionCount(), 0);
    }

    void firstClientIsRecorded()
    {
        ServerWindow server;
        const auto client = server.connect();
        TestWindow& window = server.window;
        QCOMPARE(window->TransmitIPAddressComboBox->count(), 1);
        QCOMPARE(window->TransmitIPAddressComboBox->itemText(0), QStringLiteral("127.0.0.1"));
        QVERIFY(window->TransmitIPAddressComboBox->isEnabled());
        QVERIFY(window->TransmitButton->isEnabled());
        QCOMPARE(window.state().connectionCount(), 1);
        const net::CLIENTS slot0 = window.state().slot(0);
        QVERIFY(slot0.Socket != 0);
        QCOMPARE(slot0.ListIndex, 0);
        QCOMPARE(slot0.PeerAddress, std::string("127.0.0.1"));
        QCOMPARE(window.state().slot(1).InUse, std::uint8_t(1));
        QCOMPARE(window.state().slot(1).Socket, net::SOCKET(0));
    }

    void fullTableLetsTheNextClientInWhenOneLeaves()
    {
        ServerWindow server;
        std::vector<std::unique_ptr<peers::TcpClient>> clients;
        for (int client = 0; client < net::MaxConnections; ++client)
            clients.push_back(server.connect());
        QCOMPARE(server.window.state().connectionCount(), 15);
        for (int slot = 0; slot < net::MaxConnections; ++slot)
            QVERIFY(server.window.state().slot(slot).Socket != 0);

        peers::TcpClient sixteenth(server.port);
        QTest::qWait(200);
        QCOMPARE(server.connections(), 15);

        // Clients recorded one after another fill the slots in order.
        const net::SOCKET leaving = server.window.state().slot(6).Socket;
        clients[6]->close();
        QVERIFY(waitUntil([&] { return server.connections() == 16; }));
        QCOMPARE(server.window.state().connectionCount(), 15);
        QCOMPARE(server.departures(), 1);
        QVERIFY(server.window.state().slot(6).Socket != leaving);
        QCOMPARE(server.window->TransmitIPAddressComboBox->count(), 15);
    }

    void picksFollowReusedSlots()
    {
        ServerWindow server;
        auto a = server.connect();
        auto b = server.connect();
        auto c = server.connect();
        a->close();
        QVERIFY(waitUntil([&] { return server.departures() == 1; }));
        auto d = server.connect();
        auto e = server.connect();
        c->close();
        QVERIFY(waitUntil([&] { return server.departures() == 2; }));
        TestWindow& window = server.window;

        // The list is B, D, E; their slots 1, 3 and 0.
        const std::vector<std::pair<peers::TcpClient*, int>> expected{{b.get(), 1}, {d.get(), 3}, {e.get(), 0}};
        QCOMPARE(window->TransmitIPAddressComboBox->count(), 3);
        for (int entry = 2; entry >= 0; --entry) {
            const auto& [client, slot] = expected[std::size_t(entry)];
            server.pick(entry);
            QCOMPARE(window->portNumber2Tag(), slot);
            QCOMPARE(window->PortNumberEdit2->text(), QString::number(window.state().slot(slot).Socket));
            server.transmit(QStringLiteral("to %1").arg(entry));
            QCOMPARE(client->receive(), std::optional<std::string>("to " + std::to_string(entry)));
            for (const auto& [other, otherSlot] : expected) {
                if (other != client)
                    QVERIFY(!other->receive(50));
            }
        }
    }

    void receivedChunks_data()
    {
        QTest::addColumn<bool>("statusOff");
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("shown");

        QTest::newRow("tag shown with the box unchecked") << false << QList<QByteArray>{"hello"} << QList<QByteArray>{"hello"};
        QTest::newRow("no tag with the box checked") << true << QList<QByteArray>{"hello"} << QList<QByteArray>{"hello"};
        QTest::newRow("cut at the first NUL") << true << QList<QByteArray>{QByteArray("ab\0cd", 5)} << QList<QByteArray>{"ab"};
        QTest::newRow("two chunks join") << true << QList<QByteArray>{"ab", "cd"} << QList<QByteArray>{"ab", "cd"};
        QTest::newRow("each chunk tagged") << false << QList<QByteArray>{"ab", "cd"} << QList<QByteArray>{"ab", "cd"};
    }

    void receivedChunks()
    {
        QFETCH(bool, statusOff);
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QByteArray>, shown);
        ServerWindow server;
        server.window->IPStatusCheckBox->setChecked(statusOff);
        const auto client = server.connect();
        const std::string tag = "[" + std::to_string(server.window.state().slot(0).Socket) + "]";
        std::string expected;
        for (qsizetype chunk = 0; chunk < chunks.size(); ++chunk) {
            client->send(chunks[chunk].toStdString());
            expected += (statusOff ? std::string() : tag) + shown[chunk].toStdString();
            // One receive per chunk: each is shown before the next is sent.
            QVERIFY(server.window.waitForDisplay(expected));
        }
    }

    void resetConnectionIsReportedOnceAndKeepsItsEntry()
    {
        ServerWindow server;
        auto client = server.connect();
        client->reset();
        QVERIFY(waitUntil([&] { return server.window.log().filter(QStringLiteral("Socket Error Winsock Error:")).size() == 1; }));
        QTest::qWait(50);
        QCOMPARE(server.window.log().filter(QStringLiteral("Socket Error Winsock Error:")), QStringList{"Socket Error Winsock Error:104"});
        QCOMPARE(server.window->TransmitIPAddressComboBox->count(), 1);
        QCOMPARE(server.window.state().slot(0).InUse, std::uint8_t(1));
        QCOMPARE(server.window.state().connectionCount(), 1);
    }

    void departures()
    {
        ServerWindow server;
        TestWindow& window = server.window;
        auto first = server.connect();
        auto second = server.connect();
        server.pick(1);
        const QString chosen = window->PortNumberEdit2->text();

        // Another client leaves: the choice stays.
        first->close();
        QVERIFY(waitUntil([&] { return server.departures() == 1; }));
        QVERIFY(window->TransmitButton->isEnabled());
        QCOMPARE(window->PortNumberEdit2->text(), chosen);
        QCOMPARE(window->portNumber2Tag(), 1);
        QCOMPARE(window->TransmitIPAddressComboBox->count(), 1);

        // The chosen and last client leaves: both texts empty, the tag stays, Transmit goes off.
        second->close();
        QVERIFY(waitUntil([&] { return server.departures() == 2; }));
        QVERIFY(!window->TransmitButton->isEnabled());
        QVERIFY(window->TransmitIPAddressComboBox->isEnabled());
        QCOMPARE(window->PortNumberEdit2->text(), QString());
        QCOMPARE(window->TransmitIPAddressComboBox->currentText(), QString());
        QCOMPARE(window->portNumber2Tag(), 1);
        QCOMPARE(window->TransmitIPAddressComboBox->count(), 0);
        QCOMPARE(window.state().connectionCount(), 0);
        const net::CLIENTS freed = window.state().slot(1);
        QCOMPARE(freed.InUse, std::uint8_t(0));
        QCOMPARE(freed.Socket, net::SOCKET(0));
        QCOMPARE(freed.ListIndex, -1);
        QCOMPARE(freed.PeerAddress, std::string("127.0.0.1"));
    }

    void departingClientsConnectionIsClosed()
    {
        ServerWindow server;
        auto client = server.connect();
        // An orderly end from the client: the window closes its side, and the client sees the end.
        client->finishSending();
        QVERIFY(waitUntil([&] { return server.departures() == 1; }));
        QVERIFY(client->seesEnd());
    }

    void comboBoxIgnoresTheKeyboardInTcpMode()
    {
        ServerWindow server;
        auto a = server.connect();
        auto b = server.connect();
        QComboBox* box = server.window->TransmitIPAddressComboBox;
        server.pick(0);
        const QString text = box->currentText();
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("9x"));
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->currentText(), text);
        QCOMPARE(box->currentIndex(), 0);
    }

    void comboBoxIsAnOrdinaryFieldInUdpMode()
    {
        TestWindow window;
        QComboBox* box = window->TransmitIPAddressComboBox;
        box->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClicks(box, QStringLiteral("127.0.0.1"));
        QCOMPARE(box->currentText(), QStringLiteral("127.0.0.1"));
        box->addItem(QStringLiteral("127.0.0.2"));
        box->setCurrentIndex(0);
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(box->currentIndex(), 1);
    }

    void switchingToUdpShowsTheReceiveUnderWayThenEnds()
    {
        ServerWindow server;
        auto client = server.connect();
        server.window.chooseProtocol(0);
        client->send("in flight");
        QVERIFY(server.window.waitForDisplay("in flight"));
        client->send("after");
        QTest::qWait(200);
        QCOMPARE(server.window->displayText(), std::string("in flight"));
        // The worker left its connection open.
        QVERIFY(!client->receive(50));
    }

    void modeChangeClosesTheListenerOnlyWithClients()
    {
        ServerWindow server;
        auto a = server.connect();
        auto b = server.connect();
        server.window.chooseProtocol(0);
        QCOMPARE(server.window.state().connectionCount(), 0);
        // The listener is closed: nobody new gets in, and its acceptor reports nothing.
        QVERIFY(waitUntil([&] { return server.window.state().slot(2).InUse == 0; }));
        QVERIFY(server.window.log().filter(QStringLiteral("accept failed")).isEmpty());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, peers::TcpClient(server.port));
    }

    void failedCloseIsLoggedAndTheControlsChangeAnyway()
    {
        ServerWindow server;
        auto a = server.connect();
        auto b = server.connect();
        server.window.sockets().failNextClose(EIO);
        server.window.chooseProtocol(0);
        QVERIFY(server.window.log().contains(QStringLiteral("Socket close failed %1\r").arg(EIO)));
        QCOMPARE(server.window.state().connectionCount(), 2);
        QVERIFY(server.window->BroadcastCheckBox->isEnabled());
        QCOMPARE(server.window->BindButton->text(), QStringLiteral("Bind"));
    }

    void bindAgainWithClientsClosesTheListenerFirst()
    {
        ServerWindow server;
        auto a = server.connect();
        auto b = server.connect();
        auto c = server.connect();
        const net::SOCKET listener = server.window.state().mainSocket();
        server.window.pressBind();
        QVERIFY(waitUntil([&] { return server.window.log().count(QStringLiteral("Listening for incoming TCP connection...")) == 2; }));
        QVERIFY(server.window.state().mainSocket() != listener);
        QCOMPARE(server.window.state().connectionCount(), 0);
        // The accepted connections are not closed by it.
        a->send("still");
        QVERIFY(server.window.waitForDisplay("still"));
    }

    void churnFromManyThreadsKeepsEveryEntryOnItsClient()
    {
        ServerWindow server;
        std::mutex lock;
        std::vector<std::unique_ptr<peers::TcpClient>> clients;
        std::atomic<bool> stop{false};
        std::vector<std::thread> churners;
        for (int churner = 0; churner < 3; ++churner) {
            churners.emplace_back([&, churner] {
                std::mt19937 random(churner);
                while (!stop) {
                    std::unique_lock guard(lock);
                    if (clients.size() < 10 && random() % 2 == 0) {
                        clients.push_back(std::make_unique<peers::TcpClient>(server.port));
                    } else if (!clients.empty()) {
                        clients.erase(clients.begin() + std::ptrdiff_t(random() % clients.size()));
                    }
                    guard.unlock();
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            });
        }
        QElapsedTimer churning;
        churning.start();
        while (churning.elapsed() < 2000) {
            const int count = server.window->TransmitIPAddressComboBox->count();
            if (count > 0)
                server.pick(int(churning.elapsed()) % count);
            QTest::qWait(3);
        }
        stop = true;
        for (std::thread& churner : churners)
            churner.join();

        // Settle: every remaining client recorded, every departure handled. A client that left
        // before the server accepted it is still accepted, and leaves, after the others: the
        // counts alone can match for a moment while one of those is still in the table. So each
        // remaining client shows it is served, and then the log must stay quiet for a while.
        const std::size_t remaining = clients.size();
        TestWindow& window = server.window;
        for (std::size_t client = 0; client < remaining; ++client)
            clients[client]->send("here" + std::to_string(client) + ";");
        QVERIFY(waitUntil([&] {
            for (std::size_t client = 0; client < remaining; ++client) {
                if (window->displayText().find("here" + std::to_string(client) + ";") == std::string::npos)
                    return false;
            }
            return true;
        }, 10000));
        int logged = -1;
        QElapsedTimer quiet;
        QVERIFY(waitUntil([&] {
            const int now = int(window.log().size());
            if (now != logged) {
                logged = now;
                quiet.start();
            }
            return server.connections() - server.departures() == int(remaining) && quiet.elapsed() > 300;
        }, 10000));
        QCOMPARE(window->TransmitIPAddressComboBox->count(), int(remaining));
        QCOMPARE(window.state().connectionCount(), int(remaining));

        // Each entry reaches exactly one client, and each client exactly once.
        for (int entry = 0; entry < int(remaining); ++entry) {
            server.pick(entry);
            QVERIFY(server.slotOf(entry) >= 0);
            server.transmit(QStringLiteral("probe %1;").arg(entry));
        }
        QSet<QString> probes;
        for (const auto& client : clients) {
            const auto received = client->receive(2000);
            QVERIFY(received);
            const QString probe = QString::fromStdString(*received);
            QCOMPARE(probe.count(QLatin1Char(';')), 1);
            probes.insert(probe);
        }
        QCOMPARE(probes.size(), qsizetype(remaining));
    }
};

QTEST_MAIN(ServerTest)
#include "tst_server.moc"
