/*
 * Gives tests a small tmpfs. The constructor makes a fresh folder under /tmp, enters a new mount
 * namespace, makes / recursively private and mounts the tmpfs there. The first failing step leaves
 * its errno message in why_. The destructor detaches the mount and removes the folder. FullDisk
 * uses /dev/full, or a file on such a tmpfs.
 */
#include "tests/display/smalltmpfs.h"

#include <cerrno>
#include <cstdlib>
#include <sched.h>
#include <sys/mount.h>
#include <system_error>
#include <unistd.h>

namespace {

std::string failed(const std::string& step)
{
    // Reads errno, so it must run right after the call that failed.
    return step + ": " + std::generic_category().message(errno);
}

} // namespace

SmallTmpfs::SmallTmpfs(std::size_t bytes)
{
    char folder[] = "/tmp/ondara-tmpfs-XXXXXX";
    if (!::mkdtemp(folder)) {
        why_ = failed("mkdtemp");
        return;
    }
    // mkdtemp wrote the real name into folder in place.
    path_ = folder;
    // Private all the way down first: where / is shared, a mount would otherwise show outside.
    if (::unshare(CLONE_NEWNS) != 0)
        why_ = failed("unshare(CLONE_NEWNS)");
    else if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        why_ = failed("making / private");
    else if (::mount("tmpfs", folder, "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) != 0)
        why_ = failed("mount -t tmpfs");
}

SmallTmpfs::~SmallTmpfs()
{
    if (path_.empty())
        return;
    if (mounted())
        ::umount2(path_.c_str(), MNT_DETACH);
    ::rmdir(path_.c_str());
}

FullDisk::FullDisk(bool onTmpfs, std::size_t bytes)
{
    if (!onTmpfs)
        return;
    tmpfs_.emplace(bytes);
    file_ = tmpfs_->path() + "/capture.bin";
}

std::string FullDisk::why() const
{
    return tmpfs_ && !tmpfs_->mounted() ? "cannot mount a tmpfs: " + tmpfs_->why() : std::string();
}
