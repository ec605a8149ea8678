/*
 * Keeps a text stream as the lines a LineBreaker shows. Each ShownLine holds a line's text, how it
 * ends (a CR, LF or CR LF break, a wrap, or Open for the unfinished last line) and the serial of
 * its first character. append() splits incoming text at its breaks and grows the open line,
 * breaking it into Wrap lines as it fills. deleteLine() and trim() drop lines, and rebreak() wraps
 * again whatever a deletion touched. characters_ counts the text held, breaks included, while
 * nextSerial_ only grows, so serials ascend down the lines, which lineAt() relies on.
 */
#include "ui/linebuffer.h"

#include <algorithm>
#include <iterator>
#include <limits>

std::string_view breakText(LineEnd end)
{
    switch (end) {
    case LineEnd::Cr:
        return "\r";
    case LineEnd::Lf:
        return "\n";
    case LineEnd::CrLf:
        return "\r\n";
    case LineEnd::Wrap:
    case LineEnd::Open:
        break;
    }
    // Wrap and Open add no characters, so a line of either kind counts only its text.
    return {};
}

namespace {

std::size_t lengthWithBreak(const ShownLine& line)
{
    return line.text.size() + breakText(line.end).size();
}

} // namespace

LineBuffer::LineBuffer(const LineBreaker& breaker)
    : breaker_(breaker)
{
}

void LineBuffer::append(std::string_view text)
{
    trim();
    std::size_t at = 0;
    if (!text.empty() && text.front() == '\n' && !lines_.empty() && lines_.back().end == LineEnd::Cr) {
        // The LF completes a CR that ended the previous append.
        lines_.back().end = LineEnd::CrLf;
        // The LF counts as a character and takes a serial, as it would have inside one append.
        ++characters_;
        ++nextSerial_;
        at = 1;
    }
    while (at < text.size()) {
        const std::size_t lineBreak = text.find_first_of("\r\n", at);
        const std::size_t end = std::min(lineBreak, text.size());
        // Only the text between breaks goes to the paragraph; two breaks in a row give an empty
        // line through endParagraph().
        if (end > at)
            addToParagraph(text.substr(at, end - at));
        if (lineBreak == std::string_view::npos)
            break;
        LineEnd kind = LineEnd::Lf;
        if (text[lineBreak] == '\r')
            kind = lineBreak + 1 < text.size() && text[lineBreak + 1] == '\n' ? LineEnd::CrLf : LineEnd::Cr;
        endParagraph(kind);
        // Steps past the break's one or two characters.
        at = lineBreak + breakText(kind).size();
    }
    // Lines drop from the front until at most kCeiling remain.
    while (lineCount() > kCeiling)
        deleteLine(0);
}

void LineBuffer::addToParagraph(std::string_view text)
{
    // A new paragraph starts with a line whose serial is the next character's.
    if (lines_.empty() || lines_.back().end != LineEnd::Open)
        lines_.push_back(ShownLine{{}, LineEnd::Open, nextSerial_});
    characters_ += text.size();
    nextSerial_ += text.size();

    ShownLine* open = &lines_.back();
    open->text.append(text);
    LineBreaker::Line first = breaker_.firstLine(open->text);
    // Until the breaker reports the first line complete, everything stays on the open line.
    if (!first.complete)
        return;
    // The open line is full: what does not fit goes on in new lines, each broken from its start.
    const std::string rest = open->text.substr(first.length);
    open->text.resize(first.length);
    open->end = LineEnd::Wrap;
    // The rest keeps its serials: its character at offset k has the open line's serial plus
    // first.length plus k.
    const std::uint64_t restSerial = open->serial + first.length;
    for (std::size_t at = 0;;) {
        const std::string_view remaining = std::string_view(rest).substr(at);
        first = breaker_.firstLine(remaining);
        // The last piece, which does not fill a line, is kept whole as the new open line.
        const std::size_t length = first.complete ? first.length : remaining.size();
        lines_.push_back(ShownLine{std::string(remaining.substr(0, length)), first.complete ? LineEnd::Wrap : LineEnd::Open,
            restSerial + at});
        if (!first.complete)
            return;
        at += length;
    }
}

