/*
 * Wraps a test window listening on a free TCP port and counts its connection and disconnection log
 * lines, which the helpers here wait on.
 */
#include "tests/support/serverwindow.h"

#include <QComboBox>
#include <QLineEdit>

ServerWindow::ServerWindow()
    : port(window.listenTcpOnFreePort())
    , listening(port != 0)
    , connections_(window.logCount(QRegularExpression(QStringLiteral("^Connection from: "))))
    , departures_(window.logCount(QRegularExpression(QStringLiteral("^Disconnect from: "))))
{
}

std::unique_ptr<peers::TcpClient> ServerWindow::connect(const char* from)
{
    if (!listening)
        return nullptr;
    // The count taken before connecting lets the wait look for exactly one new connection line; on
    // a timeout the client is dropped and null is returned.
    const int before = connections();
    auto client = std::make_unique<peers::TcpClient>(port, true, from);
    if (!waitUntil([&] { return connections() == before + 1; }))
        return nullptr;
    return client;
}

int ServerWindow::connections() const
{
    return connections_();
}

int ServerWindow::departures() const
{
    return departures_();
}

void ServerWindow::pick(int entry)
{
    window->TransmitIPAddressComboBox->setCurrentIndex(entry);
    // setCurrentIndex does not emit activated, so the signal is sent by hand.
    emit window->TransmitIPAddressComboBox->activated(entry);
}

bool ServerWindow::transmit(const QString& text)
{
    // The counter is made before the press, so only this transmission's report counts.
    LogCount reports = window.logCount(QRegularExpression(QStringLiteral("^-?\\d+ bytes to ")));
    window->TransmitEdit->setText(text);
    window.pressTransmit();
    return waitUntil([&] { return reports() == 1; });
}

int ServerWindow::slotOf(int entry) const
{
    const auto choice = window.state().slotForListIndex(entry);
    return choice ? choice->slot : -1;
}
