#pragma once

#include <string>

namespace net {

/// The window as the engine sees it: the controls its steps read and change. Every call is made on
/// the UI thread; workers reach it only through OutputQueue. Text is Latin-1, one byte a character.
class Console {
public:
    virtual ~Console() = default;

    virtual void logLine(const std::string& line) = 0;
    virtual void addPcLine(const std::string& line) = 0;
    virtual void appendToDisplay(const std::string& text) = 0;

    virtual int protocolIndex() const = 0;
    virtual int archIndex() const = 0;
    virtual std::string bindCaption() const = 0;
    virtual std::string portText() const = 0;
    virtual std::string connectAddressText() const = 0;
    virtual int transmitAddressCount() const = 0;
    virtual int portNumber2Tag() const = 0;

    virtual void setBindCaption(const std::string& caption) = 0;
    virtual void setTransmitVisible(bool visible) = 0;
    virtual void setTransmitEnabled(bool enabled) = 0;
    virtual void setTransmitAddressEnabled(bool enabled) = 0;
    virtual void setTransmitAddressText(const std::string& text) = 0;
    virtual void addTransmitAddress(const std::string& address) = 0;
    virtual void deleteTransmitAddress(int position) = 0;
    virtual void setPortNumber2Text(const std::string& text) = 0;
    virtual void setHostName(const std::string& name) = 0;
    virtual void setTransmitText(const std::string& text) = 0;
    virtual void addHostAddress(const std::string& address) = 0;
};

} // namespace net
