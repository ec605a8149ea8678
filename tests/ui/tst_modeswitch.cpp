/*
 * Drives the window's protocol and architecture radio groups through click sequences and checks
 * the controls that result, taken as one comparable snapshot. read() gathers the controls into a
 * ModeControls, click() turns a two-character step such as "P1" into a chooseProtocol or
 * chooseArchitecture call, and describe() backs QTest::toString so a failed QCOMPARE prints both
 * snapshots. The other tests check that choosing the selected item changes nothing, that a bound
 * UDP socket keeps receiving across a protocol change, and that a connected client keeps its
 * connection across an architecture change. Each test builds its own TestWindow.
 */
#include "tests/peers/peers.h"
#include "tests/support/testwindow.h"
#include "ui/radiogroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

/// The controls that a mode change sets, as one comparable value.
struct ModeControls {
    bool transmitVisible;
    bool addressEnabled;
    int addressItems;
    QString addressText;
    bool port2ReadOnly;
    bool port2Enabled;
    QString port2Text;
    QString port2Caption;
    bool bindLabel;
    bool connectFields; // ConnectLabel, ConnectIPAddressLabel and ConnectIPAddressEdit together
    QString bindCaption;
    bool broadcastEnabled;
    bool archEnabled;
    bool ipStatusVisible;

    // The defaulted equality compares every field, so a single differing control fails the
    // QCOMPARE.
    bool operator==(const ModeControls&) const = default;
};

ModeControls read(TestWindow& window)
{
    // ConnectLabel's visibility stands for all three connect controls once the check below has
    // passed.
    const bool connectFields = window->ConnectLabel->isVisible();
    // The three connect controls always move together.
    if (window->ConnectIPAddressLabel->isVisible() != connectFields || window->ConnectIPAddressEdit->isVisible() != connectFields)
        return {};
    // Aggregate initialisation is positional, so these values must follow the struct's field order
    // exactly.
    return ModeControls{window->TransmitButton->isVisible(), window->TransmitIPAddressComboBox->isEnabled(),
        window->TransmitIPAddressComboBox->count(), window->TransmitIPAddressComboBox->currentText(),
        window->PortNumberEdit2->isReadOnly(), window->PortNumberEdit2->isEnabled(), window->PortNumberEdit2->text(),
        window->PortNumber2->text(), window->BindLabel->isVisible(), connectFields, window->BindButton->text(),
        window->BroadcastCheckBox->isEnabled(), window->ArchRadioGroup->isEnabled(), window->IPStatusCheckBox->isVisible()};
}

// qstrdup hands back a heap copy, which is what QTest::toString must return; QTest frees it. The
// single arg(port2Text, port2Caption) call fills both %7 and %8.
char* describe(const ModeControls& c)
{
    return qstrdup(QStringLiteral("transmit %1, address %2/%3/'%4', port2 ro %5 en %6 '%7' '%8', bindLabel %9, connect %10, "
                                  "caption '%11', broadcast %12, arch %13, ipStatus %14")
                       .arg(c.transmitVisible).arg(c.addressEnabled).arg(c.addressItems).arg(c.addressText)
                       .arg(c.port2ReadOnly).arg(c.port2Enabled).arg(c.port2Text, c.port2Caption).arg(c.bindLabel)
                       .arg(c.connectFields).arg(c.bindCaption).arg(c.broadcastEnabled).arg(c.archEnabled)
                       .arg(c.ipStatusVisible)
                       .toUtf8()
                       .constData());
}

// A step is a letter followed by a digit: 'P' selects the protocol, any other letter the
// architecture, and the digit is the item index. For example, "A0" becomes chooseArchitecture(0).
void click(TestWindow& window, const QString& step)
{
    const int index = step.at(1).digitValue();
    if (step.at(0) == QLatin1Char('P'))
        window.chooseProtocol(index);
    else
        window.chooseArchitecture(index);
}

// Fields in order: transmit, address enabled/items/text, port2 read-only/enabled/text/caption,
// bind label, connect controls, bind caption, broadcast, architecture, IP status. Server mode
// makes the second port field a read-only "Winsock ID" and hides the connect controls.
const ModeControls kTcpServer{false, false, 0, "", true, false, "", "Winsock ID", true, false, "Bind", false, true, true};
const ModeControls kTcpClient{false, false, 0, "", true, true, "", "Port Number", false, true, "Connect", false, true, false};
const ModeControls kUdp{false, true, 0, "", false, true, "", "Port Number", true, false, "Bind", true, false, false};

} // namespace

