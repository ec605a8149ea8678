#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

/// A vector whose items come and go at both ends: at the back as they arrive, at the front as the
/// top of the display is trimmed. Deleting near either end moves only what stands between the
/// deletion and that end; an empty one allocates nothing. Items before the front are left moved
/// from until they outnumber the rest, then dropped in one go.
template <typename T>
class FrontVector final {
public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    std::size_t size() const { return items_.size() - front_; }
    bool empty() const { return size() == 0; }
    T& operator[](std::size_t index) { return items_[front_ + index]; }
    const T& operator[](std::size_t index) const { return items_[front_ + index]; }
    T& front() { return items_[front_]; }
    T& back() { return items_.back(); }
    const T& back() const { return items_.back(); }
    iterator begin() { return items_.begin() + static_cast<std::ptrdiff_t>(front_); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin() + static_cast<std::ptrdiff_t>(front_); }
    const_iterator end() const { return items_.end(); }

    void push_back(T item) { items_.push_back(std::move(item)); }
    template <typename... Arguments>
    void emplace_back(Arguments&&... arguments)
    {
        items_.emplace_back(std::forward<Arguments>(arguments)...);
    }
    void push_front(T item)
    {
        if (front_ == 0)
            items_.insert(items_.begin(), std::move(item));
        else
            items_[--front_] = std::move(item);
    }
    /// Keeps the first `count`.
    void truncate(std::size_t count)
    {
        if (count < size())
            items_.erase(begin() + static_cast<std::ptrdiff_t>(count), end());
    }
    /// Deletes [from, to).
    void erase(std::size_t from, std::size_t to)
    {
        if (from >= to)
            return;
        if (from < size() - to) {
            std::move_backward(begin(), begin() + static_cast<std::ptrdiff_t>(from), begin() + static_cast<std::ptrdiff_t>(to));
            release(front_, front_ + (to - from));
            front_ += to - from;
            compact();
        } else {
            items_.erase(begin() + static_cast<std::ptrdiff_t>(from), begin() + static_cast<std::ptrdiff_t>(to));
        }
    }
    void clear()
    {
        items_.clear();
        front_ = 0;
    }

private:
    /// What an item left before the front still holds goes now.
    void release(std::size_t from, std::size_t to)
    {
        for (std::size_t at = from; at < to; ++at) {
            [[maybe_unused]] const T released(std::move(items_[at]));
        }
    }
    void compact()
    {
        if (front_ > size()) {
            items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(front_));
            front_ = 0;
        }
    }

    std::vector<T> items_;
    std::size_t front_ = 0;
};
