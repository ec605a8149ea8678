/*
 * Saves bytes whole through saveText and reports a failure in a modal error box. saveWithDialog
 * asks for a path first and builds the bytes only after one is chosen.
 */
#include "display/savedialog.h"

#include "display/savetext.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

bool saveOrSayWhy(QWidget* parent, const QString& path, std::string_view bytes)
{
    // The path reaches the file system in the local 8-bit encoding, and the message comes back in
    // it.
    const SaveResult result = saveText(QFile::encodeName(path).toStdString(), bytes);
    if (result.saved())
        return true;
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), QString(), QMessageBox::Ok, parent);
    // The path is the operator's: shown as typed, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromLocal8Bit(result.message));
    box.exec();
    return false;
}

void saveWithDialog(QWidget* parent, const QString& defaultName, const std::function<std::string()>& bytes)
{
    const QString path = QFileDialog::getSaveFileName(parent, QObject::tr("Save As"), QDir::home().filePath(defaultName));
    if (!path.isEmpty())
        saveOrSayWhy(parent, path, bytes());
}
