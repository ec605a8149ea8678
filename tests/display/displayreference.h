#pragma once

#include "display/linebreaker.h"

#include <string>
#include <vector>

/// A shown line of a whole text: where it starts, its characters, and its length with the line
/// break that ends it.
struct ReferenceLine {
    std::size_t start;
    std::string text;
    std::size_t length;
};

/// The lines of a text worked out afresh: CR LF, a lone CR and a lone LF each end a paragraph, the
/// breaker breaks each paragraph from its start, and the empty line after a final break is none.
std::vector<ReferenceLine> referenceLines(const std::string& text, const LineBreaker& breaker);

/// The data display's rules applied the slow, obvious way, on a plain string: every count and
/// every deletion works the lines out anew from the whole text.
class DisplayReference final {
public:
    explicit DisplayReference(const LineBreaker& breaker);

    /// More than 250 lines: the lines at 1, 2, ..., 19 go, one after another; then the text is
    /// added at the very end, and past the ceiling the first lines go.
    void append(const std::string& text);

    std::vector<ReferenceLine> lines() const { return referenceLines(text_, breaker_); }
    int lineCount() const { return static_cast<int>(lines().size()); }
    const std::string& text() const { return text_; }

private:
    void deleteLine(int line);

    LineBreaker breaker_;
    std::string text_;
};
