/*
 * Runs the program's window on the Local host of a netns::NetworkPair while the test plays the
 * second machine on Peer, checking the host list, broadcasts both ways, fragmented datagrams and a
 * TCP client across the link. main builds the pair first and exits with the skip code when it
 * cannot, then puts its own thread on Local before any test runs. As a result, every window, its
 * workers and each socket a test opens directly live on Local. Sockets for Peer are opened inside
 * pair_.runOn and then used from this thread, which works because a socket keeps the namespace it
 * was made in. Each slot builds its own TestWindow, so nothing carries over between rows.
 */
#include "tests/netns/linkpeers.h"
#include "tests/netns/networkpair.h"
#include "tests/support/testwindow.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace {

// What CTest takes for "skipped" (SKIP_RETURN_CODE).
constexpr int kSkipped = 77;

// The limited broadcast address: the one the window reports sending to with Broadcast checked, and
// one of the two destinations the peer broadcasts to.
const QString kLimitedBroadcast = QStringLiteral("255.255.255.255");

/// Text of `length` characters with no NUL and no line break, unlike itself at every offset.
std::string longText(std::size_t length)
{
    std::string text;
    // Appends the decimal offsets 0, 1, 2, … each followed by a space until the text is long
    // enough, so no stretch repeats another; for length 5 it builds "0 1 2 " (six characters).
    for (std::size_t at = 0; text.size() < length; ++at)
        text += std::to_string(at) + ' ';
    // The loop stops at the first size at or past length, so this only shortens: "0 1 2 " becomes
    // "0 1 2", and the last number may be cut part way.
    text.resize(length);
    return text;
}

} // namespace

// The window on one host of a real link, its peers on the other: broadcasts both ways, the host's
// own address, a datagram the link must fragment, and a TCP client across the link.
class TwoHostsTest final : public QObject {
    Q_OBJECT

public:
    explicit TwoHostsTest(const netns::NetworkPair& pair)
        : pair_(pair)
    {
    }

private slots:
    void hostListShowsTheLinkNotLoopback()
    {
        // Inside the Local namespace the host list must hold exactly the link address; the
        // loopback interface is up there too but must not be listed.
        TestWindow window;
        QStringList addresses;
        for (int row = 0; row < window->IPAddressListBox->count(); ++row)
            addresses << window->IPAddressListBox->item(row)->text();
        QCOMPARE(addresses, QStringList{netns::kLocalAddress});
    }

    void broadcastOutReachesTheOtherHost_data()
    {
        QTest::addColumn<bool>("assistive");
        // A fresh window each: the permission lasts as long as the socket it was given to.
        QTest::newRow("Broadcast checked by a click") << false;
        QTest::newRow("Broadcast checked by its accessible Toggle") << true;
    }

    void broadcastOutReachesTheOtherHost()
    {
        QFETCH(bool, assistive);

        peers::Socket receiver;
        // Opened on Peer and kept here; the socket stays on Peer although this thread, on Local,
        // reads it later.
        pair_.runOn(netns::Host::Peer, [&] { receiver = netns::udpSocket(); });
        TestWindow window;
        // Picked on this thread, so on Local; the window sends from the port it listens on, which
        // the check on fromPort below relies on.
        const std::uint16_t port = peers::freePort(SOCK_DGRAM);
        QVERIFY(window.listenUdp(port));
        window->TransmitEdit->setText(QStringLiteral("to every host"));
        window->PortNumberEdit2->setText(QString::number(receiver.localPort()));
        // Both rows must end with the box checked; the assistive row goes through the accessible
        // Toggle action instead of a mouse event.
        if (assistive)
            QAccessible::queryAccessibleInterface(window->BroadcastCheckBox)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        else
            QTest::mouseClick(window->BroadcastCheckBox, Qt::LeftButton);
        QVERIFY(window->BroadcastCheckBox->isChecked());

        window.pressTransmit();
        // Waiting for the log first makes sure the window has sent before the peer's socket is
        // read.
        QVERIFY(window.waitForLog(QStringLiteral("Sent to %1\r").arg(kLimitedBroadcast)));
        const auto received = netns::receiveFrom(receiver);
        QVERIFY(received);
        QCOMPARE(received->bytes, "to every host");
        // The source address shows the datagram left through the link on Local, not through
        // loopback.
        QCOMPARE(received->fromAddress, netns::kLocalAddress);
        QCOMPARE(received->fromPort, port);
    }

