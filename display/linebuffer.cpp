/*
 * Holds the display's text as a FrontVector of paragraphs and keeps a running character count and
 * the next serial as text arrives. append splits incoming text at CR and LF into paragraph pieces
 * and paragraph ends, after trim has deleted lines near the top once the count passes the
 * threshold; applyCeiling drops whole lines from the front. Offsets and line numbers go through
 * index(), which builds each paragraph's start offset and start line lazily, and changed()
 * discards both whenever the paragraphs change. exactLines_ carries the total line count while it
 * is known: append adjusts it, trim and setBreaker drop it, and index(true), applyCeiling and
 * clear set it.
 */
#include "display/linebuffer.h"

#include <algorithm>
#include <cstring>
#include <limits>

LineBuffer::LineBuffer(const LineBreaker& breaker)
    : LineBuffer(breaker, Limits{})
{
}

LineBuffer::LineBuffer(const LineBreaker& breaker, Limits limits)
    : breaker_(breaker)
    , limits_(limits)
{
}

void LineBuffer::changed()
{
    // exactLines_ is left alone here: each caller that changes the line count adjusts or resets it
    // itself.
    offsetsKnown_ = false;
    linesKnown_ = false;
}

void LineBuffer::append(std::string_view text)
{
    // The ceiling runs here only once the character count passes ceilingAtCharacters; the trim
    // runs on every call, even for empty text.
    if (characters_ > limits_.ceilingAtCharacters)
        applyCeiling();
    trim();
    if (text.empty())
        return;
    changed();
    // While the total is known, it follows the append: the lines of the open paragraph it goes on
    // with, and of those it adds, are counted again; no other line changes.
    std::size_t touched = paragraphs_.size();
    // The open last paragraph's lines leave the total now and come back below, once it has been
    // broken again with the new text.
    if (exactLines_ && !paragraphs_.empty() && paragraphs_.back().end() == LineEnd::Open) {
        --touched;
        *exactLines_ -= paragraphs_.back().knownLines();
    }
    std::size_t at = 0;
    // A CR at the end of the previous append made a Cr paragraph; a leading LF upgrades it to
    // CrLf, adding one character and one serial, and is skipped.
    if (text.front() == '\n' && !paragraphs_.empty() && paragraphs_.back().end() == LineEnd::Cr) {
        // The LF completes a CR that ended the previous append.
        paragraphs_.back().setEnd(LineEnd::CrLf);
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
        // A cached position is searched again only once it has been passed, so each memchr moves
        // forward and no character is searched twice for the same byte.
        if (nextCr != std::string_view::npos && nextCr < at)
            nextCr = findFrom('\r', at);
        if (nextLf != std::string_view::npos && nextLf < at)
            nextLf = findFrom('\n', at);
        // npos is the largest size_t, so min picks the nearer break, and end becomes text.size()
        // when neither remains.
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
        // Steps past the break: one character, or two for CR LF.
        at = lineBreak + breakText(kind).size();
    }
    if (exactLines_) {
        for (std::size_t each = touched; each < paragraphs_.size(); ++each) {
            // An unbounded limit breaks the paragraph to its end, so knownLines is its full count.
            paragraphs_[each].breakLines(breaker_, std::numeric_limits<int>::max(), work_);
            *exactLines_ += paragraphs_[each].knownLines();
        }
    }
}

void LineBuffer::addToParagraph(std::string_view text)
{
    // Once the last paragraph has ended, the text starts a new open paragraph at the next serial.
    if (paragraphs_.empty() || paragraphs_.back().end() != LineEnd::Open)
        paragraphs_.emplace_back(nextSerial_, LineEnd::Open);
    paragraphs_.back().append(text, nextSerial_);
    characters_ += text.size();
    nextSerial_ += text.size();
}

void LineBuffer::endParagraph(LineEnd end)
{
    if (paragraphs_.empty() || paragraphs_.back().end() != LineEnd::Open) {
        // A break with no text before it since the last break is an empty paragraph of its own.
        paragraphs_.emplace_back(nextSerial_, end);
    } else {
        // The break takes the next serial, whatever went before it.
        paragraphs_.back().append({}, nextSerial_);
        paragraphs_.back().setEnd(end);
    }
    const std::size_t length = breakText(end).size();
    characters_ += length;
    nextSerial_ += length;
}

void LineBuffer::trim()
{
    // The test can break lines itself, which it records in work_.
    if (!hasMoreLinesThan(limits_.trimThreshold))
        return;
    changed();
    // The deletions below do not adjust the total, so it has to be counted again later.
    exactLines_.reset();
    // Each deletion moves the later lines up, so these remove what stood at 1, 3, ..., 37.
    for (int line = 1; line <= limits_.trimDeletions; ++line)
        deleteLine(line);
}

