#include "display/paragraph.h"

#include <algorithm>
#include <cstring>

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

// Gone characters at the front are dropped for good once they are this many and outnumber the
// ones that stand: each character is then moved a bounded number of times.
constexpr std::size_t kCompactFrom = 4096;
// Room left before a paragraph's text when another is joined before it, so that the next join
// moves only what it adds.
constexpr std::size_t kJoinRoom = 1024;

} // namespace

Paragraph::Paragraph(std::uint64_t serial, LineEnd end)
    : end_(end)
    , firstSerial_(serial)
{
}

std::uint64_t Paragraph::serialAt(std::size_t offset) const
{
    const auto after = std::upper_bound(jumps_.begin(), jumps_.end(), offset,
        [](std::size_t wanted, const Jump& each) { return wanted < each.offset; });
    if (after == jumps_.begin())
        return firstSerial_ + offset;
    const Jump& jump = *std::prev(after);
    return jump.serial + (offset - jump.offset);
}

std::size_t Paragraph::offsetOfSerial(std::uint64_t serial) const
{
    if (serial <= firstSerial_)
        return 0;
    // The run of serials that starts at or before this one; the serials of the runs rise.
    const auto next = std::upper_bound(jumps_.begin(), jumps_.end(), serial,
        [](std::uint64_t wanted, const Jump& each) { return wanted < each.serial; });
    const std::size_t runStart = next == jumps_.begin() ? 0 : std::prev(next)->offset;
    const std::uint64_t runSerial = next == jumps_.begin() ? firstSerial_ : std::prev(next)->serial;
    const std::size_t runEnd = next == jumps_.end() ? length() : next->offset;
    return std::min(runStart + static_cast<std::size_t>(serial - runSerial), runEnd);
}

void Paragraph::append(std::string_view text, std::uint64_t serial)
{
    if (size() == 0 && jumps_.empty())
        firstSerial_ = serial;
    else if (!jumps_.empty() && jumps_.back().offset == size())
        jumps_.back().serial = serial;
    else if (serialAt(size()) != serial)
        jumps_.push_back(Jump{size(), serial});
    buffer_.append(text);
    // The last line may break now; the lines before it stand.
    complete_ = false;
}

void Paragraph::joinLineFeed(std::uint64_t serial)
{
    end_ = LineEnd::CrLf;
    // The line feed came after whatever went between it and the CR.
    if (serialAt(size() + 1) != serial)
        jumps_.push_back(Jump{size() + 1, serial});
}

void Paragraph::breakLines(const LineBreaker& breaker, int wanted, BreakWork& work) const
{
    const std::string_view whole = buffer_;
    while (!complete_ && knownLines() < wanted) {
        if (!hasLines()) {
            complete_ = true;
            break;
        }
        const std::size_t start = starts_.empty() ? front_ : starts_.back();
        const LineBreaker::Line line = breaker.firstLine(whole.substr(start));
        work.charactersScanned += line.scanned;
        ++work.linesPlaced;
        if (!line.complete)
            complete_ = true;
        else
            starts_.push_back(start + line.length);
    }
    atLeast_ = complete_ ? knownLines() : std::max(atLeast_, knownLines());
}

int Paragraph::linesAtLeast(const LineBreaker& breaker) const
{
    if (complete_)
        return knownLines();
    const auto byLength = static_cast<int>((size() + breaker.longestLine() - 1) / breaker.longestLine());
    return std::max({atLeast_, knownLines(), byLength});
}

std::size_t Paragraph::lineEnd(int line) const
{
    return line + 1 < knownLines() ? starts_[static_cast<std::size_t>(line)] - front_ : size();
}

int Paragraph::lineAt(std::size_t offset) const
{
    return static_cast<int>(std::upper_bound(starts_.begin(), starts_.end(), front_ + offset) - starts_.begin());
}

LineEnd Paragraph::lineEndKind(int line) const
{
    return isLastLine(line) ? end_ : LineEnd::Wrap;
}

void Paragraph::compact()
{
    if (front_ < kCompactFrom || front_ <= size())
        return;
    buffer_.erase(0, front_);
    for (std::size_t& each : starts_)
        each -= front_;
    front_ = 0;
}

void Paragraph::erase(std::size_t from, std::size_t to)
{
    const std::size_t gone = to - from;
    const std::uint64_t serialAfter = serialAt(to);

    // No line starts inside what goes; the start of what follows stays.
    const auto startIndex = [this](std::size_t offset) {
        return static_cast<std::size_t>(std::lower_bound(starts_.begin(), starts_.end(), front_ + offset) - starts_.begin());
    };
    const std::size_t firstGone = startIndex(from);
    const std::size_t lastGone = startIndex(to);
    starts_.erase(firstGone, lastGone);
    if (from < size() - to) {
        std::memmove(buffer_.data() + front_ + gone, buffer_.data() + front_, from);
        front_ += gone;
        for (std::size_t each = 0; each < firstGone; ++each)
            starts_[each] += gone;
        compact();
    } else {
        buffer_.erase(front_ + from, gone);
        for (std::size_t each = firstGone; each < starts_.size(); ++each)
            starts_[each] -= gone;
    }

    // The serials after the gap go on from where the gap ends.
    const auto first = std::lower_bound(
        jumps_.begin(), jumps_.end(), from, [](const Jump& each, std::size_t wanted) { return each.offset < wanted; });
    auto last = first;
    while (last != jumps_.end() && last->offset <= to)
        ++last;
    for (auto each = last; each != jumps_.end(); ++each)
        each->offset -= gone;
    const auto at = jumps_.erase(first, last);
    if (from == 0)
        firstSerial_ = serialAfter;
    else
        jumps_.insert(at, Jump{from, serialAfter});
}

