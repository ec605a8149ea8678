#include "tests/display/displayreference.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace {

/// The first lines of one paragraph (no line break in it), which starts at `start` in the whole
/// text and ends with a line break of `breakLength` characters, added to `lines` until it holds
/// `most`.
void layOut(std::string_view paragraph, std::size_t start, std::size_t breakLength, const LineBreaker& breaker,
    std::size_t most, std::vector<ReferenceSpan>& lines)
{
    const std::int64_t width = breaker.width();
    const std::size_t before = lines.size();
    std::size_t lineStart = 0;
    std::int64_t x = 0;
    bool placed = false;
    const auto addLine = [&](std::size_t end) {
        // Only the line that reaches the paragraph's end has its line break.
        const std::size_t length = end - lineStart + (end == paragraph.size() ? breakLength : 0);
        lines.push_back(ReferenceSpan{start + lineStart, end - lineStart, length});
    };
    const auto nextLine = [&](std::size_t at) {
        addLine(at);
        lineStart = at;
        x = 0;
        placed = false;
    };
    const auto advance = [&](std::size_t at) {
        return breaker.advance(static_cast<std::int32_t>(x), static_cast<unsigned char>(paragraph[at]));
    };

    std::size_t at = 0;
    while (at < paragraph.size() && lines.size() < most) {
        if (isBlank(static_cast<unsigned char>(paragraph[at]))) {
            if (placed && x + advance(at) > 2 * width) {
                nextLine(at);
                continue;
            }
            x += advance(at++);
            placed = true;
            continue;
        }
        std::size_t wordEnd = at;
        std::int64_t wordWidth = 0;
        for (; wordEnd < paragraph.size() && !isBlank(static_cast<unsigned char>(paragraph[wordEnd])); ++wordEnd)
            wordWidth += breaker.advance(0, static_cast<unsigned char>(paragraph[wordEnd]));
        if (x + wordWidth <= width) {
            x += wordWidth;
            at = wordEnd;
            placed = true;
        } else if (placed) {
            nextLine(at);
        } else {
            // Alone on its line and still too wide: as much of it as fits, at least a character.
            do
                x += advance(at++);
            while (at < wordEnd && x + advance(at) <= width);
            if (at < wordEnd)
                nextLine(at);
            else
                placed = true;
        }
    }
    if ((lineStart < paragraph.size() || lines.size() == before) && lines.size() < most)
        addLine(paragraph.size());
}

/// The lines a reference's step works out: kept from step to step and from one reference to the
/// next, so that their room is allocated once (a fuzzer makes a reference for every input).
std::vector<ReferenceSpan>& stepSpans()
{
    thread_local std::vector<ReferenceSpan> spans;
    return spans;
}

} // namespace

void referenceSpans(
    const std::string& text, const LineBreaker& breaker, std::size_t most, std::vector<ReferenceSpan>& lines)
{
    lines.clear();
    std::size_t paragraph = 0;
    while (paragraph < text.size() && lines.size() < most) {
        const std::size_t end = std::min(text.find_first_of("\r\n", paragraph), text.size());
        std::size_t breakLength = 0;
        if (end < text.size())
            breakLength = text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        layOut(std::string_view(text).substr(paragraph, end - paragraph), paragraph, breakLength, breaker, most, lines);
        paragraph = end + breakLength;
    }
}

std::vector<ReferenceSpan> referenceSpans(const std::string& text, const LineBreaker& breaker, std::size_t most)
{
    std::vector<ReferenceSpan> lines;
    referenceSpans(text, breaker, most, lines);
    return lines;
}

std::vector<ReferenceLine> referenceLines(const std::string& text, const LineBreaker& breaker, std::size_t most)
{
    std::vector<ReferenceLine> lines;
    for (const ReferenceSpan& each : referenceSpans(text, breaker, most))
        lines.push_back(ReferenceLine{each.start, text.substr(each.start, each.size), each.length});
    return lines;
}

DisplayReference::DisplayReference(const LineBreaker& breaker, LineBuffer::Limits limits)
    : breaker_(breaker)
    , limits_(limits)
{
}

void DisplayReference::deleteLine(int line)
{
    const auto index = static_cast<std::size_t>(line);
    std::vector<ReferenceSpan>& spans = stepSpans();
    referenceSpans(text_, breaker_, index + 1, spans);
    const ReferenceSpan doomed = spans[index];
    text_.erase(doomed.start, doomed.length);
}

bool DisplayReference::hasMoreLinesThan(std::size_t count) const
{
    // Every line holds a character or a line break at the least, so a short text needs no count.
    if (text_.size() <= count)
        return false;
    std::vector<ReferenceSpan>& spans = stepSpans();
    referenceSpans(text_, breaker_, count + 1, spans);
    return spans.size() > count;
}

void DisplayReference::append(std::string_view text)
{
    if (text_.size() > limits_.ceilingAtCharacters)
        applyCeiling();
    if (hasMoreLinesThan(static_cast<std::size_t>(limits_.trimThreshold))) {
        for (int line = 1; line <= limits_.trimDeletions; ++line)
            deleteLine(line);
    }
    text_ += text;
}

void DisplayReference::applyCeiling()
{
    const auto ceiling = static_cast<std::size_t>(limits_.ceiling);
    if (text_.size() <= ceiling)
        return;
    std::vector<ReferenceSpan>& spans = stepSpans();
    referenceSpans(text_, breaker_, std::string::npos, spans);
    if (spans.size() > ceiling)
        text_.erase(0, spans[spans.size() - ceiling].start);
}
