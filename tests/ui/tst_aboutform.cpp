#include "tests/peers/peers.h"
#include "tests/support/testwindow.h"
#include "ui/radiogroup.h"
#include "ui/taboutform.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

enum class Closer { OkButton, CloseBox, EscapeKey };

/// Opens the box modally (by `open`, else by exec()), calls `whileShown` once it is up, closes it
/// with `closer` and returns its result once it is closed. If the closer fails to close it, a
/// fallback closes it with Accepted so the test fails rather than hangs.
int runModal(TAboutForm& box, Closer closer, const std::function<void()>& whileShown = {},
    const std::function<void()>& open = {})
{
    // The menu opens the box a turn of the event loop after it was chosen: act once it is up.
    bool closed = false;
    QTimer closing;
    closing.setInterval(10);
    QObject::connect(&closing, &QTimer::timeout, &box, [&box, &closing, &closed, closer, whileShown] {
        if (QApplication::activeModalWidget() != &box)
            return;
        closing.stop();
        if (whileShown)
            whileShown();
        switch (closer) {
        case Closer::OkButton:
            QTest::mouseClick(box.BitBtn1, Qt::LeftButton);
            break;
        case Closer::CloseBox:
            box.close();
            break;
        case Closer::EscapeKey:
            QTest::keyClick(&box, Qt::Key_Escape);
            break;
        }
        closed = true;
    });
    closing.start();
    QTimer::singleShot(3000, &box, [&box] {
        if (box.isVisible())
            box.done(QDialog::Accepted);
    });
    if (!open)
        return box.exec();
    open();
    waitUntil([&box, &closed] { return closed && !box.isVisible(); });
    return box.result();
}

/// What assistive technology finds for a control named in a row: a widget or menu item by its
/// object name, a radio item as "group/caption", the first entry of the address list as "entry".
QAccessibleInterface* assistiveTarget(TForm1& form, const QString& name)
{
    if (name == QLatin1String("entry"))
        return QAccessible::queryAccessibleInterface(form.TransmitIPAddressComboBox->view())->child(0);
    if (name.contains(QLatin1Char('/'))) {
        auto* group = form.findChild<TRadioGroup*>(name.section(QLatin1Char('/'), 0, 0));
        QAccessibleInterface* groupFace = QAccessible::queryAccessibleInterface(group);
        for (int index = 0; index < groupFace->childCount(); ++index) {
            if (groupFace->child(index)->text(QAccessible::Name) == name.section(QLatin1Char('/'), 1))
                return groupFace->child(index);
        }
        return nullptr;
    }
    if (auto* action = form.findChild<QAction*>(name)) {
        QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(action->parent());
        for (int index = 0; index < menu->childCount(); ++index) {
            if (menu->child(index)->object() == action)
                return menu->child(index);
        }
        return nullptr;
    }
    return QAccessible::queryAccessibleInterface(form.findChild<QWidget*>(name));
}

/// Does `action` on `target`: an action by its name, or "edit", which types into a text.
void act(QAccessibleInterface* target, const QString& action)
{
    if (action == QLatin1String("edit"))
        target->editableTextInterface()->insertText(0, QStringLiteral("9"));
    else
        target->actionInterface()->doAction(action);
}

/// All that the rows' actions could change, in one list to compare.
QStringList windowState(TForm1& form, int entriesPicked)
{
    return {QString::number(form.ProtocolRadioGroup->itemIndex()), QString::number(form.BroadcastCheckBox->isChecked()),
        form.PortNumberEdit->text(), form.WinsockMemo->toPlainText(), QString::number(form.isVisible()),
        QString::number(form.BindButton->isDown()), QString::number(entriesPicked)};
}

} // namespace

Q_DECLARE_METATYPE(Closer)

class AboutFormTest final : public QObject {
    Q_OBJECT

private slots:
    void window();
    void controls_data();
    void controls();
    void closesWithCancelResult_data();
    void closesWithCancelResult();
    void reopensCentredWithSameTexts();
    void menuOpensTheOneBoxEachTime();
    void assistiveAboutReturnsWithTheBoxOpen();
    void whileOpenTheWindowRefusesAssistiveActions_data();
    void whileOpenTheWindowRefusesAssistiveActions();
    void dataArrivingWhileTheBoxIsOpenIsShown();
};

