#include "registry/systemhive.h"

#include "registry/hivereader.h"

#include <sys/utsname.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string_view>

namespace net {

namespace {

const std::string kNtCurrentVersion = "Software\\Microsoft\\Windows NT\\CurrentVersion";
const std::string kWindowsCurrentVersion = "Software\\Microsoft\\Windows\\CurrentVersion";

using Assignments = std::map<std::string, std::string>;

bool isSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

/// The value of one assignment as the shell would expand it, up to the first unquoted blank;
/// nullopt when a quote is left open.
std::optional<std::string> shellWord(std::string_view text)
{
    std::string word;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (isSpace(c))
            break;
        if (c == '\\') {
            if (++i < text.size())
                word += text[i];
        } else if (c == '\'') {
            const auto close = text.find('\'', i + 1);
            if (close == std::string_view::npos)
                return std::nullopt;
            word += text.substr(i + 1, close - i - 1);
            i = close;
        } else if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                // Inside double quotes a backslash escapes only these; before anything else it stays.
                if (text[i] == '\\' && i + 1 < text.size()
                    && std::string_view("$`\"\\").find(text[i + 1]) != std::string_view::npos)
                    ++i;
                word += text[i];
            }
            if (i == text.size())
                return std::nullopt;
        } else {
            word += c;
        }
    }
    return word;
}

/// The assignments of an os-release file, or nullopt when it cannot be read.
std::optional<Assignments> readOsRelease(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        return std::nullopt;
    Assignments assignments;
    std::string line;
    while (std::getline(in, line)) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        const auto equals = line.find('=', start);
        if (equals == std::string::npos)
            continue;
        // A malformed name (say, a blank before the "=") is kept: it can never match one we look up.
        const auto name = line.substr(start, equals - start);
        const auto value = shellWord(std::string_view(line).substr(equals + 1));
        if (value)
            assignments.insert_or_assign(name, *value);
    }
    // A directory opens but fails its first read.
    if (in.bad())
        return std::nullopt;
    return assignments;
}

/// The assignments of the first os-release file that exists (a link to nothing does not), or
/// nullopt when none does or that one cannot be read.
std::optional<Assignments> readFirstOsRelease(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        std::error_code error;
        if (std::filesystem::exists(path, error))
            return readOsRelease(path);
    }
    return std::nullopt;
}

std::optional<UnameFields> systemUname()
{
    utsname fields{};
    if (::uname(&fields) != 0)
        return std::nullopt;
    return UnameFields{fields.sysname, fields.release};
}

} // namespace

RegistryHive systemHive(const std::vector<std::string>& osReleasePaths)
{
    return systemHive(osReleasePaths, systemUname());
}

RegistryHive systemHive(const std::vector<std::string>& osReleasePaths, const std::optional<UnameFields>& uname)
{
    RegistryHive hive;
    if (const auto osRelease = readFirstOsRelease(osReleasePaths)) {
        const auto valueOf = [&](const std::string& name) {
            const auto found = osRelease->find(name);
            return found == osRelease->end() ? std::optional<std::string>() : found->second;
        };
        // The key stands for a readable file even when it assigns nothing. Without NAME the
        // product reads empty, so the report shows "NT version " and the version.
        hive.addKey(kNtCurrentVersion);
        if (const auto name = valueOf("NAME"))
            hive.setValue(kNtCurrentVersion, "ProductName", *name);
        if (const auto version = valueOf("VERSION"))
            hive.setValue(kNtCurrentVersion, "CurrentVersion", *version);
        else if (const auto versionId = valueOf("VERSION_ID"))
            hive.setValue(kNtCurrentVersion, "CurrentVersion", *versionId);
        if (uname)
            hive.setValue(kNtCurrentVersion, "CSDVersion", "Linux " + uname->release);
    }
    if (uname) {
        hive.setValue(kWindowsCurrentVersion, "ProductName", uname->sysname);
        hive.setValue(kWindowsCurrentVersion, "VersionNumber", uname->release);
    }
    return hive;
}

std::unique_ptr<RegistryReader> openSystemRegistry()
{
    return std::make_unique<HiveReader>(systemHive());
}

} // namespace net
