/*
 * Replays a DisplayModel's pending edits on a QPlainTextEdit: it clears the view when asked,
 * applies each edit in order through one cursor, and keeps the view at its end if it was there.
 */
#include "ui/displayview.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

void applyPending(QPlainTextEdit* view, const DisplayModel::Pending& pending)
{
    QScrollBar* scroll = view->verticalScrollBar();
    // This is read before any change, since the edits move the maximum.
    const bool atEnd = scroll->value() == scroll->maximum();
    if (pending.cleared)
        view->clear();
    QTextCursor cursor(view->document());
    cursor.beginEditBlock();
    for (const DisplayModel::Edit& edit : pending.edits) {
        cursor.setPosition(edit.position);
        if (edit.removed > 0)
            cursor.setPosition(edit.position + edit.removed, QTextCursor::KeepAnchor);
        if (edit.inserted.empty())
            cursor.removeSelectedText();
        else
            cursor.insertText(QString::fromLatin1(edit.inserted.data(), static_cast<qsizetype>(edit.inserted.size())));
    }
    cursor.endEditBlock();
    if (atEnd)
        scroll->setValue(scroll->maximum());
}
