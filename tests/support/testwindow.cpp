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

TestWindow::TestWindow(net::RegistryHive hive, const std::function<void(FaultySocketApi&)>& prepare)
    : sockets_(std::make_shared<FaultySocketApi>())
{
    // As start-up does: the title every message box is captioned with.
    QApplication::setApplicationName(QStringLiteral("Ondara"));
    if (prepare)
        prepare(*sockets_);
    Platform platform{sockets_, [hive] { return std::make_unique<net::HiveReader>(hive); }};
    window_ = std::make_unique<TForm1>(std::move(platform));
    about_ = std::make_unique<TAboutForm>(window_.get());
    Form1 = window_.get();
    AboutForm = about_.get();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

TestWindow::~TestWindow()
{
    AboutForm = nullptr;
    Form1 = nullptr;
}

QStringList TestWindow::log() const
{
    return memoLines(window_->WinsockMemo);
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
    return waitUntil([&] { return window_->displayText() == text; }, timeoutMs);
}

void TestWindow::chooseProtocol(int index)
{
    QTest::mouseClick(static_cast<QAbstractButton*>(window_->ProtocolRadioGroup->item(index)), Qt::LeftButton);
}

void TestWindow::chooseArchitecture(int index)
{
    QTest::mouseClick(static_cast<QAbstractButton*>(window_->ArchRadioGroup->item(index)), Qt::LeftButton);
}

void TestWindow::setPort(std::uint16_t port)
{
    window_->PortNumberEdit->setText(QString::number(port));
}

void TestWindow::pressBind()
{
    QTest::mouseClick(window_->BindButton, Qt::LeftButton);
}

void TestWindow::pressTransmit()
{
    QTest::mouseClick(window_->TransmitButton, Qt::LeftButton);
}

void TestWindow::aimAtServer(std::uint16_t port)
{
    chooseProtocol(1);
    chooseArchitecture(0);
    window_->ConnectIPAddressEdit->setText(QStringLiteral("127.0.0.1"));
    setPort(port);
}

bool TestWindow::listen(int protocol, std::uint16_t port, const QString& report)
{
    const auto reports = [&] { return log().count(report); };
    const auto before = reports();
    if (window_->ProtocolRadioGroup->itemIndex() != protocol)
        chooseProtocol(protocol);
    setPort(port);
    pressBind();
    return waitUntil([&] { return reports() == before + 1; });
}

bool TestWindow::listenUdp(std::uint16_t port)
{
    return listen(0, port, QStringLiteral("Listening for incoming UDP data..."));
}

bool TestWindow::listenTcp(std::uint16_t port)
{
    return listen(1, port, QStringLiteral("Listening for incoming TCP connection..."));
}
