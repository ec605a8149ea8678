#pragma once

#include <QAccessibleWidget>

class DataDisplay;

/// The data display as assistive technology reads it, as it reads a read-only memo: the whole text
/// with the line breaks as received (in the hex view, the hex text), the caret and the selection,
/// in character offsets of that text.
class DataDisplayAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit DataDisplayAccessible(DataDisplay* display);

    QAccessible::State state() const override;
    QString text(QAccessible::Text kind) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    DataDisplay* display() const;
};

/// Makes Qt build a DataDisplayAccessible for every data display; safe to call more than once.
void installDataDisplayAccessibility();
