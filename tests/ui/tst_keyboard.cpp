/*
 * Tests that the main window works from the keyboard and through the accessibility interface.
 * Controls must carry the expected roles, names and label relations, and every tab stop in each
 * mode must be named once. Arrow keys, Tab, Backtab, Enter and menu mnemonics must do what the
 * operator expects. Edits and actions from assistive technology must obey the same read-only,
 * hidden and disabled rules as keys and the mouse. Each test builds its own TestWindow, except
 * names, whose rows point into the one window kept for the whole test case.
 */
#include "tests/peers/peers.h"
#include "tests/support/activewindow.h"
#include "tests/support/testwindow.h"
#include "display/datadisplay.h"
#include "ui/radiogroup.h"
#include "ui/taboutform.h"
#include "ui/tform1.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace {

/// Whatever a key presses in these tests talks to this machine only.
void keepToLoopback(TForm1& form)
{
    form.ConnectIPAddressEdit->setText(QStringLiteral("127.0.0.1"));
    form.TransmitIPAddressComboBox->setEditText(QStringLiteral("127.0.0.1"));
}

/// The mode the operator's clicks choose: 0, 1 is UDP; 1, 1 a TCP server; 1, 0 a TCP client.
void enterMode(TestWindow& window, int protocol, int arch)
{
    // Each choice is made only when it differs from the current item, so asking for the mode
    // already shown leaves both groups untouched.
    if (window->ProtocolRadioGroup->itemIndex() != protocol)
        window.chooseProtocol(protocol);
    if (window->ArchRadioGroup->itemIndex() != arch)
        window.chooseArchitecture(arch);
    // Names that follow a caption change one event later.
    QCoreApplication::processEvents();
}

// The three modes as protocol and architecture indices, shared by the tests that must hold in
// every mode.
void addModeRows()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("arch");
    QTest::newRow("UDP") << 0 << 1;
    QTest::newRow("TCP server") << 1 << 1;
    QTest::newRow("TCP client") << 1 << 0;
}

QAccessibleInterface* accessible(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

/// A control as the reader of a failure knows it; a radio item by its group and caption.
QString controlName(const QWidget* control)
{
    // A null focus widget gives a placeholder, so a failure message can show that focus went
    // nowhere.
    if (!control)
        return QStringLiteral("(nothing)");
    const auto* item = qobject_cast<const QAbstractButton*>(control);
    // Radio items have no object name of their own, so they are told apart by their parent's name
    // and their caption: a parent named P and caption Client give "P/Client".
    if (item && control->objectName().isEmpty())
        return control->parentWidget()->objectName() + '/' + item->text();
    return control->objectName();
}

void pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The key goes to whichever widget has focus at that moment, as a real key press would.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
}

/// What a field shows: a line edit's text or a memo's.
QString fieldText(const QWidget* field)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(field))
        return edit->text();
    // Anything that is not a line edit is taken to be a plain-text memo.
    return qobject_cast<const QPlainTextEdit*>(field)->toPlainText();
}

// The three ways broadcastAnswersEveryWayOfChecking toggles the box.
enum class Checking { MouseClick, SpaceKey, AssistiveToggle };

} // namespace

// Registering the enum lets it serve as a QTest column type and be read with QFETCH.
Q_DECLARE_METATYPE(Checking)

using Keys = QList<int>;

class KeyboardTest final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void names_data();
    void names();
    void everyStopIsNamedOnce_data();
    void everyStopIsNamedOnce();
    void arrowKeysChooseTheMode_data();
    void arrowKeysChooseTheMode();
    void backtabRetracesTab_data();
    void backtabRetracesTab();
    void enterPressesOnlyAFocusedButton_data();
    void enterPressesOnlyAFocusedButton();
    void menuMnemonics_data();
    void menuMnemonics();
    void broadcastAnswersEveryWayOfChecking_data();
    void broadcastAnswersEveryWayOfChecking();
    void fieldsTakeAssistiveEditsAsTheyTakeKeys_data();
    void fieldsTakeAssistiveEditsAsTheyTakeKeys();
    void unreachableControlsRefuseAssistiveActions_data();
    void unreachableControlsRefuseAssistiveActions();

