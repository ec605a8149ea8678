#pragma once

#include "registry/registryhive.h"
#include "tests/support/faultysocketapi.h"
#include "tests/support/logtail.h"
#include "ui/windows.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <string>

/// The real main window and About box on the offscreen platform, over the real socket library
/// (with its fault switches) and an in-memory registry.
class TestWindow final {
public:
    /// `prepare` runs before the window is created, so start-up faults can be switched on.
    explicit TestWindow(net::RegistryHive hive = net::RegistryHive(),
        const std::function<void(FaultySocketApi&)>& prepare = {});
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    TForm1& window() { return windows_->form(); }
    TForm1* operator->() { return &windows_->form(); }
    FaultySocketApi& sockets() { return *sockets_; }
    net::EndpointState& state() { return windows_->form().engine()->state; }

    QStringList log() const;
    /// Counts the log lines from now on that match `pattern`, reading each line once.
    LogCount logCount(const QRegularExpression& pattern) const;
    /// Waits until the log holds `line` (the whole line), processing events meanwhile.
    bool waitForLog(const QString& line, int timeoutMs = 5000) const;
    /// Waits until the display's text is `text`.
    bool waitForDisplay(const std::string& text, int timeoutMs = 5000) const;

    /// The controls put into a mode by the operator's own clicks.
    void chooseProtocol(int index);
    void chooseArchitecture(int index);
    void setPort(std::uint16_t port);
    void pressBind();
    void pressTransmit();
    /// The operator points a TCP client at `port` on 127.0.0.1: protocol, architecture, address,
    /// port; Connect is left to the test.
    void aimAtServer(std::uint16_t port);
    /// The operator sets up a UDP socket, or a TCP server, on `port`: protocol, port, Bind. True
    /// once the window reports a new endpoint listening.
    bool listenUdp(std::uint16_t port);
    bool listenTcp(std::uint16_t port);
    /// Listens on a port of the kernel's choosing (port 0), which no other program can hold, and
    /// then shows that port in PortNumberEdit as if the operator had typed it: the port, or 0 when
    /// no endpoint came up.
    std::uint16_t listenUdpOnFreePort();
    std::uint16_t listenTcpOnFreePort();
    /// The local port of MainSocket, or 0.
    std::uint16_t boundPort() const;

private:
    bool listen(int protocol, std::uint16_t port, const QString& report);
    std::uint16_t listenOnFreePort(int protocol, const QString& report);

    std::shared_ptr<FaultySocketApi> sockets_;
    std::unique_ptr<Windows> windows_;
};

/// Waits, processing events, until `condition` holds.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
