/*
 * Keeps a registry root as one case-insensitive map from full key path to that key's values, with
 * every parent of a key present as a key too.
 */
#include "registry/registryhive.h"

#include <algorithm>

namespace net {

namespace {

char foldCase(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return foldCase(x) < foldCase(y); });
}

void RegistryHive::addKey(const std::string& path)
{
    // For "A\\B\\C" this adds "A", then "A\\B", then the key itself; try_emplace leaves any key
    // that exists untouched.
    for (auto separator = path.find('\\'); separator != std::string::npos;
         separator = path.find('\\', separator + 1))
        keys_.try_emplace(path.substr(0, separator));
    keys_.try_emplace(path);
}

void RegistryHive::setValue(const std::string& path, const std::string& name, std::string text)
{
    addKey(path);
    // The find cannot fail: addKey has just made sure the key exists.
    keys_.find(path)->second.insert_or_assign(name, std::move(text));
}

const RegistryHive::Values* RegistryHive::findKey(std::string_view path) const
{
    const auto key = keys_.find(path);
    return key == keys_.end() ? nullptr : &key->second;
}

} // namespace net
