#pragma once

#include "tests/soak/devicepeers.h"
#include "tests/soak/logwatch.h"
#include "tests/soak/oplog.h"
#include "tests/soak/schedule.h"
#include "tests/soak/soakfigures.h"

#include <QString>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TestWindow;

namespace soak {

/// What the operator's steps so far lead the checks to expect.
struct Expectations {
    /// Transmit presses that the window took (the button was shown and enabled), and those aimed
    /// at a client that does not read, which may stay unanswered while its connection is full.
    int transmitPresses = 0;
    int pressesToDeaf = 0;
    /// Set-up presses in TCP client mode: each ends in one answer.
    int connectPresses = 0;
    /// Datagrams that Transmit presses aimed from a UDP socket at a receiver, by its address text
    /// (a press may yet be cancelled by a mode change, or refused).
    std::map<QString, std::vector<std::string>> datagrams;

    /// The endpoint the last set-up press of the mode shown made, when it succeeded and no mode
    /// change came after it.
    enum class Endpoint { None, UdpBound, ServerListening, ClientConnected };
    Endpoint endpoint = Endpoint::None;
};

/// The operator: runs each step of the schedule on the real window, as its own clicks and typing
/// would, and keeps what the checks need to know of them.
class SoakOperator final {
public:
    SoakOperator(TestWindow& window, DevicePeers& peers, LogWatch& log, const Ports& ports, bool isolated,
        SoakFigures& figures, OpLog& opLog);

    /// Every field that names an address names loopback: no step may reach any other host.
    void keepToLoopback();
    void run(const Op& op, int phase, int step);
    /// Reads the log lines added since the last look into what the steps expect.
    void absorbLog();
    const Expectations& expectations() const { return expected_; }
    Mode mode() const;
    /// The operator picks list entry `entry` with the mouse.
    void pick(int entry);
    /// Transmit pressed with `text`; false when the button did not take the press.
    bool transmit(const QString& text);

private:
    std::string perform(const Op& op);
    void chooseProtocol(int index);
    void chooseArchitecture(int index);
    std::string pressBind(bool twice);
    std::string aimConnect(std::uint32_t choice);
    std::string aimDatagrams(std::uint32_t choice);
    std::string transmitToChosen(std::uint32_t choice);
    std::string transmitToDeparted(std::uint32_t choice);
    std::string transmitWhileConnecting();
    std::string transmitToFullPeer(std::uint32_t choice);
    std::string openAndCloseAbout(std::uint32_t choice);
    QString transmitText(std::uint32_t choice);
    /// The peer link behind list entry `entry`, if the entry maps to a live client of a peer.
    std::optional<PeerLink> linkOfEntry(int entry);
    void noteTransmit(const QString& text);

    TestWindow& window_;
    DevicePeers& peers_;
    LogWatch& log_;
    const Ports ports_;
    const bool isolated_;
    SoakFigures& figures_;
    OpLog& opLog_;
    Expectations expected_;
    /// Where the next Connect goes.
    QString connectAddress_ = QStringLiteral("127.0.0.1");
    std::uint16_t connectPort_ = 0;
    /// What the pending set-up press was for.
    std::optional<Mode> pendingSetUp_;
    std::uint64_t texts_ = 0;
};

} // namespace soak
