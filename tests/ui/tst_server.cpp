/*
 * Runs the window as a TCP server against real peer clients. ServerWindow starts listening, and
 * connect() returns a client once it has been accepted. The tests read the window's client table
 * through state().slot(), along with the address combo box, the second port field and the log.
 * Accept failures are injected through sockets().failAccepts, and client departures and
 * connections are counted through ServerWindow, which lets tests wait for each step before
 * checking the table.
 */
#include "tests/peers/peers.h"
#include "tests/support/serverwindow.h"
#include "tests/support/testwindow.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QSet>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <sys/socket.h>

#include <cerrno>

#include <atomic>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

namespace {

/// A client that closes its connection with a reset, as a device that is switched off does, and
/// whose end the window has reported.
bool resetAndWaitForTheReport(ServerWindow& server, std::unique_ptr<peers::TcpClient> client)
{
    // Taken before the reset. The same test can call this again after earlier resets have logged
    // the same line, and each call waits for exactly one report, so the count covers only lines
    // logged after it is made.
    LogCount reports = server.window.logCount(QRegularExpression(QStringLiteral("^Socket Error Winsock Error:")));
    client->reset();
    // waitUntil gives false on timeout, which the caller's QVERIFY turns into a failure.
    return waitUntil([&] { return reports() == 1; });
}

} // namespace

class ServerTest final : public QObject {
    Q_OBJECT

private slots:
    // Listening alone claims slot 0 for an acceptor with its own worker thread. connectionCount
    // stays 0, so an acceptor slot is not counted as a connection.
    void listeningClaimsSlotZero()
    {
        ServerWindow server;
        QVERIFY(server.listening);
        const net::CLIENTS first = server.window.state().slot(0);
        QCOMPARE(first.InUse, std::uint8_t(1));
        QVERIFY(first.WorkerThread != 0);
        QCOMPARE(server.window.state().slot(1).InUse, std::uint8_t(0));
        QVERIFY(server.window->TransmitButton->isVisible());
        // Transmit is shown but stays disabled until a client is recorded.
        QVERIFY(!server.window->TransmitButton->isEnabled());
        QCOMPARE(server.window.state().connectionCount(), 0);
    }

    void firstClientIsRecorded()
    {
        ServerWindow server;
        const auto client = server.connect();
        QVERIFY(client);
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
        // Once the first client is recorded, the next acceptor has already claimed slot 1, still
        // without a socket.
        QCOMPARE(window.state().slot(1).InUse, std::uint8_t(1));
        QCOMPARE(window.state().slot(1).Socket, net::SOCKET(0));
    }

    void fullTableLetsTheNextClientInWhenOneLeaves()
    {
        ServerWindow server;
        std::vector<std::unique_ptr<peers::TcpClient>> clients;
        for (int client = 0; client < net::MaxConnections; ++client) {
            clients.push_back(server.connect());
            QVERIFY(clients.back());
        }
        // Equal to net::MaxConnections: every slot holds a client's socket.
        QCOMPARE(server.window.state().connectionCount(), 15);
        for (int slot = 0; slot < net::MaxConnections; ++slot)
            QVERIFY(server.window.state().slot(slot).Socket != 0);

        // The handshake can complete in the listen queue, but with no free slot the window does
        // not accept it: connections stay at 15.
        peers::TcpClient sixteenth(server.port);
        QTest::qWait(200);
        QCOMPARE(server.connections(), 15);

        // Clients recorded one after another fill the slots in order.
        const net::SOCKET leaving = server.window.state().slot(6).Socket;
        clients[6]->close();
        // Freeing slot 6 lets the queued sixteenth client be accepted, bringing total connections
        // to 16 while the table stays full at 15.
        QVERIFY(waitUntil([&] { return server.connections() == 16; }));
        QCOMPARE(server.window.state().connectionCount(), 15);
        QCOMPARE(server.departures(), 1);
        // Slot 6 is reused, with a different socket.
        QVERIFY(server.window.state().slot(6).Socket != leaving);
        QCOMPARE(server.window->TransmitIPAddressComboBox->count(), 15);
    }

