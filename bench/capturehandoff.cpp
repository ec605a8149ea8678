// What a capture costs the thread that shows the data: the display's line buffer takes the same
// 2,048-byte blocks alone and with a capture running to a file in a temporary folder. Prints the
// calling thread's processor time per block, the rate, and the processor time the other threads
// (the writer) spent per 100 MB.
#include "display/capture.h"
#include "display/linebuffer.h"

#include <QTemporaryDir>

#include <optional>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/stat.h>

namespace {

constexpr std::size_t kBlock = 2048;

double seconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The display's width at its usual font: about 66 characters a line.
LineBuffer displayBuffer()
{
    Advances advances;
    advances.of.fill(6 * 64);
    advances.tabStop = 48 * 64;
    return LineBuffer(LineBreaker(advances, 397 * 64));
}

struct Figures {
    double threadSeconds;
    double wallSeconds;
    double processSeconds;
};

/// Appends the block `blocks` times to a fresh display buffer, and hands it to `capture` as well
/// when there is one.
Figures measure(std::size_t blocks, const std::string& block, Capture* capture)
{
    LineBuffer buffer = displayBuffer();
    const double thread = seconds(CLOCK_THREAD_CPUTIME_ID);
    const double wall = seconds(CLOCK_MONOTONIC);
    const double process = seconds(CLOCK_PROCESS_CPUTIME_ID);
    for (std::size_t each = 0; each < blocks; ++each) {
        buffer.append(block);
        if (capture)
            capture->write(block);
    }
    return {seconds(CLOCK_THREAD_CPUTIME_ID) - thread, seconds(CLOCK_MONOTONIC) - wall,
        seconds(CLOCK_PROCESS_CPUTIME_ID) - process};
}

void print(const char* row, std::size_t blocks, const Figures& figures)
{
    const double megabytes = static_cast<double>(blocks * kBlock) / 1e6;
    std::printf("%-18s %14.0f %10.1f %18.1f\n", row, figures.threadSeconds / static_cast<double>(blocks) * 1e9,
        megabytes / figures.wallSeconds, (figures.processSeconds - figures.threadSeconds) * 1e3 / megabytes * 100);
}

} // namespace

int main(int argc, char** argv)
{
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
    const std::size_t blocks = megabytes * 1000000 / kBlock;
    std::string block;
    while (block.size() < kBlock)
        block += "abcdefg ";
    block.resize(kBlock);
    QTemporaryDir folder;
    const std::string path = folder.filePath("capture.bin").toStdString();
    const std::string expected = "Capture ended: " + std::to_string(blocks * kBlock) + " bytes";

    // Rounds in turn, each row's best kept: other load on the machine only ever adds time.
    std::optional<Figures> alone;
    std::optional<Figures> captured;
    for (int round = 0; round < 3; ++round) {
        const Figures display = measure(blocks, block, nullptr);
        if (!alone || display.threadSeconds < alone->threadSeconds)
            alone = display;
        Capture::Started started = Capture::start(path, [](const std::string& line) { std::printf("%s\n", line.c_str()); });
        const Figures both = measure(blocks, block, started.capture.get());
        const std::string line = started.capture->finish();
        struct stat status {};
        if (line != expected || stat(path.c_str(), &status) != 0 || static_cast<std::size_t>(status.st_size) != blocks * kBlock) {
            std::printf("capture wrong: \"%s\", %lld bytes in the file\n", line.c_str(), static_cast<long long>(status.st_size));
            return 1;
        }
        if (!captured || both.threadSeconds < captured->threadSeconds)
            captured = both;
    }

    std::printf("%zu blocks of %zu bytes, captured to %s; best of 3\n", blocks, kBlock, path.c_str());
    std::printf("%-18s %14s %10s %18s\n", "row", "thread ns/block", "MB/s", "other ms/100 MB");
    print("display", blocks, *alone);
    print("display + capture", blocks, *captured);
    std::printf("the capture adds %.1f%% to the display thread's time\n",
        (captured->threadSeconds / alone->threadSeconds - 1) * 100);
    return 0;
}
