/*
 * Runs the display reference on a worker thread that drains a queue of restarts and appends under
 * one mutex and condition variable. A restart clears the queue, bumps the generation and resets
 * the counts, so work for an older display is dropped when it finishes. The worker counts applied
 * appends in done_, and textAfter posts the count it wants, then waits until the worker captures
 * the text at exactly that count, the generation changes, or patience runs out.
 */
#include "tests/soak/referencemodel.h"

#include "tests/display/displayreference.h"

#include <memory>
#include <utility>

namespace soak {

ReferenceModel::ReferenceModel()
    : thread_([this] { run(); })
{
}

ReferenceModel::~ReferenceModel()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void ReferenceModel::restart(const LineBreaker& breaker)
{
    std::lock_guard lock(mutex_);
    // What the old display was given is of no use any more.
    queue_.clear();
    queue_.emplace_back(breaker);
    ++generation_;
    given_ = 0;
    wanted_.reset();
    answer_.reset();
    changed_.notify_all();
}

void ReferenceModel::append(std::string text)
{
    std::lock_guard lock(mutex_);
    queue_.emplace_back(std::move(text));
    ++given_;
    changed_.notify_all();
}

std::uint64_t ReferenceModel::given() const
{
    std::lock_guard lock(mutex_);
    return given_;
}

std::optional<std::string> ReferenceModel::textAfter(std::uint64_t count, std::chrono::milliseconds patience)
{
    std::unique_lock lock(mutex_);
    const std::uint64_t generation = generation_;
    wanted_ = count;
    answer_.reset();
    changed_.notify_all();
    changed_.wait_for(lock, patience, [&] { return answer_.has_value() || generation_ != generation; });
    wanted_.reset();
    if (generation_ != generation)
        return std::nullopt;
    return std::exchange(answer_, std::nullopt);
}

void ReferenceModel::run()
{
    std::unique_ptr<DisplayReference> reference;
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] {
            return stop_ || !queue_.empty() || (wanted_ && doneGeneration_ == generation_ && *wanted_ == done_ && !answer_);
        });
        if (stop_)
            return;
        // Checked before the next item is taken, so with wanted 3 and done 3 the text is captured
        // before a fourth queued append is applied.
        if (wanted_ && doneGeneration_ == generation_ && *wanted_ == done_ && !answer_) {
            // With no breaker applied yet the text is empty.
            answer_ = reference ? reference->text() : std::string();
            changed_.notify_all();
            continue;
        }
        auto item = std::move(queue_.front());
        queue_.pop_front();
        const std::uint64_t generation = generation_;
        lock.unlock();
        // The slow part runs unlocked: the UI thread goes on appending meanwhile.
        if (const auto* breaker = std::get_if<LineBreaker>(&item)) {
            reference = std::make_unique<DisplayReference>(*breaker);
        } else if (reference) {
            reference->append(std::get<std::string>(item));
        }
        lock.lock();
        // A restart during the unlocked work makes this result stale: done_ and doneGeneration_
        // stay as they are, and the new generation's count starts only when its own breaker is
        // applied.
        if (generation != generation_)
            continue;
        if (std::holds_alternative<LineBreaker>(item)) {
            done_ = 0;
            doneGeneration_ = generation;
        } else {
            ++done_;
        }
    }
}

} // namespace soak