void AboutFormTest::window()
{
    TAboutForm box;
    QCOMPARE(box.windowTitle(), QStringLiteral("About Box"));
    QVERIFY(box.isModal());
    QVERIFY(!box.isVisible());
    QCOMPARE(box.size(), QSize(316, 265));
    QVERIFY(box.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(box.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(box.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QCOMPARE(box.font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(box.font().pixelSize(), 11);
}

void AboutFormTest::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("designed");
    QTest::addColumn<int>("pixelSize");

    QTest::newRow("maker's name") << "StaticText1" << "Varlith" << QRect(80, 56, 90, 33) << 24;
    QTest::newRow("trade mark") << "StaticText2" << "TM" << QRect(168, 56, 20, 17) << 11;
    QTest::newRow("company suffix") << "StaticText3" << "Inc." << QRect(208, 56, 41, 33) << 24;
    QTest::newRow("release notice") << "StaticText4" << "Copyright 2026" << QRect(112, 104, 111, 24)
                                    << 16;
    QTest::newRow("version") << "StaticText5" << "v1.0b" << QRect(144, 144, 31, 17) << 11;
    QTest::newRow("OK button") << "BitBtn1" << "OK" << QRect(128, 200, 75, 25) << 11;
}

void AboutFormTest::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QRect, designed);
    QFETCH(int, pixelSize);

    TAboutForm box;
    const QList<QWidget*> members = {box.StaticText1, box.StaticText2, box.StaticText3,
        box.StaticText4, box.StaticText5, box.BitBtn1};
    auto* control = box.findChild<QWidget*>(name);
    QVERIFY(control);
    QVERIFY(members.contains(control));
    QCOMPARE(control->parentWidget(), &box);
    QCOMPARE(control->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(control->font().pixelSize(), pixelSize);

    if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), text);
        QCOMPARE(button->geometry(), designed);
        return;
    }
    auto* label = qobject_cast<QLabel*>(control);
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    // A static text keeps its designed place and height; it may only grow to the right, to fit a
    // substituted font that is wider than the designed one.
    const QRect actual = label->geometry();
    QCOMPARE(actual.topLeft(), designed.topLeft());
    QCOMPARE(actual.height(), designed.height());
    QVERIFY(actual.width() >= designed.width());
    QVERIFY2(actual.width() >= label->fontMetrics().horizontalAdvance(text), "the text is clipped");
}

void AboutFormTest::closesWithCancelResult_data()
{
    QTest::addColumn<Closer>("closer");
    QTest::newRow("OK button") << Closer::OkButton;
    QTest::newRow("title bar's close box") << Closer::CloseBox;
    QTest::newRow("Escape key") << Closer::EscapeKey;
}

void AboutFormTest::closesWithCancelResult()
{
    QFETCH(Closer, closer);
    TAboutForm box;
    bool wasShown = false;
    QCOMPARE(runModal(box, closer, [&box, &wasShown] { wasShown = box.isVisible(); }),
        int(QDialog::Rejected));
    QVERIFY(wasShown);
    QVERIFY(!box.isVisible());
}

void AboutFormTest::reopensCentredWithSameTexts()
{
    TAboutForm box;
    const QPoint screenCentre = box.screen()->availableGeometry().center();
    const QStringList expected = {"Varlith", "TM", "Inc.", "Copyright 2026", "v1.0b", "OK"};

    for (int opening = 1; opening <= 2; ++opening) {
        QStringList texts;
        QPoint centre;
        runModal(box, Closer::OkButton, [&] {
            for (QLabel* label : {box.StaticText1, box.StaticText2, box.StaticText3, box.StaticText4,
                     box.StaticText5})
                texts << label->text();
            texts << box.BitBtn1->text();
            centre = box.frameGeometry().center();
            // Where the operator leaves it must not decide where it opens next time.
            box.move(0, 0);
        });
        QCOMPARE(texts, expected);
        QVERIFY2((centre - screenCentre).manhattanLength() <= 2,
            qPrintable(QStringLiteral("opening %1 centred at %2,%3")
                           .arg(opening)
                           .arg(centre.x())
                           .arg(centre.y())));
    }
}

