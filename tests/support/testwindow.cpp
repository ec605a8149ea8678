/*
 * Drives the real main window over the test's fault-switchable socket layer. The constructor
 * builds the windows and waits until the form is on screen, and the operator helpers then click
 * and type into its controls as a user would. Every wait goes through waitUntil, which processes
 * events in 5 ms steps until a condition holds or a time-out passes. listen starts a LogTail
 * before pressing Bind, so only lines logged after the press count. listenOnFreePort binds port 0
 * and then asks the kernel which port the main socket got.
 */
#include "tests/support/testwindow.h"

#include "registry/hivereader.h"
#include "ui/memolines.h"
#include "ui/radiogroup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <netinet/in.h>
#include <sys/socket.h>

namespace {

const QString kUdpListening = QStringLiteral("Listening for incoming UDP data...");
const QString kTcpListening = QStringLiteral("Listening for incoming TCP connection...");

} // namespace

TestWindow::TestWindow(net::RegistryHive hive, const std::function<void(FaultySocketApi&)>& prepare)
    : sockets_(std::make_shared<FaultySocketApi>())
{
    // As start-up does: the title every message box is captioned with.
    QApplication::setApplicationName(QStringLiteral("Ondara"));
    // prepare runs before Windows is built, so any fault it switches on is already in force during
    // start-up.
    if (prepare)
        prepare(*sockets_);
    // The platform shares sockets_ with the window, so sockets() later reaches the same fault
    // switches. The reader factory's lambda holds its own copy of hive.
    windows_ = std::make_unique<Windows>(Platform{sockets_, [hive] { return std::make_unique<net::HiveReader>(hive); }});
    windows_->form().show();
    QVERIFY(QTest::qWaitForWindowExposed(&windows_->form()));
}

QStringList TestWindow::log() const
{
    return memoLines(windows_->form().WinsockMemo);
}

// The condition is checked before the clock, so a condition that already holds returns true at
// once, even with timeoutMs 0. With the default 5000, it returns false on the first check made
// after 5000 ms have passed.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(5);
    }
    return true;
}

LogCount TestWindow::logCount(const QRegularExpression& pattern) const
{
    return LogCount(windows_->form().WinsockMemo, pattern);
}

bool TestWindow::waitForLog(const QString& line, int timeoutMs) const
{
    LogTail tail(windows_->form().WinsockMemo);
    // The tail is started before log() is read, so a line added between the two is still caught.
    // log() finds a line logged before the call, and the tail then reads only newer lines, each
    // once.
    return log().contains(line) || waitUntil([&] { return tail.next().contains(line); }, timeoutMs);
}

bool TestWindow::waitForDisplay(const std::string& text, int timeoutMs) const
{
    return waitUntil([&] { return windows_->form().displayText() == text; }, timeoutMs);
}

void TestWindow::chooseProtocol(int index)
{
    QTest::mouseClick(static_cast<QAbstractButton*>(window().ProtocolRadioGroup->item(index)), Qt::LeftButton);
}

void TestWindow::chooseArchitecture(int index)
{
    QTest::mouseClick(static_cast<QAbstractButton*>(window().ArchRadioGroup->item(index)), Qt::LeftButton);
}

void TestWindow::setPort(std::uint16_t port)
{
    window().PortNumberEdit->setText(QString::number(port));
}

void TestWindow::pressBind()
{
    QTest::mouseClick(window().BindButton, Qt::LeftButton);
}

void TestWindow::pressTransmit()
{
    QTest::mouseClick(window().TransmitButton, Qt::LeftButton);
}

void TestWindow::aimAtServer(std::uint16_t port)
{
    // Protocol index 1 is the one listenTcp uses for TCP.
    chooseProtocol(1);
    chooseArchitecture(0);
    window().ConnectIPAddressEdit->setText(QStringLiteral("127.0.0.1"));
    setPort(port);
}

bool TestWindow::listen(int protocol, std::uint16_t port, const QString& report)
{
    // The tail starts before Bind is pressed, so lines left from start-up or from earlier presses
    // cannot count as this press's answer.
    LogTail tail(window().WinsockMemo);
    bool reported = false;
    bool failed = false;
    if (window().ProtocolRadioGroup->itemIndex() != protocol)
        chooseProtocol(protocol);
    setPort(port);
    pressBind();
    // A failed bind is the press's whole answer: no need to wait out the time-out for a report.
    waitUntil([&] {
        for (const QString& line : tail.next()) {
            reported = reported || line == report;
            failed = failed || line.startsWith(QStringLiteral("bind failed: "));
        }
        return reported || failed;
    });
    // A reported bind failure and a silent time-out both give false.
    return reported;
}

bool TestWindow::listenUdp(std::uint16_t port)
{
    return listen(0, port, kUdpListening);
}

bool TestWindow::listenTcp(std::uint16_t port)
{
    return listen(1, port, kTcpListening);
}

std::uint16_t TestWindow::listenOnFreePort(int protocol, const QString& report)
{
    // Port 0 makes the kernel choose the port, so the port actually bound has to be read back
    // afterwards.
    if (!listen(protocol, 0, report))
        return 0;
    const std::uint16_t port = boundPort();
    // The field would otherwise still show 0, not the port in use.
    setPort(port);
    return port;
}

std::uint16_t TestWindow::listenUdpOnFreePort()
{
    return listenOnFreePort(0, kUdpListening);
}

std::uint16_t TestWindow::listenTcpOnFreePort()
{
    return listenOnFreePort(1, kTcpListening);
}

std::uint16_t TestWindow::boundPort() const
{
    // Returns 0 when the main socket has no descriptor or when getsockname fails, for example if
    // no endpoint came up.
    const auto descriptor = sockets_->descriptor(windows_->form().engine()->state.mainSocket());
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (!descriptor || ::getsockname(*descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    // sin_port is in network byte order; ntohs turns it into the host's value.
    return ntohs(address.sin_port);
}
