#include "display/textchange.h"

#include <algorithm>

namespace {

/// How many characters two texts have alike from where the iterators start, at most `most`.
template <typename Iterator>
std::size_t alike(Iterator one, Iterator other, std::size_t most)
{
    std::size_t count = 0;
    while (count < most && one[static_cast<std::ptrdiff_t>(count)] == other[static_cast<std::ptrdiff_t>(count)])
        ++count;
    return count;
}

/// The one change from `before` to `after`: what lies between what they start and end with alike.
TextChange between(std::string_view before, std::string_view after)
{
    const std::size_t shorter = std::min(before.size(), after.size());
    const std::size_t prefix = alike(before.begin(), after.begin(), shorter);
    const std::size_t suffix = alike(before.rbegin(), after.rbegin(), shorter - prefix);
    return TextChange{prefix, std::string(before.substr(prefix, before.size() - prefix - suffix)),
        std::string(after.substr(prefix, after.size() - prefix - suffix))};
}

} // namespace

std::size_t toldCharacters(const std::vector<TextChange>& changes)
{
    std::size_t characters = 0;
    for (const TextChange& each : changes)
        characters += each.removed.size() + each.inserted.size();
    return characters;
}

std::vector<TextChange> describeChange(std::string_view before, std::string_view after, std::size_t appended)
{
    std::vector<TextChange> whole;
    if (before != after)
        whole.push_back(between(before, after));
    appended = std::min(appended, after.size());
    if (appended == 0)
        return whole;

    // The text without what came last, then what came last at its end.
    const std::string_view body = after.substr(0, after.size() - appended);
    std::vector<TextChange> split;
    if (before != body)
        split.push_back(between(before, body));
    split.push_back(TextChange{body.size(), {}, std::string(after.substr(body.size()))});
    return toldCharacters(split) < toldCharacters(whole) ? split : whole;
}
