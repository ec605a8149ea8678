#include "display/linebuffer.h"

#include <algorithm>
#include <cstring>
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
    return {};
}

namespace {

std::size_t lengthWithBreak(const ShownLine& line)
{
    return line.text.size() + breakText(line.end).size();
}

// The most an append adds to the open line at a time.
constexpr std::size_t kPiece = 256;

bool endsInBlank(const ShownLine& line)
{
    return !line.text.empty() && (line.text.back() == ' ' || line.text.back() == '\t');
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
    if (text.empty())
        return;
    if (text.front() == '\n' && !lines_.empty() && lines_.back().end == LineEnd::Cr) {
        // The LF completes a CR that ended the previous append.
        lines_.back().end = LineEnd::CrLf;
        ++characters_;
        ++nextSerial_;
        at = 1;
    }
    // The next CR and the next LF, each found once with memchr: find_first_of would test every
    // character against both.
    const auto findFrom = [text](char c, std::size_t from) {
        const void* found = std::memchr(text.data() + from, c, text.size() - from);
        return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : std::string_view::npos;
    };
    std::size_t nextCr = findFrom('\r', at);
    std::size_t nextLf = findFrom('\n', at);
    while (at < text.size()) {
        if (nextCr != std::string_view::npos && nextCr < at)
            nextCr = findFrom('\r', at);
        if (nextLf != std::string_view::npos && nextLf < at)
            nextLf = findFrom('\n', at);
        const std::size_t lineBreak = std::min(nextCr, nextLf);
        const std::size_t end = std::min(lineBreak, text.size());
        if (end > at)
            addToParagraph(text.substr(at, end - at));
        if (lineBreak == std::string_view::npos)
            break;
        LineEnd kind = LineEnd::Lf;
        if (text[lineBreak] == '\r')
            kind = lineBreak + 1 < text.size() && text[lineBreak + 1] == '\n' ? LineEnd::CrLf : LineEnd::Cr;
        endParagraph(kind);
        at = lineBreak + breakText(kind).size();
    }
    while (lineCount() > kCeiling)
        deleteLine(0);
}

void LineBuffer::addToParagraph(std::string_view text)
{
    characters_ += text.size();
    // In pieces, so that the open line stays short whatever arrives: it is copied into each line
    // that breaks off it.
    for (std::size_t piece = 0; piece < text.size(); piece += kPiece) {
        if (lines_.empty() || lines_.back().end != LineEnd::Open)
            lines_.push_back(ShownLine{{}, LineEnd::Open, nextSerial_});
        const std::string_view more = text.substr(piece, kPiece);
        nextSerial_ += more.size();
        ShownLine& open = lines_.back();
        open.text.append(more);
        LineBreaker::Line first = breaker_.firstLine(open.text);
        if (!first.complete)
            continue;
        // What does not fit goes on in new lines, each broken from its start. A new line at the
        // back of the deque leaves the open line where it is.
        const std::string_view whole = open.text;
        for (std::size_t at = first.length;;) {
            const std::string_view rest = whole.substr(at);
            const LineBreaker::Line line = breaker_.firstLine(rest);
            const std::size_t length = line.complete ? line.length : rest.size();
            lines_.push_back(ShownLine{std::string(rest.substr(0, length)), line.complete ? LineEnd::Wrap : LineEnd::Open,
                open.serial + at});
            if (!line.complete)
                break;
            at += length;
        }
        open.text.resize(first.length);
        open.end = LineEnd::Wrap;
    }
}

void LineBuffer::endParagraph(LineEnd end)
{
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
    characters_ -= lengthWithBreak(*at);
    lines_.erase(at);

    // A line ends where a character first does not fit; when the line breaks before a word, that
    // character lies in the word, which reaches at most to the first character of the line after
    // next. So only the two lines before the deleted one, in its paragraph, can break anew.
    int first = index;
    if (first > 0 && line(first - 1).end == LineEnd::Wrap)
        --first;
    // The line before that only if it broke before a word: then it ends in a blank.
    if (first > 0 && first == index - 1 && line(first - 1).end == LineEnd::Wrap && endsInBlank(line(first - 1)))
        --first;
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
    before.end = LineEnd::CrLf;
    lines_.erase(lines_.begin() + index);
}

int LineBuffer::rebreak(int first, int unchangedFrom)
{
    // The old lines taken in, one after another, into `scratch_`, with where each starts there.
    taken_.clear();
    scratch_.clear();
    made_.clear();
    int next = first;
    LineEnd lastEnd = LineEnd::Wrap;
    const auto takeNext = [&] {
        taken_.push_back(Taken{scratch_.size(), line(next).serial});
        scratch_ += line(next).text;
        lastEnd = line(next).end;
        ++next;
    };
    takeNext();

    const auto serialAt = [this](std::size_t offset) {
        const auto holder = std::prev(std::upper_bound(taken_.begin(), taken_.end(), offset,
            [](std::size_t wanted, const Taken& each) { return wanted < each.offset; }));
        return holder->serial + (offset - holder->offset);
    };
    // New lines that come out as the old ones at their places stay as they are: most re-breaks
    // change nothing, and then nothing is copied or moved.
    int kept = 0;
    const auto place = [&](std::size_t start, std::size_t length, LineEnd end) {
        const auto index = static_cast<std::size_t>(kept);
        if (made_.empty() && index < taken_.size() && taken_[index].offset == start
            && line(first + kept).text.size() == length && line(first + kept).end == end) {
            ++kept;
            return;
        }
        made_.push_back(ShownLine{scratch_.substr(start, length), end, serialAt(start)});
    };
    const auto replace = [&](int stop) {
        const int from = first + kept;
        // Only ranges that hold lines: libstdc++ inserts an empty range into the middle of a deque
        // by moving elements onto themselves, which empties a string.
        if (from < stop)
            lines_.erase(lines_.begin() + from, lines_.begin() + stop);
        if (!made_.empty())
            lines_.insert(lines_.begin() + from, std::make_move_iterator(made_.begin()), std::make_move_iterator(made_.end()));
        return from + static_cast<int>(made_.size());
    };

    std::size_t consumed = 0;
    for (;;) {
        // An old line taken alone fits as it did (the character that ended it is in the next
        // one), so the next one is taken first; more text never changes where a line ends.
        if (taken_.back().offset <= consumed && lastEnd == LineEnd::Wrap && next < lineCount())
            takeNext();
        const LineBreaker::Line shown = breaker_.firstLine(std::string_view(scratch_).substr(consumed));
        if (!shown.complete) {
            if (lastEnd == LineEnd::Wrap && next < lineCount()) {
                takeNext();
                continue;
            }
            // The paragraph ends here; without a break after it, it is the open last line.
            place(consumed, scratch_.size() - consumed, lastEnd == LineEnd::Wrap ? LineEnd::Open : lastEnd);
            return replace(next);
        }
        place(consumed, shown.length, LineEnd::Wrap);
        consumed += shown.length;
        const auto met = std::find_if(taken_.begin() + 1, taken_.end(), [consumed](const Taken& each) { return each.offset == consumed; });
        const int metLine = first + static_cast<int>(met - taken_.begin());
        if (met != taken_.end() && metLine >= unchangedFrom)
            return replace(metLine);
    }
}

void LineBuffer::setBreaker(const LineBreaker& breaker)
{
    breaker_ = breaker;
    // Old line starts say nothing about the new breaks: every paragraph is broken whole.
    for (int first = 0; first < lineCount();)
        first = rebreak(first, std::numeric_limits<int>::max());
    while (lineCount() > kCeiling)
        deleteLine(0);
}

void LineBuffer::clear()
{
    lines_.clear();
    characters_ = 0;
}

std::string LineBuffer::text() const
{
    return text(0, characters_);
}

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
    return TextPosition{lineCount(), 0};
}

int LineBuffer::lineAt(std::uint64_t serial) const
{
    const auto after = std::upper_bound(lines_.begin(), lines_.end(), serial,
        [](std::uint64_t wanted, const ShownLine& each) { return wanted < each.serial; });
    return std::max(0, static_cast<int>(after - lines_.begin()) - 1);
}

std::uint64_t LineBuffer::serialOf(TextPosition position) const
{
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
    const std::size_t column = serial > holder.serial ? static_cast<std::size_t>(serial - holder.serial) : 0;
    return TextPosition{index, std::min(column, holder.text.size())};
}
