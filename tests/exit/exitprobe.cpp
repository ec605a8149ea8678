// The real program, set up by its own controls as an operator would, and closed through File, Exit
// when a line "close" arrives on standard input. Every line the program logs is echoed on standard
// output, so the test sees when the endpoint is ready and who connected.
//
// Usage: ondara_exit_probe udp|server|client PORT

#include "ui/memolines.h"
#include "ui/radiogroup.h"
#include "ui/startup.h"
#include "ui/tform1.h"

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void click(QWidget* button)
{
    static_cast<QAbstractButton*>(button)->click();
}

void setUp(TForm1& window, const std::string& mode, const char* port)
{
    if (mode != "udp") {
        click(window.ProtocolRadioGroup->item(1));
        if (mode == "client") {
            click(window.ArchRadioGroup->item(0));
            window.ConnectIPAddressEdit->setText(QStringLiteral("127.0.0.1"));
        }
    }
    window.PortNumberEdit->setText(QString::fromLatin1(port));
    window.BindButton->click();
}

void echoLog(TForm1& window)
{
    auto* echo = new QTimer(&window);
    QObject::connect(echo, &QTimer::timeout, &window, [&window, shown = qsizetype(0)]() mutable {
        const QStringList lines = memoLines(window.WinsockMemo);
        for (; shown < lines.size(); ++shown)
            std::printf("%s\n", qPrintable(lines.at(shown).trimmed()));
        std::fflush(stdout);
    });
    echo->start(10);
}

void closeOnRequest(TForm1& window)
{
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &window);
    QObject::connect(input, &QSocketNotifier::activated, &window, [&window, input] {
        char line[64] = {};
        const ssize_t n = ::read(STDIN_FILENO, line, sizeof line - 1);
        if (n <= 0 || std::strncmp(line, "close", 5) == 0) {
            input->setEnabled(false);
            window.Exit1->trigger();
        }
    });
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s udp|server|client PORT\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const char* port = argv[2];
    return runOndara(argc, argv, [&](TForm1& window) {
        echoLog(window);
        closeOnRequest(window);
        setUp(window, mode, port);
    });
}
