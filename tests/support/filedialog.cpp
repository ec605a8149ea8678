/*
 * Polls every 10 ms for a modal QFileDialog while trigger runs, answers the first one it sees, and
 * returns that dialog's title.
 */
#include "tests/support/filedialog.h"

#include "tests/support/testwindow.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

QString answerFileDialog(const std::function<void()>& trigger, const QString& path)
{
    QString title;
    bool answered = false;
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // Only the first dialog seen is answered; later ticks do nothing.
        if (!dialog || answered)
            return;
        answered = true;
        title = dialog->windowTitle();
        if (path.isEmpty()) {
            dialog->reject();
        } else {
            dialog->selectFile(path);
            // Through QDialog, whose accept() is public: the file dialog still checks what it got.
            static_cast<QDialog*>(dialog)->accept();
        }
    });
    watcher.start();
    trigger();
    // The wait covers a trigger that opens the dialog only after it returns; title stays empty
    // when the wait ends with no answer.
    waitUntil([&] { return answered; });
    return title;
}
