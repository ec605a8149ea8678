#pragma once

#include <string>

namespace net {

/// What the engine tells the window: events that carry their values, each on the UI thread
/// (workers reach it only through OutputQueue). The window turns each one into its control
/// changes in one place. Text is Latin-1, one byte a character.
class Console {
public:
    virtual ~Console() = default;

    /// A line for the activity log.
    virtual void logLine(const std::string& line) = 0;
    /// Text for the data display that did not come off a socket as it stands (the server's
    /// connection tag), or received text whose bytes are not wanted.
    virtual void appendToDisplay(const std::string& text) = 0;
    /// A received block: its text for the data display, and its bytes as they came off the socket
    /// for a capture to a file; `raw` is empty when the bytes are the text, so that the common case
    /// copies nothing. A window that keeps no capture shows the text.
    virtual void appendReceived(const std::string& text, const std::string& /*raw*/) { appendToDisplay(text); }

    /// A set-up press refused what the operator typed; the press ends here.
    virtual void refused(const std::string& message) = 0;
    /// A set-up press made its socket.
    virtual void socketCreated() = 0;
    /// A new TCP server run waits for its first client, and no client of an earlier run is left.
    virtual void awaitingFirstClient() = 0;

    /// The TCP client connection to `address` is open; both texts as the press typed them.
    virtual void connected(const std::string& address, const std::string& portText) = 0;
    /// The TCP client connection ended; `line` says how.
    virtual void connectionEnded(const std::string& line) = 0;

    /// The TCP server accepted a client: its entry goes at the end of the list.
    virtual void clientJoined(const std::string& peer) = 0;
    /// A client of the TCP server left: the client of `slot`, whose entry stood at `position` (-1:
    /// none); `wasLast` when no client is left. `line` says how, for the log; it is empty when a new
    /// server run let go of a client that no worker served any more.
    virtual void clientLeft(int slot, int position, bool wasLast, const std::string& line) = 0;
};

} // namespace net
