/*
 * Plays the operator of the window under test: run performs one scheduled Op by clicking or typing
 * into the window's widgets, records it in the op log and the figures, then lets the window run on
 * for the op's pause. Along the way it keeps Expectations for the checks: how many Transmit and
 * Connect presses were made, which payloads should reach the receiver at which address, presses
 * aimed at a client that never reads, and which endpoint should be up. An endpoint is expected
 * only once absorbLog sees the log line answering the set-up press that made it pending.
 */
#include "tests/soak/soakoperator.h"

#include "tests/soak/traffic.h"
#include "tests/soak/windowsocket.h"
#include "tests/support/testwindow.h"
#include "ui/latin1.h"
#include "ui/radiogroup.h"
#include "ui/taboutform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace soak {

namespace {

// Every address the operator aims at is one of these two, bar the deliberately bad text and the
// broadcast sent only when isolated; expected datagrams are kept per address.
const QString kLoopback1 = QStringLiteral("127.0.0.1");
const QString kLoopback2 = QStringLiteral("127.0.0.2");
/// Long enough to fill a connection that nobody reads in a few presses.
constexpr int kFullPeerText = 32000;

} // namespace

// connectPort_ starts at the peers' server port, so a Connect before any aim goes to a listening
// peer.
SoakOperator::SoakOperator(TestWindow& window, DevicePeers& peers, LogWatch& log, const Ports& ports, bool isolated,
    SoakFigures& figures, OpLog& opLog)
    : window_(window)
    , peers_(peers)
    , log_(log)
    , ports_(ports)
    , isolated_(isolated)
    , figures_(figures)
    , opLog_(opLog)
    , connectPort_(ports.peerServer)
{
}

// Points every destination the window could send to at loopback: the connect address, the first
// list entry and the edit text, with the datagram port set to the receiver's.
void SoakOperator::keepToLoopback()
{
    window_->ConnectIPAddressEdit->setText(kLoopback1);
    if (window_->TransmitIPAddressComboBox->count() > 0)
        window_->TransmitIPAddressComboBox->setItemText(0, kLoopback1);
    window_->TransmitIPAddressComboBox->setEditText(kLoopback1);
    window_->PortNumberEdit2->setText(QString::number(ports_.receiver));
}

Mode SoakOperator::mode() const
{
    if (window_->ProtocolRadioGroup->itemIndex() == 0)
        return Mode::Udp;
    return window_->ArchRadioGroup->itemIndex() == 0 ? Mode::TcpClient : Mode::TcpServer;
}

// The log is read first so expectations take in answers to earlier presses; a step that changes
// mode drops the expected endpoint and any pending set-up, so nothing is expected until the new
// mode's set-up is answered.
void SoakOperator::run(const Op& op, int phase, int step)
{
    absorbLog();
    const Mode before = mode();
    const std::string detail = perform(op);
    ++figures_.ops[static_cast<std::size_t>(op.kind)];
    const Mode after = mode();
    if (after != before) {
        ++figures_.transitions[std::string(modeName(before)) + " -> " + modeName(after)];
        expected_.endpoint = Expectations::Endpoint::None;
        pendingSetUp_.reset();
    }
    // E.g. "phase 3 step 7 [UDP] Transmit: 12 characters", with the mode the step started in.
    opLog_.add("phase " + std::to_string(phase) + " step " + std::to_string(step) + " [" + modeName(before) + "] "
        + opName(op.kind) + (detail.empty() ? "" : ": " + detail));
    QTest::qWait(op.pauseMs);
}

