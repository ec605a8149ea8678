#pragma once

#include <chrono>
#include <functional>

/// Runs the UI thread's event loop, as the program's own loop would, until `done` holds (checked
/// every `poll`) or `timeout` passes. True when `done` held.
bool runEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
    std::chrono::milliseconds poll = std::chrono::milliseconds(5));
