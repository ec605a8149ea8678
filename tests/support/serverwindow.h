#pragma once

#include "tests/peers/peers.h"
#include "tests/support/testwindow.h"

#include <memory>

/// A window listening as a TCP server on a free port, and the operator's steps on it. Each step
/// that waits tells whether it got there, for the test to check.
struct ServerWindow {
    ServerWindow();

    /// A new client (from the address `from`, else 127.0.0.1), once the window has recorded it;
    /// null when it never is (or the window is not listening).
    std::unique_ptr<peers::TcpClient> connect(const char* from = nullptr);

    int connections() const;
    int departures() const;

    /// The operator picks a list entry with the mouse.
    void pick(int entry);
    /// Sends `text` to the picked client; true once the window reports it sent.
    bool transmit(const QString& text);
    /// The slot that list entry `entry` maps to, or -1.
    int slotOf(int entry) const;

    mutable TestWindow window;
    std::uint16_t port;
    /// The window reported its listener ready.
    bool listening;

private:
    mutable LogCount connections_;
    mutable LogCount departures_;
};
