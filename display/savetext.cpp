#include "display/savetext.h"
#include "display/writeall.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

SaveResult failed(const std::string& path, const std::string& reason)
{
    return {"Cannot save " + path + ": " + reason};
}

SaveResult failed(const std::string& path, int code)
{
    return failed(path, std::generic_category().message(code));
}

/// The file a save replaces: the one a link names, else the path itself.
std::string targetOf(const std::string& path)
{
    char resolved[PATH_MAX];
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode) && ::realpath(path.c_str(), resolved))
        return resolved;
    return path;
}

struct TemporaryFile {
    int fd = -1;
    std::string path;
};

/// A new file next to `target`, named after it, that no one else has opened: created exclusively,
/// so that a name already taken is never reused.
TemporaryFile createNextTo(const std::string& target, int& error)
{
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::mt19937_64 generator(std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = folder + "." + name + "." + std::to_string(generator() % 1000000000) + ".tmp";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return {fd, path};
        if (errno != EEXIST) {
            error = errno;
            return {};
        }
    }
    error = EEXIST;
    return {};
}

/// Fills the new file and makes it durable. Returns 0, or the errno of the step that failed.
int fill(int fd, std::string_view bytes, const std::optional<mode_t>& keptMode)
{
    std::uint64_t written = 0;
    if (const int error = writeAll(fd, bytes, written))
        return error;
    if (keptMode && ::fchmod(fd, *keptMode) != 0)
        return errno;
    // On disk before it takes the name: a crash must leave the old file or the new, never an
    // empty one.
    if (::fsync(fd) != 0)
        return errno;
    return 0;
}

} // namespace

SaveResult saveText(const std::string& path, std::string_view bytes)
{
    const std::string target = targetOf(path);
    struct stat status {};
    std::optional<mode_t> keptMode;
    if (::stat(target.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode))
            return failed(path, EISDIR);
        // Renaming over a device or a pipe would replace it with a plain file.
        if (!S_ISREG(status.st_mode))
            return failed(path, "Not a regular file");
        keptMode = status.st_mode & 07777;
    }

    int error = 0;
    const TemporaryFile temporary = createNextTo(target, error);
    if (temporary.fd < 0)
        return failed(path, error);
    error = fill(temporary.fd, bytes, keptMode);
    if (::close(temporary.fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.path.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.path.c_str());
        return failed(path, error);
    }
    return {};
}
