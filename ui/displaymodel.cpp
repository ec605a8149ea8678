#include "ui/displaymodel.h"

#include <algorithm>
#include <utility>

DisplayModel::DisplayModel(Wrap wrap)
    : wrap_(std::move(wrap))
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

/// The starts up to and including the line before the last, where laying out again begins when
/// text is added at the end: that line's end may move with what now follows it.
std::vector<int> startsBeforeLastLine(const std::vector<int>& starts)
{
    return std::vector<int>(starts.begin(), starts.begin() + static_cast<std::ptrdiff_t>(std::max<std::size_t>(starts.size() - 1, 1)));
}

// How many of the old lines after the change a first, short layout covers.
constexpr std::size_t kSyncWindow = 4;

} // namespace

std::vector<int> DisplayModel::rewrap(const std::string& text, std::vector<int> head, const std::vector<int>& tail) const
{
    const int from = head.back();
    head.pop_back();
    std::size_t windowEnd = tail.size() > kSyncWindow ? static_cast<std::size_t>(tail[kSyncWindow]) : text.size();
    for (;;) {
        const std::vector<int> window = wrap_(text.substr(static_cast<std::size_t>(from), windowEnd - static_cast<std::size_t>(from)));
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
        // Text added to the end of a line moves at most that line's last break.
        last.lineStarts = rewrap(last.text, startsBeforeLastLine(last.lineStarts), {});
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
    // A shorter line can let an earlier one take in more (a lone hyphen line that now fits with the
    // word after it), so the paragraph is laid out again from its start up to where it meets its
    // old lines; the change is always near the display's top or its end.
    paragraph->lineStarts = start == 0 && !tail.empty() && tail.front() == 0 ? tail : rewrap(paragraph->text, {0}, tail);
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
