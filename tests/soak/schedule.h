#pragma once

#include "tests/soak/seededrandom.h"

#include <cstdint>
#include <string>
#include <vector>

namespace soak {

/// One step of the operator.
enum class OpKind {
    ChooseUdp,
    ChooseTcp,
    ChooseClient,
    ChooseServer,
    Bind,
    BindTwice,
    AimConnect,
    AimDatagrams,
    Transmit,
    ToggleSendEnter,
    TransmitToChosen,
    TransmitToDeparted,
    TransmitWhileConnecting,
    TransmitToFullPeer,
    ClearScreen,
    About,
    PickTarget,
    ToggleBroadcast,
    ToggleWinsockStatus,
    Pause,
};
inline constexpr int kOpKinds = static_cast<int>(OpKind::Pause) + 1;
const char* opName(OpKind kind);

/// A step and the seeded choices it makes when it runs (which entry, which peer, how long a text),
/// then how long the window runs on its own before the next step.
struct Op {
    OpKind kind;
    std::uint32_t choice;
    int pauseMs;
};

/// The device-like peers of a phase.
struct PeerPlan {
    int streamers = 0;
    int churners = 0;
    int resetters = 0;
    int halfClosers = 0;
    int deaf = 0;
    /// Clients that connect and stay: with the others, enough of them fill the table and wait.
    int holders = 0;
    int udpSenders = 0;
    /// Streams and datagrams as fast as the window takes them; else paced.
    bool fullSpeed = false;
};

enum class Mode { Udp, TcpClient, TcpServer };
const char* modeName(Mode mode);

struct Phase {
    int index = 0;
    /// The mode its first steps set up.
    Mode mode = Mode::Udp;
    /// Full-speed traffic. Other phases start with Clear Screen and their display is compared with
    /// the reference model at their end.
    bool flood = false;
    PeerPlan peers;
    std::vector<Op> ops;
};

/// Phase after phase, a function of the seed alone.
class Schedule final {
public:
    explicit Schedule(std::uint64_t seed);
    Phase next();

private:
    PeerPlan peerPlan(Mode mode, bool flood);
    void setUp(Phase& phase);
    Op randomOp();
    Op op(OpKind kind);

    SeededRandom random_;
    int phases_ = 0;
};

} // namespace soak
