#include "ui/exceptiondisplay.h"

#include "ui/fittedtext.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>

void showException(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), QString(), QMessageBox::Ok, parent);
    // The message can carry what the operator typed: shown as typed, never as markup, and, when it
    // is long, elided in the middle so that the box fits the screen. A third of the screen, and no
    // wider than the box lets a text grow before it wraps it.
    const QRect screen = (parent ? parent->screen() : QApplication::primaryScreen())->availableGeometry();
    const QSize room(std::min(screen.width() / 3, 400), screen.height() / 3);
    box.setTextFormat(Qt::PlainText);
    box.setText(fittedText(message, box.fontMetrics(), room));
    box.exec();
}
