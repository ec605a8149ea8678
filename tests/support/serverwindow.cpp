#include "tests/support/serverwindow.h"

#include <QComboBox>
#include <QLineEdit>

#include <sys/socket.h>

ServerWindow::ServerWindow()
{
    // A port is free when picked, but another socket of the machine can take it before the window
    // binds it: then another is picked.
    for (int attempt = 0; attempt < 3 && !listening; ++attempt) {
        port = peers::freePort(SOCK_STREAM);
        listening = window.listenTcp(port);
    }
}

std::unique_ptr<peers::TcpClient> ServerWindow::connect(const char* from)
{
    if (!listening)
        return nullptr;
    const int before = connections();
    auto client = std::make_unique<peers::TcpClient>(port, true, from);
    if (!waitUntil([&] { return connections() == before + 1; }))
        return nullptr;
    return client;
}

int ServerWindow::connections() const
{
    return int(window.log().filter(QStringLiteral("Connection from: ")).size());
}

int ServerWindow::departures() const
{
    return int(window.log().filter(QStringLiteral("Disconnect from: ")).size());
}

void ServerWindow::pick(int entry)
{
    window->TransmitIPAddressComboBox->setCurrentIndex(entry);
    emit window->TransmitIPAddressComboBox->activated(entry);
}

bool ServerWindow::transmit(const QString& text)
{
    const auto reports = [&] { return window.log().filter(QStringLiteral(" bytes to ")).size(); };
    const auto before = reports();
    window->TransmitEdit->setText(text);
    window.pressTransmit();
    return waitUntil([&] { return reports() == before + 1; });
}

int ServerWindow::slotOf(int entry) const
{
    const auto choice = window.state().slotForListIndex(entry);
    return choice ? choice->slot : -1;
}