void LineBuffer::endParagraph(LineEnd end)
{
    // Without an open line, the break stands on an empty line of its own.
    if (!lines_.empty() && lines_.back().end == LineEnd::Open)
        lines_.back().end = end;
    else
        lines_.push_back(ShownLine{{}, end, nextSerial_});
    const std::size_t length = breakText(end).size();
    characters_ += length;
    nextSerial_ += length;
}

void LineBuffer::trim()
{
    if (lineCount() <= kTrimThreshold)
        return;
    // Each deletion moves the later lines up, so these remove what stood at 1, 3, ..., 37.
    for (int line = 1; line <= kTrimDeletions; ++line)
        deleteLine(line);
}

void LineBuffer::deleteLine(int index)
{
    const auto at = lines_.begin() + index;
    const LineEnd end = at->end;
    // The line's text and its break leave the count before the line is gone.
    characters_ -= lengthWithBreak(*at);
    lines_.erase(at);

    // A line ends where a character first does not fit; when the line breaks before a word, that
    // character lies in the word, which reaches at most to the first character of the line after
    // next. So only the two lines before the deleted one, in its paragraph, can break anew.
    int first = index;
    while (first > 0 && first > index - 2 && line(first - 1).end == LineEnd::Wrap)
        --first;
    // With wrapped lines before it, those lines are joined with what follows and broken again;
    // with none, a hard break may have brought a CR and an LF together.
    if (first < index)
        rebreak(first, index);
    else if (end != LineEnd::Wrap && end != LineEnd::Open)
        joinCarriageReturnWithLineFeed(index);
}

void LineBuffer::joinCarriageReturnWithLineFeed(int index)
{
    // A lone CR and a lone LF that a deletion brought together read as one CR LF break: the empty
    // line between them is gone.
    if (index == 0 || index >= lineCount())
        return;
    ShownLine& before = lines_[static_cast<std::size_t>(index) - 1];
    const ShownLine& after = line(index);
    if (before.end != LineEnd::Cr || !after.text.empty() || after.end != LineEnd::Lf)
        return;
    // The merged break has the same two characters as the CR and the erased LF line, so
    // characters_ stays right.
    before.end = LineEnd::CrLf;
    lines_.erase(lines_.begin() + index);
}

