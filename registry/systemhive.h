#pragma once

#include "registry/registryhive.h"
#include "registry/registryreader.h"

#include <memory>
#include <optional>
#include <string>

namespace net {

/// The fields of uname(2) that the hive reports.
struct UnameFields {
    std::string sysname;
    std::string release;
};

/// The local-machine hive of this system: the operating system's name and version from the
/// os-release file, and the kernel's from uname(2).
RegistryHive systemHive(const std::string& osReleasePath = "/etc/os-release");
/// The same with the uname fields given; nullopt stands for a failed uname(2).
RegistryHive systemHive(const std::string& osReleasePath, const std::optional<UnameFields>& uname);

/// A reader over systemHive(): the registry that the start-up report reads.
std::unique_ptr<RegistryReader> openSystemRegistry();

} // namespace net
