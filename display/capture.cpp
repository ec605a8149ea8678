#include "display/capture.h"
#include "display/writeall.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

// The buffer is held in pieces of this size; a full piece wakes the writer.
constexpr std::size_t kChunkSize = std::size_t{64} << 10;
// Emptied pieces kept for the next bytes, so that a steady stream allocates nothing.
constexpr std::size_t kSpareChunks = 4;
// Bytes that fill no piece still reach the file this soon after they arrived.
constexpr std::chrono::milliseconds kFlushDelay{50};

std::string failedLine(int code, std::uint64_t written)
{
    return "Capture failed: " + std::generic_category().message(code) + " after " + std::to_string(written)
        + " bytes";
}

std::string endedLine(std::uint64_t written)
{
    return "Capture ended: " + std::to_string(written) + " bytes";
}

/// A file whose name was removed (or its folder) still takes writes that nobody can ever read:
/// that is a failure too. Returns 0, or the errno to report.
int removedError(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return errno;
    return S_ISREG(status.st_mode) && status.st_nlink == 0 ? ENOENT : 0;
}

} // namespace

struct Capture::Shared {
    Shared(int fd, Ended ended, std::size_t capacity)
        : fd(fd)
        , ended(std::move(ended))
        , capacity(capacity)
    {
    }

    /// The writer thread: takes what is held, writes it, until the capture ends.
    void run();
    /// Under the lock: copies the bytes into the pieces.
    void hold(std::string_view bytes);
    /// Under the lock: takes the batch's pieces back for reuse.
    void recycle(std::vector<std::string>& batch);
    /// Under the lock: the capture ends with `code`; what is held is dropped (the line says so).
    void fail(int code);
    /// Closes the file and says how the capture ended, to finish() or through `ended`.
    void close(std::unique_lock<std::mutex>& guard);

    const int fd;
    const Ended ended;
    const std::size_t capacity;

    std::mutex lock;
    /// The writer waits here for bytes or for the end.
    std::condition_variable work;
    /// finish() waits here for the file to be closed.
    std::condition_variable closed;

    /// Held bytes in order; the last piece is the one being filled.
    std::vector<std::string> chunks;
    std::vector<std::string> spare;
    /// Taken by write() and not yet written (the writer's batch included).
    std::size_t held = 0;
    std::uint64_t written = 0;
    bool accepting = true;
    /// Write what is held, then close: finish() began, or the buffer filled.
    bool draining = false;
    /// The errno that ends the capture; 0 while none.
    int failure = 0;
    /// finish() has begun: the line is its to return.
    bool finishing = false;
    /// finish() stopped waiting: write nothing more, say nothing. Read by the writer between the
    /// writes of a batch, without the lock.
    std::atomic<bool> abandoned = false;
    bool fileClosed = false;
    std::string line;

    /// How the writer sleeps, so that write() wakes it only when it waits for what just came:
    /// any byte when idle, a full piece while a flush is pending.
    enum class Sleep { Awake, Idle, UntilFlush };
    Sleep sleep = Sleep::Awake;
};

void Capture::Shared::hold(std::string_view bytes)
{
    while (!bytes.empty()) {
        if (chunks.empty() || chunks.back().size() == kChunkSize) {
            if (spare.empty()) {
                chunks.emplace_back().reserve(kChunkSize);
            } else {
                chunks.push_back(std::move(spare.back()));
                spare.pop_back();
            }
        }
        std::string& last = chunks.back();
        const std::size_t taken = std::min(bytes.size(), kChunkSize - last.size());
        last.append(bytes.data(), taken);
        bytes.remove_prefix(taken);
        held += taken;
    }
}

void Capture::Shared::recycle(std::vector<std::string>& batch)
{
    for (std::string& chunk : batch) {
        if (spare.size() == kSpareChunks)
            break;
        chunk.clear();
        spare.push_back(std::move(chunk));
    }
    batch.clear();
}

void Capture::Shared::fail(int code)
{
    if (failure == 0)
        failure = code;
    accepting = false;
    draining = true;
    recycle(chunks);
    held = 0;
}

