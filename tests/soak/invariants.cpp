/*
 * Runs the checks that must hold after each phase and returns the first one that fails, as text.
 * `check` first polls a set of settling checks through `settle` until all of them hold or the
 * patience runs out; a log fault fails at once. It then runs four more checks once each, in order.
 * `measureBaseline` must be called while no endpoint is open, because the descriptor and thread
 * checks measure against what it records. Every check that passes, and every peak seen, is added
 * to the shared `SoakFigures`.
 */
#include "tests/soak/invariants.h"

#include "bench/processfigures.h"
#include "display/datadisplay.h"
#include "display/linebuffer.h"
#include "tests/soak/windowsocket.h"
#include "tests/support/processcounts.h"
#include "tests/support/testwindow.h"
#include "ui/taboutform.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <set>

namespace soak {

namespace {

using namespace std::chrono_literals;

/// How long the window may take to finish what the last steps began: generous, for a sanitizer
/// build on a busy machine. Only a window that never gets there fails.
constexpr int kPatienceMs = 30000;
/// The slot workers, and a fixed few: a receive worker, a connect, senders, Qt's own.
constexpr int kWorkerThreadsMost = net::MaxConnections + 6;
// Most lines the log widget may hold; `ceilingsHold` fails once its block count goes above this.
constexpr int kLogCeiling = 20000;
// Most resident memory, in MB, that `memoryBounded` allows; it is enforced only when
// `kMeasuresMemory` is true.
constexpr double kResidentMostMB = 80;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitizer keeps shadow memory and freed blocks for itself: the bound is the plain build's.
constexpr bool kMeasuresMemory = false;
#else
// In a plain build the bound is enforced; the peak is recorded in either build.
constexpr bool kMeasuresMemory = true;
#endif

// Formats an IPv4 address as dotted text; `address` must be in network byte order, as `inet_ntop`
// reads it. The buffer starts zeroed, so a failed conversion gives an empty string.
QString dotted(std::uint32_t address)
{
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, text, sizeof text);
    return QString::fromLatin1(text);
}

// Converts a `QString` to a `std::string` for the failure messages.
std::string text(const QString& value)
{
    return value.toStdString();
}

// Every role except `Deaf` reads what it is sent, so only a marker to a `Deaf` client is not
// awaited.
bool reads(Role role)
{
    return role != Role::Deaf;
}

} // namespace

// Keeps references to the window, the peers, the watchers, the operator and the figures, so all of
// them must outlive this object; `ports` is copied.
Invariants::Invariants(TestWindow& window, DevicePeers& peers, DisplayWatch& display, LogWatch& log,
    SoakOperator& op, const Ports& ports, SoakFigures& figures)
    : window_(window)
    , peers_(peers)
    , display_(display)
    , log_(log)
    , operator_(op)
    , ports_(ports)
    , figures_(figures)
{
}

// Later checks subtract these counts: `descriptorsBack` subtracts the non-socket descriptors and
// `threadsBounded` subtracts the threads. A baseline taken with sockets open would hide that many.
void Invariants::measureBaseline()
{
    baselineOthers_ = windowDescriptors().others;
    baselineThreads_ = threadCount();
}

// Collects the handles in a set, so a handle held in two places counts once. Handle 0 means none,
// and a handle counts only while the socket table still has a descriptor for it.
int Invariants::openHandles() const
{
    std::set<net::SOCKET> open;
    const net::EndpointState& state = window_.state();
    const auto count = [&](net::SOCKET handle) {
        if (handle != 0 && window_.sockets().descriptor(handle))
            open.insert(handle);
    };
    count(state.mainSocket());
    // A connect still in progress holds a socket too.
    count(window_->engine()->pendingConnect);
    for (int slot = 0; slot < net::MaxConnections; ++slot)
        count(state.slot(slot).Socket);
    return static_cast<int>(open.size());
}

// Reads the peers' count both before and after the process snapshot. A peer that opens or closes a
// socket in between makes the subtraction wrong, so the loop retries until both reads agree. Only
// sockets are adjusted; `others` is left as the process reports it.
ProcessDescriptors Invariants::windowDescriptors() const
{
    // The peers run in this process too: theirs are taken off, read again until they hold still.
    for (;;) {
        const int peers = peers_.descriptors();
        ProcessDescriptors all = processDescriptors();
        if (peers_.descriptors() == peers) {
            all.sockets -= peers;
            return all;
        }
    }
}

