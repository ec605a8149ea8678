#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// At `position`, `removed` goes and `inserted` takes its place.
struct TextChange {
    std::size_t position = 0;
    std::string removed;
    std::string inserted;
};

/// How `before` became `after`, as changes that, applied in turn, turn the one into the other,
/// told with as few characters as it takes. `appended` says how many characters at the end of
/// `after` came after everything else: then a change near the top (a trim) and the new text at the
/// end are told apart, rather than as one change that runs from the top to the end.
std::vector<TextChange> describeChange(std::string_view before, std::string_view after, std::size_t appended);

/// The characters the changes tell: what they remove and what they insert.
std::size_t toldCharacters(const std::vector<TextChange>& changes);