private:
    // The window the names rows point into. It is created in initTestCase, before any data
    // function runs, and destroyed in cleanupTestCase, so the raw control pointers stored in those
    // rows stay valid while names reads them.
    std::unique_ptr<TestWindow> built_;
};

void KeyboardTest::initTestCase()
{
    built_ = std::make_unique<TestWindow>();
}

void KeyboardTest::cleanupTestCase()
{
    built_.reset();
}

void KeyboardTest::names_data()
{
    QTest::addColumn<QObject*>("control");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    // Null: the name is left to Qt.
    QTest::addColumn<QObject*>("label");

    // Rows hold pointers into built_'s form, not into a local window, because the data function
    // returns before names uses them.
    TForm1& w = built_->window();
    // The label defaults to null, and such rows expect no Label relation at all.
    const auto row = [](const char* what, QObject* control, QAccessible::Role role, const QString& name,
                         QObject* label = nullptr) { QTest::newRow(what) << control << role << name << label; };
    using R = QAccessible::Role;

    row("bind port", w.PortNumberEdit, R::EditableText, "Port Number", w.PortNumberLabel);
    row("connect address", w.ConnectIPAddressEdit, R::EditableText, "Connect IP Address", w.ConnectIPAddressLabel);
    row("host name", w.HostNameEdit, R::EditableText, "HostName", w.HostNameLabel);
    // Qt relates no label to a list view.
    row("host addresses", w.IPAddressListBox, R::List, "PC IP Address");
    row("winsock log", w.WinsockMemo, R::EditableText, "Winsock Information", w.WinsockLabel);
    // On Linux Qt names a combo box by its current text; the label comes through the relation.
    row("transmit address box", w.TransmitIPAddressComboBox, R::ComboBox, QString(), w.IPAddressLabel2);
    row("transmit address typed", w.TransmitIPAddressComboBox->lineEdit(), R::EditableText, "Transmit IP Address");
    row("transmit port", w.PortNumberEdit2, R::EditableText, "Transmit Port Number", w.PortNumber2);
    row("transmit text", w.TransmitEdit, R::EditableText, "Transmit text");
    row("pc log", w.PCMemo, R::EditableText, "PC Information");
    row("received data", w.DataRichEdit, R::EditableText, "Received data");

    // Groups, buttons and check boxes are named by their captions.
    row("protocol group", w.ProtocolRadioGroup, R::Grouping, "Protocol");
    row("architecture group", w.ArchRadioGroup, R::Grouping, "Architecture");
    row("UDP", w.ProtocolRadioGroup->item(0), R::RadioButton, "UDP", w.ProtocolRadioGroup);
    row("TCP", w.ProtocolRadioGroup->item(1), R::RadioButton, "TCP", w.ProtocolRadioGroup);
    row("Client", w.ArchRadioGroup->item(0), R::RadioButton, "Client", w.ArchRadioGroup);
    row("Server", w.ArchRadioGroup->item(1), R::RadioButton, "Server", w.ArchRadioGroup);
    row("Broadcast", w.BroadcastCheckBox, R::CheckBox, "Broadcast");
    row("Send Enter", w.SendReturnCheckBox, R::CheckBox, "Send Enter");
    row("Winsock Status Off", w.IPStatusCheckBox, R::CheckBox, "Winsock Status Off");
    row("Clear Screen", w.ClearButton, R::PushButton, "Clear Screen");
    row("Bind", w.BindButton, R::PushButton, "Bind");
    row("Transmit", w.TransmitButton, R::PushButton, "Transmit");
}

void KeyboardTest::names()
{
    QFETCH(QObject*, control);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    QFETCH(QObject*, label);

    QAccessibleInterface* seen = accessible(control);
    QVERIFY(seen);
    QCOMPARE(seen->role(), role);
    // A null name, as the transmit address box row gives, skips the name check and leaves only the
    // role and the label.
    if (!name.isNull())
        QCOMPARE(seen->text(QAccessible::Name), name);
    QList<QObject*> labels;
    for (const auto& relation : seen->relations(QAccessible::Label))
        labels << relation.first->object();
    // Exactly the one label given, or none, must be related; a second or stray label fails.
    QCOMPARE(labels, label ? QList<QObject*>{label} : QList<QObject*>{});
}

void KeyboardTest::everyStopIsNamedOnce_data()
{
    addModeRows();
}

