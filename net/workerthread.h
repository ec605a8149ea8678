#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace net {

/// Starts a detached, named thread that ends itself; nobody joins it. Returns its 32-bit handle,
/// never 0.
std::uint32_t startWorker(const std::string& name, std::function<void()> body);

} // namespace net
