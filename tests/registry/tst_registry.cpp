/*
 * Tests HiveReader over an in-memory RegistryHive, and the hive that systemHive builds from a list
 * of os-release paths and optional uname fields. The reader opens paths below the root set with
 * setRootKey, matching case-insensitively and always from that root. It keeps its current key when
 * an open fails and reads empty strings when no key is open. systemHive fills the Windows NT
 * CurrentVersion key from the first os-release path that exists, following shell-like quoting, and
 * the Windows CurrentVersion key from uname; the tests pin down which of these appears when a file
 * or uname is missing. The last test reads the live system through openSystemRegistry.
 */
#include "registry/hivereader.h"
#include "registry/systemhive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/utsname.h>

using namespace net;

namespace {

const std::string kNtKey = "Software\\Microsoft\\Windows NT\\CurrentVersion";
const std::string kWindowsKey = "Software\\Microsoft\\Windows\\CurrentVersion";
// The first field becomes the Windows key's ProductName, the second its VersionNumber and, after
// "Linux ", the NT key's CSDVersion.
const UnameFields TestUname{"TestOS", "6.1.0-test"};

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Both keys hold a ProductName with different text, so a read shows which key is open.
RegistryHive sampleHive()
{
    RegistryHive hive;
    hive.setValue(kNtKey, "ProductName", "Fedora");
    hive.setValue(kWindowsKey, "ProductName", "Linux");
    return hive;
}

/// A value as the start-up report would read it, or "<no key>" when its key does not open.
QString readValue(const RegistryHive& hive, const std::string& key, const std::string& name)
{
    // A fresh reader on each call, so no open key carries over from an earlier read.
    HiveReader reader(hive);
    reader.setRootKey(RootKey::HKEY_LOCAL_MACHINE);
    return reader.openKey(key, false) ? q(reader.readString(name)) : QString("<no key>");
}

/// Writes an os-release file into the directory and returns its path.
std::string writeOsRelease(const QTemporaryDir& dir, const QByteArray& content, const QString& name = "os-release")
{
    const QString path = dir.filePath(name);
    QFile out(path);
    // A short write counts as failure; qFatal ends the whole test binary, not just one case.
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path.toStdString();
}

} // namespace

class RegistryTest final : public QObject {
    Q_OBJECT

private slots:
    void openAndRead_data();
    void openAndRead();
    void reopenIsRelativeToRoot();
    void failedOpenKeepsCurrentKey();
    void noOpenKeyReadsEmpty();
    void osRelease_data();
    void osRelease();
    void unreadableOsReleaseKeepsWindowsKey_data();
    void unreadableOsReleaseKeepsWindowsKey();
    void osReleaseFallsBackWhenTheFirstIsMissing_data();
    void osReleaseFallsBackWhenTheFirstIsMissing();
    void failedUnameDropsKernelValues();
    void realSystemIsLinux();
};

void RegistryTest::openAndRead_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("canCreate");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    QTest::newRow("exact path") << q(kNtKey) << false << true << "ProductName" << "Fedora";
    // The key path and the value name both match regardless of case.
    QTest::newRow("path and name in other case")
        << "SOFTWARE\\microsoft\\WINDOWS NT\\currentversion" << false << true << "productNAME" << "Fedora";
    // An open key without that value reads as empty instead of failing.
    QTest::newRow("missing value is empty") << q(kNtKey) << false << true << "CSDVersion" << "";
    QTest::newRow("missing key") << "Software\\Nothing" << false << false << "ProductName" << "";
    // canCreate still leaves a missing key missing: the open fails, and the second open below
    // confirms nothing was made.
    QTest::newRow("missing key with canCreate") << "Software\\Nothing" << true << false << "ProductName" << "";
    // An intermediate key opens even though it holds no values of its own.
    QTest::newRow("parent of a key exists") << "software\\microsoft" << false << true << "ProductName" << "";
    // Parts of a path match whole names only.
    QTest::newRow("prefix of a key name") << "Software\\Micro" << false << false << "ProductName" << "";
    // A lone last part is not searched for anywhere in the tree, since paths start at the root.
    QTest::newRow("last part alone") << "CurrentVersion" << false << false << "ProductName" << "";
}

