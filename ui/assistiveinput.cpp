#include "ui/assistiveinput.h"

#include <QApplication>
#include <QWidget>

bool blockedByModalWindow(const QWidget* widget)
{
    const QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    // The modal window itself and the windows it owns still take input.
    for (const QWidget* window = widget->window(); window;
         window = window->parentWidget() ? window->parentWidget()->window() : nullptr) {
        if (window == modal)
            return false;
    }
    return true;
}

bool takesAssistiveInput(const QWidget* control)
{
    return control->isEnabled() && control->isVisible() && !blockedByModalWindow(control);
}