bool LineBuffer::hasMoreLinesThan(int count) const
{
    if (exactLines_)
        return *exactLines_ > count;
    // Every paragraph holds a line at the least (no empty one stays open).
    if (paragraphs_.size() > static_cast<std::size_t>(count))
        return true;
    // What each paragraph has at the least usually settles it without breaking a line.
    int atLeast = 0;
    // linesAtLeast is a lower bound worked out without breaking; once the sum passes count the
    // answer is settled.
    for (const Paragraph& each : paragraphs_) {
        atLeast += each.linesAtLeast(breaker_);
        if (atLeast > count)
            return true;
    }
    int counted = 0;
    for (const Paragraph& each : paragraphs_) {
        // Breaks each paragraph only as far as could still be needed: with count 250 and 200
        // counted, at most 51 of its lines.
        each.breakLines(breaker_, count - counted + 1, work_);
        counted += each.knownLines();
        if (counted > count)
            return true;
    }
    // Every paragraph was broken to its end.
    exactLines_ = counted;
    return false;
}

LineBuffer::Place LineBuffer::findFromTop(int index) const
{
    int before = 0;
    for (std::size_t at = 0; at < paragraphs_.size(); ++at) {
        const Paragraph& each = paragraphs_[at];
        each.breakLines(breaker_, index - before + 2, work_);
        if (index - before < each.knownLines())
            return Place{at, index - before};
        before += each.knownLines();
    }
    // paragraphs_.size() marks an index past the last line; deleteLine then does nothing.
    return Place{paragraphs_.size(), 0};
}

void LineBuffer::deleteLine(int index)
{
    const Place place = findFromTop(index);
    if (place.paragraph == paragraphs_.size())
        return;
    Paragraph& paragraph = paragraphs_[place.paragraph];
    // The last line carries the paragraph's break, so removing it also changes how paragraphs end
    // or join.
    if (paragraph.isLastLine(place.line)) {
        deleteLastLineOf(place.paragraph, place.line);
        return;
    }
    // A wrapped line that is not the last has no break, so only its own characters go.
    characters_ -= paragraph.lineEnd(place.line) - paragraph.lineStart(place.line);
    paragraph.eraseWrappedLine(place.line, breaker_, work_);
}

void LineBuffer::deleteLastLineOf(std::size_t at, int line)
{
    Paragraph& paragraph = paragraphs_[at];
    // From the line's start to the paragraph's end, the break included.
    characters_ -= paragraph.length() - paragraph.lineStart(line);
    if (line == 0) {
        paragraphs_.erase(at, at + 1);
        // A lone CR and a lone LF that the deletion brought together read as one CR LF break: the
        // empty line between them is gone.
        if (at == 0 || at == paragraphs_.size())
            return;
        Paragraph& before = paragraphs_[at - 1];
        const Paragraph& after = paragraphs_[at];
        if (before.end() == LineEnd::Cr && after.size() == 0 && after.end() == LineEnd::Lf) {
            before.joinLineFeed(after.firstSerial());
            paragraphs_.erase(at, at + 1);
        }
        return;
    }
    // In the last paragraph the lines before the deleted one stay, and the paragraph is left open
    // at that line.
    if (at + 1 == paragraphs_.size()) {
        paragraph.openAt(line);
        return;
    }
    // What stands before the line joins the next paragraph.
    paragraphs_[at + 1].joinAfter(paragraph, line, breaker_, work_);
    paragraphs_.erase(at, at + 1);
}

void LineBuffer::applyCeiling()
{
    // lineCount breaks every paragraph, so knownLines below is each paragraph's full count.
    int excess = lineCount() - limits_.ceiling;
    if (excess <= 0)
        return;
    changed();
    // Lines go from the top, so the lines after them break as they did.
    while (excess > 0 && !paragraphs_.empty()) {
        Paragraph& first = paragraphs_.front();
        if (first.knownLines() <= excess) {
            excess -= first.knownLines();
            characters_ -= first.length();
            paragraphs_.erase(0, 1);
            continue;
        }
        characters_ -= first.lineStart(excess);
        first.dropFirstLines(excess);
        excess = 0;
    }
    // After the removal, exactly the ceiling's number of lines remains.
    exactLines_ = limits_.ceiling;
}

void LineBuffer::setBreaker(const LineBreaker& breaker)
{
    breaker_ = breaker;
    changed();
    exactLines_.reset();
    // Each paragraph forgets its breaks, so it is broken again with the new breaker when it is
    // next read.
    for (Paragraph& each : paragraphs_)
        each.forgetLines();
}

void LineBuffer::clear()
{
    paragraphs_.clear();
    characters_ = 0;
    changed();
    // nextSerial_ is kept, so later characters never reuse a serial that was given out before.
    exactLines_ = 0;
}

void LineBuffer::index(bool lines) const
{
    // A caller that needs only offsets skips breaking lines altogether.
    if (offsetsKnown_ && (linesKnown_ || !lines))
        return;
    firstOffsets_.resize(paragraphs_.size());
    firstLines_.resize(lines ? paragraphs_.size() : 0);
    std::size_t offset = 0;
    int line = 0;
    for (std::size_t at = 0; at < paragraphs_.size(); ++at) {
        const Paragraph& each = paragraphs_[at];
        firstOffsets_[at] = offset;
        offset += each.length();
        if (lines) {
            // Only paragraphs not yet broken to their end are broken again here.
            if (!each.allLinesKnown())
                each.breakLines(breaker_, std::numeric_limits<int>::max(), work_);
            firstLines_[at] = line;
            line += each.knownLines();
        }
    }
    offsetsKnown_ = true;
    if (lines) {
        linesKnown_ = true;
        lineCount_ = line;
        exactLines_ = line;
    }
}

