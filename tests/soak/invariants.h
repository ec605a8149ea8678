#pragma once

#include "tests/soak/devicepeers.h"
#include "tests/soak/displaywatch.h"
#include "tests/soak/logwatch.h"
#include "tests/soak/processdescriptors.h"
#include "tests/soak/schedule.h"
#include "tests/soak/soakfigures.h"
#include "tests/soak/soakoperator.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class TestWindow;

namespace soak {

/// What must hold after every phase, checked against the window and the sockets once the peers
/// are still: the first that does not, or nothing.
class Invariants final {
public:
    Invariants(TestWindow& window, DevicePeers& peers, DisplayWatch& display, LogWatch& log, SoakOperator& op,
        const Ports& ports, SoakFigures& figures);

    /// What the process holds with no endpoint: descriptors and threads later checks come back to.
    void measureBaseline();
    std::optional<std::string> check(const Phase& phase);

private:
    using Check = std::function<std::optional<std::string>()>;

    /// Runs `checks` until all hold, for at most the patience: the window finishes what the
    /// last steps began (departures, answers, closes) on its own time.
    std::optional<std::string> settle(const std::vector<Check>& checks);

    std::optional<std::string> logIsExpected();
    std::optional<std::string> serverMatchesItsClients();
    std::optional<std::string> clientMatchesItsConnection();
    std::optional<std::string> udpEndpointIsBound();
    std::optional<std::string> transmitsAnswered();
    std::optional<std::string> connectsAnswered();
    std::optional<std::string> datagramsDelivered();
    std::optional<std::string> descriptorsBack();
    std::optional<std::string> threadsBounded();
    std::optional<std::string> markersReachTheirClients(const Phase& phase);
    std::optional<std::string> displayMatchesModel();
    std::optional<std::string> ceilingsHold();
    std::optional<std::string> memoryBounded();
    std::optional<std::string> windowAnswers();

    /// The handles the engine holds open: MainSocket, the slots' connections, a pending connect.
    int openHandles() const;
    /// The window's descriptors: the process's, less the peers' sockets.
    ProcessDescriptors windowDescriptors() const;

    TestWindow& window_;
    DevicePeers& peers_;
    DisplayWatch& display_;
    LogWatch& log_;
    SoakOperator& operator_;
    const Ports ports_;
    SoakFigures& figures_;
    /// What the window holds with no socket open.
    int baselineOthers_ = 0;
    int baselineThreads_ = 0;
    /// What the socket layer keeps beside each socket (its wake-up descriptors): learnt from the
    /// first check with a socket open, and held to from then on.
    std::optional<int> othersPerHandle_;
};

} // namespace soak