    void picksFollowReusedSlots()
    {
        ServerWindow server;
        auto a = server.connect();
        auto b = server.connect();
        auto c = server.connect();
        QVERIFY(a && b && c);
        a->close();
        QVERIFY(waitUntil([&] { return server.departures() == 1; }));
        // A, B and C took slots 0 to 2 with an acceptor waiting on 3. D lands on 3, and the next
        // acceptor takes freed slot 0 for E. C's leaving then frees slot 2.
        auto d = server.connect();
        auto e = server.connect();
        QVERIFY(d && e);
        c->close();
        QVERIFY(waitUntil([&] { return server.departures() == 2; }));
        TestWindow& window = server.window;

        // The list is B, D, E; their slots 1, 3 and 0.
        const std::vector<std::pair<peers::TcpClient*, int>> expected{{b.get(), 1}, {d.get(), 3}, {e.get(), 0}};
        QCOMPARE(window->TransmitIPAddressComboBox->count(), 3);
        // Walking from the last entry to the first means each pick moves the tag away from the
        // previous one.
        for (int entry = 2; entry >= 0; --entry) {
            const auto& [client, slot] = expected[std::size_t(entry)];
            server.pick(entry);
            // The tag holds the picked entry's slot, and the port field shows that slot's socket
            // number.
            QCOMPARE(window->portNumber2Tag(), slot);
            QCOMPARE(window->PortNumberEdit2->text(), QString::number(window.state().slot(slot).Socket));
            QVERIFY(server.transmit(QStringLiteral("to %1").arg(entry)));
            QCOMPARE(client->receive(), std::optional<std::string>("to " + std::to_string(entry)));
            // No other client may receive the message within 50 ms.
            for (const auto& [other, otherSlot] : expected) {
                if (other != client)
                    QVERIFY(!other->receive(50));
            }
        }
    }

    void receivedChunks_data()
    {
        // statusOff checks IPStatusCheckBox, which drops the "[socket]" tag from the display.
        QTest::addColumn<bool>("statusOff");
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("shown");

        QTest::newRow("tag shown with the box unchecked") << false << QList<QByteArray>{"hello"} << QList<QByteArray>{"hello"};
        QTest::newRow("no tag with the box checked") << true << QList<QByteArray>{"hello"} << QList<QByteArray>{"hello"};
        // Bytes after the first NUL are not shown.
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
        QVERIFY(server.listening);
        server.window->IPStatusCheckBox->setChecked(statusOff);
        const auto client = server.connect();
        QVERIFY(client);
        // For example, socket 7 gives the tag "[7]".
        const std::string tag = "[" + std::to_string(server.window.state().slot(0).Socket) + "]";
        std::string expected;
        for (qsizetype chunk = 0; chunk < chunks.size(); ++chunk) {
            client->send(chunks[chunk].toStdString());
            // The display accumulates, so the expected text grows. With tags each chunk gets its
            // own, such as "[7]ab[7]cd".
            expected += (statusOff ? std::string() : tag) + shown[chunk].toStdString();
            // One receive per chunk: each is shown before the next is sent.
            QVERIFY(server.window.waitForDisplay(expected));
        }
    }

    void failedReceiveReleasesTheClientAndClosesItsConnection()
    {
        ServerWindow server;
        auto a = server.connect();
        auto b = server.connect();
        QVERIFY(a && b);
        TestWindow& window = server.window;
        const net::SOCKET connection = window.state().slot(0).Socket;
        // A is picked so that its release must also clear the port field.
        server.pick(0);

        QVERIFY(resetAndWaitForTheReport(server, std::move(a)));
        // Released as a departure releases it, without a departure's line.
        QCOMPARE(window.log().filter(QStringLiteral("Socket Error Winsock Error:")),
            QStringList{QStringLiteral("Socket Error Winsock Error:%1").arg(ECONNRESET)});
        // A reset counts as no departure, although the slot is released the same way.
        QCOMPARE(server.departures(), 0);
        QCOMPARE(window->TransmitIPAddressComboBox->count(), 1);
        QCOMPARE(window->TransmitIPAddressComboBox->itemText(0), QStringLiteral("127.0.0.1"));
        QCOMPARE(window->PortNumberEdit2->text(), QString());
        QCOMPARE(window.state().slot(0).InUse, std::uint8_t(0));
        QCOMPARE(window.state().slot(0).ListIndex, -1);
        // The remaining entry 0 now maps to B's slot 1.
        QCOMPARE(server.slotOf(0), 1);
        QCOMPARE(window.state().connectionCount(), 1);
        QVERIFY(window->TransmitButton->isEnabled());
        // The window closes its side of A's connection, though not necessarily before the report.
        QVERIFY(waitUntil([&] { return !window.sockets().descriptor(connection); }));

        // The last client's reset disables Transmit, as its departure would.
        QVERIFY(resetAndWaitForTheReport(server, std::move(b)));
        QCOMPARE(window->TransmitIPAddressComboBox->count(), 0);
        QCOMPARE(window.state().connectionCount(), 0);
        QVERIFY(!window->TransmitButton->isEnabled());
    }

