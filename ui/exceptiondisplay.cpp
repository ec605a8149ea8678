#include "ui/exceptiondisplay.h"

#include <QApplication>
#include <QMessageBox>

void showException(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), message, QMessageBox::Ok, parent);
    box.exec();
}