std::string SoakOperator::perform(const Op& op)
{
    switch (op.kind) {
    case OpKind::ChooseUdp:
        chooseProtocol(0);
        return {};
    case OpKind::ChooseTcp:
        chooseProtocol(1);
        return {};
    case OpKind::ChooseClient:
        chooseArchitecture(0);
        return {};
    case OpKind::ChooseServer:
        chooseArchitecture(1);
        return {};
    case OpKind::Bind:
        return pressBind(false);
    case OpKind::BindTwice:
        return pressBind(true);
    case OpKind::AimConnect:
        return aimConnect(op.choice);
    case OpKind::AimDatagrams:
        return aimDatagrams(op.choice);
    case OpKind::Transmit: {
        const QString text = transmitText(op.choice);
        // "not taken" covers both a broadcast held back and a hidden or disabled button.
        return transmit(text) ? std::to_string(text.size()) + " characters" : "not taken";
    }
    case OpKind::ToggleSendEnter:
        QTest::mouseClick(window_->SendReturnCheckBox, Qt::LeftButton);
        return window_->SendReturnCheckBox->isChecked() ? "on" : "off";
    case OpKind::TransmitToChosen:
        return transmitToChosen(op.choice);
    case OpKind::TransmitToDeparted:
        return transmitToDeparted(op.choice);
    case OpKind::TransmitWhileConnecting:
        return transmitWhileConnecting();
    case OpKind::TransmitToFullPeer:
        return transmitToFullPeer(op.choice);
    case OpKind::ClearScreen:
        QTest::mouseClick(window_->ClearButton, Qt::LeftButton);
        return {};
    case OpKind::About:
        return openAndCloseAbout(op.choice);
    case OpKind::PickTarget: {
        const int count = window_->TransmitIPAddressComboBox->count();
        if (count == 0)
            return "no entry";
        pick(static_cast<int>(op.choice % static_cast<std::uint32_t>(count)));
        return "entry " + std::to_string(op.choice % static_cast<std::uint32_t>(count)) + " of " + std::to_string(count);
    }
    case OpKind::ToggleBroadcast:
        QTest::mouseClick(window_->BroadcastCheckBox, Qt::LeftButton);
        return window_->BroadcastCheckBox->isChecked() ? "checked" : "unchecked";
    case OpKind::ToggleWinsockStatus:
        if (!window_->IPStatusCheckBox->isVisible())
            return "hidden";
        QTest::mouseClick(window_->IPStatusCheckBox, Qt::LeftButton);
        return window_->IPStatusCheckBox->isChecked() ? "checked" : "unchecked";
    case OpKind::Pause:
        // Waits its own 0 to 199 ms from the choice, on top of the op's pause.
        QTest::qWait(static_cast<int>(op.choice % 200));
        return std::to_string(op.choice % 200) + " ms";
    }
    return {};
}

void SoakOperator::chooseProtocol(int index)
{
    window_.chooseProtocol(index);
}

void SoakOperator::chooseArchitecture(int index)
{
    window_.chooseArchitecture(index);
}

// Each press reads the log, sets the port for the current mode, then records what the press should
// lead to: a Disconnect clears the endpoint, a set-up becomes pending until its answer line
// arrives. A Connect also counts as a press that must be answered, and both TCP set-ups clear the
// endpoint at once; a UDP rebind leaves it.
std::string SoakOperator::pressBind(bool twice)
{
    std::string detail;
    for (int press = 0; press < (twice ? 2 : 1); ++press) {
        absorbLog();
        const Mode now = mode();
        // The button's text tells a tear-down from a set-up.
        const bool tearDown = window_->BindButton->text() == QLatin1String("Disconnect");
        switch (now) {
        case Mode::Udp:
            window_.setPort(ports_.windowUdp);
            break;
        case Mode::TcpServer:
            window_.setPort(ports_.windowServer);
            break;
        case Mode::TcpClient:
            // Re-typed so the press goes where the last aim pointed, whatever the fields hold now.
            window_->ConnectIPAddressEdit->setText(connectAddress_);
            window_.setPort(connectPort_);
            break;
        }
        if (tearDown) {
            expected_.endpoint = Expectations::Endpoint::None;
            pendingSetUp_.reset();
        } else {
            pendingSetUp_ = now;
            if (now == Mode::TcpClient) {
                ++expected_.connectPresses;
                expected_.endpoint = Expectations::Endpoint::None;
            } else if (now == Mode::TcpServer) {
                expected_.endpoint = Expectations::Endpoint::None;
            }
        }
        window_.pressBind();
        // Pressed twice, this reads e.g. "Bind, Disconnect".
        detail += (press ? ", " : "") + std::string(tearDown ? "Disconnect" : now == Mode::TcpClient ? "Connect to " + connectAddress_.toStdString() + ":" + std::to_string(connectPort_) : "Bind");
    }
    return detail;
}

