/*
 * Qt Test cases that drive a test window in UDP mode against a local UDP peer, covering receiving
 * into the display, binding errors, transmitting the Transmit text and the broadcast option.
 * BoundWindow binds a window on a free port when it is built and holds a peer. Receiving tests
 * send from the peer to that port, and transmitting tests first call aimAtPeer so that datagrams
 * go to the peer. Each test then waits on the window's log or display rather than sleeping a fixed
 * time, and checks that the first socket survives a failed rebind.
 */
#include "tests/display/displayreference.h"
#include "tests/support/messagebox.h"
#include "tests/peers/peers.h"
#include "tests/support/testwindow.h"
#include "display/datadisplay.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <sys/socket.h>

#include <cerrno>

#include <random>
#include <vector>

namespace {

// The log line a successful bind writes; tests count it to prove a failed second bind adds none.
constexpr char kListening[] = "Listening for incoming UDP data...";

/// A window bound in UDP mode on a free port, and the test's own UDP peer.
struct BoundWindow {
    // Members initialise in declaration order, so window exists before listenUdpOnFreePort is
    // called, and listening reads port only after it is set; a port of 0 means the bind did not
    // happen.
    BoundWindow()
        : port(window.listenUdpOnFreePort())
        , listening(port != 0)
    {
    }

    /// Points Transmit at the peer.
    void aimAtPeer()
    {
        // Loopback address and the peer's own port, so whatever Transmit sends is what
        // peer.receive returns.
        window->TransmitIPAddressComboBox->setEditText(QStringLiteral("127.0.0.1"));
        window->PortNumberEdit2->setText(QString::number(peer.port()));
    }

    // Reads SO_BROADCAST from the kernel descriptor behind the window's main socket; -1 means no
    // descriptor or a failed getsockopt, so a test can tell a failure from 0 (off).
    int broadcastOption()
    {
        const auto descriptor = window.sockets().descriptor(window.state().mainSocket());
        int value = -1;
        socklen_t length = sizeof value;
        if (!descriptor || ::getsockopt(*descriptor, SOL_SOCKET, SO_BROADCAST, &value, &length) != 0)
            return -1;
        return value;
    }

    TestWindow window;
    std::uint16_t port;
    /// The window reported the socket bound and listening.
    bool listening;
    peers::UdpPeer peer;
};

} // namespace

class UdpTest final : public QObject {
    Q_OBJECT

private slots:
    // A bind logs the listening line exactly once, leaves the Bind caption as it was, keeps
    // Transmit visible and usable, and counts no connections.
    void bindListensOnce()
    {
        BoundWindow bound;
        QVERIFY(bound.listening);
        QCOMPARE(bound.window.log().count(kListening), 1);
        QCOMPARE(bound.window->BindButton->text(), QStringLiteral("Bind"));
        QVERIFY(bound.window->TransmitButton->isVisible());
        QVERIFY(bound.window->TransmitButton->isEnabled());
        QCOMPARE(bound.window.state().connectionCount(), 0);
    }

    // The display cuts each datagram at its first NUL ("ab\0cd" shows "ab"), joins datagrams with
    // nothing between them, ignores empty ones and shows 2048 bytes whole; 2049 is the oversized
    // case.
    void datagramsShown_data()
    {
        QTest::addColumn<QList<QByteArray>>("datagrams");
        QTest::addColumn<QByteArray>("shown");

        QTest::newRow("cut at the first NUL") << QList<QByteArray>{QByteArray("ab\0cd", 5)} << QByteArray("ab");
        QTest::newRow("two datagrams on one line") << QList<QByteArray>{"ab", "cd"} << QByteArray("abcd");
        QTest::newRow("empty datagram changes nothing") << QList<QByteArray>{"x", "", "y"} << QByteArray("xy");
        QTest::newRow("2048 bytes shown whole") << QList<QByteArray>{QByteArray(2048, 'z')} << QByteArray(2048, 'z');
        QTest::newRow("bytes above 0x7F one character each")
            << QList<QByteArray>{QByteArray("\xe9\xff\x80", 3)} << QByteArray("\xe9\xff\x80", 3);
    }

