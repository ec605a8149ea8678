#include "display/linebreaker.h"

#include <algorithm>

namespace {

bool isBlank(unsigned char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

LineBreaker::LineBreaker(const Advances& advances, std::int32_t width)
    : advances_(advances)
    , width_(width)
{
    // A table entry of 0 would let a line grow without bound; a tab must move the pen.
    for (std::int32_t& each : advances_.of)
        each = std::max(each, 1);
    advances_.tabStop = std::max(advances_.tabStop, 1);
}

LineBreaker::Line LineBreaker::firstLine(std::string_view text) const
{
    std::int32_t x = 0;
    // The start of the last word that follows blanks on this line: where a break may go.
    std::size_t wordStart = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (at > 0 && !isBlank(c) && isBlank(static_cast<unsigned char>(text[at - 1])))
            wordStart = at;
        x += advance(x, c);
        if (x <= width_ || at == 0)
            continue;
        // This character does not fit. A word that began after blanks moves to the next line
        // whole; a blank, or a word as wide as the line, breaks right here.
        if (!isBlank(c) && wordStart > 0)
            return Line{wordStart, true};
        return Line{at, true};
    }
    return Line{text.size(), false};
}
