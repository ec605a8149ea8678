#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// Every place where one text occurs in others, overlapping places included ("aa" twice in
/// "aaa"), in one pass over each text that never steps back: its cost is linear in the text
/// whatever the text and the needle are, with no set-up per place found. So a needle found on
/// every line costs no more than one found nowhere.
class NeedleSearch final {
public:
    explicit NeedleSearch(std::string needle = {});

    const std::string& needle() const { return needle_; }

    /// The offset of each place where the needle starts in `text`, in order.
    std::vector<std::size_t> placesIn(std::string_view text) const;

private:
    std::string needle_;
    /// For each prefix of the needle, the length of the longest proper prefix that is also its
    /// suffix: where a partial match goes on after a mismatch.
    std::vector<std::size_t> border_;
};
