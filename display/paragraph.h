#pragma once

#include "display/frontvector.h"
#include "display/linebreaker.h"

#include <cstddef>
#include <cstdint>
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

/// The characters between two line breaks (or after the last one), the break that ends them, and
/// the shown lines they break into. Line starts are known from the start up to some line and
/// worked out further only when a reader asks (the line cache is mutable for that reason): an edit
/// forgets only the lines it can change, and no line is broken twice for nothing.
///
/// Every character keeps the serial it was given when it arrived, so that a place in the text can
/// be found again after the text before it has gone.
class Paragraph final {
public:
    /// An empty paragraph whose next character (or break) gets `serial`.
    Paragraph(std::uint64_t serial, LineEnd end);

    std::string_view text() const { return std::string_view(buffer_).substr(front_); }
    std::size_t size() const { return buffer_.size() - front_; }
    LineEnd end() const { return end_; }
    void setEnd(LineEnd end) { end_ = end; }
    /// The characters with the line break as received.
    std::size_t length() const { return size() + breakText(end_).size(); }

    /// The serial of the character at `offset`; at size(), that of the line break.
    std::uint64_t serialAt(std::size_t offset) const;
    std::uint64_t firstSerial() const { return firstSerial_; }
    /// Where the character with `serial` stands, or the one after it if it has gone; length()
    /// when that lies past this paragraph.
    std::size_t offsetOfSerial(std::uint64_t serial) const;

    /// Adds characters at the end, the first of them with `serial`.
    void append(std::string_view text, std::uint64_t serial);
    /// A lone CR break becomes CR LF with a line feed that has `serial`.
    void joinLineFeed(std::uint64_t serial);

    /// The lines whose start is known; at least 1 unless the paragraph is empty and open.
    int knownLines() const { return static_cast<int>(starts_.size()) + (hasLines() ? 1 : 0); }
    /// Breaks on until `wanted` lines are known or every line is.
    void breakLines(const LineBreaker& breaker, int wanted, BreakWork& work) const;
    bool allLinesKnown() const { return complete_; }
    /// At least this many lines, without breaking anything: what the last edits can have taken away
    /// from the last count, and what the length needs at the least.
    int linesAtLeast(const LineBreaker& breaker) const;
    /// Where a known line starts and ends (the end of the last known line, if not all are, is the
    /// end of the text).
    std::size_t lineStart(int line) const { return line == 0 ? 0 : starts_[static_cast<std::size_t>(line) - 1] - front_; }
    std::size_t lineEnd(int line) const;
    /// The known line that holds the character at `offset` (the last line for size()).
    int lineAt(std::size_t offset) const;
    /// How a known line ends: the paragraph's break for its last line, else a wrap.
    LineEnd lineEndKind(int line) const;
    bool isLastLine(int line) const { return complete_ && line + 1 == knownLines(); }

    /// Deletes a known wrapped line (not the last): the text after it joins the line before.
    void eraseWrappedLine(int line, const LineBreaker& breaker, BreakWork& work);
    /// Puts `head`'s text up to the start of its line `line` before this text: `head` lost that
    /// line, its last, with the break after it, and what stands before joins this paragraph.
    void joinAfter(const Paragraph& head, int line, const LineBreaker& breaker, BreakWork& work);
    /// Deletes the text from the start of `line` on, the line break with it: the paragraph becomes
    /// the open last one.
    void openAt(int line);
    /// Deletes the first `lines` lines; the lines after them stand as they were.
    void dropFirstLines(int lines);
    /// Forgets every line break: the breaker changed.
    void forgetLines();

private:
    struct Jump {
        std::size_t offset;
        std::uint64_t serial;
    };

    bool hasLines() const { return end_ != LineEnd::Open || size() > 0; }
    /// Deletes characters [from, to), moving whichever side is shorter.
    void erase(std::size_t from, std::size_t to);
    /// Keeps the starts of the lines up to `line` only: the lines after it may break anew.
    void forgetLinesAfter(int line);
    /// After text before the start of line `join` went, the lines from `from` on may break anew;
    /// those from `join` on are the old lines of text that did not change. If the lines from
    /// `from` meet `join`'s start again, the lines after it stand; else they are forgotten.
    /// `linesBefore` is what the paragraph had at the least before, the line that went included.
    void breakAgainUpTo(int from, int join, int linesBefore, const LineBreaker& breaker, BreakWork& work);
    /// Compacts the buffer once what went at its front outgrows the rest.
    void compact();

    std::string buffer_;
    /// Characters before this in buffer_ are gone: deleting near the start moves only what
    /// stands before the deletion.
    std::size_t front_ = 0;
    LineEnd end_;
    std::uint64_t firstSerial_;
    /// Where serials jump, because characters between went: from each offset on, serials count
    /// up from the jump's own.
    std::vector<Jump> jumps_;

    /// Where lines 1, 2, ... start in buffer_ (line 0 at front_): deleting near the start moves
    /// neither the text after the deletion nor these.
    mutable FrontVector<std::size_t> starts_;
    /// Whether the last known line runs to the end.
    mutable bool complete_ = false;
    /// How many lines there are at the least: exact when complete_.
    mutable int atLeast_ = 0;
};
