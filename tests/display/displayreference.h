#pragma once

#include "display/linebreaker.h"
#include "display/linebuffer.h"

#include <string>
#include <string_view>
#include <vector>

/// A shown line of a whole text: where it starts, its characters, and its length with the line
/// break that ends it.
struct ReferenceLine {
    std::size_t start;
    std::string text;
    std::size_t length;
};

/// Where a shown line stands in a whole text: its start, its characters, and its length with the
/// line break that ends it.
struct ReferenceSpan {
    std::size_t start;
    std::size_t size;
    std::size_t length;
};

/// The lines of a text worked out afresh, from the start and at most `most` of them (the layout
/// goes from left to right, so the first lines need only the text they hold): CR LF, a lone CR and
/// a lone LF each end a paragraph, and the empty line after a final break is none. Each paragraph
/// is laid out word by word and blank by blank with the breaker's advances and width alone: a word
/// goes on the line if it fits, else it starts the next one, and a word wider than a line is cut
/// where it stops fitting; a blank goes on the line while the line's pen stays within two widths
/// (what passes the edge hangs), else it starts the next line.
std::vector<ReferenceSpan> referenceSpans(
    const std::string& text, const LineBreaker& breaker, std::size_t most = std::string::npos);
/// The same lines with their characters.
std::vector<ReferenceLine> referenceLines(
    const std::string& text, const LineBreaker& breaker, std::size_t most = std::string::npos);

/// The data display's rules applied the slow, obvious way, on a plain string: every count and
/// every deletion works the lines out anew from the whole text.
class DisplayReference final {
public:
    explicit DisplayReference(const LineBreaker& breaker, LineBuffer::Limits limits = LineBuffer::Limits{});

    /// A text past its character mark gets the ceiling first. Then, more than 250 lines (the
    /// threshold): the lines at 1, 2, ..., 19 (the deletions) go, one after another; then the
    /// text is added at the very end.
    void append(std::string_view text);
    /// Past the ceiling the first lines go. Deleting the first line changes no other, so they go
    /// in one cut.
    void applyCeiling();
    void setBreaker(const LineBreaker& breaker) { breaker_ = breaker; }
    void clear() { text_.clear(); }

    std::vector<ReferenceLine> lines() const { return referenceLines(text_, breaker_); }
    int lineCount() const { return static_cast<int>(lines().size()); }
    const std::string& text() const { return text_; }

private:
    void deleteLine(int line);

    LineBreaker breaker_;
    LineBuffer::Limits limits_;
    std::string text_;
};
