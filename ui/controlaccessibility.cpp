/*
 * Registers a factory that Qt asks for each object's accessible interface. It returns this
 * program's classes for push buttons, check boxes, radio buttons, plain text edits and ordinary
 * line edits. For anything else it returns nullptr, and Qt uses its own.
 */
#include "ui/controlaccessibility.h"

#include "ui/accessiblebutton.h"
#include "ui/accessiblelineedit.h"
#include "ui/accessiblememo.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

QAccessibleInterface* createForControl(const QString& className, QObject* object)
{
    // Objects that are not widgets are turned away before any cast to a widget type.
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("QPushButton") || className == QLatin1String("QCheckBox")
        || className == QLatin1String("QRadioButton"))
        return new AccessibleButton(static_cast<QAbstractButton*>(object));
    if (className == QLatin1String("QPlainTextEdit"))
        return new AccessibleMemo(static_cast<QPlainTextEdit*>(object));
    if (className != QLatin1String("QLineEdit"))
        return nullptr;
    // Fields that hide what they hold, and the inner field of a spin box, keep Qt's own.
    auto* edit = static_cast<QLineEdit*>(object);
    if (edit->echoMode() != QLineEdit::Normal || edit->objectName() == QLatin1String("qt_spinbox_lineedit"))
        return nullptr;
    return new AccessibleLineEdit(edit);
}

} // namespace

void installControlAccessibility()
{
    // A function-local static is initialized only once, so later calls do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(createForControl);
        return true;
    }();
    (void)installed;
}
