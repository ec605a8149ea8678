/*
 * Implements the registry reader over its own copy of a hive, keeping the open key as a path that
 * each readString looks up again.
 */
#include "registry/hivereader.h"

#include <utility>

namespace net {

HiveReader::HiveReader(RegistryHive hive) : hive_(std::move(hive)) {}

void HiveReader::setRootKey(RootKey)
{
    closeKey();
}

bool HiveReader::openKey(const std::string& path, bool)
{
    if (!hive_.findKey(path))
        return false;
    currentKey_ = path;
    return true;
}

std::string HiveReader::readString(const std::string& name)
{
    if (!currentKey_)
        return {};
    // Never null here: currentKey_ is only set to a path findKey found, and no method of the
    // reader changes hive_.
    const auto* values = hive_.findKey(*currentKey_);
    const auto value = values->find(name);
    return value == values->end() ? std::string() : value->second;
}

void HiveReader::closeKey()
{
    currentKey_.reset();
}

} // namespace net
