/*
 * Each row builds a fresh, parentless two-item group, sets a starting item with setItemIndex,
 * shows and activates it, then either replays mouse or key events on one item or calls
 * setItemIndex again. A QSignalSpy on itemIndexChanged records every index reported, which is
 * compared with the row's list, together with itemIndex() and the focus target.
 */
#include "tests/support/activewindow.h"
#include "ui/radiogroup.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

// A radio group on its own: which item the operator's clicks and keys select, which of them it
// reports, and where focus lands when it enters the group.
class RadioGroupTest final : public QObject {
    Q_OBJECT

private slots:
    void operatorSelection_data()
    {
        // selected is the starting item, target the item the events go to, itemIndex the expected
        // selection afterwards, and reported the expected itemIndexChanged arguments in order.
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("target");
        QTest::addColumn<QTestEventList>("events");
        QTest::addColumn<int>("itemIndex");
        QTest::addColumn<QList<int>>("reported");

        QTestEventList click;
        click.addMouseClick(Qt::LeftButton);
        QTestEventList down;
        down.addKeyClick(Qt::Key_Down);
        QTestEventList up;
        up.addKeyClick(Qt::Key_Up);
        QTestEventList space;
        space.addKeyClick(Qt::Key_Space);

        QTest::newRow("click on another item") << 0 << 1 << click << 1 << QList<int>{1};
        // Clicking the item already selected must emit nothing.
        QTest::newRow("click on the selected item") << 1 << 1 << click << 1 << QList<int>{};
        // The target is item 0 because the key goes to the focused item, which is the selected
        // one. Down moves the selection to 1 and reports it.
        QTest::newRow("Down arrow to the next item") << 0 << 0 << down << 1 << QList<int>{1};
        QTest::newRow("Up arrow to the previous item") << 1 << 1 << up << 0 << QList<int>{0};
        // Space on the selected item leaves the selection as it is, so nothing is reported.
        QTest::newRow("Space on the selected item") << 0 << 0 << space << 0 << QList<int>{};
    }

    void operatorSelection()
    {
        QFETCH(int, selected);
        QFETCH(int, target);
        QFETCH(QTestEventList, events);
        QFETCH(int, itemIndex);
        QFETCH(QList<int>, reported);

        TRadioGroup group(QStringLiteral("Protocol"), {QStringLiteral("UDP"), QStringLiteral("TCP")}, nullptr);
        group.setItemIndex(selected);
        QVERIFY(showAndActivate(group));
        group.setFocus();
        // Before any event, focus entering the group lands on the selected item.
        QCOMPARE(QApplication::focusWidget(), group.item(selected));

        QSignalSpy spy(&group, &TRadioGroup::itemIndexChanged);
        events.simulate(group.item(target));
        QList<int> seen;
        // Each spy entry is the argument list of one emission, and its first argument is the new
        // index.
        for (const QList<QVariant>& signal : spy)
            seen << signal.at(0).toInt();
        QCOMPARE(seen, reported);
        QCOMPARE(group.itemIndex(), itemIndex);
        // The next time focus enters the group it lands on the new selection.
        QCOMPARE(group.focusProxy(), group.item(itemIndex));
    }

    void setItemIndexIsSilent_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("index");

        QTest::newRow("first to second") << 0 << 1;
        QTest::newRow("second to first") << 1 << 0;
        // Setting the same index again is also covered and must stay silent.
        QTest::newRow("the same item again") << 1 << 1;
    }

    void setItemIndexIsSilent()
    {
        QFETCH(int, selected);
        QFETCH(int, index);

        TRadioGroup group(QStringLiteral("Architecture"), {QStringLiteral("Client"), QStringLiteral("Server")}, nullptr);
        group.setItemIndex(selected);
        QVERIFY(showAndActivate(group));
        QSignalSpy spy(&group, &TRadioGroup::itemIndexChanged);
        group.setItemIndex(index);
        // setItemIndex never emits, even when the selection changes.
        QCOMPARE(spy.count(), 0);
        QCOMPARE(group.itemIndex(), index);
        group.setFocus();
        // The focus target still follows a silent change.
        QCOMPARE(QApplication::focusWidget(), group.item(index));
    }
};

QTEST_MAIN(RadioGroupTest)
#include "tst_radiogroup.moc"
