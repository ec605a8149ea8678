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

/// Breaks a paragraph into shown lines as a memo does: after a run of blanks when the next word does
/// not fit, anywhere inside a word wider than the line. A line's breaks depend only on the text from
/// its own start, so lines that follow a change stand once a new line start meets an old one.
class LineBreaker final {
public:
    /// `width` in 1/64 pixel: no line but one of a single character is wider.
    LineBreaker(const Advances& advances, std::int32_t width);

    struct Line {
        std::size_t length;
        /// False when the whole text fits: more text could still join the line.
        bool complete;
    };
    /// The shown line that starts at the text's first character.
    Line firstLine(std::string_view text) const;

    /// How far a character drawn at `x` moves the pen: a tab goes to the next tab stop.
    std::int32_t advance(std::int32_t x, unsigned char c) const
    {
        return c == '\t' ? advances_.tabStop - x % advances_.tabStop : advances_.of[c];
    }

    std::int32_t width() const { return width_; }

private:
    Advances advances_;
    std::int32_t width_;
};
