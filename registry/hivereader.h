#pragma once

#include "registry/registryhive.h"
#include "registry/registryreader.h"

#include <optional>
#include <string>

namespace net {

/// A registry reader over its own copy of a hive. Only HKEY_LOCAL_MACHINE exists.
class HiveReader final : public RegistryReader {
public:
    explicit HiveReader(RegistryHive hive);

    /// Closes the current key: the next open starts from the root.
    void setRootKey(RootKey root) override;
    /// Never creates a key, whatever canCreate says. A failed open leaves the current key as it was.
    bool openKey(const std::string& path, bool canCreate) override;
    std::string readString(const std::string& name) override;
    void closeKey() override;

private:
    RegistryHive hive_;
    // The path rather than a pointer into hive_, so a copy of the reader reads its own hive.
    std::optional<std::string> currentKey_;
};

} // namespace net