std::string SoakOperator::aimConnect(std::uint32_t choice)
{
    switch (choice % 6) {
    case 0:
    case 1:
        connectAddress_ = kLoopback1;
        connectPort_ = ports_.peerServer;
        break;
    case 2:
    case 3:
        connectAddress_ = kLoopback2;
        connectPort_ = ports_.peerServer;
        break;
    case 4:
        // Its queue is full: the connect stays pending until a later press or a mode change.
        connectAddress_ = kLoopback1;
        connectPort_ = ports_.busy;
        break;
    default:
        connectAddress_ = kLoopback1;
        connectPort_ = ports_.refusing;
        break;
    }
    window_->ConnectIPAddressEdit->setText(connectAddress_);
    window_.setPort(connectPort_);
    return connectAddress_.toStdString() + ":" + std::to_string(connectPort_);
}

std::string SoakOperator::aimDatagrams(std::uint32_t choice)
{
    // The operator types the destination; only in UDP mode does the window let the fields be typed.
    if (mode() != Mode::Udp)
        return "not UDP";
    QString address = choice % 3 == 2 ? kLoopback2 : kLoopback1;
    QString port = QString::number(ports_.receiver);
    switch (choice % 16) {
    case 13:
        address = QStringLiteral("not an address");
        break;
    case 14:
        port = QStringLiteral("port");
        break;
    case 15:
        // A typed broadcast address broadcasts: only where nothing can leave.
        if (isolated_)
            address = QStringLiteral("255.255.255.255");
        break;
    default:
        break;
    }
    window_->TransmitIPAddressComboBox->setEditText(address);
    window_->PortNumberEdit2->setText(port);
    return address.toStdString() + ":" + port.toStdString();
}

// Each text but the empty one starts with a running "txN "; choice % 10 picks empty (0), a run of
// x's (1), a character above Latin-1 (2), device-like bytes (3, 4) or a Latin-1 greeting (5 to 9).
// The number goes up even for the empty text.
QString SoakOperator::transmitText(std::uint32_t choice)
{
    const QString numbered = QStringLiteral("tx%1 ").arg(++texts_);
    switch (choice % 10) {
    case 0:
        return QString();
    case 1:
        // E.g. choice 1231 gives 1000 + 1231 % 3000 = 2231 x's.
        return numbered + QString(static_cast<int>(1000 + choice % 3000), QLatin1Char('x'));
    case 2:
        // Above Latin-1: goes out as '?'.
        return numbered + QStringLiteral("price \u20AC 5");
    case 3:
    case 4:
        return numbered + fromLatin1(traffic::deviceBytes(choice, 40 + choice % 200, false));
    default:
        return numbered + QStringLiteral("hello \xE9t\xE9");
    }
}

