#pragma once

#include <deque>
#include <string>

namespace soak {

/// The operator's most recent steps, to print when an invariant fails.
class OpLog final {
public:
    static constexpr std::size_t kKept = 50;

    /// `trace`: each step is printed as it is added, too.
    explicit OpLog(bool trace = false);
    void add(std::string step);
    /// Printed when tracing, not kept: what the window reported between the steps.
    void note(const std::string& text) const;
    void print() const;

private:
    bool trace_;
    std::deque<std::string> steps_;
};

} // namespace soak