    void datagramsShown()
    {
        QFETCH(QList<QByteArray>, datagrams);
        QFETCH(QByteArray, shown);
        BoundWindow bound;
        QVERIFY(bound.listening);
        for (const QByteArray& datagram : datagrams)
            bound.peer.sendTo(bound.port, datagram.toStdString());
        // waitForDisplay returns as soon as the text is there; the short wait then lets any stray
        // bytes, such as "cd" after a NUL, arrive before the exact comparison would catch them.
        QVERIFY(bound.window.waitForDisplay(shown.toStdString()));
        QTest::qWait(50);
        QCOMPARE(QByteArray::fromStdString(bound.window->displayText()), shown);
    }

    void floodShowsWhatAppendingOneByOneWould()
    {
        BoundWindow bound;
        QVERIFY(bound.listening);
        // The reference gets the display's own breaker, so its text and line count are what
        // appending each datagram alone would give.
        DisplayReference reference(bound.window->DataRichEdit->breaker());
        // Datagrams of many shapes: short and wrapped lines, long runs with no blank, CR LF, LF
        // (twice as often) and lone CRs, bytes above 0x7F, NULs that cut the rest off.
        std::mt19937 random(5);
        // The fixed seed makes every run send the same datagrams, so a failure repeats; "\n"
        // appears twice to make it twice as likely.
        const std::vector<std::string> pieces = {"abc", " ", "\r\n", "\n", "\n", "\r", "\xe9\xff", std::string(70, 'w'),
            std::string("x\0hidden", 8), "-", "1234567890"};
        constexpr int kDatagrams = 3000;
        for (int datagram = 0; datagram < kDatagrams; ++datagram) {
            // Each datagram starts with its index and a colon, so a lost or reordered datagram
            // shows as a text difference.
            std::string bytes = std::to_string(datagram) + ':';
            // Every hundredth datagram may hold up to 60 pieces and the rest up to 6; datagram
            // 300, for example, can reach about 60 × 70 bytes of 'w'.
            const int count = std::uniform_int_distribution<int>(0, datagram % 100 == 0 ? 60 : 6)(random);
            for (int piece = 0; piece < count; ++piece)
                bytes += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
            bound.peer.sendTo(bound.port, bytes);
            // c_str() cuts at the first NUL, as the display does, so the piece "x\0hidden" adds
            // only "x" to the reference.
            reference.append(std::string(bytes.c_str()));
            // Paced, so that the kernel never has to drop one: what is checked is the display.
            if (datagram % 200 == 199)
                QTest::qWait(5);
        }
        // Waits up to 20000 for the whole flood, then checks that line breaking matched too, not
        // only the characters.
        QVERIFY(waitUntil([&] { return bound.window->displayText() == reference.text(); }, 20000));
        QCOMPARE(bound.window->displayLineCount(), reference.lineCount());
    }

    void oversizedDatagramIsReportedAndListeningGoesOn()
    {
        BoundWindow bound;
        QVERIFY(bound.listening);
        // One byte more than the receiver takes: the read fails with EMSGSIZE in the log, and
        // "next" showing proves listening went on.
        bound.peer.sendTo(bound.port, std::string(2049, 'o'));
        bound.peer.sendTo(bound.port, "next");
        QVERIFY(bound.window.waitForLog(QStringLiteral("Recv Error Winsock Error:%1").arg(EMSGSIZE)));
        QVERIFY(bound.window.waitForDisplay("next"));
    }

    void secondBindOnTheSamePortFailsAndTheFirstKeepsReceiving()
    {
        BoundWindow bound;
        QVERIFY(bound.listening);
        const net::SOCKET first = bound.window.state().mainSocket();
        bound.window.pressBind();
        // Binding again to the port already held fails; the main socket stays the first one and
        // still receives, and the listening line is not logged a second time.
        QVERIFY(bound.window.waitForLog(QStringLiteral("bind failed: 98")));
        QCOMPARE(bound.window.state().mainSocket(), first);
        bound.peer.sendTo(bound.port, "still here");
        QVERIFY(bound.window.waitForDisplay("still here"));
        QCOMPARE(bound.window.log().count(kListening), 1);
    }

    void failedSocketCreationLeavesTheEndpoint()
    {
        BoundWindow bound;
        QVERIFY(bound.listening);
        const net::SOCKET first = bound.window.state().mainSocket();
        // The test socket layer fails the next socket creation with EMFILE; the log's last line is
        // checked at once, with no waiting.
        bound.window.sockets().failNextSocket(EMFILE);
        bound.window.pressBind();
        QCOMPARE(bound.window.log().last(), QStringLiteral("Socket Failed."));
        QCOMPARE(bound.window.state().mainSocket(), first);
        bound.peer.sendTo(bound.port, "still here");
        QVERIFY(bound.window.waitForDisplay("still here"));
    }

