#include "tests/peers/peers.h"
#include "tests/support/processcounts.h"
#include "tests/support/serverwindow.h"
#include "tests/support/testwindow.h"
#include "ui/radiogroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

/// The operator ends the server run: "protocol" to UDP, "architecture" to Client, or "bind" again.
void endRun(TestWindow& window, const QString& action)
{
    if (action == QLatin1String("protocol"))
        window.chooseProtocol(0);
    else if (action == QLatin1String("architecture"))
        window.chooseArchitecture(0);
    else
        window.pressBind();
}

} // namespace

// What happens to the clients of a server run when the operator leaves it: a mode change, or a
// new Bind. The table holds only live clients, each on a slot of its own, and every list entry
// reaches the client it names.
class ServerRunsTest final : public QObject {
    Q_OBJECT

private slots:
    void closeStepWithClients_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("closeFails");

        for (const bool fails : {false, true}) {
            const char* outcome = fails ? ", the close fails" : "";
            QTest::addRow("protocol to UDP%s", outcome) << "protocol" << fails;
            QTest::addRow("architecture to Client%s", outcome) << "architecture" << fails;
            QTest::addRow("Bind again%s", outcome) << "bind" << fails;
        }
    }

    void closeStepWithClients()
    {
        QFETCH(QString, action);
        QFETCH(bool, closeFails);
        ServerWindow server;
        auto a = server.connect();
        auto b = server.connect();
        QVERIFY(a && b);
        TestWindow& window = server.window;
        const net::SOCKET listener = window.state().mainSocket();
        LogCount runs = window.logCount(wholeLine(QStringLiteral("Listening for incoming TCP connection...")));

        if (closeFails)
            window.sockets().failNextClose(EIO);
        endRun(window, action);

        if (closeFails) {
            QCOMPARE(window.log().filter(QStringLiteral("Socket close failed")),
                QStringList{QStringLiteral("Socket close failed %1\r").arg(EIO)});
            QCOMPARE(window.state().connectionCount(), 2);
            QCOMPARE(window.state().mainSocket(), listener);
            QVERIFY(window.sockets().descriptor(listener));
        } else {
            QCOMPARE(window.state().connectionCount(), 0);
            QVERIFY(!window.sockets().descriptor(listener));
            QVERIFY(window.log().filter(QStringLiteral("Socket close failed")).isEmpty());
        }
        if (action == QLatin1String("bind")) {
            // A failed close ends the press: no new socket.
            QVERIFY(waitUntil([&] { return runs() == (closeFails ? 0 : 1); }));
            QCOMPARE(window.state().mainSocket() == listener, closeFails);
        } else {
            // The controls change whatever the close did.
            QCOMPARE(window->BindButton->text(), action == QLatin1String("protocol") ? "Bind" : "Connect");
            QCOMPARE(window->IPStatusCheckBox->isVisibleTo(&window.window()), false);
            if (!closeFails)
                QVERIFY_THROWS_EXCEPTION(std::runtime_error, peers::TcpClient(server.port));
        }
        // The listener's own acceptor reports nothing when the program closed it.
        QTest::qWait(50);
        QVERIFY(window.log().filter(QStringLiteral("accept failed")).isEmpty());
        // The accepted connections are not closed by any of it: data in flight is still shown.
        a->send("still");
        QVERIFY(window.waitForDisplay("still"));
    }

    void clientAcceptedAsTheRunEndsBelongsToNoRun_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addRow("protocol to UDP") << "protocol";
        QTest::addRow("architecture to Client") << "architecture";
        QTest::addRow("Bind again") << "bind";
    }

    // The acceptor has B's connection, but the UI thread, busy with the operator's step, records
    // it only after that step closed the listener.
    void clientAcceptedAsTheRunEndsBelongsToNoRun()
    {
        QFETCH(QString, action);
        ServerWindow server;
        TestWindow& window = server.window;
        auto a = server.connect();
        QVERIFY(a);
        LogCount joined = window.logCount(QRegularExpression(QStringLiteral("^Connection from: ")));
        LogCount closeFailures = window.logCount(QRegularExpression(QStringLiteral("^Socket close failed")));

        // B's socket, and the acceptor's handle for it: its descriptor and the socket layer's two
        // wake-ups. Nothing else makes descriptors now, and no event is processed meanwhile.
        const int held = openDescriptorCount() + 4;
        peers::TcpClient b(server.port, true, "127.0.0.2");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (openDescriptorCount() < held && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        QCOMPARE(openDescriptorCount(), held);
        endRun(window, action);
        const int entries = window->TransmitIPAddressComboBox->count();
        const auto recorded = [&] {
            for (int slot = 0; slot < net::MaxConnections; ++slot) {
                if (window.state().slot(slot).PeerAddress == "127.0.0.2" && window.state().slot(slot).Socket != 0)
                    return true;
            }
            return false;
        };
        QVERIFY(waitUntil(recorded));

        // B belongs to no run: not reported, listed or counted.
        QCOMPARE(joined(), 0);
        QCOMPARE(window->TransmitIPAddressComboBox->count(), entries);
        QCOMPARE(window.state().connectionCount(), 0);
        // So the next set-up press closes nothing twice, and works.
        if (action == QLatin1String("protocol")) {
            QVERIFY(window.listenUdpOnFreePort());
        } else if (action == QLatin1String("architecture")) {
            // B's data ends its worker, as a client's of the ended run; the new run frees it.
            b.send("bye");
            QVERIFY(waitUntil([&] { return window.state().abandonedConnection().has_value(); }));
            window.chooseArchitecture(1);
            QVERIFY(window.listenTcpOnFreePort());
            QVERIFY(b.seesEnd());
        } else {
            b.send("served");
            QVERIFY(window.waitForDisplay("served"));
        }
        QCOMPARE(closeFailures(), 0);
    }

    void bindAgainKeepsEachClientOnItsOwnSlot()
    {
        ServerWindow server;
        TestWindow& window = server.window;
        auto a = server.connect("127.0.0.1");
        QVERIFY(a);
        QVERIFY(window.listenTcp(server.port));
        auto b = server.connect("127.0.0.2");
        QVERIFY(b);
        // Each on a slot of its own: the new run's acceptor did not take A's.
        QStringList connected;
        for (int slot = 0; slot < net::MaxConnections; ++slot) {
            const net::CLIENTS client = window.state().slot(slot);
            if (client.Socket != 0)
                connected << QString::fromStdString(client.PeerAddress);
        }
        QCOMPARE(connected, (QStringList{"127.0.0.1", "127.0.0.2"}));

        a->close();
        QVERIFY(waitUntil([&] { return server.departures() == 1; }));
        QCOMPARE(window.log().filter(QStringLiteral("Disconnect from: ")), QStringList{"Disconnect from: 127.0.0.1"});
        QCOMPARE(window->TransmitIPAddressComboBox->count(), 1);
        QCOMPARE(window->TransmitIPAddressComboBox->itemText(0), QStringLiteral("127.0.0.2"));
        QCOMPARE(window.state().slot(0).InUse, std::uint8_t(0));
        QCOMPARE(window.state().connectionCount(), 1);
        QVERIFY(window->TransmitButton->isEnabled());

        server.pick(0);
        QVERIFY(server.transmit(QStringLiteral("to b")));
        QCOMPARE(b->receive(), std::optional<std::string>("to b"));
    }

    // Fourteen clients and the old run's acceptor hold every slot while the new run looks for
    // one; the acceptor gives its slot up only after that, once its listener has closed.
    void bindAgainWithFourteenClientsTakesTheFifteenth()
    {
        ServerWindow server;
        TestWindow& window = server.window;
        std::vector<std::unique_ptr<peers::TcpClient>> clients;
        for (int client = 0; client < net::MaxConnections - 1; ++client) {
            clients.push_back(server.connect());
            QVERIFY(clients.back());
        }
        LogCount runs = window.logCount(wholeLine(QStringLiteral("Listening for incoming TCP connection...")));
        window.pressBind();
        QVERIFY(waitUntil([&] { return runs() == 1; }));
        clients.push_back(server.connect());
        QVERIFY(clients.back());
    }

    void newRunFreesAbandonedClientsAndPicksReachTheClientsListed()
    {
        ServerWindow server;
        TestWindow& window = server.window;
        auto a = server.connect();
        auto c = server.connect();
        auto e = server.connect();
        QVERIFY(a && c && e);

        // In UDP mode A's data ends its worker; C's and E's workers still wait for data.
        window.chooseProtocol(0);
        a->send("bye");
        QVERIFY(window.waitForDisplay("bye"));
        QVERIFY(waitUntil([&] { return window.state().abandonedConnection() == 0; }));
        window.chooseProtocol(1);
        QVERIFY(window.listenTcp(server.port));

        // The new run closed and freed A's connection, which nobody served any more.
        QVERIFY(a->seesEnd());
        QCOMPARE(window.state().slot(0).Socket, net::SOCKET(0));
        QVERIFY(window.state().slot(1).Socket != 0 && window.state().slot(2).Socket != 0);

        auto b = server.connect("127.0.0.2");
        auto d = server.connect("127.0.0.2");
        QVERIFY(b && d);
        QCOMPARE(window->TransmitIPAddressComboBox->count(), 2);
        const std::vector<peers::TcpClient*> listed{b.get(), d.get()};
        for (int entry = 1; entry >= 0; --entry) {
            server.pick(entry);
            QVERIFY(server.transmit(QStringLiteral("to %1").arg(entry)));
            QCOMPARE(listed[std::size_t(entry)]->receive(), std::optional<std::string>("to " + std::to_string(entry)));
        }
        QVERIFY(!c->receive(100));
        QVERIFY(!e->receive(100));
    }
};

QTEST_MAIN(ServerRunsTest)
#include "tst_serverruns.moc"
