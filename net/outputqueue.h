#pragma once

#include "net/console.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <variant>

namespace net {

/// The one path from worker threads to the window. Each worker's outputs run on the UI thread, each
/// whole, in the order the worker issued them. The backlog is bounded: a worker that finds it full
/// waits, so a flood is held back in the socket's buffer instead of in memory.
class OutputQueue {
public:
    using Step = std::function<void(Console&)>;

    /// `wake` asks the UI thread to call drain() soon; it is called with no more than one request
    /// outstanding, so the toolkit's own event queue never grows with the backlog.
    explicit OutputQueue(std::function<void()> wake, std::size_t capacity = 1024);

    /// Appends a received block to the data display: its text, and its bytes as they came off the
    /// socket when they differ from the text (empty otherwise).
    void append(std::string text, std::string raw = {});
    /// Appends text of the program's own to the data display (the server's connection tag): shown
    /// with what was received, but never received itself.
    void appendTag(std::string text);
    /// Runs a step on the UI thread: a log line, a control change, or a state change together with
    /// the control changes that must be one unit with it.
    void post(Step step);
    /// The same from the UI thread, which never waits for room: it is the thread that makes room.
    /// Each such step answers one operator action, so they cannot pile up.
    void postFromUiThread(Step step);

    /// On the UI thread: runs what is queued, for at most `budget`; asks for another drain when
    /// work is left, so input and painting are never starved.
    void drain(Console& console, std::chrono::milliseconds budget = std::chrono::milliseconds(3));

    /// The window is gone: everything queued or posted from now on is dropped, and waiting workers
    /// go on at once.
    void close();

private:
    struct Block {
        std::string text;
        std::string raw;
        bool received;
    };
    using Item = std::variant<Block, Step>;
    /// Items taken from the queue under one lock.
    static constexpr std::size_t kBatch = 64;
    void push(Item item, bool waitForRoom);

    std::function<void()> wake_;
    const std::size_t capacity_;
    std::mutex lock_;
    std::condition_variable notFull_;
    std::deque<Item> items_;
    bool wakePending_ = false;
    bool closed_ = false;
};

} // namespace net