// Each round first absorbs new log lines, then runs the checks in order and stops at the first one
// that fails, so the later checks are not evaluated that round. When the patience runs out, the
// failure of the last round is returned.
std::optional<std::string> Invariants::settle(const std::vector<Check>& checks)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        operator_.absorbLog();
        // A line no step can explain fails at once: waiting does not take it back.
        if (auto unexpected = logIsExpected())
            return unexpected;
        std::optional<std::string> failed;
        for (const Check& check : checks) {
            if ((failed = check()))
                break;
        }
        if (!failed)
            return std::nullopt;
        if (waited.elapsed() > kPatienceMs)
            return failed;
        // `qWait` processes events while it waits, so the window can finish its work between
        // rounds.
        QTest::qWait(20);
    }
}

std::optional<std::string> Invariants::check(const Phase& phase)
{
    // The display applies its ceiling once a frame: a check that came between two frames waits for
    // the next one.
    const std::vector<Check> settling = {[this] { return serverMatchesItsClients(); },
        [this] { return clientMatchesItsConnection(); }, [this] { return udpEndpointIsBound(); },
        [this] { return transmitsAnswered(); }, [this] { return connectsAnswered(); },
        [this] { return datagramsDelivered(); }, [this] { return descriptorsBack(); },
        [this] { return threadsBounded(); }, [this] { return ceilingsHold(); }};
    if (auto failed = settle(settling))
        return failed;
    // The log was checked with them.
    figures_.checksPassed += static_cast<int>(settling.size()) + 1;
    // These checks are not retried. The first one that fails is returned, and only the checks
    // before it have been counted as passed.
    const std::function<std::optional<std::string>()> once[] = {[&] { return markersReachTheirClients(phase); },
        [this] { return displayMatchesModel(); }, [this] { return memoryBounded(); },
        [this] { return windowAnswers(); }};
    for (const auto& check : once) {
        if (auto failed = check())
            return failed;
        ++figures_.checksPassed;
    }
    return std::nullopt;
}

std::optional<std::string> Invariants::logIsExpected()
{
    if (const auto& fault = log_.fault())
        return *fault;
    return std::nullopt;
}

std::optional<std::string> Invariants::serverMatchesItsClients()
{
    // This applies only while the operator is in TCP server mode and expects the server to be
    // listening.
    if (operator_.mode() != Mode::TcpServer
        || operator_.expectations().endpoint != Expectations::Endpoint::ServerListening)
        return std::nullopt;
    const WindowSocket listener = inspect(window_.sockets(), window_.state().mainSocket());
    if (!listener.listening || listener.localPort != ports_.windowServer)
        return "the server's MainSocket does not listen on its port";

    // Each connected slot holds a live client of a peer, and every client is served unless fifteen
    // already are. A listed client has an entry of its own; a client of a run before a mode change
    // that its worker still serves has none (the change cleared the list) and is not counted.
    const std::vector<PeerLink> links = peers_.links();
    // Counts the peers' client links, meaning every link except the server side of a connection
    // the window made as a client.
    int clients = 0;
    for (const PeerLink& link : links)
        clients += link.role != Role::ServerSide;
    QComboBox* list = window_->TransmitIPAddressComboBox;
    std::set<int> entries;
    int connected = 0;
    for (int index = 0; index < net::MaxConnections; ++index) {
        const net::CLIENTS slot = window_.state().slot(index);
        if (slot.Socket == 0)
            continue;
        ++connected;
        const WindowSocket socket = inspect(window_.sockets(), slot.Socket);
        // A slot's connection matches a link only if its socket is connected and both the peer
        // address and the port agree.
        const auto link = std::find_if(links.begin(), links.end(), [&](const PeerLink& each) {
            return socket.connected && each.address == socket.peerAddress && each.port == socket.peerPort;
        });
        if (link == links.end())
            return "slot " + std::to_string(index) + " holds a connection that no live client has";
        if (slot.ListIndex < 0)
            continue;
        // Each recorded list index must lie within the combo box and must be recorded by no other
        // slot.
        if (slot.ListIndex >= list->count() || !entries.insert(slot.ListIndex).second)
            return "slot " + std::to_string(index) + " records list entry " + std::to_string(slot.ListIndex)
                + " of " + std::to_string(list->count()) + ", or one another slot records";
        if (list->itemText(slot.ListIndex) != dotted(link->address))
            return "list entry " + std::to_string(slot.ListIndex) + " reads " + text(list->itemText(slot.ListIndex))
                + ", its client is " + text(dotted(link->address));
    }
    const int listed = static_cast<int>(entries.size());
    // Every list entry must be recorded by some slot; an entry that no slot records fails here.
    if (list->count() != listed)
        return std::to_string(list->count()) + " list entries for " + std::to_string(listed) + " clients of this run";
    // Example: with 17 client links and a `net::MaxConnections` of 15, exactly 15 slots must be
    // connected.
    if (connected != std::min(clients, net::MaxConnections))
        return std::to_string(connected) + " clients served while " + std::to_string(clients) + " are connected";
    // A Bind with clients connected counts them out and starts a new run; they stay listed.
    if (window_.state().connectionCount() < 0 || window_.state().connectionCount() > listed)
        return "ConnectionCount " + std::to_string(window_.state().connectionCount()) + " for " + std::to_string(listed)
            + " listed clients";
    QPushButton* transmit = window_->TransmitButton;
    // Transmit must stay visible, and it must be enabled exactly when at least one slot is
    // connected.
    if (!transmit->isVisible() || transmit->isEnabled() != (connected > 0))
        return "Transmit is " + std::string(transmit->isEnabled() ? "enabled" : "disabled") + " with "
            + std::to_string(connected) + " clients connected";
    return std::nullopt;
}

