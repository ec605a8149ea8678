/*
 * Checks what the window shows and logs once constructed, from a fake registry and a faked socket
 * API. `hive` builds the registry a window reads, and the optional callback given to `TestWindow`
 * sets host name, addresses and failures on the `FaultySocketApi` before the window starts. Each
 * test then compares the memo's lines, the log, the host panel's widgets and the engine's state.
 * The last test builds `TForm1` directly with a registry reader that throws, and answers the
 * message box this raises.
 */
#include "tests/support/messagebox.h"
#include "tests/support/testwindow.h"
#include "sockets/conversion.h"
#include "ui/memolines.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <arpa/inet.h>

#include <stdexcept>

namespace {

const std::string kNtKey = "Software\\Microsoft\\Windows NT\\CurrentVersion";
const std::string kWindowsKey = "Software\\Microsoft\\Windows\\CurrentVersion";

using Values = std::vector<std::pair<std::string, std::string>>;

/// A hive with the keys given; a key left out is missing, a value left out is missing.
net::RegistryHive hive(const std::optional<Values>& nt, const std::optional<Values>& windows)
{
    net::RegistryHive result;
    for (const auto& [key, values] : {std::pair{kNtKey, nt}, std::pair{kWindowsKey, windows}}) {
        // A key given as `{}` is left out of the hive entirely, while `Values{}` adds the key with
        // no values; the rows below rely on the difference, e.g. `hive(Values{}, {})` holds only
        // the NT key, empty.
        if (!values)
            continue;
        result.addKey(key);
        for (const auto& [name, text] : *values)
            result.setValue(key, name, text);
    }
    return result;
}

// Row texts in list order, so a comparison also checks the order of entries.
QStringList items(const QListWidget* list)
{
    QStringList result;
    for (int row = 0; row < list->count(); ++row)
        result << list->item(row)->text();
    return result;
}

std::uint32_t address(const char* dotted)
{
    // The address in network byte order, the form `inet_addr` returns.
    return ::inet_addr(dotted);
}

} // namespace

// Needed so that `addColumn` and `QFETCH` can carry a `RegistryHive` through the data table.
Q_DECLARE_METATYPE(net::RegistryHive)

class StartupTest final : public QObject {
    Q_OBJECT

private slots:
    void operatingSystemLines_data()
    {
        QTest::addColumn<net::RegistryHive>("registry");
        QTest::addColumn<QStringList>("lines");

        // The rows show the rules: an empty product name or service pack counts as missing, and
        // the other family's key is read only when the NT key exists but its version is missing or
        // empty.
        QTest::newRow("NT key with product and service pack")
            << hive(Values{{"ProductName", "Debian GNU/Linux"}, {"CurrentVersion", "12"}, {"CSDVersion", "Linux 6.1"}}, {})
            << QStringList{"Debian GNU/Linux 12", "Linux 6.1"};
        QTest::newRow("NT key without product or service pack")
            << hive(Values{{"CurrentVersion", "4.0"}}, {}) << QStringList{"NT version 4.0", "No Service Pack"};
        QTest::newRow("NT key with empty product name")
            << hive(Values{{"ProductName", ""}, {"CurrentVersion", "4.0"}, {"CSDVersion", ""}}, {})
            << QStringList{"NT version 4.0", "No Service Pack"};
        QTest::newRow("NT version empty: the other family's key")
            << hive(Values{{"ProductName", "ignored"}}, Values{{"ProductName", "Linux"}, {"VersionNumber", "6.1"}})
            << QStringList{"Linux", "6.1"};
        QTest::newRow("other family's key without a product name")
            << hive(Values{}, Values{{"VersionNumber", "4.10"}}) << QStringList{"", "4.10"};
        QTest::newRow("NT version empty and no other key") << hive(Values{}, {}) << QStringList{};
        QTest::newRow("no NT key, the other key is not read")
            << hive({}, Values{{"ProductName", "Linux"}, {"VersionNumber", "6.1"}}) << QStringList{};
        QTest::newRow("neither key") << hive({}, {}) << QStringList{};
    }

    void operatingSystemLines()
    {
        QFETCH(net::RegistryHive, registry);
        QFETCH(QStringList, lines);
        TestWindow window(registry);
        QCOMPARE(memoLines(window->PCMemo), lines);
        // Whatever the registry holds, the log has only the library's line.
        QCOMPARE(window.log(), QStringList{"WINSOCK DLL Loaded Correctly"});
    }

