/*
 * Exposes a QLineEdit to assistive technology as a text field: its text and ranges, a single
 * selection, the caret, where each character lies on screen, and replacing text. Offsets are
 * character positions in the field's text. A replacement is applied only when the field's
 * validator, if it has one, fully accepts the result.
 */
#include "ui/accessiblelineedit.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QValidator>
#include <QVariant>

AccessibleLineEdit::AccessibleLineEdit(QLineEdit* edit)
    : AccessibleTextField(edit, false)
{
}

QLineEdit* AccessibleLineEdit::edit() const
{
    return static_cast<QLineEdit*>(widget());
}

bool AccessibleLineEdit::isReadOnly() const
{
    return edit()->isReadOnly();
}

void AccessibleLineEdit::replace(int startOffset, int endOffset, const QString& text)
{
    // Builds the text as it would be: "hello" with (1, 3, "a") gives "hallo".
    const QString replaced = edit()->text().replace(startOffset, endOffset - startOffset, text);
    // What the field's validator refuses from the keyboard, it refuses here.
    QString checked = replaced;
    int position = 0;
    // validate may change the string it is given, so it checks a copy, and an Intermediate result
    // is refused as well.
    if (const QValidator* validator = edit()->validator(); validator && validator->validate(checked, position) != QValidator::Acceptable)
        return;
    edit()->setText(replaced);
}

void AccessibleLineEdit::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    // The field has at most one selection, index 0; any other index, or no selection, reports 0 to
    // 0.
    if (selectionIndex != 0 || !edit()->hasSelectedText())
        return;
    *startOffset = edit()->selectionStart();
    *endOffset = edit()->selectionEnd();
}

int AccessibleLineEdit::selectionCount() const
{
    return edit()->hasSelectedText() ? 1 : 0;
}

void AccessibleLineEdit::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        edit()->deselect();
}

void AccessibleLineEdit::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        edit()->setSelection(startOffset, endOffset - startOffset);
}

int AccessibleLineEdit::cursorPosition() const
{
    return edit()->cursorPosition();
}

void AccessibleLineEdit::setCursorPosition(int position)
{
    edit()->setCursorPosition(position);
}

QString AccessibleLineEdit::text(int startOffset, int endOffset) const
{
    // An end of -1 asks for everything to the end.
    const QString text = edit()->text();
    // For "hello", (1, -1) gives "ello"; a start past the end gives an empty string.
    const qsizetype end = endOffset < 0 ? text.size() : endOffset;
    if (startOffset > end)
        return {};
    return text.mid(startOffset, end - startOffset);
}

int AccessibleLineEdit::characterCount() const
{
    return static_cast<int>(edit()->text().size());
}

QRect AccessibleLineEdit::characterRect(int offset) const
{
    const QString text = edit()->text();
    if (offset < 0 || offset >= text.size())
        return {};
    // The field knows where its caret stands, scrolled as it is; every other character lies that
    // many advances away from it.
    const QRect caret = edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QFontMetrics metrics = edit()->fontMetrics();
    // For "hello" with the caret at 5, offset 2 lies at caret.x + advance("he") −
    // advance("hello"), left of the caret.
    const int x = caret.x() + metrics.horizontalAdvance(text.left(offset))
        - metrics.horizontalAdvance(text.left(edit()->cursorPosition()));
    // The box is that one character's advance wide and as tall as the caret, turned into screen
    // coordinates.
    const QRect shown(x, caret.y(), metrics.horizontalAdvance(text.at(offset)), caret.height());
    return QRect(edit()->mapToGlobal(shown.topLeft()), shown.size());
}

int AccessibleLineEdit::offsetAtPoint(const QPoint& point) const
{
    // The point arrives in screen coordinates and is mapped into the field first.
    return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
}

void AccessibleLineEdit::scrollToSubstring(int startIndex, int endIndex)
{
    // The field scrolls to show its caret: at the end first, then at the start.
    edit()->setCursorPosition(endIndex);
    // Moving to the end first and then to the start scrolls the end into view and then the start,
    // leaving the caret at the start.
    edit()->setCursorPosition(startIndex);
}
