#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;

/// A captioned group of radio buttons, one item selected, addressed by item index.
class TRadioGroup final : public QGroupBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TRadioGroup)

public:
    TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent);

    int itemIndex() const;
    void setItemIndex(int index);
    QWidget* item(int index) const;

signals:
    /// The operator selected another item (mouse or keyboard); not emitted for the item already
    /// selected, nor by setItemIndex().
    void itemIndexChanged(int index);

private:
    QButtonGroup* buttons_;
};
