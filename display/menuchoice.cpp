/*
 * Closes the menu whenever any of its actions is triggered.
 */
#include "display/menuchoice.h"

#include <QMenu>

void closeOnChoice(QMenu* menu)
{
    QObject::connect(menu, &QMenu::triggered, menu, &QMenu::close);
}
