/*
 * Gives a QPlainTextEdit the text and selection operations that assistive technology calls, on top
 * of AccessibleTextField. Offsets are character positions in the memo's document. Every read or
 * change goes through span, which keeps both ends inside the text and returns a cursor selecting
 * between them. The memo's own caret serves as the selection, so there is at most one, at index 0,
 * and edits reach replace only after the base class's checks.
 */
#include "ui/accessiblememo.h"

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

AccessibleMemo::AccessibleMemo(QPlainTextEdit* memo)
    : AccessibleTextField(memo, true)
{
}

QPlainTextEdit* AccessibleMemo::memo() const
{
    return static_cast<QPlainTextEdit*>(widget());
}

QTextCursor AccessibleMemo::span(int startOffset, int endOffset) const
{
    // Both ends are clamped to 0..characterCount, so setPosition is never asked for a place
    // outside the text; with 10 characters, span(-3, 50) selects 0 to 10.
    const auto inside = [this](int offset) { return std::clamp(offset, 0, characterCount()); };
    QTextCursor cursor(memo()->document());
    cursor.setPosition(inside(startOffset));
    cursor.setPosition(inside(endOffset), QTextCursor::KeepAnchor);
    return cursor;
}

bool AccessibleMemo::isReadOnly() const
{
    return memo()->isReadOnly();
}

void AccessibleMemo::replace(int startOffset, int endOffset, const QString& text)
{
    // insertText replaces what the cursor selects, so one call deletes and inserts; an empty text
    // only deletes.
    span(startOffset, endOffset).insertText(text);
}

void AccessibleMemo::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    const QTextCursor caret = memo()->textCursor();
    // Any index but 0, or a caret without a selection, leaves the empty range 0 to 0 set above.
    if (selectionIndex != 0 || !caret.hasSelection())
        return;
    *startOffset = caret.selectionStart();
    *endOffset = caret.selectionEnd();
}

int AccessibleMemo::selectionCount() const
{
    return memo()->textCursor().hasSelection() ? 1 : 0;
}

void AccessibleMemo::removeSelection(int selectionIndex)
{
    // Setting the caret where its moving end already stands drops the selection without moving the
    // caret.
    if (selectionIndex == 0)
        setCursorPosition(cursorPosition());
}

void AccessibleMemo::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        memo()->setTextCursor(span(startOffset, endOffset));
}

int AccessibleMemo::cursorPosition() const
{
    return memo()->textCursor().position();
}

void AccessibleMemo::setCursorPosition(int position)
{
    memo()->setTextCursor(span(position, position));
}

QString AccessibleMemo::text(int startOffset, int endOffset) const
{
    // An end of -1 asks for everything to the end.
    const int end = endOffset < 0 ? characterCount() : endOffset;
    // selectedText marks paragraph breaks as U+2029; these become '\n', so "ab", a break, then "c"
    // reads "ab\nc".
    return span(startOffset, end).selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

int AccessibleMemo::characterCount() const
{
    // The document counts the paragraph separator that ends its last block, which is no character.
    return memo()->document()->characterCount() - 1;
}

QRect AccessibleMemo::characterRect(int offset) const
{
    // Offsets outside the text, including the position just after the last character, give an
    // empty rectangle.
    if (offset < 0 || offset >= characterCount())
        return {};
    const QRect caret = memo()->cursorRect(span(offset, offset));
    const QChar character = memo()->document()->characterAt(offset);
    // cursorRect has no width, so the character's advance in the widget's font gives the width.
    const QRect shown(caret.x(), caret.y(), memo()->fontMetrics().horizontalAdvance(character), caret.height());
    // cursorRect is in viewport coordinates, and only the top-left corner is mapped to the screen.
    return QRect(memo()->viewport()->mapToGlobal(shown.topLeft()), shown.size());
}

int AccessibleMemo::offsetAtPoint(const QPoint& point) const
{
    // This is the reverse of characterRect: the screen point is mapped into the viewport, then
    // turned into the nearest cursor position.
    return memo()->cursorForPosition(memo()->viewport()->mapFromGlobal(point)).position();
}

void AccessibleMemo::scrollToSubstring(int, int)
{
    // Not offered, as Qt's own memos do not offer it: a memo scrolls to show its caret, and moving
    // the operator's caret would decide whether the log follows its end.
}
