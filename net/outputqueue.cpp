#include "net/outputqueue.h"

#include <algorithm>
#include <iterator>

namespace net {

OutputQueue::OutputQueue(std::function<void()> wake, std::size_t capacity)
    : wake_(std::move(wake))
    , capacity_(capacity)
{
}

void OutputQueue::append(std::string text, std::string raw)
{
    push(Block{std::move(text), std::move(raw), true}, true);
}

void OutputQueue::appendTag(std::string text)
{
    push(Block{std::move(text), {}, false}, true);
}

void OutputQueue::post(Step step)
{
    push(std::move(step), true);
}

void OutputQueue::postFromUiThread(Step step)
{
    push(std::move(step), false);
}

void OutputQueue::push(Item item, bool waitForRoom)
{
    std::unique_lock guard(lock_);
    if (waitForRoom)
        notFull_.wait(guard, [this] { return closed_ || items_.size() < capacity_; });
    if (closed_)
        return;
    items_.push_back(std::move(item));
    if (!wakePending_) {
        wakePending_ = true;
        // Under the lock, so close() cannot slip in between and leave a wake aimed at a dead window.
        wake_();
    }
}

void OutputQueue::drain(Console& console, std::chrono::milliseconds budget)
{
    const auto deadline = std::chrono::steady_clock::now() + budget;
    std::deque<Item> batch;
    for (;;) {
        {
            std::lock_guard guard(lock_);
            if (closed_)
                return;
            if (!batch.empty()) {
                // Out of time inside a batch: what is left goes back ahead of anything newer.
                items_.insert(items_.begin(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
                batch.clear();
            }
            if (items_.empty()) {
                wakePending_ = false;
                return;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                wake_();
                return;
            }
            const auto taken = items_.begin() + static_cast<std::ptrdiff_t>(std::min(items_.size(), kBatch));
            batch.assign(std::make_move_iterator(items_.begin()), std::make_move_iterator(taken));
            items_.erase(items_.begin(), taken);
        }
        notFull_.notify_all();
        // The budget is checked after each item: one batch of costly appends must not hold the
        // UI thread for longer than a frame or two.
        while (!batch.empty() && std::chrono::steady_clock::now() < deadline) {
            Item item = std::move(batch.front());
            batch.pop_front();
            if (const auto* block = std::get_if<Block>(&item)) {
                if (block->received)
                    console.appendReceived(block->text, block->raw);
                else
                    console.appendToDisplay(block->text);
            } else {
                std::get<Step>(item)(console);
            }
        }
    }
}

void OutputQueue::close()
{
    {
        std::lock_guard guard(lock_);
        closed_ = true;
        items_.clear();
    }
    notFull_.notify_all();
}

} // namespace net
