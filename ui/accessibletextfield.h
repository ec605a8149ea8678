#pragma once

#include <QAccessibleWidget>

/// What this program's edit fields and memos share for assistive technology. A field takes an
/// assistive edit only when the keyboard could make it: not while it is read-only, disabled or
/// hidden, nor while a modal box blocks its window; and a read-only field does not call itself
/// editable.
class AccessibleTextField : public QAccessibleWidget,
                            public QAccessibleTextInterface,
                            public QAccessibleEditableTextInterface {
public:
    AccessibleTextField(QWidget* field, bool multiLine);

    QAccessible::State state() const override;
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text kind, const QString& text) override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTextInterface, the parts that do not depend on the kind of field
    using QAccessibleTextInterface::text;
    void addSelection(int startOffset, int endOffset) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

protected:
    virtual bool isReadOnly() const = 0;
    /// Replaces the characters from `startOffset` to `endOffset` with `text`, as the field allows.
    virtual void replace(int startOffset, int endOffset, const QString& text) = 0;

private:
    bool multiLine_;
};