    void portTextWithLeadingBlanksBinds()
    {
        TestWindow window;
        // Leading blanks are accepted, and port 0 lets the kernel choose, which boundPort reads
        // back as nonzero.
        window->PortNumberEdit->setText(QStringLiteral("  0"));
        window.pressBind();
        QVERIFY(window.waitForLog(kListening));
        const std::uint16_t port = window.boundPort();
        QVERIFY(port);
        peers::UdpPeer().sendTo(port, "blank");
        QVERIFY(window.waitForDisplay("blank"));
    }

    void rejectedPortTextShowsTheErrorAndLeavesTheEndpoint()
    {
        BoundWindow bound;
        QVERIFY(bound.listening);
        const net::SOCKET first = bound.window.state().mainSocket();
        // A trailing blank is refused: answerMessageBox answers the box that pressBind opens and
        // returns its text and title, while the bound socket is kept.
        bound.window->PortNumberEdit->setText(QStringLiteral("%1 ").arg(bound.port));
        const auto shown = answerMessageBox([&] { bound.window.pressBind(); });
        QVERIFY(shown);
        QCOMPARE(shown->text, QStringLiteral("'%1 ' is not a valid integer value").arg(bound.port));
        QCOMPARE(shown->title, QStringLiteral("Ondara"));
        QCOMPARE(bound.window.state().mainSocket(), first);
        bound.peer.sendTo(bound.port, "after");
        QVERIFY(bound.window.waitForDisplay("after"));
    }

    void transmitSendsTheTextsBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("sendEnter");
        QTest::addColumn<QByteArray>("sent");

