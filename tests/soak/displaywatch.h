#pragma once

#include "net/console.h"
#include "tests/soak/referencemodel.h"
#include "tests/soak/streamregistry.h"

#include <QObject>

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

class TForm1;

namespace soak {

/// Stands between the engine's output queue and the window: every event goes on to the window as
/// before, and each append the display is given is also traced to its source and, while the model
/// follows, handed to the reference model.
class DisplayWatch final : public QObject, public net::Console {
    Q_OBJECT

public:
    DisplayWatch(TForm1& form, const StreamRegistry& streams);
    ~DisplayWatch() override;

    /// From the next Clear Screen on, the model follows the display; off: it stops following.
    void follow(bool on);
    bool following() const { return following_; }

    struct Comparison {
        /// False when the model was not following or could not keep up.
        bool compared = false;
        std::optional<std::string> fault;
    };
    /// The display's text now against the model's after the same appends.
    Comparison compare(std::chrono::milliseconds patience);
    /// The first shown piece that matched no stream or datagram, if any.
    const std::optional<std::string>& sourceFault() const { return sourceFault_; }

    std::uint64_t appends() const { return appends_; }
    std::uint64_t bytesShown() const { return bytesShown_; }
    std::uint64_t streamPieces() const { return streamPieces_; }
    std::uint64_t datagramsShown() const { return datagramsShown_; }

    void logLine(const std::string& line) override;
    void appendToDisplay(const std::string& text) override;
    void refused(const std::string& message) override;
    void socketCreated() override;
    void awaitingFirstClient() override;
    void connected(const std::string& address, const std::string& portText) override;
    void connectionEnded(const std::string& line) override;
    void clientJoined(const std::string& peer) override;
    void clientLeft(int slot, int position, bool wasLast, const std::string& line) override;

private:
    void traceSource(const std::string& text);
    bool fromStream(const std::string& text, int alphabet);
    void fromDatagram(const std::string& text);
    void cleared();

    TForm1& form_;
    net::Console& window_;
    const StreamRegistry& streams_;
    ReferenceModel model_;
    bool following_ = false;
    bool modelActive_ = false;
    /// How much of each stream the display has shown.
    std::map<std::uint64_t, std::uint64_t> shown_;
    /// The last datagram number shown from senders 1 and 2.
    std::array<std::optional<std::uint64_t>, 3> lastDatagram_;
    std::optional<std::string> sourceFault_;
    std::uint64_t appends_ = 0;
    std::uint64_t bytesShown_ = 0;
    std::uint64_t streamPieces_ = 0;
    std::uint64_t datagramsShown_ = 0;
};

} // namespace soak
