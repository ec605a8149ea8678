#pragma once

#include "registry/registryhive.h"
#include "registry/registryreader.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace net {

/// The fields of uname(2) that the hive reports.
struct UnameFields {
    std::string sysname;
    std::string release;
};

/// The local-machine hive of this system: the operating system's name and version from the
/// os-release file, and the kernel's from uname(2). Of the os-release paths, the first that exists
/// is read and no other: /etc/os-release, else /usr/lib/os-release, as os-release(5) asks.
RegistryHive systemHive(const std::vector<std::string>& osReleasePaths = {"/etc/os-release", "/usr/lib/os-release"});
/// The same with the uname fields given; nullopt stands for a failed uname(2).
RegistryHive systemHive(const std::vector<std::string>& osReleasePaths, const std::optional<UnameFields>& uname);

/// A reader over systemHive(): the registry that the start-up report reads.
std::unique_ptr<RegistryReader> openSystemRegistry();

} // namespace net
