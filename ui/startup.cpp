#include "ui/startup.h"

#include "net/posixsocketapi.h"
#include "net/systemhive.h"
#include "ui/exceptiondisplay.h"
#include "ui/taboutform.h"
#include "ui/tform1.h"

#include <QApplication>

#include <memory>

int runOndara(int argc, char** argv, const std::function<void(TForm1&)>& shown)
{
    QApplication application(argc, argv);
    std::unique_ptr<TForm1> window;
    std::unique_ptr<TAboutForm> about;
    runGuarded(nullptr, [&] {
        QApplication::setApplicationName(QStringLiteral("Ondara"));
        window = std::make_unique<TForm1>(Platform{std::make_shared<net::PosixSocketApi>(), &net::openSystemRegistry});
        Form1 = window.get();
        about = std::make_unique<TAboutForm>(window.get());
        AboutForm = about.get();
        window->show();
        if (shown)
            shown(*window);
        QApplication::exec();
    });
    AboutForm = nullptr;
    Form1 = nullptr;
    return 0;
}
