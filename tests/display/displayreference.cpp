/*
 * Works out a text's shown lines from scratch and applies the display's trim and ceiling rules to
 * a plain string. referenceSpans splits the text into paragraphs at CR LF, CR or LF and hands each
 * paragraph to layOut, which appends [start, end) pieces relative to that paragraph. The spans add
 * the paragraph's offset, and only the last piece takes the break's bytes. DisplayReference keeps
 * the text and recounts the spans for every trim, deletion and ceiling.
 */
#include "tests/display/displayreference.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

namespace {

/// The first lines of one paragraph (no line break in it), as [start, end) pairs added to `lines`
/// until it holds `most`.
void layOut(std::string_view paragraph, const LineBreaker& breaker, std::size_t most,
    std::vector<std::pair<std::size_t, std::size_t>>& lines)
{
    const std::int64_t width = breaker.width();
    // before marks where this paragraph's pieces begin, so the closing test can tell whether it
    // added any.
    const std::size_t before = lines.size();
    std::size_t lineStart = 0;
    std::int64_t x = 0;
    // Whether the current line holds anything yet; a line that holds nothing never breaks, so
    // every line takes at least one character.
    bool placed = false;
    const auto nextLine = [&](std::size_t start) {
        lines.emplace_back(lineStart, start);
        lineStart = start;
        x = 0;
        placed = false;
    };
    // The advance of the character at `at` from the current pen, so a tab's width depends on where
    // it lands; word widths below are measured from 0 instead.
    const auto advance = [&](std::size_t at) {
        return breaker.advance(static_cast<std::int32_t>(x), static_cast<unsigned char>(paragraph[at]));
    };

    std::size_t at = 0;
    while (at < paragraph.size() && lines.size() < most) {
        if (isBlank(static_cast<unsigned char>(paragraph[at]))) {
            // With width 104 and a blank of 4: at x 200 the blank goes on (204 ≤ 208); at x 206
            // the next blank would reach 210, so it starts a new line, and continue reads it again
            // there without consuming it.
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
            // The word starts the next line; the loop comes back to it with x at zero and places
            // it there.
            nextLine(at);
        } else {
            // Alone on its line and still too wide: as much of it as fits, at least a character.
            do
                x += advance(at++);
            while (at < wordEnd && x + advance(at) <= width);
            // With advances of 10 and width 104, a 25-character word alone on its line: 10
            // characters bring x to 100, the 11th would make 110, so the line ends there; the next
            // line takes 10 more, and the last 5 stay with placed set.
            if (at < wordEnd)
                nextLine(at);
            else
                placed = true;
        }
    }
    // The piece left over; an empty paragraph still yields one empty line, so an empty line
    // between two breaks counts.
    if ((lineStart < paragraph.size() || lines.size() == before) && lines.size() < most)
        lines.emplace_back(lineStart, paragraph.size());
}

} // namespace

std::vector<ReferenceSpan> referenceSpans(const std::string& text, const LineBreaker& breaker, std::size_t most)
{
    std::vector<ReferenceSpan> lines;
    std::vector<std::pair<std::size_t, std::size_t>> pieces;
    std::size_t paragraph = 0;
    // The loop stops once paragraph reaches the end, so a final break adds no empty line and an
    // empty text has no lines.
    while (paragraph < text.size() && lines.size() < most) {
        const std::size_t end = std::min(text.find_first_of("\r\n", paragraph), text.size());
        std::size_t next = end;
        if (end < text.size())
            next += text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        pieces.clear();
        // The paragraph may add only what is left of `most`.
        layOut(std::string_view(text).substr(paragraph, end - paragraph), breaker, most - lines.size(), pieces);
        for (const auto& [pieceStart, pieceEnd] : pieces) {
            const std::size_t start = paragraph + pieceStart;
            const std::size_t stop = paragraph + pieceEnd;
            // Only the piece that reaches the paragraph's end has its line break.
            lines.push_back(ReferenceSpan{start, stop - start, (stop == end ? next : stop) - start});
        }
        paragraph = next;
    }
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
    // line must be below the line count. Erasing `length` removes a paragraph's break with its
    // last piece, and a piece cut from inside a wrapped paragraph joins the text on either side of
    // it.
    const ReferenceSpan doomed = referenceSpans(text_, breaker_, index + 1)[index];
    text_.erase(doomed.start, doomed.length);
}

void DisplayReference::append(std::string_view text)
{
    if (text_.size() > limits_.ceilingAtCharacters)
        applyCeiling();
    // Every line holds a character or a line break at the least, so a short text needs no count.
    const auto threshold = static_cast<std::size_t>(limits_.trimThreshold);
    if (text_.size() > threshold && referenceSpans(text_, breaker_, threshold + 1).size() > threshold) {
        for (int line = 1; line <= limits_.trimDeletions; ++line)
            deleteLine(line);
    }
    // The new text comes after the trim, so the trim counts only the lines that were already
    // there.
    text_ += text;
}

void DisplayReference::applyCeiling()
{
    const auto ceiling = static_cast<std::size_t>(limits_.ceiling);
    if (text_.size() <= ceiling)
        return;
    const std::vector<ReferenceSpan> all = referenceSpans(text_, breaker_);
    // With 105 lines and a ceiling of 100, everything before all[5] goes, which leaves 100 lines.
    if (all.size() > ceiling)
        text_.erase(0, all[all.size() - ceiling].start);
}