void RegistryTest::openAndRead()
{
    QFETCH(QString, path);
    QFETCH(bool, canCreate);
    QFETCH(bool, opens);
    QFETCH(QString, name);
    QFETCH(QString, text);

    HiveReader reader(sampleHive());
    reader.setRootKey(RootKey::HKEY_LOCAL_MACHINE);
    QCOMPARE(reader.openKey(path.toStdString(), canCreate), opens);
    // Read whether the open succeeded or not; a failed open on a fresh reader leaves no key open,
    // so the value is empty.
    QCOMPARE(q(reader.readString(name.toStdString())), text);
    // An open that created the key would succeed the second time.
    QCOMPARE(reader.openKey(path.toStdString(), false), opens);
}

void RegistryTest::reopenIsRelativeToRoot()
{
    HiveReader reader(sampleHive());
    reader.setRootKey(RootKey::HKEY_LOCAL_MACHINE);
    QVERIFY(reader.openKey("Software\\Microsoft", false));
    // Fails because the path is taken from the root, not from the key opened just before.
    QVERIFY(!reader.openKey("Windows\\CurrentVersion", false));

    QVERIFY(reader.openKey(kNtKey, false));
    // Opening one full path after another simply moves the reader to the new key.
    QVERIFY(reader.openKey(kWindowsKey, false));
    QCOMPARE(q(reader.readString("ProductName")), "Linux");

    reader.closeKey();
    // closeKey leaves no key open, so reads stay empty until the next open.
    QCOMPARE(q(reader.readString("ProductName")), "");
    QVERIFY(reader.openKey(kNtKey, false));
    QCOMPARE(q(reader.readString("ProductName")), "Fedora");
}

void RegistryTest::failedOpenKeepsCurrentKey()
{
    HiveReader reader(sampleHive());
    reader.setRootKey(RootKey::HKEY_LOCAL_MACHINE);
    QVERIFY(reader.openKey(kNtKey, false));
    QVERIFY(!reader.openKey("Software\\Nothing", false));
    // The failed open left the NT key current, so its value is still read.
    QCOMPARE(q(reader.readString("ProductName")), "Fedora");
}

void RegistryTest::noOpenKeyReadsEmpty()
{
    HiveReader reader(sampleHive());
    // A new reader has no key open.
    QCOMPARE(q(reader.readString("ProductName")), "");

    QVERIFY(reader.openKey(kNtKey, false));
    // Setting the root after an open drops the open key, so the read comes back empty.
    reader.setRootKey(RootKey::HKEY_LOCAL_MACHINE);
    QCOMPARE(q(reader.readString("ProductName")), "");
}

