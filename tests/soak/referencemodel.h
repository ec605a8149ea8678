#pragma once

#include "display/linebreaker.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>

namespace soak {

/// The display's reference model, fed the display's appends in their order on a thread of its own
/// (it works out every line afresh, far slower than the display), and asked for its text as it
/// stood after a given number of appends.
class ReferenceModel final {
public:
    ReferenceModel();
    ~ReferenceModel();
    ReferenceModel(const ReferenceModel&) = delete;
    ReferenceModel& operator=(const ReferenceModel&) = delete;

    /// An empty display broken by `breaker`: the model starts again from here.
    void restart(const LineBreaker& breaker);
    void append(std::string text);
    /// How many appends it was given since the last restart.
    std::uint64_t given() const;
    /// Its text after the first `count` appends since the last restart; nothing when it has not got
    /// that far within `patience`, or was restarted meanwhile.
    std::optional<std::string> textAfter(std::uint64_t count, std::chrono::milliseconds patience);

private:
    void run();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::variant<LineBreaker, std::string>> queue_;
    std::uint64_t generation_ = 0;
    std::uint64_t given_ = 0;
    std::uint64_t done_ = 0;
    std::uint64_t doneGeneration_ = 0;
    std::optional<std::uint64_t> wanted_;
    std::optional<std::string> answer_;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace soak
