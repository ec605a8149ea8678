#include "ui/displaymodel.h"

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

void DisplayModel::relayout(Paragraph& paragraph)
{
    paragraph.lineStarts = wrap_(paragraph.text);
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
        if (breakAt == std::string::npos) {
            last.text.append(text, at);
            inserted.append(text, at);
            break;
        }
        last.text.append(text, at, breakAt - at);
        inserted.append(text, at, breakAt - at);
        inserted += '\n';
        const bool crlf = text[breakAt] == '\r' && breakAt + 1 < text.size() && text[breakAt + 1] == '\n';
        last.lineBreak = crlf ? "\r\n" : std::string(1, text[breakAt]);
        relayout(last);
        paragraphs_.push_back(Paragraph{{}, {}, {0}});
        lineCount_ += static_cast<int>(last.lineStarts.size()) - before;
        before = 0;
        at = breakAt + last.lineBreak.size();
    }
    relayout(paragraphs_.back());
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
    int removed = 0;
    if (!lastPiece) {
        removed = paragraph->lineStarts[piece + 1] - start;
        paragraph->text.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(removed));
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
        paragraphs_.erase(paragraphs_.begin() + static_cast<std::ptrdiff_t>(index) + 1);
        paragraph = &paragraphs_[index];
    }
    relayout(*paragraph);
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