    void sixteenResetsLeaveTheServerServing()
    {
        // A device power-cycled again and again: each reset gives its slot back.
        ServerWindow server;
        // One more cycle than there are slots: if any reset kept its slot, the last connect would
        // never be accepted.
        for (int cycle = 0; cycle < net::MaxConnections + 1; ++cycle) {
            auto device = server.connect();
            QVERIFY2(device, qPrintable(QStringLiteral("connection %1 was never accepted").arg(cycle + 1)));
            QVERIFY(resetAndWaitForTheReport(server, std::move(device)));
        }
        auto served = server.connect();
        QVERIFY(served);
        served->send("served");
        QVERIFY(server.window.waitForDisplay("served"));
        QCOMPARE(server.window.state().connectionCount(), 1);
        QCOMPARE(server.window->TransmitIPAddressComboBox->count(), 1);
        int taken = 0;
        for (int slot = 0; slot < net::MaxConnections; ++slot)
            taken += server.window.state().slot(slot).InUse;
        QCOMPARE(taken, 2); // the client's slot and the next acceptor's
    }

    void departures()
    {
        ServerWindow server;
        TestWindow& window = server.window;
        auto first = server.connect();
        auto second = server.connect();
        QVERIFY(first && second);
        // Entry 1 is the second client, in slot 1.
        server.pick(1);
        const QString chosen = window->PortNumberEdit2->text();

        // Another client leaves: the choice stays.
        first->close();
        QVERIFY(waitUntil([&] { return server.departures() == 1; }));
        QVERIFY(window->TransmitButton->isEnabled());
        QCOMPARE(window->PortNumberEdit2->text(), chosen);
        // The tag keeps slot 1 even though that client is now entry 0 of a one-entry list.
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
        // The freed slot keeps its last peer address while InUse, Socket and ListIndex are reset.
        QCOMPARE(freed.PeerAddress, std::string("127.0.0.1"));
    }

    void departingClientsConnectionIsClosed()
    {
        ServerWindow server;
        auto client = server.connect();
        QVERIFY(client);
        // An orderly end from the client: the window closes its side, and the client sees the end.
        client->finishSending();
        QVERIFY(waitUntil([&] { return server.departures() == 1; }));
        QVERIFY(client->seesEnd());
    }

    void transmitBeforeAnyPickGoesToSlotZero()
    {
        ServerWindow server;
        auto a = server.connect();
        auto b = server.connect();
        QVERIFY(a && b);
        a->close();
        QVERIFY(waitUntil([&] { return server.departures() == 1; }));

        // Nothing picked: the target is slot 0, which holds no connection now.
        QCOMPARE(server.window->portNumber2Tag(), 0);
        server.window.pressTransmit();
        // The send goes to slot 0's cleared socket and is logged with EBADF and the logged CR.
        QVERIFY(server.window.waitForLog(QStringLiteral("send fail: %1\r").arg(EBADF)));
        QVERIFY(!b->receive(100));
    }

    void failedAccepts_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("failures");
        QTest::addColumn<bool>("keepsAccepting");

