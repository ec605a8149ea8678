#include "display/linebreaker.h"

#include <algorithm>

LineBreaker::LineBreaker(const Advances& advances, std::int32_t width)
    : advances_(advances)
    , width_(std::max(width, 1))
{
    // A table entry of 0 would let a line grow without bound; a tab must move the pen.
    for (std::int32_t& each : advances_.of)
        each = std::max(each, 1);
    advances_.tabStop = std::max(advances_.tabStop, 1);

    // Any two characters in a row move the pen by at least this much, a tab at least to the next
    // unit, and a line's pen stops within two widths (one of them hanging blanks).
    std::int32_t narrowest = advances_.tabStop;
    for (int c = 0; c < 256; ++c) {
        if (c != '\t')
            narrowest = std::min(narrowest, advances_.of[static_cast<std::size_t>(c)]);
    }
    const std::int64_t pair = std::min<std::int64_t>(2 * std::int64_t(narrowest), std::int64_t(narrowest) + 1);
    longestLine_ = static_cast<std::size_t>(2 * (2 * std::int64_t(width_) / pair) + 3);
}

LineBreaker::Line LineBreaker::firstLine(std::string_view text) const
{
    const std::size_t size = text.size();
    if (size == 0)
        return Line{0, false, 0};
    const auto* characters = reinterpret_cast<const unsigned char*>(text.data());
    // The pen moves on until a character does not fit (the first always does); what to do then
    // is worked out once per line, not at every character.
    std::int32_t x = advance(0, characters[0]);
    std::size_t at = 1;
    for (; at < size; ++at) {
        x += advance(x, characters[at]);
        if (x > width_)
            break;
    }
    if (at == size)
        return Line{size, false, size};
    if (isBlank(characters[at])) {
        // Blanks hang past the edge, up to a line's width; the next word starts the next line.
        const std::int64_t hangLimit = 2 * std::int64_t(width_);
        for (; at < size && isBlank(characters[at]); ++at) {
            if (x > hangLimit)
                return Line{at, true, at + 1};
            if (at + 1 < size)
                x += advance(x, characters[at + 1]);
        }
        if (at == size)
            return Line{size, false, size};
        return Line{at, true, at + 1};
    }
    // A word that began after blanks moves to the next line whole; one as wide as the line
    // breaks right here.
    std::size_t word = at;
    while (word > 0 && !isBlank(characters[word - 1]))
        --word;
    return Line{word > 0 ? word : at, true, at + 1};
}