void KeyboardTest::everyStopIsNamedOnce()
{
    QFETCH(int, protocol);
    QFETCH(int, arch);

    TestWindow window;
    keepToLoopback(window.window());
    enterMode(window, protocol, arch);

    QStringList names;
    QStringList unnamed;
    for (QWidget* control : window->centralWidget()->findChildren<QWidget*>()) {
        // Only what Tab can reach counts: controls hidden in this mode and those without tab focus
        // are skipped.
        if (!control->isVisibleTo(&window.window()) || !(control->focusPolicy() & Qt::TabFocus))
            continue;
        QAccessibleInterface* seen = accessible(control);
        const QString name = seen->text(QAccessible::Name);
        // A control with an empty name but a label relation counts as named, yet adds nothing to
        // the duplicate check.
        if (!name.isEmpty())
            names << name;
        else if (seen->relations(QAccessible::Label).isEmpty())
            unnamed << controlName(control);
    }
    QCOMPARE(unnamed, QStringList());
    names.sort();
    QStringList twice;
    // adjacent_find on the sorted list reports each repeat: two controls named "A" put "A" in the
    // list once, three put it there twice.
    for (auto at = std::adjacent_find(names.cbegin(), names.cend()); at != names.cend();
         at = std::adjacent_find(at + 1, names.cend()))
        twice << *at;
    QCOMPARE(twice, QStringList());
}

void KeyboardTest::arrowKeysChooseTheMode_data()
{
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("arch");
    QTest::addColumn<QString>("bindCaption");
    QTest::addColumn<QString>("portCaption");
    QTest::addColumn<QString>("portName");

    // Every sequence starts on the Protocol group, UDP selected.
    QTest::newRow("Down: TCP server") << Keys{Qt::Key_Down} << 1 << 1 << "Bind" << "Winsock ID"
                                      << "Transmit Winsock ID";
    // Tab is expected to move from the Protocol group to the Architecture group, where Up chooses
    // Client.
    QTest::newRow("Down, Tab, Up: TCP client") << Keys{Qt::Key_Down, Qt::Key_Tab, Qt::Key_Up} << 1 << 0 << "Connect"
                                               << "Port Number" << "Transmit Port Number";
    QTest::newRow("Down, Tab, Up, Down: TCP server again")
        << Keys{Qt::Key_Down, Qt::Key_Tab, Qt::Key_Up, Qt::Key_Down} << 1 << 1 << "Bind" << "Winsock ID"
        << "Transmit Winsock ID";
    QTest::newRow("Down, Up: UDP again") << Keys{Qt::Key_Down, Qt::Key_Up} << 0 << 1 << "Bind" << "Port Number"
                                         << "Transmit Port Number";
}

void KeyboardTest::arrowKeysChooseTheMode()
{
    QFETCH(Keys, keys);
    QFETCH(int, protocol);
    QFETCH(int, arch);
    QFETCH(QString, bindCaption);
    QFETCH(QString, portCaption);
    QFETCH(QString, portName);

    TestWindow window;
    keepToLoopback(window.window());
    QVERIFY(showAndActivate(window.window()));
    // Focus goes on the group itself; the arrow keys then move the selection among its items.
    window->ProtocolRadioGroup->setFocus();
    for (int key : keys)
        pressKey(key);

    QCOMPARE(window->ProtocolRadioGroup->itemIndex(), protocol);
    QCOMPARE(window->ArchRadioGroup->itemIndex(), arch);
    QCOMPARE(window->BindButton->text(), bindCaption);
    QCOMPARE(window->PortNumber2->text(), portCaption);
    // The name is polled because it catches up with the caption only after further events.
    QTRY_COMPARE(accessible(window->PortNumberEdit2)->text(QAccessible::Name), portName);
}

void KeyboardTest::backtabRetracesTab_data()
{
    addModeRows();
}

