/*
 * Shows the widget, asks Qt to make it the active window, and waits until the window system
 * reports it active.
 */
#include "tests/support/activewindow.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

bool showAndActivate(QWidget& window)
{
    window.show();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}
