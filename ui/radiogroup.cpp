#include "ui/radiogroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent)
    , buttons_(new QButtonGroup(this))
{
    auto* column = new QVBoxLayout(this);
    for (int index = 0; index < items.size(); ++index) {
        auto* button = new QRadioButton(items[index], this);
        buttons_->addButton(button, index);
        column->addWidget(button);
        // Focus given to the group goes to its selected item.
        connect(button, &QRadioButton::toggled, this, [this, button](bool checked) {
            if (checked)
                setFocusProxy(button);
        });
    }

    // Only a change of selection by the operator reaches here: setItemIndex() blocks the group's
    // signals, and a click on the selected button toggles nothing.
    connect(buttons_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            emit itemIndexChanged(id);
    });
}

int TRadioGroup::itemIndex() const
{
    return buttons_->checkedId();
}

void TRadioGroup::setItemIndex(int index)
{
    const QSignalBlocker quiet(buttons_);
    buttons_->button(index)->setChecked(true);
}

QWidget* TRadioGroup::item(int index) const
{
    return buttons_->button(index);
}
