/*
 * Polls every 10 ms for a modal QMessageBox while trigger runs, records what the box shows, and
 * clicks its OK button.
 */
#include "tests/support/messagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

std::optional<ShownBox> answerMessageBox(const std::function<void()>& trigger)
{
    std::optional<ShownBox> shown;
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        shown = ShownBox{box->windowTitle(), box->text(), box->icon()};
        box->button(QMessageBox::Ok)->click();
    });
    watcher.start();
    trigger();
    // When several boxes open, the one answered last is the one returned.
    return shown;
}
