#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

/// Received bytes appended to a file exactly as they came off the socket, by a thread of its own,
/// so that the display never waits on the disk. The display hands each block over into a bounded
/// buffer. A buffer the disk does not empty in time, or a write that fails, ends the capture with
/// one line for the activity log; what was written before stays as it was, a prefix of the stream.
class Capture final {
public:
    /// Called once, on the writer thread, when the capture ends by itself (a write failed, the
    /// buffer filled), with its line, once the file is closed. Never called once finish() has
    /// begun: from then on finish() gives the line. It runs under the capture's lock, so it must
    /// only pass the line on (post it to the window), never call the capture.
    using Ended = std::function<void(const std::string& line)>;

    struct Started {
        /// Empty when the file could not be opened.
        std::unique_ptr<Capture> capture;
        /// "Capture to %s", or the failure when the file could not be opened.
        std::string line;
    };

    /// What the buffer holds at most: about a tenth of a second of the fastest stream shown.
    static constexpr std::size_t kCapacity = std::size_t{16} << 20;
    /// How long closing the window waits for the disk to take what is held.
    static constexpr std::chrono::milliseconds kCloseWait{1000};

    /// Creates or empties the file and starts its writer.
    static Started start(const std::string& path, Ended ended, std::size_t capacity = kCapacity);

    /// finish(), its line dropped: the window is closing.
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    /// Hands one received block over; the writer takes it later. It costs a copy into the buffer
    /// and, at most once per 64 KiB or per idle spell, a wake-up of the writer. Does nothing once
    /// the capture has ended.
    void write(std::string_view bytes);

    /// Ends the capture: the writer writes what is held and closes the file, for at most `wait`.
    /// Returns "Capture ended: %llu bytes", the failure that ended it meanwhile, or, when the disk
    /// did not take the rest in time, a failure that says how much was written. Empty when the
    /// capture had already ended by itself (its line went to `Ended`) or finish() ran before.
    std::string finish(std::chrono::milliseconds wait = kCloseWait);

private:
    struct Shared;
    Capture(std::shared_ptr<Shared> shared, std::thread writer);

    // Shared with the writer, which keeps it alive when finish() stops waiting for it.
    std::shared_ptr<Shared> shared_;
    std::thread writer_;
};
