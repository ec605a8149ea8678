#pragma once

#include <atomic>
#include <mutex>
#include <string>

namespace net {

/// What workers read of the window's controls. The UI thread keeps it current on every change, so
/// no worker ever touches a widget.
class ControlSnapshot {
public:
    std::atomic<int> protocolIndex{0};
    std::atomic<int> archIndex{1};
    std::atomic<int> portNumber2Tag{0};
    std::atomic<bool> ipStatusChecked{true};
    std::atomic<bool> sendReturnChecked{false};
    std::atomic<bool> broadcastChecked{false};

    bool isUdp() const { return protocolIndex.load() == 0; }
    bool isTcpClient() const { return protocolIndex.load() == 1 && archIndex.load() == 0; }
    bool isTcpServer() const { return protocolIndex.load() == 1 && archIndex.load() == 1; }

    struct Texts {
        std::string transmitText;
        std::string portNumber2Text;
        std::string transmitAddressText;
    };
    Texts texts() const;
    void setTransmitText(std::string text);
    void setPortNumber2Text(std::string text);
    void setTransmitAddressText(std::string text);

private:
    mutable std::mutex lock_;
    Texts texts_;
};

} // namespace net
