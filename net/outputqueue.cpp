#include "net/outputqueue.h"

namespace net {

OutputQueue::OutputQueue(std::function<void()> wake, std::size_t capacity)
    : wake_(std::move(wake))
    , capacity_(capacity)
{
}

void OutputQueue::append(std::string text)
{
    push(std::move(text));
}

void OutputQueue::post(Step step)
{
    push(std::move(step));
}

void OutputQueue::push(Item item)
{
    std::unique_lock guard(lock_);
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
            if (items_.empty()) {
                wakePending_ = false;
                return;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                wake_();
                return;
            }
            batch.swap(items_);
        }
        notFull_.notify_all();
        for (Item& item : batch) {
            if (auto* text = std::get_if<std::string>(&item))
                console.appendToDisplay(*text);
            else
                std::get<Step>(item)(console);
        }
        batch.clear();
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
