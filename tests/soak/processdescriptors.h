#pragma once

namespace soak {

/// The process's open descriptors, sockets apart from the rest (eventfds, pipes, files).
struct ProcessDescriptors {
    int sockets = 0;
    int others = 0;
};

ProcessDescriptors processDescriptors();

} // namespace soak
