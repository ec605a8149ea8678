/*
 * Builds the display's right-click menu of Copy and Select All and shows it at the click. Copy is
 * enabled only while the selection is non-empty, and Select All only while the buffer holds
 * characters.
 */
#include "display/datadisplay.h"

#include <QContextMenuEvent>
#include <QMenu>

#include <memory>

QMenu* DataDisplay::createContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    QAction* copyAction = menu->addAction(tr("&Copy"), this, &DataDisplay::copy);
    copyAction->setObjectName(QStringLiteral("copy"));
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(selectionStart() != selectionEnd());
    menu->addSeparator();
    QAction* selectAllAction = menu->addAction(tr("Select All"), this, &DataDisplay::selectAll);
    selectAllAction->setObjectName(QStringLiteral("select-all"));
    selectAllAction->setShortcut(QKeySequence::SelectAll);
    selectAllAction->setEnabled(buffer_.characterCount() > 0);
    return menu;
}

void DataDisplay::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu is owned here and freed once exec returns, so each click builds a fresh menu that
    // matches the selection at that moment.
    const std::unique_ptr<QMenu> menu(createContextMenu(this));
    menu->exec(event->globalPos());
}
