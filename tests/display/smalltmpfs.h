#pragma once

#include <cstddef>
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
