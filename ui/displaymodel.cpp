#include "ui/displaymodel.h"

#include <algorithm>
#include <utility>

DisplayModel::DisplayModel(const LineBreaker& breaker)
    : breaker_(breaker)
{
    clear();
    pending_ = Pending();
}

int DisplayModel::shownLines(const Paragraph& paragraph) const
{
    // The empty line after a final line break is not a line.
    if (&paragraph == &paragraphs_.back() && paragraph.text.empty())
        return 0;
    return static_cast<int>(paragraph.lineStarts.size());
}

namespace {

bool isWordCharacter(unsigned char c)
{
    // Letters and digits: no line may break between two of them.
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')
        || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

bool startsWithWordCharacter(const std::string& text)
{
    return !text.empty() && isWordCharacter(static_cast<unsigned char>(text.front()));
}

// How many of the old lines after the change a first, short layout covers.
constexpr std::size_t kSyncWindow = 2;

/// The first place at or after `at` where a break is always allowed: a letter or digit after
/// blanks that follow a letter or digit, or the text's end. A layout of text cut there breaks every line
/// but its last as the whole text would; cut inside a word, it may not (the shortened word can fit
/// on a line where the whole one does not).
std::size_t breakAtOrAfter(const std::string& text, std::size_t at)
{
    for (; at < text.size(); ++at) {
        if (at == 0 || text[at - 1] != ' ' || !isWordCharacter(static_cast<unsigned char>(text[at])))
            continue;
        const std::size_t word = text.find_last_not_of(' ', at - 1);
        if (word != std::string::npos && isWordCharacter(static_cast<unsigned char>(text[word])))
            return at;
    }
    return text.size();
}

} // namespace

std::vector<int> DisplayModel::lineStarts(std::string_view paragraph, std::size_t from) const
{
    if (breaker_.fitsOnOneLine(paragraph.substr(from)))
        return {0};
    return breaker_.lineStarts(paragraph, from);
}

std::vector<int> DisplayModel::rewrap(const std::string& text, std::vector<int> head, const std::vector<int>& tail) const
{
    const int from = head.back();
    head.pop_back();
    std::size_t windowEnd = tail.size() > kSyncWindow ? breakAtOrAfter(text, static_cast<std::size_t>(tail[kSyncWindow])) : text.size();
    for (;;) {
        const std::vector<int> window = lineStarts(std::string_view(text).substr(0, windowEnd), static_cast<std::size_t>(from));
        // The window's last line may be cut short by the window's end: it cannot meet a start.
        const std::size_t trusted = windowEnd == text.size() ? window.size() : window.size() - 1;
        auto old = tail.begin();
        for (std::size_t line = 1; line < trusted; ++line) {
            const int start = from + window[line];
            while (old != tail.end() && *old < start)
                ++old;
            if (old != tail.end() && *old == start) {
                for (std::size_t kept = 0; kept < line; ++kept)
                    head.push_back(from + window[kept]);
                head.insert(head.end(), old, tail.end());
                return head;
            }
        }
        if (windowEnd == text.size()) {
            for (const int start : window)
                head.push_back(from + start);
            return head;
        }
        windowEnd = text.size();
    }
}

void DisplayModel::recordEdit(int position, int removed, std::string inserted)
{
    if (!pending_.edits.empty()) {
        Edit& last = pending_.edits.back();
        if (removed == 0 && last.removed == 0
            && last.position + static_cast<int>(last.inserted.size()) == position) {
            last.inserted += inserted;
            return;
        }
    }
    pending_.edits.push_back(Edit{position, removed, std::move(inserted)});
}

void DisplayModel::append(const std::string& text)
{
    trim();
    if (text.empty())
        return;

    std::size_t at = 0;
    const std::size_t count = paragraphs_.size();
    if (text.front() == '\n' && count >= 2 && paragraphs_.back().text.empty()
        && paragraphs_[count - 2].lineBreak == "\r") {
        paragraphs_[count - 2].lineBreak = "\r\n";
        at = 1;
    }

    const int insertAt = widgetLength_;
    std::string inserted;
    int before = shownLines(paragraphs_.back());
    while (at < text.size()) {
        const std::size_t breakAt = text.find_first_of("\r\n", at);
        Paragraph& last = paragraphs_.back();
        const std::size_t end = breakAt == std::string::npos ? text.size() : breakAt;
        last.text.append(text, at, end - at);
        inserted.append(text, at, end - at);
        // Text added at the end can only move the breaks of the last line: the word that follows
        // each earlier line is already whole or only grows.
        last.lineStarts = rewrap(last.text, last.lineStarts, {});
        if (breakAt == std::string::npos)
            break;
        inserted += '\n';
        const bool crlf = text[breakAt] == '\r' && breakAt + 1 < text.size() && text[breakAt + 1] == '\n';
        last.lineBreak = crlf ? "\r\n" : std::string(1, text[breakAt]);
        paragraphs_.push_back(Paragraph{{}, {}, {0}});
        lineCount_ += static_cast<int>(last.lineStarts.size()) - before;
        before = 0;
        at = breakAt + last.lineBreak.size();
    }
    lineCount_ += shownLines(paragraphs_.back()) - before;
    widgetLength_ += static_cast<int>(inserted.size());
    recordEdit(insertAt, 0, std::move(inserted));

    while (lineCount_ > kCeiling)
        deleteLine(0);
}

void DisplayModel::trim()
{
    if (lineCount_ <= kTrimThreshold)
        return;
    // Each deletion moves the later lines up, so these remove what stood at 1, 3, ..., 37.
    for (int line = 1; line <= kTrimDeletions; ++line)
        deleteLine(line);
}

void DisplayModel::deleteLine(int line)
{
    // Indexes, not iterators: erasing from the middle of a deque moves its elements.
    std::size_t index = 0;
    int widgetStart = 0;
    int first = 0;
    while (first + shownLines(paragraphs_[index]) <= line) {
        first += shownLines(paragraphs_[index]);
        widgetStart += static_cast<int>(paragraphs_[index].text.size()) + 1;
        ++index;
    }
    Paragraph* paragraph = &paragraphs_[index];
    const std::size_t piece = static_cast<std::size_t>(line - first);
    const int start = paragraph->lineStarts[piece];
    const bool lastPiece = piece + 1 == paragraph->lineStarts.size();
    const bool joinsNext = lastPiece && index + 1 < paragraphs_.size();

    int shownBefore = shownLines(*paragraph);
    std::vector<int> tail;
    int removed = 0;
    if (!lastPiece) {
        removed = paragraph->lineStarts[piece + 1] - start;
        paragraph->text.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(removed));
        for (std::size_t later = piece + 1; later < paragraph->lineStarts.size(); ++later)
            tail.push_back(paragraph->lineStarts[later] - removed);
    } else if (!joinsNext) {
        removed = static_cast<int>(paragraph->text.size()) - start;
        paragraph->text.resize(static_cast<std::size_t>(start));
    } else {
        // The line goes with the break that ends it: what is left of its paragraph runs on into
        // the next one.
        Paragraph& next = paragraphs_[index + 1];
        removed = static_cast<int>(paragraph->text.size()) - start + 1;
        shownBefore += shownLines(next);
        paragraph->text.resize(static_cast<std::size_t>(start));
        paragraph->text += next.text;
        paragraph->lineBreak = next.lineBreak;
        for (const int nextStart : next.lineStarts)
            tail.push_back(start + nextStart);
        paragraphs_.erase(paragraphs_.begin() + static_cast<std::ptrdiff_t>(index) + 1);
        paragraph = &paragraphs_[index];
    }
    if (start == 0 && !tail.empty() && tail.front() == 0 && startsWithWordCharacter(paragraph->text)) {
        // The paragraph lost its first line. Its lines stand: what decides the breaks in a line
        // that starts with a letter or digit lies within that line.
        paragraph->lineStarts = tail;
    } else {
        // Laid out again from the paragraph's start: where a break may go can depend on the
        // characters before it, so a line whose predecessor changed, or that now starts the
        // paragraph with a separator (":2" may break where "9:2" holds), can break differently.
        // The layout stops once it meets the old lines again.
        paragraph->lineStarts = rewrap(paragraph->text, {0}, tail);
    }
    lineCount_ += shownLines(*paragraph) - shownBefore;
    widgetLength_ -= removed;
    recordEdit(widgetStart + start, removed, std::string());
    if (joinsNext)
        joinCarriageReturnWithLineFeed(index, widgetStart);
}

void DisplayModel::joinCarriageReturnWithLineFeed(std::size_t index, int widgetStart)
{
    // A lone CR and a lone LF that a deletion brought together are one CR LF break, as the text
    // now reads: the empty line between them is gone.
    if (index == 0 || paragraphs_[index - 1].lineBreak != "\r" || !paragraphs_[index].text.empty()
        || paragraphs_[index].lineBreak != "\n")
        return;
    paragraphs_[index - 1].lineBreak = "\r\n";
    paragraphs_.erase(paragraphs_.begin() + static_cast<std::ptrdiff_t>(index));
    --lineCount_;
    --widgetLength_;
    recordEdit(widgetStart, 1, std::string());
}

void DisplayModel::clear()
{
    paragraphs_.clear();
    paragraphs_.push_back(Paragraph{{}, {}, {0}});
    lineCount_ = 0;
    widgetLength_ = 0;
    pending_.cleared = true;
    pending_.edits.clear();
}

std::string DisplayModel::text() const
{
    std::string whole;
    for (const Paragraph& paragraph : paragraphs_)
        whole += paragraph.text + paragraph.lineBreak;
    return whole;
}

DisplayModel::Pending DisplayModel::takePending()
{
    return std::exchange(pending_, Pending());
}