    void hostReport()
    {
        // The callback runs before the window is created, so the startup sees these answers.
        TestWindow window(hive(Values{{"CurrentVersion", "1"}}, {}), [](FaultySocketApi& sockets) {
            sockets.setHostName("lab7");
            sockets.setHostAddresses({address("10.1.2.3"), address("127.0.0.1"), address("192.0.2.9")});
        });
        QCOMPARE(window->HostNameEdit->text(), QStringLiteral("lab7"));
        QCOMPARE(window->TransmitEdit->text(), QStringLiteral("This is a test message from lab7."));
        QCOMPARE(items(window->IPAddressListBox), (QStringList{"10.1.2.3", "127.0.0.1", "192.0.2.9"}));
        QCOMPARE(window.log(), QStringList{"WINSOCK DLL Loaded Correctly"});
        // `ListIndex` -1 marks a slot with no list entry; `InUse` 0 marks it free.
        const net::CLIENTS slot = window.state().slot(14);
        QCOMPARE(slot.InUse, std::uint8_t(0));
        QCOMPARE(slot.ListIndex, -1);
        QCOMPARE(window.state().connectionCount(), 0);
        // A main socket of 0 means none is open yet.
        QCOMPARE(window.state().mainSocket(), net::SOCKET(0));
    }

    void failures_data()
    {
        QTest::addColumn<int>("startupCode");
        QTest::addColumn<int>("hostNameError");
        QTest::addColumn<bool>("lookupFails");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<bool>("panelFilled");

        // A failed startup does not stop the host-name step: both lines are logged in turn. In
        // these rows the OS lines appear only when the host name is found; otherwise the name is
        // empty and the default message "This is a test." stays.
        QTest::newRow("library does not start") << 10091 << 93 << false
                                                << QStringList{"Error trying to load WINSOCK DLL: 10091", "Host name lookup failed: 93"}
                                                << false;
        QTest::newRow("host name fails") << 0 << 22 << false
                                         << QStringList{"WINSOCK DLL Loaded Correctly", "Host name lookup failed: 22"} << false;
        // The name is found but its lookup fails: the panel is filled and the address list stays
        // empty.
        QTest::newRow("lookup fails") << 0 << 0 << true
                                      << QStringList{"WINSOCK DLL Loaded Correctly", "Bad host lookup."} << true;
    }

    void failures()
    {
        QFETCH(int, startupCode);
        QFETCH(int, hostNameError);
        QFETCH(bool, lookupFails);
        QFETCH(QStringList, log);
        QFETCH(bool, panelFilled);
        TestWindow window(hive(Values{{"CurrentVersion", "4.0"}}, {}), [&](FaultySocketApi& sockets) {
            sockets.setHostName("lab7");
            sockets.failStartup(startupCode);
            sockets.failGethostname(hostNameError);
            sockets.failLookup(lookupFails);
        });
        QCOMPARE(window.log(), log);
        // No row reaches the address list.
        QCOMPARE(window->IPAddressListBox->count(), 0);
        QCOMPARE(window->HostNameEdit->text(), panelFilled ? QStringLiteral("lab7") : QString());
        QCOMPARE(window->TransmitEdit->text(),
            panelFilled ? QStringLiteral("This is a test message from lab7.") : QStringLiteral("This is a test."));
        const QStringList osLines = panelFilled ? QStringList{"NT version 4.0", "No Service Pack"} : QStringList();
        QCOMPARE(memoLines(window->PCMemo), osLines);
    }

    void exceptionDuringCreationIsShownAndStartupGoesOn_data()
    {
        QTest::addColumn<bool>("ours");
        QTest::addColumn<QString>("text");

        // A `net::Exception` shows its own message; any other exception shows an empty text.
        QTest::newRow("one of ours: its message") << true << "registry unreadable";
        QTest::newRow("any other: an empty box") << false << "";
    }

    void exceptionDuringCreationIsShownAndStartupGoesOn()
    {
        QFETCH(bool, ours);
        QFETCH(QString, text);
        std::unique_ptr<TForm1> window;
        const auto shown = answerMessageBox([&] {
            // The reader factory throws while the window is being constructed, and the message box
            // appears during that construction.
            Platform platform{std::make_shared<FaultySocketApi>(), [ours]() -> std::unique_ptr<net::RegistryReader> {
                if (ours)
                    throw net::Exception("registry unreadable");
                throw std::runtime_error("registry unreadable");
            }};
            window = std::make_unique<TForm1>(std::move(platform));
        });
        QVERIFY(shown);
        QCOMPARE(shown->title, QStringLiteral("Ondara"));
        QCOMPARE(shown->text, text);
        QCOMPARE(shown->icon, QMessageBox::Critical);
        // Construction still completes, and the window starts in its initial Bind state.
        QVERIFY(window);
        QCOMPARE(window->BindButton->text(), QStringLiteral("Bind"));
    }
};

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