std::optional<std::string> Invariants::clientMatchesItsConnection()
{
    if (operator_.mode() != Mode::TcpClient)
        return std::nullopt;
    const WindowSocket main = inspect(window_.sockets(), window_.state().mainSocket());
    // The connection counts as live when MainSocket is connected and some server-side peer link
    // was reached from MainSocket's local port.
    bool live = false;
    for (const PeerLink& link : peers_.links())
        live = live || (link.role == Role::ServerSide && main.connected && link.windowPort == main.localPort);
    // The Bind button's caption is read as the window's own claim that it is connected.
    const bool disconnectShown = window_->BindButton->text() == QLatin1String("Disconnect");
    QPushButton* transmit = window_->TransmitButton;
    if (disconnectShown && !live)
        return "the button reads Disconnect, but MainSocket holds no open connection";
    if (disconnectShown && (!transmit->isVisible() || !transmit->isEnabled()))
        return "connected, but Transmit is not enabled";
    // The connection the last press made is still open: the window must say so.
    if (operator_.expectations().endpoint == Expectations::Endpoint::ClientConnected && live
        && (!disconnectShown || !transmit->isEnabled()))
        return "the connection is open, but the button reads " + text(window_->BindButton->text())
            + " and Transmit is " + (transmit->isEnabled() ? "enabled" : "disabled");
    return std::nullopt;
}

std::optional<std::string> Invariants::udpEndpointIsBound()
{
    // This applies only in UDP mode while the operator expects the socket to be bound.
    if (operator_.mode() != Mode::Udp || operator_.expectations().endpoint != Expectations::Endpoint::UdpBound)
        return std::nullopt;
    const WindowSocket main = inspect(window_.sockets(), window_.state().mainSocket());
    if (!main.open || !main.datagram || main.localPort != ports_.windowUdp)
        return "MainSocket is not the UDP socket bound to its port";
    if (!window_->TransmitButton->isVisible() || !window_->TransmitButton->isEnabled())
        return "a UDP socket is bound, but Transmit is not enabled";
    return std::nullopt;
}

// Every answer to a Transmit press is a log line. More answers than presses fails. Presses may go
// unanswered only up to the number sent to a deaf client. Example: 10 presses, 7 answers and 2 to
// a deaf client leave 3 unanswered, which is more than 2 and fails.
std::optional<std::string> Invariants::transmitsAnswered()
{
    const Expectations& expected = operator_.expectations();
    const int answers = log_.sendAnswers();
    if (answers > expected.transmitPresses)
        return std::to_string(answers) + " send reports for " + std::to_string(expected.transmitPresses) + " Transmit presses";
    if (expected.transmitPresses - answers > expected.pressesToDeaf)
        return std::to_string(expected.transmitPresses - answers) + " Transmit presses unanswered, "
            + std::to_string(expected.pressesToDeaf) + " of them to a client that does not read";
    return std::nullopt;
}

