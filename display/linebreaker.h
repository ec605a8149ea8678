#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

/// How wide each single-byte character is drawn, in 1/64 pixel, and how far apart tabs stop. Every
/// advance is above 0, so a shown line holds a bounded number of characters.
struct Advances {
    std::array<std::int32_t, 256> of{};
    std::int32_t tabStop = 1;
};

/// What breaking lines has cost: every character the breaker looked at, and every line it placed.
struct BreakWork {
    std::uint64_t charactersScanned = 0;
    std::uint64_t linesPlaced = 0;
};

/// Breaks a paragraph into shown lines as a memo does: after a run of blanks when the next word does
/// not fit, anywhere inside a word wider than the line. Blanks that do not fit hang past the right
/// edge, undrawn, on the line they end, up to one line's width; a longer run breaks where it
/// overflows. A line's breaks depend only on the text from its own start, up to the character that
/// first does not fit.
class LineBreaker final {
public:
    /// `width` in 1/64 pixel: no line but one of a single character is wider.
    LineBreaker(const Advances& advances, std::int32_t width);

    struct Line {
        std::size_t length;
        /// False when the whole text fits: more text could still join the line.
        bool complete;
        /// How many characters it took to know: up to the one that did not fit.
        std::size_t scanned;
    };
    /// The shown line that starts at the text's first character.
    Line firstLine(std::string_view text) const;

    /// How far a character drawn at `x` moves the pen: a tab goes to the next tab stop.
    std::int32_t advance(std::int32_t x, unsigned char c) const
    {
        return c == '\t' ? advances_.tabStop - x % advances_.tabStop : advances_.of[c];
    }

    std::int32_t width() const { return width_; }
    /// The most characters a shown line can hold, hanging blanks included.
    std::size_t longestLine() const { return longestLine_; }

private:
    Advances advances_;
    std::int32_t width_;
    std::size_t longestLine_;
};

/// A space or a tab: where a line may break, and what may hang past its edge.
inline bool isBlank(unsigned char c)
{
    return c == ' ' || c == '\t';
}
