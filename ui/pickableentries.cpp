/*
 * Lets a screen reader pick a combo box's drop-down entries. makeEntriesPickable() installs an
 * accessibility factory once and marks the box with a property. For an item view whose nearest
 * combo box ancestor is marked, the factory makes a PickableList whose children are PickableEntry
 * interfaces, made on demand and registered with Qt's accessibility cache. They are kept per
 * persistent index, so a row keeps its interface. An entry's Press action calls pickEntry(), which
 * does what a mouse click on the open list does.
 */
#include "ui/pickableentries.h"

#include "ui/assistiveinput.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr char kPickableProperty[] = "entriesPickable";

/// The box whose drop-down list `view` is, when its entries are to be pickable.
QComboBox* pickableBoxOf(const QObject* view)
{
    // The view sits in the box's popup frame, so the parents are walked up; the nearest combo box
    // decides, and an unmarked one ends the search.
    for (QObject* up = view->parent(); up; up = up->parent()) {
        if (auto* box = qobject_cast<QComboBox*>(up))
            return box->property(kPickableProperty).toBool() ? box : nullptr;
    }
    return nullptr;
}

/// One entry of the list, with the action that picks it.
class PickableEntry final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    PickableEntry(QAbstractItemView* view, QComboBox* box, const QModelIndex& index)
        : view_(view)
        , box_(box)
        , index_(index)
    {
    }

    // The QPointers and the persistent index make the entry invalid once the view, the box or the
    // row is gone.
    bool isValid() const override { return view_ && box_ && index_.isValid(); }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name || !isValid())
            return QString();
        return index_.data(Qt::DisplayRole).toString();
    }

    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        const QRect shown = view_->visualRect(index_);
        return QRect(view_->viewport()->mapToGlobal(shown.topLeft()), shown.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.selectable = true;
        state.invisible = !isValid() || !view_->isVisible();
        // Selected means the entry's row is the box's current index.
        state.selected = isValid() && box_->currentIndex() == index_.row();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    void doAction(const QString& name) override
    {
        // Picked only where the mouse could pick it: not from a disabled box, nor while a modal
        // box blocks the window.
        if (name == pressAction() && isValid() && takesAssistiveInput(box_))
            pickEntry(box_, index_.row());
    }

private:
    QPointer<QAbstractItemView> view_;
    QPointer<QComboBox> box_;
    QPersistentModelIndex index_;
};

/// The drop-down list: its children are the box's entries, each a PickableEntry.
class PickableList final : public QAccessibleWidget {
public:
    PickableList(QAbstractItemView* view, QComboBox* box)
        : QAccessibleWidget(view, QAccessible::List)
        , box_(box)
    {
    }

    ~PickableList() override
    {
        // Every interface this list registered is deleted along with it.
        for (const auto& [index, id] : entries_)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override
    {
        const QAbstractItemModel* model = list()->model();
        // Once the box is gone the list reports no children.
        return model && box_ ? model->rowCount(list()->rootIndex()) : 0;
    }

    QAccessibleInterface* child(int row) const override
    {
        if (row < 0 || row >= childCount())
            return nullptr;
        // Entries of removed rows are dropped first, so a lookup never matches them.
        forgetDeletedEntries();
        // The box's model column is used, so the index is the one whose text the box shows.
        const QModelIndex index = list()->model()->index(row, box_->modelColumn(), list()->rootIndex());
        for (const auto& [entry, id] : entries_) {
            if (entry == index)
                return QAccessible::accessibleInterface(id);
        }
        auto* entry = new PickableEntry(list(), box_, index);
        // Registering hands the entry to Qt's accessibility cache and gives the id under which the
        // same row's entry is found again.
        entries_.emplace_back(index, QAccessible::registerAccessibleInterface(entry));
        return entry;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (const auto& [entry, id] : entries_) {
            if (entry.isValid() && QAccessible::accessibleInterface(id) == child)
                return entry.row();
        }
        return -1;
    }

    // The list lives in the box's popup frame; to assistive technology it belongs to the box.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(box_); }

private:
    QAbstractItemView* list() const { return static_cast<QAbstractItemView*>(widget()); }

    /// The entries of rows that left the list: an entry is made again for each row asked for.
    void forgetDeletedEntries() const
    {
        // Valid entries keep their order at the front; the invalid ones move to the end, are
        // deleted and erased.
        const auto gone = std::stable_partition(entries_.begin(), entries_.end(),
            [](const auto& entry) { return entry.first.isValid(); });
        for (auto it = gone; it != entries_.end(); ++it)
            QAccessible::deleteAccessibleInterface(it->second);
        entries_.erase(gone, entries_.end());
    }

    QPointer<QComboBox> box_;
    // Mutable because the const child() fills and prunes this cache.
    mutable std::vector<std::pair<QPersistentModelIndex, QAccessible::Id>> entries_;
};

QAccessibleInterface* pickableListFactory(const QString&, QObject* object)
{
    auto* view = qobject_cast<QAbstractItemView*>(object);
    QComboBox* box = view ? pickableBoxOf(view) : nullptr;
    // Returning null for any other object leaves it to other factories or Qt's default.
    return box ? new PickableList(view, box) : nullptr;
}

} // namespace

void makeEntriesPickable(QComboBox* box)
{
    // The static initializer runs once per process, however many boxes are marked.
    static const bool installed = [] {
        QAccessible::installFactory(pickableListFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // The property that pickableBoxOf() looks for.
    box->setProperty(kPickableProperty, true);
}

void pickEntry(QComboBox* box, int row)
{
    box->hidePopup();
    // setCurrentIndex() is called only for another row; for the same row an editable box gets the
    // entry's text back.
    if (row != box->currentIndex())
        box->setCurrentIndex(row);
    else if (box->lineEdit())
        box->lineEdit()->setText(box->itemText(row)); // the entry's text again, whatever was typed
    // Both activated signals go out even when the row did not change.
    emit box->activated(row);
    emit box->textActivated(box->itemText(row));
}