    void broadcastInIsShown_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::newRow("subnet broadcast") << QString::fromLatin1(netns::kSubnetBroadcast);
        QTest::newRow("limited broadcast") << kLimitedBroadcast;
    }

    void broadcastInIsShown()
    {
        QFETCH(QString, destination);

        TestWindow window;
        const std::uint16_t port = peers::freePort(SOCK_DGRAM);
        QVERIFY(window.listenUdp(port));
        // runOn waits for the lambda to finish, so the captured destination and port still exist
        // while the send happens on Peer.
        pair_.runOn(netns::Host::Peer, [&] {
            netns::sendTo(netns::udpSocket(), destination.toLatin1().constData(), port, "heard by every host");
        });
        QVERIFY(window.waitForDisplay("heard by every host"));
    }

    void datagramLongerThanTheLinkArrivesWhole_data()
    {
        QTest::addColumn<bool>("toTheWindow");
        QTest::newRow("from the other host to the window") << true;
        QTest::newRow("from the window to the other host") << false;
    }

    void datagramLongerThanTheLinkArrivesWhole()
    {
        QFETCH(bool, toTheWindow);

        // Longer than the link's 1,500 bytes: it goes in fragments and arrives reassembled.
        const std::string text = longText(2000);
        // Opened on Peer once and used in either direction: as the sender to the window, or as the
        // receiver whose port the window is given.
        peers::Socket peer;
        pair_.runOn(netns::Host::Peer, [&] { peer = netns::udpSocket(); });
        TestWindow window;
        const std::uint16_t port = peers::freePort(SOCK_DGRAM);
        QVERIFY(window.listenUdp(port));

        if (toTheWindow) {
            // Sent from this thread on the Peer socket, straight to the window's Local address
            // rather than to a broadcast.
            netns::sendTo(peer, netns::kLocalAddress, port, text);
            QVERIFY(window.waitForDisplay(text));
            return;
        }
        window->TransmitEdit->setText(QString::fromStdString(text));
        // The peer's address is typed into the combo box's edit field, not picked from its list.
        window->TransmitIPAddressComboBox->setEditText(QString::fromLatin1(netns::kPeerAddress));
        window->PortNumberEdit2->setText(QString::number(peer.localPort()));
        window.pressTransmit();
        const auto received = netns::receiveFrom(peer);
        QVERIFY(received);
        // Equality with all 2000 bytes shows the fragments were put back together into one
        // datagram.
        QCOMPARE(received->bytes, text);
    }

    void tcpClientToTheOtherHost()
    {
        peers::Socket listener;
        pair_.runOn(netns::Host::Peer, [&] { listener = netns::tcpListener(); });
        TestWindow window;
        window.chooseProtocol(1);
        window.chooseArchitecture(0);
        window->ConnectIPAddressEdit->setText(QString::fromLatin1(netns::kPeerAddress));
        // The window connects to the port the kernel gave the Peer listener.
        window.setPort(listener.localPort());

        window.pressBind();
        QVERIFY(window.waitForLog(QStringLiteral("connection successful to %1").arg(netns::kPeerAddress)));
        // The accepted end lives on Peer, since it comes from the listener opened there.
        peers::Socket server = netns::acceptOn(listener);
        QVERIFY(server.fd() >= 0);

        peers::sendOn(server, "a stream across the link");
        QVERIFY(window.waitForDisplay("a stream across the link"));

        window->TransmitEdit->setText(QStringLiteral("answer"));
        window.pressTransmit();
        QCOMPARE(peers::receiveOn(server), std::optional<std::string>("answer"));
        // Six is the length of "answer"; the window logs the count it sent.
        QVERIFY(window.waitForLog(QStringLiteral("6 bytes to %1\r").arg(netns::kPeerAddress)));

        // Closing the accepted end is what the window must see as the peer disconnecting, after
        // which the button reads Connect again and Transmit is off.
        server.close();
        QVERIFY(window.waitForLog(QStringLiteral("Disconnect from: %1").arg(netns::kPeerAddress)));
        QCOMPARE(window->BindButton->text(), QStringLiteral("Connect"));
        QVERIFY(!window->TransmitButton->isEnabled());
    }

    void connectWhereNoHostAnswersFails()
    {
        TestWindow window;
        window.chooseProtocol(1);
        window.chooseArchitecture(0);
        window->ConnectIPAddressEdit->setText(QString::fromLatin1(netns::kAbsentAddress));
        // The port does not matter: the connect fails before any port is reached, because no host
        // takes the address.
        window.setPort(80);

        // Nobody answers the address lookup on the link: the kernel gives up after a few seconds.
        window.pressBind();
        // Ten seconds leaves room above the kernel's give-up time; the log carries the errno as a
        // number.
        QVERIFY(window.waitForLog(QStringLiteral("connect failed: %1").arg(EHOSTUNREACH), 10000));
        QCOMPARE(window->BindButton->text(), QStringLiteral("Connect"));
    }

private:
    const netns::NetworkPair& pair_;
};

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // Held by pointer so that construction can be tried and its Unavailable caught before any test
    // is set up.
    std::unique_ptr<netns::NetworkPair> pair;
    try {
        pair = std::make_unique<netns::NetworkPair>();
    } catch (const netns::Unavailable& why) {
        std::printf("SKIP: the tests on a real network link cannot run: %s\n", why.what());
        return kSkipped;
    }
    // The window lives on Local: its UI thread is this one, and every worker starts from it.
    const netns::ThreadInside local(*pair, netns::Host::Local);
    // Declared after pair and local, so it is destroyed first, while the thread is still on Local
    // and the pair still exists.
    TwoHostsTest test(*pair);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_twohosts.moc"