void KeyboardTest::backtabRetracesTab()
{
    QFETCH(int, protocol);
    QFETCH(int, arch);

    TestWindow window;
    keepToLoopback(window.window());
    enterMode(window, protocol, arch);
    QVERIFY(showAndActivate(window.window()));
    window->ProtocolRadioGroup->setFocus();

    // The cycle is recorded from the starting stop until Tab lands on it again, and it must close
    // within 49 stops.
    QStringList forward{controlName(QApplication::focusWidget())};
    for (;;) {
        pressKey(Qt::Key_Tab);
        const QString stop = controlName(QApplication::focusWidget());
        if (stop == forward.first())
            break;
        forward << stop;
        QVERIFY2(forward.size() < 50, "Tab never comes back to where it began");
    }

    QStringList expected{forward.first()};
    QStringList backward{forward.first()};
    // Backtab is pressed once for each recorded stop, so the walk passes every stop back to the
    // start. A forward walk P, A, B expects P, B, A, P.
    for (auto stop = forward.crbegin(); stop != forward.crend(); ++stop) {
        expected << *stop;
        pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        backward << controlName(QApplication::focusWidget());
    }
    QCOMPARE(backward, expected);
}

void KeyboardTest::enterPressesOnlyAFocusedButton_data()
{
    QTest::addColumn<QString>("focused");
    QTest::addColumn<int>("key");
    // Empty: no button may be pressed.
    QTest::addColumn<QString>("pressed");

    // Each push button must answer Return, keypad Enter and Space by pressing itself.
    for (const char* button : {"BindButton", "ClearButton", "TransmitButton"}) {
        QTest::addRow("%s, Return", button) << button << int(Qt::Key_Return) << button;
        QTest::addRow("%s, keypad Enter", button) << button << int(Qt::Key_Enter) << button;
        QTest::addRow("%s, Space", button) << button << int(Qt::Key_Space) << button;
    }
    // Fields and the check box must let Return and keypad Enter through without pressing any
    // button; Space is not tried on them.
    for (const char* field : {"PortNumberEdit", "TransmitEdit", "TransmitIPAddressComboBox", "PortNumberEdit2",
             "HostNameEdit", "WinsockMemo", "PCMemo", "DataRichEdit", "BroadcastCheckBox"}) {
        QTest::addRow("%s, Return", field) << field << int(Qt::Key_Return) << "";
        QTest::addRow("%s, keypad Enter", field) << field << int(Qt::Key_Enter) << "";
    }
}

void KeyboardTest::enterPressesOnlyAFocusedButton()
{
    QFETCH(QString, focused);
    QFETCH(int, key);
    QFETCH(QString, pressed);

    // A bound UDP endpoint shows every button; Transmit sends to a peer on 127.0.0.1.
    TestWindow window;
    keepToLoopback(window.window());
    const peers::UdpPeer peer;
    // The transmit port is set to a listening peer's port before the bind, so a Transmit pressed
    // by a key has a loopback destination.
    window->PortNumberEdit2->setText(QString::number(peer.port()));
    QVERIFY(window.listenUdpOnFreePort());
    QVERIFY(window->TransmitButton->isVisible());
    QVERIFY(showAndActivate(window.window()));

    QStringList presses;
    // Every push button records its object name when clicked, so a press of the wrong button, or
    // of two, shows in the list.
    for (QPushButton* button : window->findChildren<QPushButton*>())
        connect(button, &QPushButton::clicked, this, [&presses, button] { presses << button->objectName(); });
    auto* control = window->findChild<QWidget*>(focused);
    QVERIFY(control);
    control->setFocus();
    // Focus must really be on the control, or the key would reach another one.
    QCOMPARE(QApplication::focusWidget(), control);
    pressKey(key);

    QCOMPARE(presses, pressed.isEmpty() ? QStringList() : QStringList{pressed});
}

void KeyboardTest::menuMnemonics_data()
{
    QTest::addColumn<int>("menuKey");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<char>("itemKey");
    QTest::addColumn<bool>("aboutOpens");
    QTest::addColumn<bool>("windowCloses");

    QTest::newRow("Alt+H, A: About") << int(Qt::Key_H) << "Help1" << 'a' << true << false;
    QTest::newRow("Alt+F, X: Exit") << int(Qt::Key_F) << "File1" << 'x' << false << true;
}