void Paragraph::forgetLinesAfter(int line)
{
    starts_.truncate(static_cast<std::size_t>(line));
    complete_ = false;
}

namespace {

/// Whether a line holds no blank: then it is one word, which may have begun on the line before.
bool oneWord(std::string_view line)
{
    return line.find_first_of(" \t") == std::string_view::npos;
}

} // namespace

void Paragraph::breakAgainUpTo(int from, int join, int linesBefore, const LineBreaker& breaker, BreakWork& work)
{
    const std::string_view whole = buffer_;
    for (int line = from; line < join; ++line) {
        const std::size_t start = line == 0 ? front_ : starts_[static_cast<std::size_t>(line) - 1];
        const LineBreaker::Line shown = breaker.firstLine(whole.substr(start));
        work.charactersScanned += shown.scanned;
        ++work.linesPlaced;
        const std::size_t end = start + shown.length;
        if (shown.complete && end == starts_[static_cast<std::size_t>(line)])
            continue;
        // It ends elsewhere now: the lines after it break anew when they are read.
        starts_.truncate(static_cast<std::size_t>(line));
        if (shown.complete)
            starts_.push_back(end);
        complete_ = !shown.complete;
        // Each line from here on lies between two old line starts, so at most three lines went.
        atLeast_ = complete_ ? knownLines() : std::max(linesBefore - 3, knownLines());
        return;
    }
    // It met the old lines again: they stand, and only the one deleted line went.
    atLeast_ = complete_ ? knownLines() : std::max(linesBefore - 1, knownLines());
}

void Paragraph::eraseWrappedLine(int line, const LineBreaker& breaker, BreakWork& work)
{
    if (line == 0) {
        // The lines after the first depend only on their own text.
        dropFirstLines(1);
        return;
    }
    // A line ends where a character first does not fit: at the start of the next line, or, when
    // it breaks before a word, inside that word. So the line before the deleted one can break
    // anew, and the one before that only if the word it broke before filled the whole next line.
    const int linesBefore = complete_ ? knownLines() : std::max(atLeast_, knownLines());
    const std::size_t previous = lineStart(line - 1);
    const int from = line >= 2 && oneWord(text().substr(previous, lineStart(line) - previous)) ? line - 2 : line - 1;
    erase(lineStart(line), lineEnd(line));
    breakAgainUpTo(from, line, linesBefore, breaker, work);
}

void Paragraph::joinAfter(const Paragraph& head, int line, const LineBreaker& breaker, BreakWork& work)
{
    const std::size_t length = head.lineStart(line);
    const std::size_t previous = head.lineStart(line - 1);
    const int from = line >= 2 && oneWord(head.text().substr(previous, length - previous)) ? line - 2 : line - 1;
    const int linesBefore = head.knownLines() + (complete_ ? knownLines() : std::max(atLeast_, knownLines()));

    if (front_ < length) {
        const std::size_t room = std::max(length, kJoinRoom);
        std::string joined(room, '\0');
        joined.append(text());
        for (std::size_t& each : starts_)
            each = each - front_ + room;
        buffer_ = std::move(joined);
        front_ = room;
    }
    // This text starts a line of its own, as it did; the head's lines go before it.
    starts_.push_front(front_);
    front_ -= length;
    std::memcpy(buffer_.data() + front_, head.text().data(), length);
    for (int each = line - 1; each >= 1; --each)
        starts_.push_front(head.lineStart(each) + front_);

    std::vector<Jump> jumps;
    for (const Jump& each : head.jumps_) {
        if (each.offset < length)
            jumps.push_back(each);
    }
    if (head.serialAt(length) != firstSerial_)
        jumps.push_back(Jump{length, firstSerial_});
    for (const Jump& each : jumps_)
        jumps.push_back(Jump{each.offset + length, each.serial});
    jumps_ = std::move(jumps);
    firstSerial_ = head.firstSerial_;

    breakAgainUpTo(from, line, linesBefore, breaker, work);
}

void Paragraph::openAt(int line)
{
    const int linesBefore = complete_ ? knownLines() : std::max(atLeast_, knownLines());
    const std::size_t cut = lineStart(line);
    buffer_.resize(front_ + cut);
    while (!jumps_.empty() && jumps_.back().offset >= cut)
        jumps_.pop_back();
    end_ = LineEnd::Open;
    // The character that ended the line before last may have been among those that went.
    forgetLinesAfter(std::max(line - 2, 0));
    atLeast_ = std::max(linesBefore - 3, knownLines());
}

void Paragraph::dropFirstLines(int lines)
{
    const std::size_t cut = lineStart(lines);
    firstSerial_ = serialAt(cut);
    front_ += cut;
    const auto kept = std::find_if(jumps_.begin(), jumps_.end(), [cut](const Jump& each) { return each.offset > cut; });
    jumps_.erase(jumps_.begin(), kept);
    for (Jump& each : jumps_)
        each.offset -= cut;
    starts_.erase(0, static_cast<std::size_t>(lines));
    atLeast_ = std::max(atLeast_ - lines, knownLines());
    compact();
}

void Paragraph::forgetLines()
{
    starts_.clear();
    complete_ = false;
    atLeast_ = 0;
}
