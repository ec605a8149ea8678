#pragma once

#include <string>

namespace net {

enum class RootKey { HKEY_LOCAL_MACHINE };

/**
 * The system registry as the start-up report reads it: one root, at most one open key.
 * Paths use backslashes and are relative to the root.
 */
class RegistryReader {
public:
    virtual ~RegistryReader() = default;

    virtual void setRootKey(RootKey root) = 0;

    /// Opens an existing key (never creates one); false when it does not exist. The key opened
    /// becomes the current key.
    virtual bool openKey(const std::string& path, bool canCreate) = 0;

    /// The text of a value of the current key; empty when the value (or the open key) is missing.
    virtual std::string readString(const std::string& name) = 0;

    /// Closes the current key; the next open is again relative to the root.
    virtual void closeKey() = 0;
};

} // namespace net
