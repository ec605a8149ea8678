#include "display/datadisplay.h"

#include "display/menuchoice.h"
#include "display/savedialog.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QMenu>

namespace {

/// The item's action, a turn later: its dialog's loop must not run inside the menu's, nor keep an
/// assistive action that chose the item waiting for its answer.
template <typename Slot>
void openLater(QAction* item, DataDisplay* display, Slot slot)
{
    QObject::connect(item, &QAction::triggered, display, [display, slot] {
        QMetaObject::invokeMethod(display, slot, Qt::QueuedConnection);
    });
}

} // namespace

QMenu* DataDisplay::createContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    closeOnChoice(menu);
    QAction* copyAction = menu->addAction(tr("&Copy"), this, &DataDisplay::copy);
    copyAction->setObjectName(QStringLiteral("copy"));
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(selectionStart() != selectionEnd());
    menu->addSeparator();
    QAction* selectAllAction = menu->addAction(tr("Select All"), this, &DataDisplay::selectAll);
    selectAllAction->setObjectName(QStringLiteral("select-all"));
    selectAllAction->setShortcut(QKeySequence::SelectAll);
    selectAllAction->setEnabled(buffer_.characterCount() > 0);

    menu->addSeparator();
    QAction* findAction = menu->addAction(tr("&Find\u2026"), this, &DataDisplay::openFind);
    findAction->setObjectName(QStringLiteral("find"));
    findAction->setShortcut(QKeySequence::Find);
    QAction* hexAction = menu->addAction(tr("&Hex"));
    hexAction->setObjectName(QStringLiteral("hex"));
    hexAction->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_H));
    hexAction->setCheckable(true);
    hexAction->setChecked(hex_);
    connect(hexAction, &QAction::toggled, this, &DataDisplay::setHexView);

    menu->addSeparator();
    QAction* saveAction = menu->addAction(tr("Save &As\u2026"));
    saveAction->setObjectName(QStringLiteral("save-as"));
    saveAction->setShortcut(QKeySequence::Save);
    openLater(saveAction, this, &DataDisplay::saveAs);
    QAction* captureAction = menu->addAction(capturing() ? tr("Stop Ca&pture") : tr("Ca&pture to File\u2026"));
    captureAction->setObjectName(QStringLiteral("capture"));
    captureAction->setCheckable(true);
    captureAction->setChecked(capturing());
    if (capturing())
        connect(captureAction, &QAction::triggered, this, &DataDisplay::stopCapture);
    else
        openLater(captureAction, this, &DataDisplay::chooseCaptureFile);
    return menu;
}

void DataDisplay::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu key gives no point of its own: the menu opens at the caret.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        showContextMenu();
        return;
    }
    QMenu* menu = createContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void DataDisplay::showContextMenu()
{
    const QRect caret = caretRect();
    const QPoint at = caret.isNull() || !viewport()->rect().contains(caret.center()) ? QPoint(0, 0) : caret.bottomLeft();
    QMenu* menu = createContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(viewport()->mapToGlobal(at));
}

void DataDisplay::saveAs()
{
    saveWithDialog(this, QStringLiteral("ondara-data.txt"), [this] { return shownText(); });
}

bool DataDisplay::saveTo(const QString& path)
{
    return saveOrSayWhy(this, path, shownText());
}

void DataDisplay::chooseCaptureFile()
{
    const QString path
        = QFileDialog::getSaveFileName(this, tr("Capture to File"), QDir::home().filePath(QStringLiteral("ondara-capture.bin")));
    // Cancelled: nothing changes.
    if (!path.isEmpty())
        startCapture(path);
}