bool SoakOperator::transmit(const QString& text)
{
    QPushButton* button = window_->TransmitButton;
    const bool broadcast = mode() == Mode::Udp && window_->BroadcastCheckBox->isChecked();
    // Without a namespace of its own a broadcast could leave the machine: never pressed then.
    if (broadcast && !isolated_)
        return false;
    window_->TransmitEdit->setText(text);
    // The text is typed even when the button cannot be pressed; nothing is counted then.
    if (!button->isVisible() || !button->isEnabled())
        return false;
    // Noted before the click, from the state the press will use.
    noteTransmit(text);
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

// The payload is the text in Latin-1 plus a carriage return when Send Enter is on: "tx4 hi"
// becomes 7 bytes. In UDP mode a datagram is expected only with Broadcast off, a loopback address,
// the receiver's port and a datagram main socket. In server mode a press counts toward
// pressesToDeaf when the chosen slot is connected to a deaf peer.
void SoakOperator::noteTransmit(const QString& text)
{
    ++expected_.transmitPresses;
    ++figures_.transmits;
    const bool enter = window_->SendReturnCheckBox->isChecked();
    figures_.transmitsWithEnter += enter;
    const std::string payload = toLatin1(text) + (enter ? "\r" : "");
    figures_.bytesTransmitted += payload.size();
    const Mode now = mode();
    const net::SOCKET main = window_.state().mainSocket();
    if (now == Mode::Udp) {
        const QString address = window_->TransmitIPAddressComboBox->currentText();
        if (!window_->BroadcastCheckBox->isChecked() && (address == kLoopback1 || address == kLoopback2)
            && window_->PortNumberEdit2->text() == QString::number(ports_.receiver)
            && inspect(window_.sockets(), main).datagram)
            expected_.datagrams[address].push_back(payload);
    } else if (now == Mode::TcpServer) {
        const int tag = window_->portNumber2Tag();
        // Tags outside 0 to MaxConnections - 1 name no slot.
        if (tag >= 0 && tag < net::MaxConnections) {
            const WindowSocket target = inspect(window_.sockets(), window_.state().slot(tag).Socket);
            for (const PeerLink& link : peers_.links()) {
                if (target.connected && link.role == Role::Deaf && link.address == target.peerAddress
                    && link.port == target.peerPort)
                    ++expected_.pressesToDeaf;
            }
        }
    }
}

// setCurrentIndex alone does not emit activated, which is the signal the combo box gives when a
// user picks an entry.
void SoakOperator::pick(int entry)
{
    window_->TransmitIPAddressComboBox->setCurrentIndex(entry);
    emit window_->TransmitIPAddressComboBox->activated(entry);
}

// Matches the address and port at the far end of the entry's slot socket against the peers' links;
// nothing when the entry has no slot, the socket is not connected or no link matches.
std::optional<PeerLink> SoakOperator::linkOfEntry(int entry)
{
    const auto choice = window_.state().slotForListIndex(entry);
    if (!choice)
        return std::nullopt;
    const WindowSocket socket = inspect(window_.sockets(), choice->socket);
    if (!socket.connected)
        return std::nullopt;
    for (const PeerLink& link : peers_.links()) {
        if (link.address == socket.peerAddress && link.port == socket.peerPort)
            return link;
    }
    return std::nullopt;
}

std::string SoakOperator::transmitToChosen(std::uint32_t choice)
{
    const int count = window_->TransmitIPAddressComboBox->count();
    if (count > 0)
        pick(static_cast<int>(choice % static_cast<std::uint32_t>(count)));
    // Shifted so the text is drawn from other bits than the entry.
    const QString text = transmitText(choice >> 8);
    const bool taken = transmit(text);
    return (count > 0 ? "entry " + std::to_string(choice % static_cast<std::uint32_t>(count)) + " of " + std::to_string(count) : "no entry")
        + (taken ? "" : ", not taken");
}

std::string SoakOperator::transmitToDeparted(std::uint32_t choice)
{
    // Bit 0 picks reset or close, the bits above it the entry, and choice >> 4 the text.
    const bool reset = choice & 1;
    std::string detail;
    if (mode() == Mode::TcpServer) {
        const int count = window_->TransmitIPAddressComboBox->count();
        if (count == 0)
            return "no entry";
        const int entry = static_cast<int>((choice >> 1) % static_cast<std::uint32_t>(count));
        pick(entry);
        const auto link = linkOfEntry(entry);
        // Only a client that reads is made to leave; a deaf one, or an entry with no matching
        // link, ends the step without a press.
        if (!link || link->role == Role::Deaf)
            return "entry " + std::to_string(entry) + " is no reading client";
        peers_.leave(link->id, reset);
        detail = std::string(roleName(link->role)) + " of entry " + std::to_string(entry);
    } else if (mode() == Mode::TcpClient) {
        if (!peers_.serverSideLeaves(reset))
            return "no connection";
        detail = "server peer";
    } else {
        return "not TCP";
    }
    // Pressed right after the departure, so the window sends to a client that has just gone.
    transmit(transmitText(choice >> 4));
    return detail + (reset ? " reset" : " closed");
}

// Forces TCP client mode, drops any connection, connects to the busy port, where the connect stays
// pending, and presses Transmit meanwhile.
std::string SoakOperator::transmitWhileConnecting()
{
    chooseProtocol(1);
    chooseArchitecture(0);
    if (window_->BindButton->text() == QLatin1String("Disconnect"))
        pressBind(false);
    connectAddress_ = kLoopback1;
    connectPort_ = ports_.busy;
    pressBind(false);
    // 0x17 % 10 == 3, so the text is device-like bytes.
    return transmit(transmitText(0x17)) ? "pressed" : "not taken";
}

// Picks the first entry whose peer never reads and presses Transmit several times with 32,000
// characters each, to fill that connection.
std::string SoakOperator::transmitToFullPeer(std::uint32_t choice)
{
    if (mode() != Mode::TcpServer)
        return "not a server";
    for (int entry = 0; entry < window_->TransmitIPAddressComboBox->count(); ++entry) {
        const auto link = linkOfEntry(entry);
        if (!link || link->role != Role::Deaf)
            continue;
        pick(entry);
        // 4 to 11 presses.
        const int presses = static_cast<int>(choice % 8) + 4;
        for (int press = 0; press < presses; ++press)
            transmit(QString(kFullPeerText, QLatin1Char('f')));
        return std::to_string(presses) + " presses of " + std::to_string(kFullPeerText) + " characters to entry "
            + std::to_string(entry);
    }
    return "no client that does not read";
}

std::string SoakOperator::openAndCloseAbout(std::uint32_t choice)
{
    // closer picks OK, the close box or Escape; after is 0 to 299 ms once the box shows.
    const int closer = static_cast<int>(choice % 3);
    const int after = static_cast<int>((choice >> 2) % 300);
    // The menu opens the box by a queued call, and the box is modal: the operator's next step
    // waits until it has been shown and closed again, the traffic does not. The closer waits for
    // the box to show; should it miss, the run goes on (and the check of the box's state reports it).
    const auto closed = std::make_shared<bool>(false);
    const QMetaObject::Connection finished
        = QObject::connect(AboutForm, &QDialog::finished, AboutForm, [closed] { *closed = true; });
    // Reschedules itself every 10 ms until the box shows; it holds itself only weakly, so once
    // this call returns and the shared pointer goes, a closer still waiting stops rescheduling.
    const auto close = std::make_shared<std::function<void()>>();
    *close = [closer, after, weak = std::weak_ptr(close)] {
        if (!AboutForm->isVisible()) {
            if (const auto again = weak.lock())
                QTimer::singleShot(10, AboutForm, *again);
            return;
        }
        QTimer::singleShot(after, AboutForm, [closer] {
            if (closer == 0)
                QTest::mouseClick(AboutForm->BitBtn1, Qt::LeftButton);
            else if (closer == 1)
                AboutForm->close();
            else
                QTest::keyClick(AboutForm, Qt::Key_Escape);
        });
        // Rejects the box 5 s later if the chosen way of closing did not take.
        QTimer::singleShot(after + 5000, AboutForm, [] {
            if (AboutForm->isVisible())
                AboutForm->done(QDialog::Rejected);
        });
    };
    // Queued before the menu is triggered, so it runs inside the event loop the modal box keeps
    // turning.
    QTimer::singleShot(0, AboutForm, *close);
    window_->About1->trigger();
    // Waits up to 30 s for finished; the connection is dropped afterwards so a later close does
    // not touch this call's flag.
    const bool shown = waitUntil([&] { return *closed; }, 30000);
    QObject::disconnect(finished);
    const std::string how = closer == 0 ? "OK" : closer == 1 ? "close box" : "Escape";
    return shown ? how + " after " + std::to_string(after) + " ms" : "never shown";
}

// Notes each new log line and settles the pending set-up: a listening or connected line becomes
// the expected endpoint only when it answers the mode pending, and each such line, or a bind
// failure, ends the pending state.
void SoakOperator::absorbLog()
{
    for (const LogLine& line : log_.read()) {
        opLog_.note("log: " + line.line.toStdString());
        switch (line.kind) {
        case LineKind::UdpListening:
            if (pendingSetUp_ == Mode::Udp)
                expected_.endpoint = Expectations::Endpoint::UdpBound;
            pendingSetUp_.reset();
            break;
        case LineKind::TcpListening:
            if (pendingSetUp_ == Mode::TcpServer)
                expected_.endpoint = Expectations::Endpoint::ServerListening;
            pendingSetUp_.reset();
            break;
        case LineKind::Connected:
            if (pendingSetUp_ == Mode::TcpClient)
                expected_.endpoint = Expectations::Endpoint::ClientConnected;
            pendingSetUp_.reset();
            break;
        case LineKind::ConnectFailed:
            // A press given up is answered when the next press or a mode change gives it up.
            if (line.code != 125)
                pendingSetUp_.reset();
            break;
        case LineKind::BindFailed:
            pendingSetUp_.reset();
            break;
        default:
            break;
        }
    }
}

} // namespace soak