        QTest::newRow("text alone") << "ab" << false << QByteArray("ab");
        QTest::newRow("with Send Enter") << "ab" << true << QByteArray("ab\r");
        QTest::newRow("empty text") << "" << false << QByteArray();
        QTest::newRow("empty text with Send Enter") << "" << true << QByteArray("\r");
        // Text goes out as Latin-1: é becomes byte 0xE9, € becomes '?', and U+1F600, two UTF-16
        // units, becomes a single '?'.
        QTest::newRow("Latin-1 one byte each, others as ?") << QStringLiteral("\u00e9\u20ac") << false << QByteArray("\xe9?");
        QTest::newRow("a character beyond U+FFFF as one ?")
            << QStringLiteral("a\U0001F600b") << false << QByteArray("a?b");
        QTest::newRow("longer than 256 bytes, whole") << QString(1000, QLatin1Char('L')) << false << QByteArray(1000, 'L');
        QTest::newRow("longer than a line edit's default 32,767 characters, whole")
            << QString(40000, QLatin1Char('L')) << false << QByteArray(40000, 'L');
        // 65506 characters plus the CR from Send Enter make 65507 bytes, the largest UDP payload
        // over IPv4 (65535 less 20 IP and 8 UDP header bytes).
        QTest::newRow("65,507 bytes, the most a datagram holds")
            << QString(65506, QLatin1Char('M')) << true << QByteArray(65506, 'M') + '\r';
    }

    void transmitSendsTheTextsBytes()
    {
        QFETCH(QString, text);
        QFETCH(bool, sendEnter);
        QFETCH(QByteArray, sent);
        BoundWindow bound;
        QVERIFY(bound.listening);
        bound.aimAtPeer();
        bound.window->TransmitEdit->setText(text);
        bound.window->SendReturnCheckBox->setChecked(sendEnter);
        bound.window.pressTransmit();
        const auto received = bound.peer.receive();
        QVERIFY(received);
        QCOMPARE(QByteArray::fromStdString(*received), sent);
        // Each send logs the destination followed by a CR.
        QVERIFY(bound.window.waitForLog(QStringLiteral("Sent to 127.0.0.1\r")));
    }

    void invalidDestinationSendsNothing_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("line");

        // Address errors are logged with a trailing CR, a non-numeric port gets the validator's
        // message, and port 0 passes the form check and is refused by sendto with EINVAL.
        QTest::newRow("address not dotted") << "127.0.0.x" << "" << "Invalid IP address: 127.0.0.x\r";
        QTest::newRow("address with three parts") << "127.0.1" << "" << "Invalid IP address: 127.0.1\r";
        QTest::newRow("address with a character beyond U+FFFF")
            << QStringLiteral("127.0.0.\U0001F600") << "" << "Invalid IP address: 127.0.0.?\r";
        QTest::newRow("port not a number") << "127.0.0.1" << "9x" << "'9x' is not a valid integer value";
        QTest::newRow("port 0, which the kernel refuses") << "127.0.0.1" << "0"
                                                          << QStringLiteral("sendto failed: %1\r").arg(EINVAL);
    }

    void invalidDestinationSendsNothing()
    {
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(QString, line);
        BoundWindow bound;
        QVERIFY(bound.listening);
        bound.aimAtPeer();
        bound.window->TransmitIPAddressComboBox->setEditText(address);
        // An empty port column keeps the peer's port set by aimAtPeer, so only the address is
        // wrong.
        if (!port.isEmpty())
            bound.window->PortNumberEdit2->setText(port);
        bound.window.pressTransmit();
        QVERIFY(bound.window.waitForLog(line));
        // A bounded receive coming back empty shows that nothing reached the peer.
        QVERIFY(!bound.peer.receive(200));
    }

    void datagramLongerThanUdpAllowsFails_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("sendEnter");

        // Both rows come to 65508 bytes, one past the UDP limit, so sendto fails with EMSGSIZE and
        // nothing arrives.
        QTest::newRow("65,508 characters") << 65508 << false;
        QTest::newRow("65,507 characters and Send Enter") << 65507 << true;
    }

    void datagramLongerThanUdpAllowsFails()
    {
        QFETCH(int, length);
        QFETCH(bool, sendEnter);
        BoundWindow bound;
        QVERIFY(bound.listening);
        bound.aimAtPeer();
        bound.window->TransmitEdit->setText(QString(length, QLatin1Char('x')));
        bound.window->SendReturnCheckBox->setChecked(sendEnter);
        bound.window.pressTransmit();
        QVERIFY(bound.window.waitForLog(QStringLiteral("sendto failed: %1\r").arg(EMSGSIZE)));
        QVERIFY(!bound.peer.receive(200));
    }

    void quickTransmitPressesEachSendAndLog()
    {
        BoundWindow bound;
        QVERIFY(bound.listening);
        bound.aimAtPeer();
        // Counts log lines that are exactly the send line, so each of the five presses must send
        // and log separately.
        LogCount sent = bound.window.logCount(wholeLine(QStringLiteral("Sent to 127.0.0.1\r")));
        for (int press = 0; press < 5; ++press)
            bound.window.pressTransmit();
        for (int datagram = 0; datagram < 5; ++datagram)
            QVERIFY(bound.peer.receive());
        QVERIFY(waitUntil([&] { return sent() == 5; }));
    }

    void broadcastPermissionBelongsToTheSocketOfTheClick()
    {
        TestWindow window;
        // No socket yet: the permission cannot be given.
        QTest::mouseClick(window->BroadcastCheckBox, Qt::LeftButton);
        QVERIFY(window->BroadcastCheckBox->isChecked());
        QVERIFY(window.waitForLog(QStringLiteral("socket setting failed %1 ").arg(EBADF)));

        BoundWindow bound;
        QVERIFY(bound.listening);
        QTest::mouseClick(bound.window->BroadcastCheckBox, Qt::LeftButton);
        QCOMPARE(bound.broadcastOption(), 1);
        // Unchecking does not take it away.
        QTest::mouseClick(bound.window->BroadcastCheckBox, Qt::LeftButton);
        QCOMPARE(bound.broadcastOption(), 1);
    }

    void socketBoundAfterTheClickLacksThePermission()
    {
        TestWindow window;
        QTest::mouseClick(window->BroadcastCheckBox, Qt::LeftButton);
        // A socket created after the click does not get the option, even though the box is still
        // checked.
        window.setPort(0);
        window.pressBind();
        QVERIFY(window.waitForLog(kListening));
        const auto descriptor = window.sockets().descriptor(window.state().mainSocket());
        QVERIFY(descriptor);
        int value = -1;
        socklen_t length = sizeof value;
        QCOMPARE(::getsockopt(*descriptor, SOL_SOCKET, SO_BROADCAST, &value, &length), 0);
        QCOMPARE(value, 0);
    }
};

QTEST_MAIN(UdpTest)
#include "tst_udp.moc"
