/*
 * Drives the real main window through its own controls. The constructor builds the window over
 * POSIX sockets and the system registry, then waits until it is exposed. Each bind picks the
 * protocol, and for TCP the server role, by clicking radio items. It then types local addresses
 * and the port, presses Bind and waits for the log line Bind writes. The log memo's text is the
 * only sign of success used.
 */
#include "bench/benchwindow.h"

#include "bench/eventwait.h"
#include "sockets/posixsocketapi.h"
#include "registry/systemhive.h"
#include "ui/radiogroup.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWindow>

#include <stdexcept>

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kSetUpTimeout{5000};
const QString kLocalAddress = QStringLiteral("127.0.0.1");

} // namespace

BenchWindow::BenchWindow()
    : sockets_(std::make_shared<net::PosixSocketApi>())
    , windows_(Platform{sockets_, &net::openSystemRegistry})
    , window_(&windows_.form())
{
    window_->show();
    // Throws after 5 s rather than running rows against a window that was never shown.
    if (!runEventsUntil([this] { return window_->windowHandle() && window_->windowHandle()->isExposed(); },
            kSetUpTimeout))
        throw std::runtime_error("the window was never exposed");
}

void BenchWindow::choose(TRadioGroup* group, int index)
{
    // A click on the item already chosen changes nothing, as for the operator.
    static_cast<QAbstractButton*>(group->item(index))->click();
}

void BenchWindow::keepAddressesLocal()
{
    window_->ConnectIPAddressEdit->setText(kLocalAddress);
    window_->TransmitIPAddressComboBox->setEditText(kLocalAddress);
}

void BenchWindow::pressBind(std::uint16_t port, const QString& logLine)
{
    keepAddressesLocal();
    window_->PortNumberEdit->setText(QString::number(port));
    // Counted before the click, so a matching line left from an earlier bind does not end the wait
    // at once.
    const int before = logCount(logLine);
    window_->BindButton->click();
    if (!runEventsUntil([&] { return logCount(logLine) > before; }, kSetUpTimeout))
        throw std::runtime_error("Bind did not log: " + logLine.toStdString());
}

void BenchWindow::bindUdp(std::uint16_t port)
{
    choose(window_->ProtocolRadioGroup, 0);
    pressBind(port, QStringLiteral("Listening for incoming UDP data..."));
    // What the kernel granted the window's main socket, as the socket API reports it; 0 when it
    // reports nothing.
    udpReceiveBufferGranted_ = sockets_->receiveBufferSize(window_->engine()->state.mainSocket()).value_or(0);
}

void BenchWindow::bindTcpServer(std::uint16_t port)
{
    choose(window_->ProtocolRadioGroup, 1);
    choose(window_->ArchRadioGroup, 1);
    pressBind(port, QStringLiteral("Listening for incoming TCP connection..."));
}

void BenchWindow::clearDisplay()
{
    window_->ClearButton->click();
    window_->refreshDisplay();
}

bool BenchWindow::displayEndsWith(std::string_view text) const
{
    return window_->displayText().ends_with(text);
}

int BenchWindow::logCount(const QString& text) const
{
    return static_cast<int>(window_->WinsockMemo->toPlainText().count(text));
}
