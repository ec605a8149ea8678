#pragma once

#include <map>
#include <string>
#include <string_view>

namespace net {

/// Orders names as the registry matches them: ASCII letters without regard to case.
struct CaseInsensitiveLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

/// The keys of one registry root held in memory. Key paths are backslash-separated and relative
/// to the root; key paths and value names match without regard to case.
class RegistryHive final {
public:
    using Values = std::map<std::string, std::string, CaseInsensitiveLess>;

    /// Adds the key and every key above it, as the registry has no key without its parents.
    /// An existing key keeps its values and its spelling.
    void addKey(const std::string& path);
    /// Sets a value, adding its key first when needed.
    void setValue(const std::string& path, const std::string& name, std::string text);
    /// The values of a key, or null when the key does not exist.
    const Values* findKey(std::string_view path) const;

private:
    std::map<std::string, Values, CaseInsensitiveLess> keys_;
};

} // namespace net
