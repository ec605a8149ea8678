/*
 * Qt accessibility interface for a QAbstractButton: it reports a role from whether the button is
 * checkable and auto-exclusive, a state read from the button, a name without mnemonic marks, and a
 * Press or Toggle action. Actions are refused when takesAssistiveInput says no click could reach
 * the button.
 */
#include "ui/accessiblebutton.h"

#include "ui/assistiveinput.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QPushButton>

namespace {

/// A caption without the marks of its mnemonic: "&File" reads "File", "A && B" reads "A & B".
QString withoutMnemonicMarks(const QString& caption)
{
    // "A && B": the first '&' is skipped and the second copied, giving "A & B"; a lone '&' at the
    // very end is dropped.
    QString result;
    for (qsizetype at = 0; at < caption.size(); ++at) {
        if (caption[at] == QLatin1Char('&') && ++at == caption.size())
            break;
        result += caption[at];
    }
    return result;
}

} // namespace

AccessibleButton::AccessibleButton(QAbstractButton* button)
    : QAccessibleWidget(button, QAccessible::Button)
{
}

QAbstractButton* AccessibleButton::button() const
{
    return static_cast<QAbstractButton*>(widget());
}

QAccessible::Role AccessibleButton::role() const
{
    if (!button()->isCheckable())
        return QAccessible::Button;
    // A checkable, auto-exclusive button reads as a radio button; any other checkable one reads as
    // a check box.
    return button()->autoExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
}

QAccessible::State AccessibleButton::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = button()->isCheckable();
    state.checked = button()->isChecked();
    state.pressed = button()->isDown();
    if (const auto* pushButton = qobject_cast<const QPushButton*>(button()))
        state.defaultButton = pushButton->isDefault();
    return state;
}

QString AccessibleButton::text(QAccessible::Text kind) const
{
    QString text;
    if (kind == QAccessible::Name) {
        text = widget()->accessibleName();
        if (text.isEmpty())
            text = withoutMnemonicMarks(button()->text());
    } else if (kind == QAccessible::Accelerator) {
        text = QKeySequence::mnemonic(button()->text()).toString(QKeySequence::NativeText);
    }
    // An empty answer, or any other kind of text, falls back to the base class.
    return text.isEmpty() ? QAccessibleWidget::text(kind) : text;
}

QStringList AccessibleButton::actionNames() const
{
    QStringList names;
    if (widget()->isEnabled())
        names << (button()->isCheckable() ? toggleAction() : pressAction());
    return names + QAccessibleWidget::actionNames();
}

void AccessibleButton::doAction(const QString& name)
{
    // What the mouse cannot click, no assistive action presses: a hidden button, or one in a
    // window that a modal box blocks.
    if (!takesAssistiveInput(widget()))
        return;
    if (name == pressAction())
        button()->animateClick();
    else if (name == toggleAction())
        button()->toggle();
    else
        QAccessibleWidget::doAction(name);
}

QStringList AccessibleButton::keyBindingsForAction(const QString& name) const
{
    // Only Press has a key binding, and only if the button has a shortcut.
    if (name == pressAction() && !button()->shortcut().isEmpty())
        return {button()->shortcut().toString(QKeySequence::NativeText)};
    return {};
}
