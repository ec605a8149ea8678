/*
 * Checks saveText against real files in a temporary folder: the bytes land exactly as given, with
 * CR, NUL and high bytes untouched, a replaced file keeps its permission bits, and the folder
 * afterwards holds only the saved file. Failing saves must give the message "Cannot save PATH:
 * REASON", a false saved(), an unchanged folder listing and, on a full tmpfs, the old contents
 * intact. A last case saves through a symbolic link and expects the target rewritten while the
 * link stays a link.
 */
#include "display/savetext.h"
#include "tests/display/smalltmpfs.h"
#include "tests/support/readfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <sys/stat.h>

namespace {

// True only when the file opens for writing and every byte is written; WriteOnly truncates a file
// that is already there.
bool writeFile(const QString& path, const std::string& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

QStringList namesIn(const QString& folder)
{
    // Hidden and system entries are listed too, so a leftover temporary file with a leading dot
    // would show up; sorting by name makes two listings comparable.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

std::string latin1Upper()
{
    std::string bytes;
    // The 128 bytes 0x80 through 0xFF in order, so any re-encoding or filtering of non-ASCII bytes
    // would change them.
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        bytes += static_cast<char>(byte);
    return bytes;
}

} // namespace

class SaveTextTest final : public QObject {
    Q_OBJECT

private slots:
    void writesTheBytesAsGiven_data()
    {
        QTest::addColumn<std::string>("bytes");
        QTest::addColumn<bool>("replaces");

        QTest::newRow("log lines, each with its own CR") << std::string("Listening\r\nSent to 1.2.3.4\r\r\nend\r") << false;
        // The two-argument string constructor keeps the NUL; a literal alone would end at it.
        QTest::newRow("Latin-1 bytes 0x80-0xFF and a NUL") << latin1Upper() + std::string("\0\n", 2) << false;
        // With replaces set, a 100000-byte file is written first, so a save that did not truncate
        // would leave its tail behind.
        QTest::newRow("over a file that was longer") << std::string("short") << true;
        QTest::newRow("nothing, over a file") << std::string() << true;
    }

    void writesTheBytesAsGiven()
    {
        QFETCH(std::string, bytes);
        QFETCH(bool, replaces);
        QTemporaryDir folder;
        const QString path = folder.filePath("saved.txt");
        if (replaces) {
            QVERIFY(writeFile(path, std::string(100000, 'x')));
            // 0640 is set on purpose, so finding it after the save shows the mode was carried over
            // to what replaced the file.
            QVERIFY(::chmod(path.toLocal8Bit().constData(), 0640) == 0);
        }

        const SaveResult result = saveText(path.toStdString(), bytes);

        // An empty message means the save succeeded.
        QCOMPARE(result.message, std::string());
        QVERIFY(readFile(path) == bytes);
        // Only the saved file remains: no temporary file is left beside it.
        QCOMPARE(namesIn(folder.path()), QStringList{"saved.txt"});
        if (replaces) {
            struct stat status {};
            QCOMPARE(::stat(path.toLocal8Bit().constData(), &status), 0);
            // Masking with 07777 drops the file-type bits and keeps the permission, setuid, setgid
            // and sticky bits.
            QCOMPARE(status.st_mode & 07777, 0640u);
        }
    }

    // A save that fails says why and leaves the folder as it was: the old file whole, nothing new.
    void failureLeavesTheFolderAsItWas_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<std::string>("reason");

        // The reason is the text expected after the path and a colon in the message.
        QTest::newRow("disk full") << "saved.txt" << "tmpfs" << std::string("No space left on device");
        // Nothing creates the subfolder, so the path's folder does not exist.
        QTest::newRow("folder missing") << "missing/saved.txt" << "" << std::string("No such file or directory");
        QTest::newRow("a folder") << "saved.txt" << "folder" << std::string("Is a directory");
        // Renaming over it would put a plain file where a pipe (or a device) was.
        QTest::newRow("a FIFO") << "saved.txt" << "fifo" << std::string("Not a regular file");
    }

    void failureLeavesTheFolderAsItWas()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(std::string, reason);
        QTemporaryDir temporary;
        std::optional<SmallTmpfs> disk;
        QString folder = temporary.path();
        // A tmpfs that cannot be mounted skips the case instead of failing it.
        if (kind == "tmpfs") {
            disk.emplace(64 << 10);
            if (!disk->mounted())
                QSKIP(("cannot mount a tmpfs: " + disk->why()).c_str());
            folder = QString::fromStdString(disk->path());
        }
        const QString path = folder + "/" + name;
        const std::string old = "the old text\r\n";
        // Only the tmpfs case has an old regular file; the other kinds put a directory, a FIFO or
        // nothing at the path.
        if (kind == "tmpfs")
            QVERIFY(writeFile(path, old));
        else if (kind == "folder")
            QVERIFY(QDir(folder).mkdir(name));
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
        // Listed before the save, so the comparison below catches any file the failed save left
        // behind.
        const QStringList before = namesIn(folder);

        // 1 << 20 is 1048576 bytes of 'n', much larger than the 65536 passed to the tmpfs.
        const SaveResult result = saveText(path.toStdString(), std::string(1 << 20, 'n'));

        QCOMPARE(result.message, "Cannot save " + path.toStdString() + ": " + reason);
        QVERIFY(!result.saved());
        QCOMPARE(namesIn(folder), before);
        if (kind == "tmpfs")
            QVERIFY(readFile(path) == old);
        if (kind == "fifo")
            QVERIFY(QFileInfo(path).isFile() == false && QFileInfo::exists(path));
    }

    // A save through a link writes the file it names and leaves the link a link.
    void followsALink()
    {
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir("real"));
        // The target sits in a subfolder, so a save that replaced the link would show up in the
        // top folder, not in real.
        const QString target = folder.filePath("real/log.txt");
        QVERIFY(writeFile(target, "old"));
        const QString link = folder.filePath("link.txt");
        QVERIFY(QFile::link(target, link));

        QCOMPARE(saveText(link.toStdString(), "new\r").message, std::string());

        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readFile(target), std::string("new\r"));
        // No temporary file is left next to the target either.
        QCOMPARE(namesIn(folder.filePath("real")), QStringList{"log.txt"});
    }
};

// The GUI-less main creates a QCoreApplication, which is all QFile, QDir and QTemporaryDir need.
QTEST_GUILESS_MAIN(SaveTextTest)
#include "tst_savetext.moc"