std::optional<std::string> Invariants::connectsAnswered()
{
    // A connect still pending has not been answered yet. Example: 4 presses with one pending need
    // exactly 3 answers.
    const int pending = window_->engine()->pendingConnect != 0 ? 1 : 0;
    const int presses = operator_.expectations().connectPresses;
    if (log_.connectAnswers() != presses - pending)
        return std::to_string(log_.connectAnswers()) + " answers to " + std::to_string(presses) + " Connect presses, "
            + std::to_string(pending) + " pending";
    return std::nullopt;
}

std::optional<std::string> Invariants::datagramsDelivered()
{
    // Each datagram that arrived is one a press sent; each press that did not arrive was cancelled
    // by a mode change or refused by a full queue, which sends nothing.
    const int unsent = log_.count(LineKind::SendtoFailed, ECANCELED) + log_.count(LineKind::SendtoFailed, ENOBUFS);
    std::size_t missing = 0;
    for (const auto& [address, sent] : operator_.expectations().datagrams) {
        std::uint32_t network = 0;
        ::inet_pton(AF_INET, qPrintable(address), &network);
        std::vector<std::string> received = peers_.datagramsAt(network);
        std::vector<std::string> pressed = sent;
        // Both lists are sorted so that `std::includes` tests multiset inclusion: a payload
        // received twice needs two presses that sent it.
        std::sort(received.begin(), received.end());
        std::sort(pressed.begin(), pressed.end());
        if (!std::includes(pressed.begin(), pressed.end(), received.begin(), received.end()))
            return "a datagram received at " + text(address) + " that no press sent";
        // Because of the inclusion above, `received` is never longer than `pressed`, so this
        // subtraction cannot wrap.
        missing += pressed.size() - received.size();
        if (missing > static_cast<std::size_t>(unsent))
            return std::to_string(received.size()) + " datagrams received at " + text(address) + " for "
                + std::to_string(pressed.size()) + " sent there, and " + std::to_string(unsent)
                + " presses cancelled or refused";
    }
    return std::nullopt;
}

std::optional<std::string> Invariants::descriptorsBack()
{
    // One socket for each handle the engine holds open, and beside them what the socket layer
    // keeps for each: nothing leaks, whatever the steps did.
    const ProcessDescriptors held = windowDescriptors();
    const int handles = openHandles();
    // The peak is recorded before the checks, so a failing round still counts toward it.
    figures_.peakDescriptors = std::max(figures_.peakDescriptors, held.sockets + held.others);
    if (held.sockets != handles)
        return "the window holds " + std::to_string(held.sockets) + " sockets for " + std::to_string(handles)
            + " open handles";
    const int beside = held.others - baselineOthers_;
    // The per-handle share is learnt the first time handles are open and the excess divides
    // evenly. Example: a baseline of 5, 11 others now and 3 handles give 2 per handle. Until it is
    // learnt, `value_or(0)` requires no excess at all.
    if (!othersPerHandle_ && handles > 0 && beside >= 0 && beside % handles == 0)
        othersPerHandle_ = beside / handles;
    if (beside != othersPerHandle_.value_or(0) * handles)
        return "the window holds " + std::to_string(held.others) + " other descriptors with " + std::to_string(handles)
            + " open handles, " + std::to_string(baselineOthers_) + " with none, "
            + (othersPerHandle_ ? std::to_string(*othersPerHandle_) : std::string("?")) + " for each handle";
    return std::nullopt;
}

std::optional<std::string> Invariants::threadsBounded()
{
    // Counts the threads above the baseline; each peak is recorded even when it passes the bound.
    const int workers = threadCount() - baselineThreads_;
    figures_.peakThreads = std::max(figures_.peakThreads, workers);
    if (workers > kWorkerThreadsMost)
        return std::to_string(workers) + " worker threads, at most " + std::to_string(kWorkerThreadsMost) + " expected";
    return std::nullopt;
}

