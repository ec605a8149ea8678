#pragma once

#include <QAccessibleWidget>

class QAbstractButton;

/// A push button, check box or radio button as assistive technology sees and works it: Press or
/// Toggle does what a click does, and only when a click could reach the button.
class AccessibleButton final : public QAccessibleWidget {
public:
    explicit AccessibleButton(QAbstractButton* button);

    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text kind) const override;

    QStringList actionNames() const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString& name) const override;

private:
    QAbstractButton* button() const;
};
