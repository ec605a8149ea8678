#pragma once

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

    Windows windows_;
    TForm1* window_;
};
