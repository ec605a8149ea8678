#include "display/capture.h"
#include "tests/display/smalltmpfs.h"
#include "tests/support/readfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr auto kTimeout = std::chrono::seconds(10);

/// Received bytes as a device sends them: every byte value, NULs and CRs among them.
std::string payload(std::size_t size)
{
    std::mt19937 random(20);
    std::string bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        bytes += static_cast<char>(random() & 0xFF);
        if (random() % 16 == 0)
            bytes += std::string("\r\n\0\r", 4);
    }
    bytes.resize(size);
    return bytes;
}

/// Hands the bytes over in blocks of 1 to `largest` bytes, as the receive path would.
void writeInBlocks(Capture& capture, std::string_view bytes, std::size_t largest)
{
    std::mt19937 random(16);
    while (!bytes.empty()) {
        const std::size_t size = std::min<std::size_t>(bytes.size(), 1 + random() % largest);
        capture.write(bytes.substr(0, size));
        bytes.remove_prefix(size);
    }
}

/// The lines a capture ends with by itself, which arrive on its writer thread.
class EndedLines {
public:
    Capture::Ended callback()
    {
        return [this](const std::string& line) {
            {
                std::lock_guard guard(lock_);
                lines_.push_back(line);
            }
            arrived_.notify_all();
        };
    }

    /// The first line; empty when none came in time.
    std::string waitForLine()
    {
        std::unique_lock guard(lock_);
        arrived_.wait_for(guard, kTimeout, [this] { return !lines_.empty(); });
        return lines_.empty() ? std::string() : lines_.front();
    }

    std::vector<std::string> lines()
    {
        std::lock_guard guard(lock_);
        return lines_;
    }

private:
    std::mutex lock_;
    std::condition_variable arrived_;
    std::vector<std::string> lines_;
};

