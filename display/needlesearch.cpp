/*
 * Finds every occurrence of a needle, overlapping ones included, by Knuth-Morris-Pratt. The
 * constructor builds the border table once. Each placesIn call walks the text with that table and
 * uses memchr to skip ahead whenever no partial match is open.
 */
#include "display/needlesearch.h"

#include <cstring>
#include <utility>

NeedleSearch::NeedleSearch(std::string needle)
    : needle_(std::move(needle))
    , border_(needle_.size(), 0)
{
    // Example: for "abab" the table comes out as 0, 0, 1, 2.
    for (std::size_t at = 1, length = 0; at < needle_.size(); ++at) {
        while (length > 0 && needle_[at] != needle_[length])
            length = border_[length - 1];
        if (needle_[at] == needle_[length])
            ++length;
        border_[at] = length;
    }
}

std::vector<std::size_t> NeedleSearch::placesIn(std::string_view text) const
{
    std::vector<std::size_t> places;
    const std::size_t length = needle_.size();
    if (length == 0)
        return places;
    std::size_t matched = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (matched == 0) {
            // Nothing under way: on to the next character the needle starts with.
            const void* next = std::memchr(text.data() + at, needle_[0], text.size() - at);
            if (!next)
                break;
            // at now points at the found character, which the steps below match in this same
            // iteration.
            at = static_cast<std::size_t>(static_cast<const char*>(next) - text.data());
        }
        while (matched > 0 && text[at] != needle_[matched])
            matched = border_[matched - 1];
        if (text[at] == needle_[matched])
            ++matched;
        if (matched == length) {
            places.push_back(at + 1 - length);
            // Falling back to the border instead of zero keeps overlapping places: "aa" in "aaa"
            // is found at 0 and at 1.
            matched = border_[length - 1];
        }
    }
    return places;
}
