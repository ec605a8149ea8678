#include "ui/startup.h"

#include "sockets/posixsocketapi.h"
#include "registry/systemhive.h"
#include "ui/exceptiondisplay.h"
#include "ui/windows.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>

#include <memory>

namespace {

/// The icon theme's, as installed with the program; else the PNGs built in, for a build run from its folder.
QIcon windowIcon()
{
    QIcon builtIn;
    for (const QFileInfo& file : QDir(QStringLiteral(":/window-icon")).entryInfoList())
        builtIn.addFile(file.filePath());
    return QIcon::fromTheme(QStringLiteral("ondara"), builtIn);
}

} // namespace

int runOndara(int argc, char** argv, const std::function<void(TForm1&)>& shown)
{
    QApplication application(argc, argv);
    std::unique_ptr<Windows> windows;
    runGuarded(nullptr, [&] {
        QApplication::setApplicationName(QStringLiteral("Ondara"));
        // What ties the running window to ondara.desktop, and so to its entry and icon (on Wayland, the app id).
        QGuiApplication::setDesktopFileName(QStringLiteral("ondara"));
        QApplication::setWindowIcon(windowIcon());
        windows = std::make_unique<Windows>(Platform{std::make_shared<net::PosixSocketApi>(), &net::openSystemRegistry});
        windows->form().show();
        if (shown)
            shown(windows->form());
        QApplication::exec();
    });
    return 0;
}