std::optional<std::string> Invariants::markersReachTheirClients(const Phase& phase)
{
    if (operator_.mode() != Mode::TcpServer
        || operator_.expectations().endpoint != Expectations::Endpoint::ServerListening)
        return std::nullopt;
    // A marker to each listed entry: exactly that entry's client gets it.
    std::vector<std::pair<std::string, PeerLink>> sent;
    const std::vector<PeerLink> links = peers_.links();
    for (int entry = 0; entry < window_->TransmitIPAddressComboBox->count(); ++entry) {
        const auto choice = window_.state().slotForListIndex(entry);
        // An entry with no slot is inspected as handle 0, which is not connected, so it matches no
        // link.
        const WindowSocket socket = inspect(window_.sockets(), choice ? choice->socket : 0);
        const auto link = std::find_if(links.begin(), links.end(), [&](const PeerLink& each) {
            return socket.connected && each.address == socket.peerAddress && each.port == socket.peerPort;
        });
        if (link == links.end())
            return "list entry " + std::to_string(entry) + " maps to no live client";
        // Example: phase 3, entry 2 gives "MK3.2.". The trailing dot stops "MK3.1." from being
        // found inside "MK3.12.".
        const std::string marker = "MK" + std::to_string(phase.index) + "." + std::to_string(entry) + ".";
        // Selects the entry in the list first, so the marker goes to that entry's client.
        operator_.pick(entry);
        if (!operator_.transmit(QString::fromStdString(marker)))
            return "Transmit did not take the marker for entry " + std::to_string(entry);
        sent.emplace_back(marker, *link);
    }
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        std::optional<std::string> missing;
        const std::vector<PeerLink> now = peers_.links(true);
        for (const auto& [marker, target] : sent) {
            for (const PeerLink& link : now) {
                const bool got = link.received.find(marker) != std::string::npos;
                // A marker found at any other link fails at once, without waiting.
                if (got && link.id != target.id)
                    return "the marker for " + std::string(roleName(target.role)) + " " + text(dotted(target.address))
                        + ":" + std::to_string(target.port) + " reached " + roleName(link.role) + " "
                        + text(dotted(link.address)) + ":" + std::to_string(link.port);
                // A marker is awaited only at its own target, and only if that target reads and
                // its `sendingShut` was not set in the snapshot taken before the sends.
                if (!got && link.id == target.id && reads(target.role) && !target.sendingShut)
                    missing = "the marker for " + std::string(roleName(target.role)) + " " + text(dotted(target.address))
                        + ":" + std::to_string(target.port) + " never arrived";
            }
        }
        if (!missing) {
            // Markers are added to the figures only when every awaited one has arrived.
            figures_.markers += sent.size();
            return std::nullopt;
        }
        if (waited.elapsed() > kPatienceMs)
            return missing;
        QTest::qWait(20);
    }
}

std::optional<std::string> Invariants::displayMatchesModel()
{
    // A source fault is reported even while the model is not following.
    if (const auto& fault = display_.sourceFault())
        return *fault;
    if (!display_.following())
        return std::nullopt;
    const DisplayWatch::Comparison comparison = display_.compare(std::chrono::milliseconds(kPatienceMs));
    // A comparison that could not be made is counted as skipped and does not fail.
    if (!comparison.compared) {
        ++figures_.displayComparisonsSkipped;
        return std::nullopt;
    }
    ++figures_.displayComparisons;
    return comparison.fault;
}

std::optional<std::string> Invariants::ceilingsHold()
{
    // The display's bound is `LineBuffer::kCeiling`; the log's bound is `kLogCeiling`.
    if (window_->displayLineCount() > LineBuffer::kCeiling)
        return "the display holds " + std::to_string(window_->displayLineCount()) + " lines";
    if (window_->WinsockMemo->document()->blockCount() > kLogCeiling)
        return "the log holds " + std::to_string(window_->WinsockMemo->document()->blockCount()) + " lines";
    return std::nullopt;
}

std::optional<std::string> Invariants::memoryBounded()
{
    // Resident memory is measured and its peak recorded on every call; only the bound depends on
    // the build.
    const double resident = processfigures::residentMB();
    figures_.peakResidentMB = std::max(figures_.peakResidentMB, resident);
    if (kMeasuresMemory && resident > kResidentMostMB)
        return "resident memory " + std::to_string(resident) + " MB";
    return std::nullopt;
}

std::optional<std::string> Invariants::windowAnswers()
{
    // An open modal dialog fails at once.
    if (QApplication::activeModalWidget())
        return "a modal window is still open: " + text(QApplication::activeModalWidget()->windowTitle());
    // A posted event runs: the UI thread is not stuck. How late it runs is a figure, not a check.
    const auto answered = std::make_shared<bool>(false);
    QTimer::singleShot(0, &window_.window(), [answered] { *answered = true; });
    if (!waitUntil([&] { return *answered; }, kPatienceMs))
        return "the window does not answer";
    return std::nullopt;
}

} // namespace soak
