#pragma once

#include "display/linebuffer.h"
#include "display/needlesearch.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

/// Every place where a query occurs in the data display's text, followed as the text changes. A
/// match is named by the serials of its first and last characters, so it keeps its place while
/// lines come and go around it. An update reads only what changed since the last: the text that
/// arrived, and the top of the text where a trim's deletions brought characters together; the
/// rest of the text is not read again. Matches may overlap: "aa" occurs twice in "aaa".
class FindModel final {
public:
    /// Where a match stands now: offsets into the whole text, `end` after its last character.
    struct Match {
        std::size_t start;
        std::size_t end;
        friend bool operator==(const Match&, const Match&) = default;
    };

    explicit FindModel(const LineBuffer& buffer);

    /// Latin-1 text; without `matchCase`, letters match either case. An empty query finds nothing.
    /// The matches are found anew at the next update.
    void setQuery(std::string query, bool matchCase);
    const std::string& query() const { return query_; }
    bool matchCase() const { return matchCase_; }

    /// Brings the matches up to date with the buffer.
    void update();

    std::size_t count() const { return matches_.size(); }
    Match match(std::size_t index) const;
    /// The first match that starts at or after `offset`; count() when none does.
    std::size_t firstFrom(std::size_t offset) const;
    /// The match that spans [start, end) exactly, if there is one.
    std::optional<std::size_t> indexOf(std::size_t start, std::size_t end) const;

    /// Every character the searches have read so far.
    std::uint64_t charactersScanned() const { return scanned_; }

private:
    struct Found {
        std::uint64_t first;
        std::uint64_t last;
    };

    /// The matches that start in [from, to), in order.
    std::vector<Found> search(std::size_t from, std::size_t to);
    /// The first stored match whose first character's serial is at least `serial`.
    std::deque<Found>::const_iterator firstAtSerial(std::uint64_t serial) const;

    const LineBuffer& buffer_;
    std::string query_;
    bool matchCase_ = false;
    /// The query as the text is compared with it: in lower case without matchCase_.
    NeedleSearch needle_;
    std::deque<Found> matches_;
    /// Where the last update stopped reading: the serial the next character was to get.
    std::uint64_t readUpTo_ = 0;
    std::uint64_t joinsSeen_ = 0;
    /// Nothing has been read since the query changed.
    bool fresh_ = true;
    std::uint64_t scanned_ = 0;
    std::string scratch_;
};