void KeyboardTest::menuMnemonics()
{
    QFETCH(int, menuKey);
    QFETCH(QString, menu);
    QFETCH(char, itemKey);
    QFETCH(bool, aboutOpens);
    QFETCH(bool, windowCloses);

    TestWindow window;
    QVERIFY(showAndActivate(window.window()));
    window->PortNumberEdit->setFocus();

    // The About box is modal: Escape closes it once it is up, and a late fallback ends any modal
    // loop still running, so that the test fails rather than hangs.
    bool aboutOpened = false;
    QTimer closer;
    closer.setInterval(10);
    connect(&closer, &QTimer::timeout, this, [&aboutOpened] {
        // Escape is sent only while the About box is the active modal widget, and seeing it there
        // is what marks it as opened.
        if (QApplication::activeModalWidget() == AboutForm) {
            aboutOpened = true;
            QTest::keyClick(AboutForm, Qt::Key_Escape);
        }
    });
    closer.start();
    QTimer fallback;
    fallback.setSingleShot(true);
    connect(&fallback, &QTimer::timeout, this, [] {
        // Accepting sets the fallback apart: a box ended here fails the Rejected check below.
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            modal->done(QDialog::Accepted);
    });
    fallback.start(3000);

    pressKey(menuKey, Qt::AltModifier);
    // Alt with the menu letter must leave that menu as the active popup, and the item key goes to
    // it.
    QWidget* popup = QApplication::activePopupWidget();
    QCOMPARE(controlName(popup), menu);
    QTest::keyClick(popup, itemKey);

    // The box runs its modal loop a turn after the key; the closer answers it once it is up.
    QTRY_COMPARE(window->isVisible(), !windowCloses);
    QTRY_COMPARE(aboutOpened, aboutOpens);
    QTRY_VERIFY(!AboutForm->isVisible());
    // Rejected shows that Escape closed the box, not the fallback; the Exit row, which never opens
    // it, expects Rejected as well.
    QCOMPARE(AboutForm->result(), int(QDialog::Rejected));
    // No menu popup may be left open.
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
}

void KeyboardTest::broadcastAnswersEveryWayOfChecking_data()
{
    QTest::addColumn<Checking>("checking");
    QTest::newRow("mouse click") << Checking::MouseClick;
    QTest::newRow("Space key") << Checking::SpaceKey;
    QTest::newRow("assistive Toggle") << Checking::AssistiveToggle;
}

void KeyboardTest::broadcastAnswersEveryWayOfChecking()
{
    QFETCH(Checking, checking);

    // Before any Bind there is no socket to give the permission to: the attempt shows in the log,
    // once for each check of the box and not for an uncheck, however the box was checked.
    TestWindow window;
    QVERIFY(showAndActivate(window.window()));
    QCheckBox* box = window->BroadcastCheckBox;
    // Each call toggles the box, so the calls alternate between checking and unchecking.
    const auto check = [&] {
        switch (checking) {
        case Checking::MouseClick:
            QTest::mouseClick(box, Qt::LeftButton);
            break;
        case Checking::SpaceKey:
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Space);
            break;
        case Checking::AssistiveToggle:
            accessible(box)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            break;
        }
    };
    // The log entry must equal this text exactly, trailing space included, because
    // QStringList::count counts only equal entries; EBADF reflects that no socket exists yet.
    const QString refused = QStringLiteral("socket setting failed %1 ").arg(EBADF);

    check();
    QVERIFY(box->isChecked());
    QCOMPARE(window.log().count(refused), 1);
    check();
    QVERIFY(!box->isChecked());
    check();
    // The uncheck in between added no entry, so two checks leave exactly two.
    QCOMPARE(window.log().count(refused), 2);
}

void KeyboardTest::fieldsTakeAssistiveEditsAsTheyTakeKeys_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("arch");
    QTest::addColumn<bool>("writable");

    // "address text" is what the Transmit address box holds, the edit inside it.
    QTest::newRow("host name") << "HostNameEdit" << 0 << 1 << false;
    QTest::newRow("PC information") << "PCMemo" << 0 << 1 << false;
    QTest::newRow("transmit port, UDP") << "PortNumberEdit2" << 0 << 1 << true;
    QTest::newRow("Winsock ID, TCP server") << "PortNumberEdit2" << 1 << 1 << false;
    QTest::newRow("transmit port, TCP client") << "PortNumberEdit2" << 1 << 0 << false;
    QTest::newRow("address text, UDP") << "address text" << 0 << 1 << true;
    QTest::newRow("address text, TCP server") << "address text" << 1 << 1 << false;
    QTest::newRow("address text, TCP client") << "address text" << 1 << 0 << false;
    QTest::newRow("address text, UDP again") << "address text" << 0 << 0 << true;
    QTest::newRow("transmit text") << "TransmitEdit" << 0 << 1 << true;
    QTest::newRow("bind port") << "PortNumberEdit" << 0 << 1 << true;
    QTest::newRow("connect address, TCP client") << "ConnectIPAddressEdit" << 1 << 0 << true;
    QTest::newRow("activity log") << "WinsockMemo" << 0 << 1 << true;
}

