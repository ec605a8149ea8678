#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

/// How the view breaks a paragraph into the lines it shows.
class LineBreaker {
public:
    virtual ~LineBreaker() = default;
    /// The offsets, counted from `from`, at which the shown lines of the paragraph's text from
    /// `from` on start (at least one: 0). A shown line starts at `from`; the text before it only
    /// decides where breaks are allowed, as it does in the view ("9:2" holds together, ":2" alone
    /// may break).
    virtual std::vector<int> lineStarts(std::string_view paragraph, std::size_t from) const = 0;
    /// True only when the text is sure to fit on one line; false when it may not.
    virtual bool fitsOnOneLine(std::string_view text) const = 0;
};

/// The data display's text, held in memory, with its lines counted as the view shows them (a
/// wrapped line counts once per piece). Appends and trims work here; the view is brought up to
/// date from the edits this records, so a flood never replays each append on the widget.
class DisplayModel final {
public:
    /// A change to the view's text, in the view's positions (where every line break is one
    /// character).
    struct Edit {
        int position;
        int removed;
        std::string inserted;
    };

    static constexpr int kTrimThreshold = 250;
    static constexpr int kTrimDeletions = 19;
    /// The display's safety ceiling: past it the oldest lines go, so many-line floods cannot
    /// exhaust memory.
    static constexpr int kCeiling = 10000;

    /// The breaker must outlive the model.
    explicit DisplayModel(const LineBreaker& breaker);

    /// Trims, then adds the text at the very end: data without a line break continues the last
    /// line. CR LF, a lone LF and a lone CR each break a line, also a CR LF split across appends.
    void append(const std::string& text);
    /// More than 250 lines: deletes the lines at 1, 2, ..., 19 in turn.
    void trim();
    void clear();

    int lineCount() const { return lineCount_; }
    /// The whole text, line breaks as received.
    std::string text() const;

    /// What the view must do to catch up since the last call: clear first when `cleared`, then
    /// apply `edits` in order.
    struct Pending {
        bool cleared = false;
        std::vector<Edit> edits;
    };
    Pending takePending();
    bool hasPending() const { return pending_.cleared || !pending_.edits.empty(); }

private:
    struct Paragraph {
        std::string text;
        std::string lineBreak; // "", "\r", "\n" or "\r\n"; only the last paragraph has none
        std::vector<int> lineStarts;
    };

    void deleteLine(int line);
    void joinCarriageReturnWithLineFeed(std::size_t index, int widgetStart);
    /// Re-wraps a paragraph whose text changed after the line that starts at head.back():
    /// `head` holds the starts that stay, `tail` the old starts after the change, in their new
    /// positions. Wrapping from a line start depends only on the text from there (and the few
    /// characters before it that decide where breaks may go), so once a new start meets an old one
    /// the old lines stand, and only the lines before it are laid out again.
    std::vector<int> rewrap(const std::string& text, std::vector<int> head, const std::vector<int>& tail) const;
    int shownLines(const Paragraph& paragraph) const;
    void recordEdit(int position, int removed, std::string inserted);

    std::vector<int> lineStarts(std::string_view paragraph, std::size_t from = 0) const;

    const LineBreaker& breaker_;
    std::deque<Paragraph> paragraphs_;
    int lineCount_ = 0;
    /// The view's text length: every paragraph's text plus one character per line break.
    int widgetLength_ = 0;
    Pending pending_;
};
