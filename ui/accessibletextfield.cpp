/*
 * Holds the accessible behaviour that edit fields and memos share. One object acts as the widget's
 * accessible interface and also as its text and editable-text interfaces, which interface_cast
 * hands out. Subclasses say whether the field is read-only and how a range is replaced. Every edit
 * path, whether setting Value, deleting, inserting or replacing, ends in replaceText, which passes
 * the change on only while the field is writable and takes assistive input.
 */
#include "ui/accessibletextfield.h"

#include "ui/assistiveinput.h"

AccessibleTextField::AccessibleTextField(QWidget* field, bool multiLine)
    : QAccessibleWidget(field, QAccessible::EditableText)
    , multiLine_(multiLine)
{
}

QAccessible::State AccessibleTextField::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = isReadOnly();
    state.editable = !isReadOnly();
    state.multiLine = multiLine_;
    state.selectableText = true;
    return state;
}

QString AccessibleTextField::text(QAccessible::Text kind) const
{
    // Value is the whole text, read from offset 0 to the end.
    if (kind == QAccessible::Value)
        return text(0, characterCount());
    return QAccessibleWidget::text(kind);
}

void AccessibleTextField::setText(QAccessible::Text kind, const QString& text)
{
    if (kind == QAccessible::Value)
        replaceText(0, characterCount(), text);
    else
        QAccessibleWidget::setText(kind, text);
}

void* AccessibleTextField::interface_cast(QAccessible::InterfaceType type)
{
    // static_cast gives the address of that interface's part of this object, which differs from
    // this under multiple inheritance.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

void AccessibleTextField::addSelection(int startOffset, int endOffset)
{
    // A field keeps one selection, so adding a selection replaces the current one.
    setSelection(0, startOffset, endOffset);
}

QString AccessibleTextField::attributes(int, int* startOffset, int* endOffset) const
{
    // One font throughout.
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

void AccessibleTextField::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, QString());
}

void AccessibleTextField::insertText(int offset, const QString& text)
{
    replaceText(offset, offset, text);
}

void AccessibleTextField::replaceText(int startOffset, int endOffset, const QString& text)
{
    // An edit the keyboard could not make now is dropped with no sign to the caller.
    if (!isReadOnly() && takesAssistiveInput(widget()))
        replace(startOffset, endOffset, text);
}