void KeyboardTest::fieldsTakeAssistiveEditsAsTheyTakeKeys()
{
    QFETCH(QString, field);
    QFETCH(int, protocol);
    QFETCH(int, arch);
    QFETCH(bool, writable);

    TestWindow window;
    keepToLoopback(window.window());
    // The way back to UDP goes through TCP, which leaves its mark on the address box.
    if (protocol == 0 && arch == 0)
        enterMode(window, 1, 0);
    enterMode(window, protocol, arch);
    // "address text" names no object, so the edit inside the combo box is taken directly.
    QWidget* control = field == QLatin1String("address text") ? window->TransmitIPAddressComboBox->lineEdit()
                                                              : window->findChild<QWidget*>(field);
    QVERIFY(control);

    const QAccessible::State state = accessible(control)->state();
    // readOnly and editable must be opposites, and both must agree with the row.
    QCOMPARE(bool(state.readOnly), !writable);
    QCOMPARE(bool(state.editable), writable);

    const QString before = fieldText(control);
    QTest::keyClicks(control, QStringLiteral("7"));
    const QString typed = fieldText(control);
    // A typed 7 must change the field exactly when it is writable.
    QCOMPARE(typed != before, writable);

    QAccessibleInterface* face = accessible(control);
    face->editableTextInterface()->insertText(0, QStringLiteral("8"));
    face->editableTextInterface()->replaceText(0, 0, QStringLiteral("9"));
    const QString edited = fieldText(control);
    // Both assistive edits insert at position 0. If typing left "7", a writable field now reads
    // "987"; a read-only one stays as typed.
    QCOMPARE(edited, writable ? QStringLiteral("98") + typed : typed);
    face->editableTextInterface()->deleteText(0, 2);
    // Removing the two inserted characters and then appending through the Value text must again
    // change only a writable field.
    face->setText(QAccessible::Value, face->text(QAccessible::Value) + QStringLiteral("6"));
    QCOMPARE(fieldText(control) != edited, writable);
}

void KeyboardTest::unreachableControlsRefuseAssistiveActions_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("action");

    // At start-up, in UDP mode.
    QTest::newRow("Transmit, hidden before a Bind") << "TransmitButton" << QAccessibleActionInterface::pressAction();
    QTest::newRow("Client, its group disabled") << "Client" << QAccessibleActionInterface::toggleAction();
    // "edit" is no accessible action name; it makes the test insert text instead of running an
    // action.
    QTest::newRow("connect address, hidden") << "ConnectIPAddressEdit" << "edit";
}

void KeyboardTest::unreachableControlsRefuseAssistiveActions()
{
    QFETCH(QString, control);
    QFETCH(QString, action);

    // What the mouse cannot reach, no assistive action works: nothing is pressed, chosen or typed.
    TestWindow window;
    // Client has no object name, so it is taken from the Architecture group by index.
    QWidget* target = control == QLatin1String("Client") ? window->ArchRadioGroup->item(0)
                                                         : window->findChild<QWidget*>(control);
    QVERIFY(target);
    // The log and the connect address are captured before the action, so any change it causes
    // shows in the comparisons below.
    const QStringList log = window.log();
    const QString text = window->ConnectIPAddressEdit->text();
    if (action == QLatin1String("edit"))
        accessible(target)->editableTextInterface()->insertText(0, QStringLiteral("9"));
    else
        accessible(target)->actionInterface()->doAction(action);

    QVERIFY(!window->TransmitButton->isDown());
    // Server, index 1, must still be chosen.
    QCOMPARE(window->ArchRadioGroup->itemIndex(), 1);
    QCOMPARE(window->ConnectIPAddressEdit->text(), text);
    QCOMPARE(window.log(), log);
}

// QTEST_MAIN creates the application object that the widgets need.
QTEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