void RegistryTest::osRelease_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("productName");
    QTest::addColumn<QString>("currentVersion");

    QTest::newRow("unquoted") << QByteArray("NAME=Debian\nVERSION=12\n") << "Debian" << "12";
    // Quotes are stripped, and a last line without a newline still counts.
    QTest::newRow("double quoted, no final newline")
        << QByteArray("NAME=\"Debian GNU/Linux\"\nVERSION=\"12 (bookworm)\"") << "Debian GNU/Linux"
        << "12 (bookworm)";
    QTest::newRow("single quoted") << QByteArray("NAME='Arch Linux'\nVERSION='rolling'\n") << "Arch Linux"
                                   << "rolling";
    // VERSION_ID is used only when no VERSION is assigned.
    QTest::newRow("VERSION missing uses VERSION_ID") << QByteArray("NAME=Fedora\nVERSION_ID=40\n") << "Fedora"
                                                     << "40";
    // VERSION is preferred even when VERSION_ID comes first in the file.
    QTest::newRow("VERSION wins over earlier VERSION_ID")
        << QByteArray("VERSION_ID=40\nVERSION=\"40 (Workstation)\"\nNAME=Fedora\n") << "Fedora"
        << "40 (Workstation)";
    QTest::newRow("no version at all") << QByteArray("NAME=Gentoo\n") << "Gentoo" << "";
    // Without NAME, ProductName reads empty while the key itself still exists.
    QTest::newRow("NAME missing reads empty") << QByteArray("VERSION_ID=1\n") << "" << "1";
    // Inside double quotes a backslash escapes only the double quote, backslash, dollar and
    // backquote; the next row shows any other backslash kept.
    QTest::newRow("escapes in double quotes")
        << QByteArray(R"(NAME="Say \"hi\" \\ \$HOME \`x\`")" "\n") << R"(Say "hi" \ $HOME `x`)" << "";
    QTest::newRow("other backslashes kept in double quotes") << QByteArray(R"(NAME="C:\path\n")" "\n")
                                                             << R"(C:\path\n)" << "";
    // Single quotes keep every character as written, backslashes included.
    QTest::newRow("backslash literal in single quotes") << QByteArray(R"(NAME='a\"b')" "\n") << R"(a\"b)"
                                                        << "";
    // Unquoted, a backslash makes the next character literal, whether a space or a quote.
    QTest::newRow("backslash escape unquoted") << QByteArray(R"(NAME=Debian\ GNU\"s)" "\n") << R"(Debian GNU"s)"
                                               << "";
    // Quoted and unquoted pieces that touch join into one word, as in a shell.
    QTest::newRow("quotes joined into one word") << QByteArray("NAME=\"Deb\"'i'an\n") << "Debian" << "";
    // Lines starting with #, after any blanks, are ignored, and an unquoted value ends at
    // whitespace, so the trailing comment is dropped.
    QTest::newRow("comments and blank lines")
        << QByteArray("# NAME=Wrong\n\n   \n  #VERSION=1\nNAME=Right\nVERSION_ID=2 # trailing comment\n")
        << "Right" << "2";
    // Only exact names count: PRETTY_NAME, CPE_NAME and VERSION_CODENAME are neither NAME nor
    // VERSION.
    QTest::newRow("similar names not confused")
        << QByteArray("PRETTY_NAME=\"Pretty\"\nCPE_NAME=cpe\nNAME=Plain\nVERSION_CODENAME=bookworm\nVERSION_ID=12\n")
        << "Plain" << "12";
    // When a name repeats, the last assignment wins.
    QTest::newRow("later assignment wins") << QByteArray("NAME=First\nNAME=Second\n") << "Second" << "";
    // A carriage return before the newline is not part of the value.
    QTest::newRow("CRLF line endings") << QByteArray("NAME=\"Debian\"\r\nVERSION=12\r\n") << "Debian" << "12";
    // An unclosed quote voids its whole line, so the earlier NAME stays and VERSION is never set.
    QTest::newRow("open quote drops the line") << QByteArray("NAME=Good\nNAME=\"Bad\nVERSION='1\n") << "Good"
                                               << "";
    // Spaces around the equals sign, or no equals sign at all, make a line no assignment.
    QTest::newRow("not an assignment") << QByteArray("NAME = Wrong\nNAME\nNAME=Right\n") << "Right" << "";
}

void RegistryTest::osRelease()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, productName);
    QFETCH(QString, currentVersion);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const RegistryHive hive = systemHive({writeOsRelease(dir, file)}, TestUname);
    QCOMPARE(readValue(hive, kNtKey, "ProductName"), productName);
    QCOMPARE(readValue(hive, kNtKey, "CurrentVersion"), currentVersion);
    // CSDVersion comes from uname, not from the file: "Linux " followed by the release field.
    QCOMPARE(readValue(hive, kNtKey, "CSDVersion"), "Linux 6.1.0-test");
}

void RegistryTest::unreadableOsReleaseKeepsWindowsKey_data()
{
    QTest::addColumn<QString>("file");

    QTest::newRow("missing file") << "absent";
    // A directory exists but cannot be read as a file.
    QTest::newRow("directory") << ".";
}

