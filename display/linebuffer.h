#pragma once

#include "display/frontvector.h"
#include "display/linebreaker.h"
#include "display/paragraph.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// A shown line as it stands now: its characters are a view into the buffer, good until the
/// buffer next changes.
struct ShownLine {
    std::string_view text;
    LineEnd end = LineEnd::Open;
};

/// A place in the text: before the character at `column` of a line, or before its break when the
/// column is the line's length. Line `lineCount()`, column 0, is the end of the whole text.
struct TextPosition {
    int line = 0;
    std::size_t column = 0;
    friend auto operator<=>(const TextPosition&, const TextPosition&) = default;
};

/// The data display's text, held once, as paragraphs that know their shown lines: a wrapped piece
/// is a line of its own, and the empty line after a final line break is none.
///
/// Lines are broken lazily and exactly. A step breaks only as far as it reads: the trim's test for
/// more than 250 lines reads up to the 251st (or none, when the lengths already say so), its
/// nineteen deletions read the first forty or so, and a reader of line numbers (the screen, the
/// scroll bar, positions) has every paragraph broken once. So an append costs what it appends plus
/// the few lines the trim touches, whatever the paragraphs' lengths, and a paragraph is broken
/// again at most once per reading of the whole.
///
/// Offsets count characters of the whole text, line breaks as received. Serials name characters
/// for good: a character keeps its serial while text before it comes and goes, so a view or a
/// selection can hold on to a place. A reader that goes through the text as it grows (a search)
/// holds the serial of where it stopped, serialAt(characterCount()): offsetOfSerial() of it later
/// is where the newer text starts, and a held serial whose character went is found to have gone
/// when serialAt(offsetOfSerial(serial)) differs from it.
class LineBuffer final {
public:
    static constexpr int kTrimThreshold = 250;
    static constexpr int kTrimDeletions = 19;
    /// Past this the oldest lines go, so that a flood of many-line data cannot exhaust memory.
    static constexpr int kCeiling = 10000;
    /// An append that finds the text longer than this applies the ceiling first: a fast stream
    /// would otherwise pile up between two frames.
    static constexpr std::size_t kCeilingAtCharacters = std::size_t(2) << 20;

    /// How many lines make a trim, how many it deletes, and the ceiling. The display's are the
    /// defaults; a fuzzer takes smaller ones to reach them within a few dozen lines.
    struct Limits {
        int trimThreshold = kTrimThreshold;
        int trimDeletions = kTrimDeletions;
        int ceiling = kCeiling;
        std::size_t ceilingAtCharacters = kCeilingAtCharacters;
    };

    explicit LineBuffer(const LineBreaker& breaker);
    LineBuffer(const LineBreaker& breaker, Limits limits);

    /// Trims, then adds the text at the very end: text without a line break continues the last
    /// line. CR LF, a lone LF and a lone CR each end a line, also a CR LF split across appends.
    /// A text past ceilingAtCharacters gets the ceiling first.
    void append(std::string_view text);
    /// More than 250 lines (the threshold): deletes the line at 1, 2, ..., 19 in turn.
    void trim();
    void clear();
    /// Lines are broken anew, as they are read, for a new width or font.
    void setBreaker(const LineBreaker& breaker);
    const LineBreaker& breaker() const { return breaker_; }
    /// Past the ceiling, the first lines go. It counts every line, so the display does it once a
    /// frame rather than on every append.
    void applyCeiling();

    int lineCount() const;
    ShownLine line(int index) const;
    /// Characters, line breaks as received included.
    std::size_t characterCount() const { return characters_; }

    /// The whole text, line breaks as received.
    std::string text() const;
    /// The characters from one offset to another, line breaks as received.
    std::string text(std::size_t from, std::size_t to) const;
    std::size_t offsetOf(TextPosition position) const;
    TextPosition positionAt(std::size_t offset) const;

    /// The serial of the character at an offset; at the end, the one the next character will get.
    std::uint64_t serialAt(std::size_t offset) const;
    /// Where the character with a serial stands now; if it has gone, the place where it stood.
    std::size_t offsetOfSerial(std::uint64_t serial) const;

    /// All that breaking lines has cost so far.
    const BreakWork& work() const { return work_; }

private:
    struct Place {
        std::size_t paragraph;
        int line;
    };

    void addToParagraph(std::string_view text);
    void endParagraph(LineEnd end);
    bool hasMoreLinesThan(int count) const;
    /// Breaks from the top only as far as line `index` and the one after it.
    Place findFromTop(int index) const;
    void deleteLine(int index);
    void deleteLastLineOf(std::size_t paragraph, int line);
    void changed();
    /// Where each paragraph starts, as an offset and (with `lines`) as a line number; the lines
    /// need every paragraph broken.
    void index(bool lines) const;
    std::size_t paragraphAtOffset(std::size_t offset) const;
    std::size_t paragraphAtLine(int line) const;

    LineBreaker breaker_;
    Limits limits_;
    FrontVector<Paragraph> paragraphs_;
    std::size_t characters_ = 0;
    std::uint64_t nextSerial_ = 0;

    // Worked out from the paragraphs when read, and kept until they change.
    mutable BreakWork work_;
    mutable std::vector<std::size_t> firstOffsets_;
    mutable std::vector<int> firstLines_;
    mutable int lineCount_ = 0;
    mutable bool offsetsKnown_ = false;
    mutable bool linesKnown_ = false;
    /// Every line counted, while no trim or new width has made lines to break again: the trim's
    /// test then costs nothing, whatever the number of paragraphs.
    mutable std::optional<int> exactLines_ = 0;
};