        // -1: every accept fails until the test lets them through.
        QTest::newRow("EMFILE until descriptors free up") << EMFILE << -1 << true;
        QTest::newRow("ENFILE once") << ENFILE << 1 << true;
        QTest::newRow("ENOBUFS, five in a row") << ENOBUFS << 5 << true;
        QTest::newRow("ECONNABORTED, three in a row") << ECONNABORTED << 3 << true;
        QTest::newRow("EPROTO once") << EPROTO << 1 << true;
        QTest::newRow("EINVAL: the socket does not listen") << EINVAL << -1 << false;
    }

    void failedAccepts()
    {
        QFETCH(int, error);
        QFETCH(int, failures);
        QFETCH(bool, keepsAccepting);
        TestWindow window;
        // Set before listening, so the very first accept already fails.
        window.sockets().failAccepts(error, failures);
        const std::uint16_t port = window.listenTcpOnFreePort();
        QVERIFY(port);
        const QString line = QStringLiteral("accept failed: %1").arg(error);
        QVERIFY(window.waitForLog(line));

        if (!keepsAccepting) {
            // No retry can help: the acceptor gives its slot back.
            QVERIFY(waitUntil([&] { return window.state().slot(0).InUse == 0; }));
            QCOMPARE(window.state().connectionCount(), 0);
            QCOMPARE(window->TransmitIPAddressComboBox->count(), 0);
            window.sockets().failAccepts(0);
            return;
        }
        // A client completes its handshake in the listen queue while the accepts still fail.
        peers::TcpClient client(port);
        if (failures < 0) {
            // With endless failures, the test waits for a few retries while the client sits
            // queued, checks that the acceptor still holds slot 0, and only then lets accepts
            // through.
            QVERIFY(waitUntil([&] { return window.sockets().injectedAcceptFailures() >= 4; }));
            QCOMPARE(window.state().slot(0).InUse, std::uint8_t(1));
            window.sockets().failAccepts(0);
        }
        QVERIFY(window.waitForLog(QStringLiteral("Connection from: 127.0.0.1")));
        QVERIFY(window.state().slot(0).Socket != 0);
        // One line for the whole streak, and a few retries where a spinning acceptor makes thousands.
        QCOMPARE(window.log().count(line), 1);
        // The count is printed if the check fails.
        QVERIFY2(window.sockets().injectedAcceptFailures() < 100,
            qPrintable(QString::number(window.sockets().injectedAcceptFailures())));
    }

    void acceptorWaitingOutFailuresEndsWithItsListener()
    {
        TestWindow window;
        // With no count given, failures go on until cleared below.
        window.sockets().failAccepts(EMFILE);
        QVERIFY(window.listenTcpOnFreePort());
        const QString line = QStringLiteral("accept failed: %1").arg(EMFILE);
        QVERIFY(window.waitForLog(line));

        // A new run closes the listener the acceptor waits on: it gives its slot back, while the
        // new run's acceptor, on the next free slot, waits out failures of its own.
        const std::uint16_t port = window.listenTcpOnFreePort();
        QVERIFY(port);
        // The first acceptor leaves slot 0 when its listener closes. The second logs its own
        // streak, making two identical lines.
        QVERIFY(waitUntil([&] { return window.state().slot(0).InUse == 0; }));
        QVERIFY(waitUntil([&] { return window.log().count(line) == 2; }));
        window.sockets().failAccepts(0);
        peers::TcpClient client(port);
        QVERIFY(window.waitForLog(QStringLiteral("Connection from: 127.0.0.1")));
        // The second run's acceptor sits on slot 1, since slot 0 was still held when it started.
        QVERIFY(window.state().slot(1).Socket != 0);
    }

    void pickWithNoMatchingSlotChangesNothing()
    {
        // At start the list holds the design-time address, which no slot records.
        TestWindow window;
        QComboBox* box = window->TransmitIPAddressComboBox;
        QCOMPARE(box->count(), 1);
        box->setCurrentIndex(0);
        // setCurrentIndex does not emit activated, so the signal is sent by hand as a user pick
        // would be.
        emit box->activated(0);
        QCOMPARE(window->PortNumberEdit2->text(), QStringLiteral("80"));
        // No slot matches, so the port field keeps its design-time "80" and the tag stays 0.
        QCOMPARE(window->portNumber2Tag(), 0);
    }

    void comboBoxIgnoresTheKeyboardInTcpMode()
    {
        ServerWindow server;
        auto a = server.connect();
        auto b = server.connect();
        QVERIFY(a && b);
        QComboBox* box = server.window->TransmitIPAddressComboBox;
        server.pick(0);
        const QString text = box->currentText();
        box->setFocus();
        // Typing, Down and Backspace all leave the entry and index untouched in TCP server mode.
        QTest::keyClicks(box, QStringLiteral("9x"));
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->currentText(), text);
        QCOMPARE(box->currentIndex(), 0);
    }

    void openListIgnoresTheKeyboardInTcpMode_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");

        // The rows cover moving through the list, committing a choice, toggling the popup and
        // keyboard search.
        QTest::newRow("Down") << int(Qt::Key_Down) << Qt::KeyboardModifiers();
        QTest::newRow("Up") << int(Qt::Key_Up) << Qt::KeyboardModifiers();
        QTest::newRow("End") << int(Qt::Key_End) << Qt::KeyboardModifiers();
        QTest::newRow("Page Up") << int(Qt::Key_PageUp) << Qt::KeyboardModifiers();
        QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
        QTest::newRow("F4") << int(Qt::Key_F4) << Qt::KeyboardModifiers();
        QTest::newRow("Alt+Up") << int(Qt::Key_Up) << Qt::KeyboardModifiers(Qt::AltModifier);
        QTest::newRow("a digit: search by first letter") << int(Qt::Key_1) << Qt::KeyboardModifiers();
    }

    void openListIgnoresTheKeyboardInTcpMode()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        ServerWindow server;
        std::vector<std::unique_ptr<peers::TcpClient>> clients;
        // Three clients give three entries, two of them from the same address.
        for (const char* from : {"127.0.0.1", "127.0.0.2", "127.0.0.1"}) {
            clients.push_back(server.connect(from));
            QVERIFY(clients.back());
        }
        server.pick(0);
        QComboBox* box = server.window->TransmitIPAddressComboBox;
        QAbstractItemView* list = box->view();
        box->showPopup();
        QTRY_VERIFY(list->isVisible());
        // The mouse rests on the middle entry.
        list->setCurrentIndex(list->model()->index(1, 0));

        QTest::keyClick(list, Qt::Key(key), modifiers);
        // The key moved nothing, closed nothing and picked nothing.
        QCOMPARE(list->currentIndex().row(), 1);
        QVERIFY(list->isVisible());
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(server.window->portNumber2Tag(), 0);

        // Escape still closes it, picking nothing.
        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(server.window->portNumber2Tag(), 0);
    }

    void openListTakesTheKeyboardInUdpMode()
    {
        TestWindow window;
        QComboBox* box = window->TransmitIPAddressComboBox;
        box->addItem(QStringLiteral("127.0.0.1"));
        box->addItem(QStringLiteral("127.0.0.2"));
        QAbstractItemView* list = box->view();
        box->showPopup();
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(list->currentIndex().row(), 0);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), 2);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(box->currentText(), QStringLiteral("127.0.0.2"));
    }

    void comboBoxIsAnOrdinaryFieldInUdpMode()
    {
        TestWindow window;
        QComboBox* box = window->TransmitIPAddressComboBox;
        box->setFocus();
        // The selected design-time text is replaced by what is typed.
        box->lineEdit()->selectAll();
        QTest::keyClicks(box, QStringLiteral("127.0.0.1"));
        QCOMPARE(box->currentText(), QStringLiteral("127.0.0.1"));
        box->addItem(QStringLiteral("127.0.0.2"));
        box->setCurrentIndex(0);
        QTest::keyClick(box, Qt::Key_Down);
        // In UDP mode Down moves the current index, here from 0 to 1.
        QCOMPARE(box->currentIndex(), 1);
    }

    void switchingToUdpShowsTheReceiveUnderWayThenEnds()
    {
        ServerWindow server;
        auto client = server.connect();
        QVERIFY(client);
        // Switching to UDP while a receive is pending on the client's connection.
        server.window.chooseProtocol(0);
        client->send("in flight");
        QVERIFY(server.window.waitForDisplay("in flight"));
        client->send("after");
        QTest::qWait(200);
        // The pending receive showed "in flight", but "after" is never shown: no further receive
        // is made on that connection.
        QCOMPARE(server.window->displayText(), std::string("in flight"));
        // The worker left its connection open.
        QVERIFY(!client->receive(50));
    }

    void churnFromManyThreadsKeepsEveryEntryOnItsClient()
    {
        ServerWindow server;
        QVERIFY(server.listening);
        std::mutex lock;
        std::vector<std::unique_ptr<peers::TcpClient>> clients;
        std::atomic<bool> stop{false};
        std::vector<std::thread> churners;
        // Three threads add and remove clients at random under the mutex, keeping at most 10. Each
        // is seeded with its index, so each thread repeats the same sequence from run to run.
        for (int churner = 0; churner < 3; ++churner) {
            churners.emplace_back([&, churner] {
                std::mt19937 random(churner);
                while (!stop) {
                    std::unique_lock guard(lock);
                    if (clients.size() < 10 && random() % 2 == 0) {
                        clients.push_back(std::make_unique<peers::TcpClient>(server.port));
                    } else if (!clients.empty()) {
                        // Removing a client destroys it.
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
        // The threads are stopped and joined before clients is read without the lock.
        stop = true;
        for (std::thread& churner : churners)
            churner.join();

        // Settle: every remaining client recorded, every departure handled. A client that left
        // before the server accepted it is still accepted, and leaves, after the others: the
        // counts alone can match for a moment while one of those is still in the table. So each
        // remaining client shows it is served, and then the log must stay quiet for a while.
        // Hundreds of such clients can still be queued: the waits look only at what is cheap to
        // read, because reading the whole log on every look takes the UI thread away from the
        // very steps they wait for.
        const std::size_t remaining = clients.size();
        TestWindow& window = server.window;
        for (std::size_t client = 0; client < remaining; ++client)
            clients[client]->send("here" + std::to_string(client) + ";");
        QVERIFY(waitUntil([&] {
            const std::string shown = window->displayText();
            for (std::size_t client = 0; client < remaining; ++client) {
                if (shown.find("here" + std::to_string(client) + ";") == std::string::npos)
                    return false;
            }
            return true;
        }, 10000));
        // The quiet timer restarts whenever the log's block count changes. The wait ends once the
        // table matches and nothing has been logged for 300 ms.
        int logged = -1;
        QElapsedTimer quiet;
        QVERIFY(waitUntil([&] {
            const int now = window->WinsockMemo->blockCount();
            if (now != logged) {
                logged = now;
                quiet.start();
            }
            return window.state().connectionCount() == int(remaining) && quiet.elapsed() > 300;
        }, 30000));
        // Connections minus departures must equal the clients still open.
        QCOMPARE(server.connections() - server.departures(), int(remaining));
        QCOMPARE(window->TransmitIPAddressComboBox->count(), int(remaining));
        QCOMPARE(window.state().connectionCount(), int(remaining));

        // Each entry reaches exactly one client, and each client exactly once.
        for (int entry = 0; entry < int(remaining); ++entry) {
            server.pick(entry);
            QVERIFY(server.slotOf(entry) >= 0);
            // Each entry gets its own probe, ended with ';'.
            QVERIFY(server.transmit(QStringLiteral("probe %1;").arg(entry)));
        }
        QSet<QString> probes;
        for (const auto& client : clients) {
            const auto received = client->receive(2000);
            QVERIFY(received);
            const QString probe = QString::fromStdString(*received);
            // Exactly one ';' means a single probe reached this client.
            QCOMPARE(probe.count(QLatin1Char(';')), 1);
            probes.insert(probe);
        }
        // All probes are distinct, one per client, so each entry reached a different client.
        QCOMPARE(probes.size(), qsizetype(remaining));
    }
};

// QTEST_MAIN supplies main(), and the .moc include compiles the Q_OBJECT class declared in this
// file.
QTEST_MAIN(ServerTest)
#include "tst_server.moc"