int LineBuffer::rebreak(int first, int unchangedFrom)
{
    // The old lines taken in so far, as the offsets of their starts in `pending`'s stream.
    struct Taken {
        std::size_t offset;
        std::uint64_t serial;
    };
    // The paragraph's text starts as line first's text; each old line appended later gets its own
    // entry here.
    std::vector<Taken> taken{{0, line(first).serial}};
    std::string pending = line(first).text;
    LineEnd lastEnd = line(first).end;
    int next = first + 1;
    std::size_t consumed = 0;
    std::vector<ShownLine> made;
    // Maps a stream offset to a serial through the last old line starting at or before it: with
    // taken {0,100} and {5,120}, offset 7 gives 122, so a gap that a deletion left in the serials
    // stays.
    const auto serialAt = [&taken](std::size_t offset) {
        const auto holder = std::prev(std::upper_bound(taken.begin(), taken.end(), offset,
            [](std::size_t wanted, const Taken& each) { return wanted < each.offset; }));
        return holder->serial + (offset - holder->offset);
    };
    const auto replaceWithMade = [&](int stop) {
        lines_.erase(lines_.begin() + first, lines_.begin() + stop);
        lines_.insert(lines_.begin() + first, std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
        // Returns the index just past the new lines.
        return first + static_cast<int>(made.size());
    };

    for (;;) {
        const LineBreaker::Line shown = breaker_.firstLine(pending);
        if (!shown.complete) {
            // A line that is not yet full pulls in the next old line of the same paragraph.
            if (lastEnd == LineEnd::Wrap && next < lineCount()) {
                taken.push_back(Taken{consumed + pending.size(), line(next).serial});
                pending += line(next).text;
                lastEnd = line(next).end;
                ++next;
                continue;
            }
            // The paragraph ends here; without a break after it, it is the open last line.
            made.push_back(ShownLine{std::move(pending), lastEnd == LineEnd::Wrap ? LineEnd::Open : lastEnd, serialAt(consumed)});
            return replaceWithMade(next);
        }
        made.push_back(ShownLine{pending.substr(0, shown.length), LineEnd::Wrap, serialAt(consumed)});
        consumed += shown.length;
        pending.erase(0, shown.length);
        // A new line start that falls on an old line start at or past unchangedFrom means the
        // lines from there on break as before, so they stay and only the lines before them are
        // replaced.
        const auto met = std::find_if(taken.begin() + 1, taken.end(), [consumed](const Taken& each) { return each.offset == consumed; });
        const int metLine = first + static_cast<int>(met - taken.begin());
        if (met != taken.end() && metLine >= unchangedFrom)
            return replaceWithMade(metLine);
    }
}

void LineBuffer::setBreaker(const LineBreaker& breaker)
{
    breaker_ = breaker;
    // Old line starts say nothing about the new breaks: every paragraph is broken whole.
    for (int first = 0; first < lineCount();)
        first = rebreak(first, std::numeric_limits<int>::max());
    // A narrower breaker can make more lines than kCeiling.
    while (lineCount() > kCeiling)
        deleteLine(0);
}

void LineBuffer::clear()
{
    // nextSerial_ is kept, so no serial handed out before the clear names new text.
    lines_.clear();
    characters_ = 0;
}

std::string LineBuffer::text() const
{
    return text(0, characters_);
}

// from and to are character offsets counting breaks, to exclusive. For a line "ab" ending in CR LF
// (length 4), from 1 and to 3 give "b", then "\r".
std::string LineBuffer::text(std::size_t from, std::size_t to) const
{
    std::string result;
    if (from >= to)
        return result;
    result.reserve(to - from);
    std::size_t start = 0;
    for (const ShownLine& each : lines_) {
        if (start >= to)
            break;
        const std::size_t length = lengthWithBreak(each);
        if (start + length > from) {
            const std::size_t begin = std::max(from, start) - start;
            const std::size_t stop = std::min(to, start + length) - start;
            const std::size_t size = each.text.size();
            if (begin < size)
                result.append(each.text, begin, std::min(stop, size) - begin);
            if (stop > size) {
                // Where the range starts inside the break, only the break's remaining characters
                // are taken.
                const std::size_t breakBegin = std::max(begin, size) - size;
                result.append(breakText(each.end).substr(breakBegin, stop - size - breakBegin));
            }
        }
        start += length;
    }
    return result;
}

std::size_t LineBuffer::offsetOf(TextPosition position) const
{
    std::size_t offset = 0;
    // Lines past the end add nothing, and the column is added unchecked.
    for (int index = 0; index < position.line && index < lineCount(); ++index)
        offset += lengthWithBreak(line(index));
    return offset + position.column;
}

TextPosition LineBuffer::positionAt(std::size_t offset) const
{
    std::size_t start = 0;
    for (int index = 0; index < lineCount(); ++index) {
        const std::size_t length = lengthWithBreak(line(index));
        if (offset < start + length)
            return TextPosition{index, std::min(offset - start, line(index).text.size())};
        start += length;
    }
    // An offset past all the text is the position after the last line.
    return TextPosition{lineCount(), 0};
}

int LineBuffer::lineAt(std::uint64_t serial) const
{
    const auto after = std::upper_bound(lines_.begin(), lines_.end(), serial,
        [](std::uint64_t wanted, const ShownLine& each) { return wanted < each.serial; });
    // The last line whose serial is not past the given one; a serial before the first line, as
    // after deletions from the front, gives 0.
    return std::max(0, static_cast<int>(after - lines_.begin()) - 1);
}

std::uint64_t LineBuffer::serialOf(TextPosition position) const
{
    // A line past the end has the serial that the next appended character will take.
    if (position.line >= lineCount())
        return nextSerial_;
    return line(position.line).serial + position.column;
}

TextPosition LineBuffer::positionOf(std::uint64_t serial) const
{
    if (serial >= nextSerial_)
        return TextPosition{lineCount(), 0};
    const int index = lineAt(serial);
    const ShownLine& holder = line(index);
    // A serial before the first held line gives column 0; one past the holder's text, in its break
    // or in text a deletion removed, gives the end of that text.
    const std::size_t column = serial > holder.serial ? static_cast<std::size_t>(serial - holder.serial) : 0;
    return TextPosition{index, std::min(column, holder.text.size())};
}