void AboutFormTest::menuOpensTheOneBoxEachTime()
{
    TestWindow window;
    QVERIFY(AboutForm);
    QVERIFY(!AboutForm->isVisible());
    for (int opening = 1; opening <= 2; ++opening) {
        QWidget* shown = nullptr;
        const int result = runModal(*AboutForm, Closer::OkButton,
            [&shown] { shown = QApplication::activeModalWidget(); }, [&window] { window->About1->trigger(); });
        QCOMPARE(shown, static_cast<QWidget*>(AboutForm));
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(!AboutForm->isVisible());
    }
}

void AboutFormTest::assistiveAboutReturnsWithTheBoxOpen()
{
    // A screen reader that chose Help, About waits for the action's answer: it must come before
    // the box runs its modal loop. Were the action to wait for the box, the box would show before
    // the answer and a fallback would close it, so that the test fails rather than hangs.
    TestWindow window;
    bool answered = false;
    bool shownAfterTheAnswer = false;
    const int result = runModal(*AboutForm, Closer::OkButton, [&] { shownAfterTheAnswer = answered; }, [&] {
        assistiveTarget(window.window(), QStringLiteral("About1"))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        answered = true;
    });
    QVERIFY(shownAfterTheAnswer);
    QCOMPARE(result, int(QDialog::Rejected));
}

void AboutFormTest::whileOpenTheWindowRefusesAssistiveActions_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("action");

    const QString press = QAccessibleActionInterface::pressAction();
    const QString toggle = QAccessibleActionInterface::toggleAction();
    QTest::newRow("Bind pressed") << "BindButton" << press;
    QTest::newRow("TCP chosen") << "ProtocolRadioGroup/TCP" << toggle;
    QTest::newRow("Broadcast checked") << "BroadcastCheckBox" << toggle;
    QTest::newRow("bind port edited") << "PortNumberEdit" << "edit";
    QTest::newRow("log edited") << "WinsockMemo" << "edit";
    QTest::newRow("address entry picked") << "entry" << press;
    QTest::newRow("File, Exit chosen") << "Exit1" << press;
}

void AboutFormTest::whileOpenTheWindowRefusesAssistiveActions()
{
    QFETCH(QString, control);
    QFETCH(QString, action);

    TestWindow window;
    int entriesPicked = 0;
    connect(window->TransmitIPAddressComboBox, &QComboBox::activated, this, [&entriesPicked] { ++entriesPicked; });
    const QStringList before = windowState(window.window(), entriesPicked);
    QAccessibleInterface* target = assistiveTarget(window.window(), control);
    QVERIFY(target);

    // The same action does its work once the box is closed, so the row could fail.
    runModal(*AboutForm, Closer::OkButton, [&] {
        act(target, action);
        QCOMPARE(windowState(window.window(), entriesPicked), before);
    }, [&window] { window->About1->trigger(); });
    act(target, action);
    QVERIFY(windowState(window.window(), entriesPicked) != before);
}

void AboutFormTest::dataArrivingWhileTheBoxIsOpenIsShown()
{
    TestWindow window;
    const std::uint16_t port = window.listenUdpOnFreePort();
    QVERIFY(port);
    bool shownWhileOpen = false;
    runModal(*AboutForm, Closer::OkButton, [&] {
        peers::UdpPeer().sendTo(port, "while open");
        shownWhileOpen = waitUntil([&] { return window->displayText() == "while open"; }) && AboutForm->isVisible();
    }, [&window] { window->About1->trigger(); });
    QVERIFY(shownWhileOpen);
}

QTEST_MAIN(AboutFormTest)
#include "tst_aboutform.moc"