void RegistryTest::unreadableOsReleaseKeepsWindowsKey()
{
    QFETCH(QString, file);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const RegistryHive hive = systemHive({dir.filePath(file).toStdString()}, TestUname);
    // With no readable file the NT key is never made, yet the Windows key is still filled from
    // uname.
    QCOMPARE(readValue(hive, kNtKey, "ProductName"), "<no key>");
    QCOMPARE(readValue(hive, kWindowsKey, "ProductName"), "TestOS");
    QCOMPARE(readValue(hive, kWindowsKey, "VersionNumber"), "6.1.0-test");
}

void RegistryTest::osReleaseFallsBackWhenTheFirstIsMissing_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("productName");

    // What stands at the first path; the second always holds NAME=Second.
    QTest::newRow("first present") << "file" << "First";
    QTest::newRow("first missing") << "missing" << "Second";
    // A link to nothing counts as missing, so the search goes on to the second path.
    QTest::newRow("first a link to nothing") << "dangling link" << "Second";
    // A path that exists but fails to read stops the search: the second file is not tried and no
    // NT key is made.
    QTest::newRow("first present but unreadable") << "directory" << "<no key>";
}

void RegistryTest::osReleaseFallsBackWhenTheFirstIsMissing()
{
    QFETCH(QString, first);
    QFETCH(QString, productName);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString firstPath = dir.filePath("etc-os-release");
    if (first == "file")
        writeOsRelease(dir, "NAME=First\n", "etc-os-release");
    else if (first == "dangling link")
        QVERIFY(QFile::link(dir.filePath("nothing"), firstPath));
    else if (first == "directory")
        QVERIFY(QDir(dir.path()).mkdir("etc-os-release"));
    const std::string second = writeOsRelease(dir, "NAME=Second\n", "usr-lib-os-release");

    // Paths are tried in the order given.
    const RegistryHive hive = systemHive({firstPath.toStdString(), second}, TestUname);
    QCOMPARE(readValue(hive, kNtKey, "ProductName"), productName);
}

void RegistryTest::failedUnameDropsKernelValues()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // std::nullopt in place of uname fields, as when uname fails.
    const RegistryHive hive = systemHive({writeOsRelease(dir, "NAME=Debian\n")}, std::nullopt);
    // Without uname fields there is no Windows key at all.
    QCOMPARE(readValue(hive, kWindowsKey, "ProductName"), "<no key>");
    QCOMPARE(readValue(hive, kNtKey, "ProductName"), "Debian");
    // The NT key exists, but CSDVersion, which comes from uname, is empty.
    QCOMPARE(readValue(hive, kNtKey, "CSDVersion"), "");

    // A readable file that assigns nothing still makes the key, with every value empty.
    const RegistryHive bare = systemHive({writeOsRelease(dir, "# nothing assigned\n")}, std::nullopt);
    QCOMPARE(readValue(bare, kNtKey, "ProductName"), "");
}

void RegistryTest::realSystemIsLinux()
{
    utsname fields{};
    // The real kernel's fields, to compare with what openSystemRegistry reports.
    QCOMPARE(::uname(&fields), 0);

    const auto registry = openSystemRegistry();
    registry->setRootKey(RootKey::HKEY_LOCAL_MACHINE);
    QVERIFY(registry->openKey(kWindowsKey, false));
    // On Linux the Windows key's ProductName is the literal "Linux", matching uname's system name.
    QCOMPARE(q(registry->readString("ProductName")), "Linux");
    QCOMPARE(q(registry->readString("VersionNumber")), QString(fields.release));
    // Checked only when the NT key opens, since a machine may have no readable os-release file.
    if (registry->openKey(kNtKey, false))
        QCOMPARE(q(registry->readString("CSDVersion")), "Linux " + QString(fields.release));
}

// No QApplication is made, as these tests use no widgets or event loop.
QTEST_APPLESS_MAIN(RegistryTest)
#include "tst_registry.moc"
