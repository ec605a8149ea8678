#include "tests/display/displayreference.h"

#include "display/linebuffer.h"

#include <algorithm>

std::vector<ReferenceLine> referenceLines(const std::string& text, const LineBreaker& breaker)
{
    std::vector<ReferenceLine> lines;
    std::size_t paragraph = 0;
    while (paragraph < text.size()) {
        const std::size_t end = std::min(text.find_first_of("\r\n", paragraph), text.size());
        std::size_t next = end;
        if (end < text.size())
            next += text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        std::size_t start = paragraph;
        do {
            const LineBreaker::Line line = breaker.firstLine(std::string_view(text).substr(start, end - start));
            const std::size_t stop = line.complete ? start + line.length : end;
            lines.push_back(ReferenceLine{start, text.substr(start, stop - start), (line.complete ? stop : next) - start});
            start = stop;
        } while (start < end);
        paragraph = next;
    }
    return lines;
}

DisplayReference::DisplayReference(const LineBreaker& breaker)
    : breaker_(breaker)
{
}

void DisplayReference::deleteLine(int line)
{
    const ReferenceLine doomed = lines()[static_cast<std::size_t>(line)];
    text_.erase(doomed.start, doomed.length);
}

void DisplayReference::append(const std::string& text)
{
    if (lineCount() > LineBuffer::kTrimThreshold) {
        for (int line = 1; line <= LineBuffer::kTrimDeletions; ++line)
            deleteLine(line);
    }
    text_ += text;
    while (lineCount() > LineBuffer::kCeiling)
        deleteLine(0);
}
