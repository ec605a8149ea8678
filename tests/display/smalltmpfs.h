#pragma once

#include <cstddef>
#include <optional>
#include <string>

/// A tmpfs of a few pages, for a disk that fills: mounted in a mount namespace of this thread's
/// own, so that nothing outside the test sees it and it goes with the process. Mounting needs
/// root (CI runs as root); where it is refused, why() says so and the test skips.
class SmallTmpfs final {
public:
    explicit SmallTmpfs(std::size_t bytes);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool mounted() const { return why_.empty(); }
    /// Why it could not be mounted.
    const std::string& why() const { return why_; }
    /// The folder it is mounted on.
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string why_;
};

/// A file whose writes fail for want of space: /dev/full, or a file on a SmallTmpfs of `bytes`,
/// which fills after a first part of what is written.
class FullDisk final {
public:
    FullDisk(bool onTmpfs, std::size_t bytes);

    /// Empty when the file can be written; else why the tmpfs could not be mounted.
    std::string why() const;
    /// /dev/full, or the file on the tmpfs.
    const std::string& file() const { return file_; }

private:
    std::optional<SmallTmpfs> tmpfs_;
    std::string file_ = "/dev/full";
};
