#pragma once

#include "ui/accessibletextfield.h"

class QPlainTextEdit;
class QTextCursor;

/// A memo as assistive technology reads and edits it.
class AccessibleMemo final : public AccessibleTextField {
public:
    explicit AccessibleMemo(QPlainTextEdit* memo);

    using AccessibleTextField::text;
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;

protected:
    bool isReadOnly() const override;
    void replace(int startOffset, int endOffset, const QString& text) override;

private:
    QPlainTextEdit* memo() const;
    /// A cursor on the memo's text selecting from `startOffset` to `endOffset`, each kept inside it.
    QTextCursor span(int startOffset, int endOffset) const;
};