void Capture::Shared::run()
{
    std::unique_lock guard(lock);
    std::vector<std::string> batch;
    while (!abandoned) {
        if (held == 0) {
            if (draining)
                break;
            while (held == 0 && !draining) {
                sleep = Sleep::Idle;
                work.wait(guard);
            }
            sleep = Sleep::Awake;
            continue;
        }
        const auto flushBy = std::chrono::steady_clock::now() + kFlushDelay;
        while (!draining && held < kChunkSize) {
            sleep = Sleep::UntilFlush;
            if (work.wait_until(guard, flushBy) == std::cv_status::timeout)
                break;
        }
        sleep = Sleep::Awake;
        if (abandoned)
            break;

        batch.swap(chunks);
        std::size_t batchBytes = 0;
        for (const std::string& chunk : batch)
            batchBytes += chunk.size();
        guard.unlock();
        int error = removedError(fd);
        std::uint64_t wrote = 0;
        for (const std::string& chunk : batch) {
            if (error != 0 || abandoned)
                break;
            error = writeAll(fd, chunk, wrote);
        }
        guard.lock();
        written += wrote;
        held -= batchBytes;
        recycle(batch);
        if (error != 0)
            fail(error);
    }
    close(guard);
}

void Capture::Shared::close(std::unique_lock<std::mutex>& guard)
{
    const bool check = !abandoned && failure == 0;
    guard.unlock();
    int error = check ? removedError(fd) : 0;
    if (::close(fd) != 0 && error == 0 && check)
        error = errno;
    guard.lock();
    if (error != 0)
        fail(error);
    fileClosed = true;
    if (abandoned)
        return;
    std::string outcome = failure == 0 ? endedLine(written) : failedLine(failure, written);
    if (finishing) {
        line = std::move(outcome);
        closed.notify_all();
    } else {
        // Under the lock, so that finish() cannot begin in between and expect the line itself.
        ended(outcome);
    }
}

Capture::Capture(std::shared_ptr<Shared> shared, std::thread writer)
    : shared_(std::move(shared))
    , writer_(std::move(writer))
{
}

Capture::Started Capture::start(const std::string& path, Ended ended, std::size_t capacity)
{
    // Opened without blocking, so that a FIFO nobody reads fails here instead of holding the
    // window; the writes block, on the writer's thread.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0)
        return {nullptr, failedLine(errno, 0)};
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int code = errno;
        ::close(fd);
        return {nullptr, failedLine(code, 0)};
    }
    auto shared = std::make_shared<Shared>(fd, std::move(ended), capacity);
    std::thread writer([shared] {
        pthread_setname_np(pthread_self(), "capture");
        // Woken, it waits for its turn instead of taking the processor from the thread that woke
        // it: the display's thread hands a piece over and goes on.
        const sched_param priority{};
        pthread_setschedparam(pthread_self(), SCHED_BATCH, &priority);
        shared->run();
    });
    return {std::unique_ptr<Capture>(new Capture(std::move(shared), std::move(writer))), "Capture to " + path};
}

Capture::~Capture()
{
    finish();
}

void Capture::write(std::string_view bytes)
{
    Shared& shared = *shared_;
    bool wake = false;
    {
        std::lock_guard guard(shared.lock);
        if (!shared.accepting || bytes.empty())
            return;
        if (bytes.size() > shared.capacity - shared.held) {
            // The disk does not keep up: end here rather than drop this block and go on.
            shared.failure = ENOBUFS;
            shared.accepting = false;
            shared.draining = true;
            wake = shared.sleep != Shared::Sleep::Awake;
        } else {
            shared.hold(bytes);
            wake = shared.sleep == Shared::Sleep::Idle
                || (shared.sleep == Shared::Sleep::UntilFlush && shared.held >= kChunkSize);
        }
        if (wake)
            shared.sleep = Shared::Sleep::Awake;
    }
    if (wake)
        shared.work.notify_one();
}

std::string Capture::finish(std::chrono::milliseconds wait)
{
    if (!writer_.joinable())
        return {};
    Shared& shared = *shared_;
    std::unique_lock guard(shared.lock);
    shared.finishing = true;
    shared.accepting = false;
    shared.draining = true;
    shared.work.notify_one();
    if (!shared.closed.wait_for(guard, wait, [&shared] { return shared.fileClosed; })) {
        // The disk has not taken the rest in time: the writer stops after the write it is in and
        // closes the file on its own; nothing waits for it any more.
        shared.abandoned = true;
        std::string line = failedLine(ETIME, shared.written);
        guard.unlock();
        writer_.detach();
        return line;
    }
    std::string line = std::move(shared.line);
    guard.unlock();
    writer_.join();
    return line;
}
