/*
 * Finds every place the query occurs in a LineBuffer and keeps those matches current as text
 * arrives and is joined, without searching the whole text each time. Matches are stored in order
 * as the serials of their first and last characters. Binary search by serial finds them, and
 * match() turns them back into offsets. setQuery clears the matches and marks the next update as
 * fresh. update then searches only the start, up to where a join happened, and the tail, from just
 * before the newly arrived text.
 */
#include "display/findmodel.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

/// Each Latin-1 byte with its letters in lower case.
const std::array<char, 256>& lowerCase()
{
    static const std::array<char, 256> table = [] {
        std::array<char, 256> lower{};
        for (int byte = 0; byte < 256; ++byte) {
            // 'A' to 'Z', and 0xC0 to 0xDE except 0xD7, are shifted up by 0x20. Example: 'A',
            // 0x41, maps to 0x61.
            const bool upper = (byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7);
            lower[static_cast<std::size_t>(byte)] = static_cast<char>(upper ? byte + 0x20 : byte);
        }
        return lower;
    }();
    return table;
}

void toLowerCase(std::string& text)
{
    const std::array<char, 256>& lower = lowerCase();
    for (char& each : text)
        each = lower[static_cast<unsigned char>(each)];
}

/// Maps offsets that only grow to serials, walking the runs once.
class SerialWalk {
public:
    explicit SerialWalk(const std::vector<LineBuffer::SerialRun>& runs)
        : runs_(runs)
    {
    }
    std::uint64_t serialAt(std::size_t offset)
    {
        // The walk only moves forward, so each run is passed once over a rising series of offsets.
        // Example: with runs at offsets 0 and 10 and serials 500 and 900, offset 12 gives 902.
        while (run_ + 1 < runs_.size() && runs_[run_ + 1].offset <= offset)
            ++run_;
        return runs_[run_].serial + (offset - runs_[run_].offset);
    }

private:
    const std::vector<LineBuffer::SerialRun>& runs_;
    std::size_t run_ = 0;
};

} // namespace

FindModel::FindModel(const LineBuffer& buffer)
    : buffer_(buffer)
{
}

void FindModel::setQuery(std::string query, bool matchCase)
{
    query_ = std::move(query);
    matchCase_ = matchCase;
    std::string needle = query_;
    // Without case matching, both the needle and the searched text are lowered.
    if (!matchCase_)
        toLowerCase(needle);
    needle_ = NeedleSearch(std::move(needle));
    matches_.clear();
    fresh_ = true;
}

void FindModel::update()
{
    const std::size_t count = buffer_.characterCount();
    // fresh_ is read and cleared in one step, so only the first update after setQuery searches
    // from the start.
    const bool fresh = std::exchange(fresh_, false);
    const bool joined = buffer_.joins() != joinsSeen_;
    const std::size_t arrived = fresh ? 0 : buffer_.offsetOfSerial(readUpTo_);
    // The end of what this update saw is kept as a serial. The next update reads it back as the
    // offset where new text began.
    readUpTo_ = buffer_.serialAt(count);
    joinsSeen_ = buffer_.joins();
    if (needle_.needle().empty()) {
        matches_.clear();
        return;
    }
    // The matches that start from here on reach text that arrived since the last update.
    const std::size_t tail = arrived - std::min(arrived, needle_.needle().size() - 1);
    // Those that start before this may hold characters that a deletion brought together.
    const std::size_t head = joined && !fresh ? buffer_.offsetOfSerial(buffer_.joinedBefore()) : 0;
    // When the two regions meet or cross, the whole text is searched again instead.
    if (head >= tail) {
        const std::vector<Found> found = search(0, count);
        matches_.assign(found.begin(), found.end());
        return;
    }
    // What went with the top of the text, what stands where characters came together, and
    // anything that reaches the new text goes; the matches between stand as they were.
    matches_.erase(matches_.begin(), firstAtSerial(buffer_.serialAt(head)));
    matches_.erase(firstAtSerial(buffer_.serialAt(tail)), matches_.end());
    const std::vector<Found> before = search(0, head);
    matches_.insert(matches_.begin(), before.begin(), before.end());
    const std::vector<Found> after = search(tail, count);
    matches_.insert(matches_.end(), after.begin(), after.end());
}

std::vector<FindModel::Found> FindModel::search(std::size_t from, std::size_t to)
{
    std::vector<Found> found;
    const std::size_t length = needle_.needle().size();
    // The text is read length - 1 bytes past to, so a match that starts before to but ends after
    // it is found. A span shorter than the needle gives no match.
    const std::size_t end = std::min(buffer_.characterCount(), to + length - 1);
    if (from >= to || end < from + length)
        return found;
    scratch_ = buffer_.text(from, end);
    scanned_ += scratch_.size();
    if (!matchCase_)
        toLowerCase(scratch_);
    const std::vector<LineBuffer::SerialRun> runs = buffer_.serialRuns(from, end);
    // Overlapping matches interleave their first and last characters: each end walks on its own.
    SerialWalk firsts(runs);
    SerialWalk lasts(runs);
    // Each place is a byte offset into scratch_, and adding from makes it a buffer offset.
    for (const std::size_t start : needle_.placesIn(scratch_))
        found.push_back(Found{firsts.serialAt(from + start), lasts.serialAt(from + start + length - 1)});
    return found;
}

std::deque<FindModel::Found>::const_iterator FindModel::firstAtSerial(std::uint64_t serial) const
{
    return std::lower_bound(matches_.begin(), matches_.end(), serial,
        [](const Found& each, std::uint64_t wanted) { return each.first < wanted; });
}

FindModel::Match FindModel::match(std::size_t index) const
{
    const Found& found = matches_[index];
    // The last serial is inclusive, so one is added to give an end just past the match.
    return Match{buffer_.offsetOfSerial(found.first), buffer_.offsetOfSerial(found.last) + 1};
}

std::size_t FindModel::firstFrom(std::size_t offset) const
{
    if (offset >= buffer_.characterCount())
        return count();
    // Returns the index of the first match starting at or after offset. An offset at or past the
    // end gives count().
    return static_cast<std::size_t>(firstAtSerial(buffer_.serialAt(offset)) - matches_.begin());
}

std::optional<std::size_t> FindModel::indexOf(std::size_t start, std::size_t end) const
{
    if (start >= buffer_.characterCount())
        return std::nullopt;
    const auto at = firstAtSerial(buffer_.serialAt(start));
    // A range counts as a match only if a match starts exactly at start and ends exactly at end.
    if (at == matches_.end() || at->first != buffer_.serialAt(start))
        return std::nullopt;
    const auto index = static_cast<std::size_t>(at - matches_.begin());
    if (match(index).end != end)
        return std::nullopt;
    return index;
}
