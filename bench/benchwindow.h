#pragma once

#include "sockets/posixsocketapi.h"
#include "ui/windows.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string_view>

/// The real main window and About box, built as the program's start-up builds them, and put into
/// a mode by their own controls.
class BenchWindow final {
public:
    BenchWindow();
    BenchWindow(const BenchWindow&) = delete;
    BenchWindow& operator=(const BenchWindow&) = delete;

    TForm1& form() { return *window_; }

    /// UDP, the port typed in, Bind pressed; returns once the port is bound.
    void bindUdp(std::uint16_t port);
    /// The receive buffer the kernel granted the window's UDP socket at its last bindUdp (0: none).
    int udpReceiveBufferGranted() const { return udpReceiveBufferGranted_; }
    /// TCP, Server, the port typed in, Bind pressed; returns once it listens.
    void bindTcpServer(std::uint16_t port);
    /// Presses Clear and lets the view catch up.
    void clearDisplay();

    bool displayEndsWith(std::string_view text) const;
    /// How many log lines hold `text`.
    int logCount(const QString& text) const;

private:
    void choose(TRadioGroup* group, int index);
    /// Every address field the window could send to or connect with names 127.0.0.1.
    void keepAddressesLocal();
    void pressBind(std::uint16_t port, const QString& logLine);

    std::shared_ptr<net::PosixSocketApi> sockets_;
    Windows windows_;
    TForm1* window_;
    int udpReceiveBufferGranted_ = 0;
};