std::size_t LineBuffer::paragraphAtOffset(std::size_t offset) const
{
    index(false);
    // The last paragraph that starts at or before the offset: with starts {0, 6, 10}, offset 6
    // finds the entry 10 and steps back to paragraph 1.
    const auto after = std::upper_bound(firstOffsets_.begin(), firstOffsets_.end(), offset);
    return static_cast<std::size_t>(after - firstOffsets_.begin()) - 1;
}

std::size_t LineBuffer::paragraphAtLine(int line) const
{
    index(true);
    const auto after = std::upper_bound(firstLines_.begin(), firstLines_.end(), line);
    return static_cast<std::size_t>(after - firstLines_.begin()) - 1;
}

int LineBuffer::lineCount() const
{
    index(true);
    return lineCount_;
}

ShownLine LineBuffer::line(int index) const
{
    const std::size_t at = paragraphAtLine(index);
    const Paragraph& paragraph = paragraphs_[at];
    // The line's number within its paragraph.
    const int line = index - firstLines_[at];
    const std::size_t start = paragraph.lineStart(line);
    return ShownLine{paragraph.text().substr(start, paragraph.lineEnd(line) - start), paragraph.lineEndKind(line)};
}

std::string LineBuffer::text() const
{
    return text(0, characters_);
}

std::string LineBuffer::text(std::size_t from, std::size_t to) const
{
    std::string result;
    to = std::min(to, characters_);
    if (from >= to)
        return result;
    result.reserve(to - from);
    // paragraphAtOffset has just filled firstOffsets_, which the loop reads.
    for (std::size_t at = paragraphAtOffset(from); at < paragraphs_.size() && firstOffsets_[at] < to; ++at) {
        const Paragraph& each = paragraphs_[at];
        const std::size_t start = firstOffsets_[at];
        const std::size_t begin = std::max(from, start) - start;
        const std::size_t stop = std::min(to, start + each.length()) - start;
        // size() is the paragraph's text without its break and length() includes it; the part of
        // [begin, stop) past size comes from the break's text, as in offset 3 of "ab" with CR LF,
        // which gives "\n".
        const std::size_t size = each.size();
        if (begin < size)
            result.append(each.text().substr(begin, std::min(stop, size) - begin));
        if (stop > size) {
            const std::size_t breakBegin = std::max(begin, size) - size;
            result.append(breakText(each.end()).substr(breakBegin, stop - size - breakBegin));
        }
    }
    return result;
}

std::size_t LineBuffer::offsetOf(TextPosition position) const
{
    if (position.line >= lineCount())
        return characters_;
    const std::size_t at = paragraphAtLine(position.line);
    const Paragraph& paragraph = paragraphs_[at];
    const int line = position.line - firstLines_[at];
    const std::size_t start = paragraph.lineStart(line);
    // A column past the line's length is clamped to its end.
    return firstOffsets_[at] + start + std::min(position.column, paragraph.lineEnd(line) - start);
}

TextPosition LineBuffer::positionAt(std::size_t offset) const
{
    // An offset at or past the end maps to line lineCount(), column 0.
    if (offset >= characters_)
        return TextPosition{lineCount(), 0};
    index(true);
    const std::size_t at = paragraphAtOffset(offset);
    const Paragraph& paragraph = paragraphs_[at];
    // An offset inside a line break stands before it, at the end of its line.
    const std::size_t within = std::min(offset - firstOffsets_[at], paragraph.size());
    const int line = paragraph.lineAt(within);
    return TextPosition{firstLines_[at] + line, within - paragraph.lineStart(line)};
}

std::uint64_t LineBuffer::serialAt(std::size_t offset) const
{
    // At or past the end this is the serial the next character will get.
    if (offset >= characters_)
        return nextSerial_;
    const std::size_t at = paragraphAtOffset(offset);
    return paragraphs_[at].serialAt(offset - firstOffsets_[at]);
}

std::size_t LineBuffer::offsetOfSerial(std::uint64_t serial) const
{
    if (serial >= nextSerial_)
        return characters_;
    // Paragraphs stand in serial order, so the search finds the last one whose first serial is at
    // or below the wanted one; a serial from before the first paragraph maps to offset 0.
    const auto after = std::upper_bound(paragraphs_.begin(), paragraphs_.end(), serial,
        [](std::uint64_t wanted, const Paragraph& each) { return wanted < each.firstSerial(); });
    if (after == paragraphs_.begin())
        return 0;
    const auto at = static_cast<std::size_t>(after - paragraphs_.begin()) - 1;
    index(false);
    return firstOffsets_[at] + paragraphs_[at].offsetOfSerial(serial);
}
