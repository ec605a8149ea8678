#pragma once

#include "net/mode.h"

#include <atomic>

namespace net {

/// What workers read of the window's controls before each receive. The UI thread keeps it current
/// on every change, so no worker ever touches a widget.
struct ControlSnapshot {
    std::atomic<int> protocolIndex{0};
    std::atomic<int> archIndex{1};
    std::atomic<bool> ipStatusChecked{true};

    Mode mode() const { return modeOf(protocolIndex.load(), archIndex.load()); }
};

} // namespace net