/// The count in "... after %llu bytes"; -1 when the line does not end so.
qint64 bytesAfter(const std::string& line)
{
    const QRegularExpressionMatch match
        = QRegularExpression(" after (\\d+) bytes$").match(QString::fromStdString(line));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

/// A FIFO that the test reads, standing in for a disk that takes bytes only when the test lets it.
class SlowDisk {
public:
    explicit SlowDisk(const QTemporaryDir& folder)
        : path_(folder.filePath("slow-disk").toStdString())
    {
        ::mkfifo(path_.c_str(), 0600);
        // Opened for reading first, so that the capture's open finds a reader.
        reader_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~SlowDisk() { ::close(reader_); }

    const std::string& path() const { return path_; }
    bool opened() const { return reader_ >= 0; }

    /// Everything the capture writes until it closes the file; stops at the time-out.
    std::string readToEnd()
    {
        std::string bytes;
        char buffer[65536];
        for (;;) {
            pollfd ready{reader_, POLLIN, 0};
            if (::poll(&ready, 1, std::chrono::milliseconds(kTimeout).count()) <= 0)
                return bytes + "(timed out)";
            const ssize_t n = ::read(reader_, buffer, sizeof buffer);
            if (n == 0)
                return bytes;
            if (n > 0)
                bytes.append(buffer, static_cast<std::size_t>(n));
        }
    }

private:
    std::string path_;
    int reader_ = -1;
};

} // namespace

class CaptureTest final : public QObject {
    Q_OBJECT

private slots:
    void keepsTheStreamByteForByte_data()
    {
        QTest::addColumn<std::size_t>("largestBlock");
        QTest::addColumn<std::size_t>("size");

        QTest::newRow("blocks of a receive's size") << std::size_t{2048} << (std::size_t{4} << 20);
        QTest::newRow("blocks larger than the writer's pieces") << std::size_t{200000} << (std::size_t{4} << 20);
        QTest::newRow("single bytes") << std::size_t{1} << std::size_t{100000};
    }

    void keepsTheStreamByteForByte()
    {
        QFETCH(std::size_t, largestBlock);
        QFETCH(std::size_t, size);
        QTemporaryDir folder;
        const QString path = folder.filePath("capture.bin");
        EndedLines ended;
        Capture::Started started = Capture::start(path.toStdString(), ended.callback());
        QCOMPARE(started.line, "Capture to " + path.toStdString());
        QVERIFY(started.capture);

        const std::string bytes = payload(size);
        writeInBlocks(*started.capture, bytes, largestBlock);

        QCOMPARE(started.capture->finish(), "Capture ended: " + std::to_string(size) + " bytes");
        QVERIFY(readFile(path) == bytes);
        QVERIFY(ended.lines().empty());
    }

    // Bytes that fill none of the writer's pieces still reach the file, without an end to push
    // them: a capture that is left running while little arrives is complete on disk.
    void flushesBytesThatFillNoPiece()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("capture.bin");
        EndedLines ended;
        Capture::Started started = Capture::start(path.toStdString(), ended.callback());

        started.capture->write("OK\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(path).size(), 4, 10000);
        started.capture->write(std::string("\0ready", 6));
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(path).size(), 10, 10000);
        QCOMPARE(readFile(path), std::string("OK\r\n\0ready", 10));
        QCOMPARE(started.capture->finish(), "Capture ended: 10 bytes");
    }

    void openFailureSaysWhy_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fifo");
        QTest::addColumn<std::string>("line");

        QTest::newRow("folder missing") << "missing/capture.bin" << false
                                        << std::string("Capture failed: No such file or directory after 0 bytes");
        // Opening a FIFO for writing waits for a reader: the window must not.
        QTest::newRow("FIFO nobody reads")
            << "fifo" << true << std::string("Capture failed: No such device or address after 0 bytes");
    }

    void openFailureSaysWhy()
    {
        QFETCH(QString, name);
        QFETCH(bool, fifo);
        QFETCH(std::string, line);
        QTemporaryDir folder;
        const std::string path = folder.filePath(name).toStdString();
        if (fifo)
            QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
        EndedLines ended;

        const Capture::Started started = Capture::start(path, ended.callback());

        QVERIFY(!started.capture);
        QCOMPARE(started.line, line);
    }

    // A write that fails ends the capture with one line; the bytes written before it stay, the
    // rest is dropped and said to be.
    void writeErrorEndsTheCapture_data()
    {
        QTest::addColumn<bool>("onTmpfs");

        QTest::newRow("/dev/full") << false;
        QTest::newRow("a small tmpfs that fills") << true;
    }

    void writeErrorEndsTheCapture()
    {
        QFETCH(bool, onTmpfs);
        // Not a whole number of the writer's pieces: the write that fills it is cut short.
        const FullDisk disk(onTmpfs, 100 << 10);
        if (!disk.why().empty())
            QSKIP(disk.why().c_str());
        const std::string& path = disk.file();
        EndedLines ended;
        Capture::Started started = Capture::start(path, ended.callback());
        QVERIFY(started.capture);

        const std::string bytes = payload(1 << 20);
        writeInBlocks(*started.capture, bytes, 2048);

        const std::string line = ended.waitForLine();
        const qint64 written = bytesAfter(line);
        QCOMPARE(line, "Capture failed: No space left on device after " + std::to_string(written) + " bytes");
        if (onTmpfs) {
            QVERIFY(written > 0);
            QVERIFY(written < static_cast<qint64>(bytes.size()));
            QVERIFY(readFile(QString::fromStdString(path)) == bytes.substr(0, static_cast<std::size_t>(written)));
        } else {
            QCOMPARE(written, 0);
        }
        // It has been said once; what comes later is not taken.
        started.capture->write("late");
        QCOMPARE(started.capture->finish(), std::string());
        QCOMPARE(ended.lines().size(), std::size_t{1});
        if (onTmpfs)
            QCOMPARE(QFileInfo(QString::fromStdString(path)).size(), written);
    }

    // The disk does not keep up: rather than drop a block and go on, the capture ends, writes
    // what it holds and says how much the file has.
    void fullBufferEndsTheCapture()
    {
        QTemporaryDir folder;
        SlowDisk disk(folder);
        QVERIFY(disk.opened());
        constexpr std::size_t kCapacity = 256 << 10;
        EndedLines ended;
        Capture::Started started = Capture::start(disk.path(), ended.callback(), kCapacity);
        QVERIFY(started.capture);

        const std::string bytes = payload(1 << 20);
        for (std::size_t at = 0; at < bytes.size(); at += 1024)
            started.capture->write(std::string_view(bytes).substr(at, 1024));

        const std::string file = disk.readToEnd();
        const std::string line = ended.waitForLine();
        QCOMPARE(line, "Capture failed: No buffer space available after " + std::to_string(file.size()) + " bytes");
        QVERIFY(file.size() >= kCapacity - 1024);
        QVERIFY(file.size() < bytes.size());
        QVERIFY(file == bytes.substr(0, file.size()));
        QCOMPARE(started.capture->finish(), std::string());
    }

    // Closing the window while the disk hangs: the wait is bounded, the writer stops after the
    // write it is in and closes the file, and the bytes written stay a prefix of the stream.
    void closingDoesNotWaitForAHungDisk_data()
    {
        QTest::addColumn<bool>("destroy");

        QTest::newRow("finish, which says what was written") << false;
        QTest::newRow("destroyed as the window closes") << true;
    }

    void closingDoesNotWaitForAHungDisk()
    {
        QFETCH(bool, destroy);
        QTemporaryDir folder;
        SlowDisk disk(folder);
        QVERIFY(disk.opened());
        EndedLines ended;
        Capture::Started started = Capture::start(disk.path(), ended.callback());
        // In one block, so that the writer takes it as one batch: it must stop inside a batch.
        const std::string bytes = payload(1 << 20);
        started.capture->write(bytes);

        std::string line;
        if (destroy)
            started.capture.reset();
        else
            line = started.capture->finish(std::chrono::milliseconds(100));

        const std::string file = disk.readToEnd();
        QVERIFY(file.size() < bytes.size());
        QVERIFY(file == bytes.substr(0, file.size()));
        if (!destroy) {
            const qint64 written = bytesAfter(line);
            QCOMPARE(line, "Capture failed: Timer expired after " + std::to_string(written) + " bytes");
            QVERIFY(written <= static_cast<qint64>(file.size()));
        }
        QVERIFY(ended.lines().empty());
    }

    // On Linux a file whose folder is removed still takes writes, which nobody can ever read.
    void removedFileEndsTheCapture_data()
    {
        QTest::addColumn<bool>("moreBytes");

        QTest::newRow("removed while bytes come") << true;
        QTest::newRow("removed before the end") << false;
    }

    void removedFileEndsTheCapture()
    {
        QFETCH(bool, moreBytes);
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir("sub"));
        const QString path = folder.filePath("sub/capture.bin");
        EndedLines ended;
        Capture::Started started = Capture::start(path.toStdString(), ended.callback());
        const std::string bytes = payload(1000);
        started.capture->write(bytes);
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(path).size(), 1000, 10000);

        QVERIFY(QDir(folder.filePath("sub")).removeRecursively());
        const std::string expected = "Capture failed: No such file or directory after 1000 bytes";
        if (moreBytes) {
            started.capture->write(bytes);
            QCOMPARE(ended.waitForLine(), expected);
            QCOMPARE(started.capture->finish(), std::string());
        } else {
            QCOMPARE(started.capture->finish(), expected);
            QVERIFY(ended.lines().empty());
        }
    }
};

QTEST_GUILESS_MAIN(CaptureTest)
#include "tst_capture.moc"