namespace QTest {
// This specialisation is what QCOMPARE calls to print a ModeControls on mismatch.
template <>
char* toString(const ModeControls& controls)
{
    return describe(controls);
}
} // namespace QTest

// Needed so that addColumn<ModeControls> and QFETCH can store the type in a QVariant.
Q_DECLARE_METATYPE(ModeControls)

class ModeSwitchTest final : public QObject {
    Q_OBJECT

private slots:
    void controlsOfEachMode_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<ModeControls>("expected");

        // Choosing TCP with no architecture click gives the Server layout, so a fresh window
        // starts with architecture item 1, Server. Item 0 is Client.
        QTest::newRow("protocol to TCP, architecture Server") << QStringList{"P1"} << kTcpServer;
        QTest::newRow("architecture to Client") << QStringList{"P1", "A0"} << kTcpClient;
        QTest::newRow("back to UDP") << QStringList{"P1", "A0", "P0"} << kUdp;
        // The architecture stays on Client through the detour to UDP, so TCP comes back in the
        // Client layout.
        QTest::newRow("to TCP again takes the Client branch") << QStringList{"P1", "A0", "P0", "P1"} << kTcpClient;
        QTest::newRow("architecture back to Server") << QStringList{"P1", "A0", "A1"} << kTcpServer;
        QTest::newRow("protocol to UDP from Server") << QStringList{"P1", "P0"} << kUdp;
    }

    void controlsOfEachMode()
    {
        QFETCH(QStringList, clicks);
        QFETCH(ModeControls, expected);
        TestWindow window;
        // Taken before the clicks and compared afterwards: changing mode must add nothing to the
        // log.
        const QStringList log = window.log();
        for (const QString& step : clicks)
            click(window, step);
        QCOMPARE(read(window), expected);
        QCOMPARE(window.log(), log);
    }

    void clickingTheSelectedItemChangesNothing()
    {
        TestWindow window;
        // A fresh window already has UDP, item 0, selected.
        const ModeControls designed = read(window);
        window.chooseProtocol(0);
        QCOMPARE(read(window), designed);
        // A real switch to UDP leaves no address items and an empty port field (see kUdp). The
        // design-time item and "80" survive only because nothing was switched.
        QCOMPARE(window->TransmitIPAddressComboBox->count(), 1);
        QCOMPARE(window->PortNumberEdit2->text(), QStringLiteral("80"));
    }

    void boundUdpSocketSurvivesAModeChange()
    {
        TestWindow window;
        // Returns 0 when no port could be bound.
        const std::uint16_t port = window.listenUdpOnFreePort();
        QVERIFY(port);
        const QStringList log = window.log();
        window.chooseProtocol(1);
        QCOMPARE(window.log(), log);
        // After switching to TCP, the main socket's descriptor is still open.
        QVERIFY(window.sockets().descriptor(window.state().mainSocket()));
        // The receive already waiting completes, and its data is still shown.
        peers::UdpPeer().sendTo(port, "late");
        QVERIFY(window.waitForDisplay("late"));
    }

    void connectedClientSurvivesAnArchitectureChange()
    {
        peers::TcpServer server;
        TestWindow window;
        window.aimAtServer(server.port());
        // The window is aimed at the server in client mode, so this press connects rather than
        // binds.
        window.pressBind();
        QVERIFY(window.waitForLog(QStringLiteral("connection successful to 127.0.0.1")));
        const peers::Socket peer = server.accept();

        // Switching to Server changes the caption to "Bind". Unlike the fresh kTcpServer layout,
        // Transmit, the address and the connection's port stay in use.
        window.chooseArchitecture(1);
        QCOMPARE(window->BindButton->text(), QStringLiteral("Bind"));
        QVERIFY(window->TransmitButton->isVisible());
        QVERIFY(window->TransmitButton->isEnabled());
        QVERIFY(window->TransmitIPAddressComboBox->isEnabled());
        QCOMPARE(window->TransmitIPAddressComboBox->currentText(), QStringLiteral("127.0.0.1"));
        QCOMPARE(window->PortNumberEdit2->text(), QString::number(server.port()));
        QVERIFY(!window->PortNumberEdit2->isEnabled());
        QCOMPARE(window->PortNumber2->text(), QStringLiteral("Winsock ID"));
        // The connection stays open: no end reaches the server.
        QVERIFY(!peers::receiveOn(peer, 100));
    }
};

// QTEST_MAIN supplies main(), and the .moc include is needed because Q_OBJECT is declared in this
// .cpp.
QTEST_MAIN(ModeSwitchTest)
#include "tst_modeswitch.moc"
