#include "tests/support/testwindow.h"

#include "registry/hivereader.h"
#include "tests/peers/peers.h"
#include "ui/memolines.h"
#include "ui/radiogroup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <sys/socket.h>

TestWindow::TestWindow(net::RegistryHive hive, const std::function<void(FaultySocketApi&)>& prepare)
    : sockets_(std::make_shared<FaultySocketApi>())
{
    // As start-up does: the title every message box is captioned with.
    QApplication::setApplicationName(QStringLiteral("Ondara"));
    if (prepare)
        prepare(*sockets_);
    windows_ = std::make_unique<Windows>(Platform{sockets_, [hive] { return std::make_unique<net::HiveReader>(hive); }});
    windows_->form().show();
    QVERIFY(QTest::qWaitForWindowExposed(&windows_->form()));
}

QStringList TestWindow::log() const
{
    return memoLines(windows_->form().WinsockMemo);
}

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

bool TestWindow::waitForLog(const QString& line, int timeoutMs) const
{
    return waitUntil([&] { return log().contains(line); }, timeoutMs);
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
    chooseProtocol(1);
    chooseArchitecture(0);
    window().ConnectIPAddressEdit->setText(QStringLiteral("127.0.0.1"));
    setPort(port);
}

bool TestWindow::listen(int protocol, std::uint16_t port, const QString& report)
{
    const auto reports = [&] { return log().count(report); };
    const auto failures = [&] { return log().filter(QStringLiteral("bind failed: ")).size(); };
    const auto before = reports();
    const auto failedBefore = failures();
    if (window().ProtocolRadioGroup->itemIndex() != protocol)
        chooseProtocol(protocol);
    setPort(port);
    pressBind();
    // A failed bind is the press's whole answer: no need to wait out the time-out for a report.
    return waitUntil([&] { return reports() == before + 1 || failures() > failedBefore; })
        && reports() == before + 1;
}

bool TestWindow::listenUdp(std::uint16_t port)
{
    return listen(0, port, QStringLiteral("Listening for incoming UDP data..."));
}

bool TestWindow::listenTcp(std::uint16_t port)
{
    return listen(1, port, QStringLiteral("Listening for incoming TCP connection..."));
}

std::uint16_t TestWindow::listenTcpOnFreePort()
{
    // A port is free when picked, but another socket of the machine can take it before the window
    // binds it: then another is picked.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::uint16_t port = peers::freePort(SOCK_STREAM);
        if (listenTcp(port))
            return port;
    }
    return 0;
}
