#pragma once

#include "display/linebreaker.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

/// How a shown line ends.
enum class LineEnd : std::uint8_t {
    Wrap, ///< its paragraph goes on in the next line
    Open, ///< the last line, whose paragraph no line break has ended yet
    Cr,
    Lf,
    CrLf,
};

/// The line break as received: nothing for a wrap, else CR, LF or CR LF.
std::string_view breakText(LineEnd end);

struct ShownLine {
    std::string text;
    LineEnd end = LineEnd::Open;
    /// Where the line's first character stands among all characters ever appended. It stays with
    /// the text while lines before it come and go, so a view can hold on to what it shows.
    std::uint64_t serial = 0;
};

/// A place in the text: before the character at `column` of a line, or before its break when the
/// column is the line's length. Line `lineCount()`, column 0, is the end of the whole text.
struct TextPosition {
    int line = 0;
    std::size_t column = 0;
    friend auto operator<=>(const TextPosition&, const TextPosition&) = default;
};

/// The data display's text, held once as the lines it shows: a wrapped piece is a line of its own,
/// and the empty line after a final line break is none. An append costs what it appends; a deleted
/// line costs its own removal and the re-breaking of the few lines that it reaches.
class LineBuffer final {
public:
    static constexpr int kTrimThreshold = 250;
    static constexpr int kTrimDeletions = 19;
    /// Past this the oldest lines go, so that a flood of many-line data cannot exhaust memory.
    static constexpr int kCeiling = 10000;

    explicit LineBuffer(const LineBreaker& breaker);

    /// Trims, then adds the text at the very end: text without a line break continues the last
    /// line. CR LF, a lone LF and a lone CR each end a line, also a CR LF split across appends.
    void append(std::string_view text);
    /// More than 250 lines: deletes the line at 1, 2, ..., 19 in turn.
    void trim();
    void clear();
    /// Breaks every paragraph again, for a new width or font.
    void setBreaker(const LineBreaker& breaker);

    int lineCount() const { return static_cast<int>(lines_.size()); }
    const ShownLine& line(int index) const { return lines_[static_cast<std::size_t>(index)]; }
    /// Characters, line breaks as received included.
    std::size_t characterCount() const { return characters_; }

    /// The whole text, line breaks as received.
    std::string text() const;
    /// The characters from one offset to another, line breaks as received.
    std::string text(std::size_t from, std::size_t to) const;
    std::size_t offsetOf(TextPosition position) const;
    TextPosition positionAt(std::size_t offset) const;

    /// The line that holds the character with this serial, or the nearest line before it.
    int lineAt(std::uint64_t serial) const;
    /// The serial of the character at a position; a view keeps it to find the place again.
    std::uint64_t serialOf(TextPosition position) const;
    /// Where that character stands now, as near as its line allows.
    TextPosition positionOf(std::uint64_t serial) const;

private:
    void addToParagraph(std::string_view text);
    void endParagraph(LineEnd end);
    void deleteLine(int index);
    void joinCarriageReturnWithLineFeed(int index);
    /// Breaks the paragraph again from the start of line `first`, whose text after that start
    /// changed. It stops once a new line start meets the start of an old line at or after
    /// `unchangedFrom`, whose text from its start on is as it was: from there on the old lines
    /// stand. Returns the index of the line after the last one it made.
    int rebreak(int first, int unchangedFrom);

    LineBreaker breaker_;
    std::deque<ShownLine> lines_;
    // Reused by every re-break, so that one that changes nothing allocates nothing.
    struct Taken {
        std::size_t offset;
        std::uint64_t serial;
    };
    std::vector<Taken> taken_;
    std::string scratch_;
    std::vector<ShownLine> made_;
    std::size_t characters_ = 0;
    std::uint64_t nextSerial_ = 0;
};
