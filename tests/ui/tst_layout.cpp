/*
 * Checks the main form's layout, captions, fonts, states, menus and some keyboard and message-box
 * behaviour with Qt Test. A single shared TestWindow is built in initTestCase and destroyed in
 * cleanupTestCase. Every _data slot reads widget pointers from that shared form, so those tables
 * can only be filled after initTestCase. Slots that show, resize, focus or click build their own
 * TestWindow, which leaves the shared form at its start-up state. The helpers in the anonymous
 * namespace read text, items, selected index and non-default states across several Qt widget
 * classes, so one table can compare all controls.
 */
#include "tests/support/activewindow.h"
#include "tests/support/testwindow.h"
#include "display/datadisplay.h"
#include "ui/radiogroup.h"
#include "ui/tform1.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <memory>

namespace {

// Family expected on ordinary controls; the panel headings use kSerif at 19 pixels instead of 11.
const QString kSans = QStringLiteral("MS Sans Serif");
const QString kSerif = QStringLiteral("Times New Roman");
// Expected both in ConnectIPAddressEdit and as the only item of TransmitIPAddressComboBox;
// enterAddsNoAddress relies on it staying the only item.
const QString kPeerAddress = QStringLiteral("192.168.1.100");

// Without a host name, start-up writes only to the log: every other control still shows its
// design-time default.
void withoutHostName(FaultySocketApi& sockets)
{
    // EFAULT makes the host-name lookup fail, so the rows in controls_data expect HostNameEdit to
    // be empty and leave WinsockMemo's text, which start-up writes, uncompared.
    sockets.failGethostname(EFAULT);
}

// The casts are tried in order, and the first match decides which text is returned. A QCheckBox is
// caught as a QAbstractButton. A QFrame, QListWidget or any other class falls through to a null
// string, which compares equal to the "" expected for those rows.
QString shownText(const QWidget* control)
{
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (const auto* comboBox = qobject_cast<const QComboBox*>(control))
        return comboBox->currentText();
    if (const auto* group = qobject_cast<const QGroupBox*>(control))
        return group->title();
    if (const auto* memo = qobject_cast<const QPlainTextEdit*>(control))
        return memo->toPlainText();
    if (const auto* statusBar = qobject_cast<const QStatusBar*>(control))
        return statusBar->currentMessage();
    return {};
}

// A radio group has no count here, so the loop stops at the first index whose item() is not a
// QAbstractButton; qobject_cast of a null pointer also gives null and ends it. Controls that are
// not list-like give an empty list, which matches the plain column value.
QStringList itemsOf(const QWidget* control)
{
    QStringList items;
    if (const auto* group = qobject_cast<const TRadioGroup*>(control)) {
        for (int index = 0; const auto* button = qobject_cast<QAbstractButton*>(group->item(index)); ++index)
            items << button->text();
    } else if (const auto* comboBox = qobject_cast<const QComboBox*>(control)) {
        for (int index = 0; index < comboBox->count(); ++index)
            items << comboBox->itemText(index);
    } else if (const auto* list = qobject_cast<const QListWidget*>(control)) {
        for (int index = 0; index < list->count(); ++index)
            items << list->item(index)->text();
    }
    return items;
}

// Returns -1 for every control that is not list-like, matching the -1 in controls_data. A list
// widget with no current row also gives -1, as IPAddressListBox expects.
int itemIndexOf(const QWidget* control)
{
    if (const auto* group = qobject_cast<const TRadioGroup*>(control))
        return group->itemIndex();
    if (const auto* comboBox = qobject_cast<const QComboBox*>(control))
        return comboBox->currentIndex();
    if (const auto* list = qobject_cast<const QListWidget*>(control))
        return list->currentRow();
    return -1;
}

/// What differs from a control's plain state: enabled, visible, editable, unchecked.
QStringList statesOf(const QWidget* control)
{
    QStringList states;
    if (!control->isEnabled())
        states << "disabled";
    // isVisibleTo(parent) reports only whether the control itself was hidden, so the answer does
    // not depend on whether the form is on screen.
    if (!control->isVisibleTo(control->parentWidget()))
        states << "hidden";
    const auto* edit = qobject_cast<const QLineEdit*>(control);
    const auto* memo = qobject_cast<const QPlainTextEdit*>(control);
    // A combo box that is not editable counts as read-only, so the plain states expected for
    // TransmitIPAddressComboBox require it to be editable.
    const auto* comboBox = qobject_cast<const QComboBox*>(control);
    // The data display has no editing of its own; it says so to assistive technology.
    const auto* display = qobject_cast<const DataDisplay*>(control);
    const bool displayReadOnly
        = display && QAccessible::queryAccessibleInterface(const_cast<DataDisplay*>(display))->state().readOnly;
    if ((edit && edit->isReadOnly()) || (memo && memo->isReadOnly()) || (comboBox && !comboBox->isEditable())
        || displayReadOnly)
        states << "read-only";
    // States are appended in a fixed order (disabled, hidden, read-only, checked) and compared as
    // an ordered list, so a hidden, checked box must give {"hidden", "checked"}.
    if (const auto* button = qobject_cast<const QAbstractButton*>(control); button && button->isChecked())
        states << "checked";
    return states;
}

/// The focused control by name; a radio group's stop is named with the item that holds it.
QString focusedControl()
{
    // Walks up from the focus widget, so focus on an internal child of a composite control is
    // reported under the nearest named ancestor. Names beginning with qt_ belong to Qt's internal
    // children and are skipped.
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (auto* group = qobject_cast<TRadioGroup*>(widget)) {
            const auto* item = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
            // With UDP focused inside the protocol group this gives "ProtocolRadioGroup/UDP". If
            // the group itself holds focus, only the group's name is returned.
            return item ? group->objectName() + '/' + item->text() : group->objectName();
        }
        if (!widget->objectName().isEmpty() && !widget->objectName().startsWith("qt_"))
            return widget->objectName();
    }
    // Reached when nothing has focus or no ancestor has a usable name.
    return QStringLiteral("(nothing)");
}

// Only labels and buttons are written; textsFit uses it only on those, and any other class is left
// unchanged.
void setShownText(QWidget* control, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
}

} // namespace

using Rows = QList<QList<QWidget*>>;

// Qt Test runs the private slots in declaration order. Each name_data slot fills the table for the
// slot called name, which then runs once per row.
class LayoutTest final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void controls_data();
    void controls();
    void topLevelGeometry_data();
    void topLevelGeometry();
    void statedSizes_data();
    void statedSizes();
    void panelContents_data();
    void panelContents();
    void headingsShareOnePlace();
    void textsFit_data();
    void textsFit();
    void memos_data();
    void memos();
    void panelsAreRaised();
    void menu_data();
    void menu();

    void clientAreaWhenShown();
    void nothingMovesOnResize();
    void tabOrder_data();
    void tabOrder();
    void enterAddsNoAddress();
    void addressListShowsOneAtATime();
    void messageBoxFitsTheScreen_data();
    void messageBoxFitsTheScreen();

private:
    // Valid only between initTestCase and cleanupTestCase; every _data slot calls it.
    TForm1& form() { return window_->window(); }

    // The shared form for the read-only checks, owned here and released in cleanupTestCase.
    std::unique_ptr<TestWindow> window_;
};

void LayoutTest::initTestCase()
{
    // Uses a default-constructed registry hive and the failing host-name lookup, so the controls
    // keep their design-time defaults.
    window_ = std::make_unique<TestWindow>(net::RegistryHive(), withoutHostName);
}

void LayoutTest::cleanupTestCase()
{
    // Destroys the shared form after the last slot; no later code may call form().
    window_.reset();
}

void LayoutTest::controls_data()
{
    // Each row must push its values in this column order. QTest rejects a value whose type differs
    // from its column's, such as a QFrame* given for a QWidget* column.
    QTest::addColumn<QWidget*>("control");
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QWidget*>("parent");
    // A null text is not compared: start-up writes the log.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("itemIndex");
    QTest::addColumn<QStringList>("states");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixelSize");

    TForm1& w = form();
    QWidget* client = w.centralWidget();
    // One empty list serves both as "no items" and "no extra states".
    const QStringList plain;
    // Names the row after the control's objectName and fills the first column, so the returned
    // QTestData takes the remaining columns in order.
    const auto row = [](QWidget* control) -> QTestData& {
        return QTest::newRow(qPrintable(control->objectName())) << control;
    };

    // The values follow the column order kind, parent, text, items, itemIndex, states, family,
    // pixelSize. A control without items has an empty list and -1 as its index.
    row(w.ProtocolRadioGroup) << QByteArray("TRadioGroup") << client << "Protocol" << QStringList{"UDP", "TCP"} << 0
                              << plain << kSans << 11;
    row(w.ArchRadioGroup) << QByteArray("TRadioGroup") << client << "Architecture" << QStringList{"Client", "Server"}
                          << 1 << QStringList{"disabled"} << kSans << 11;
    row(w.DataRichEdit) << QByteArray("DataDisplay") << client << "" << plain << -1 << QStringList{"read-only"}
                        << kSans << 11;
    row(w.ClearButton) << QByteArray("QPushButton") << client << "Clear Screen" << plain << -1 << plain << kSans << 11;
    row(w.IPStatusCheckBox) << QByteArray("QCheckBox") << client << "Winsock Status Off" << plain << -1
                            << QStringList{"hidden", "checked"} << kSans << 11;
    row(w.StatusBar1) << QByteArray("QStatusBar") << client << "" << plain << -1 << plain << kSans << 11;

    row(w.WinsockPanel) << QByteArray("QFrame") << client << "" << plain << -1 << plain << kSans << 11;
    // The static_cast is needed because the parent column takes exactly QWidget*. Headings use
    // kSerif at 19 pixels.
    row(w.WinsockLabel) << QByteArray("QLabel") << static_cast<QWidget*>(w.WinsockPanel) << "Winsock Information"
                        << plain << -1 << plain << kSerif << 19;
    // QString() rather than "" so that controls skips the text comparison for the memo that
    // start-up writes.
    row(w.WinsockMemo) << QByteArray("QPlainTextEdit") << static_cast<QWidget*>(w.WinsockPanel) << QString() << plain
                       << -1 << plain << kSans << 11;

    QWidget* bind = w.BindPanel;
    row(w.BindPanel) << QByteArray("QFrame") << client << "" << plain << -1 << plain << kSans << 11;
    row(w.BindLabel) << QByteArray("QLabel") << bind << "Bind Info" << plain << -1 << plain << kSerif << 19;
    // Hidden at start-up; headingsShareOnePlace requires it to sit exactly on BindLabel.
    row(w.ConnectLabel) << QByteArray("QLabel") << bind << "Connect Info" << plain << -1 << QStringList{"hidden"}
                        << kSerif << 19;
    row(w.PortNumberLabel) << QByteArray("QLabel") << bind << "Port Number" << plain << -1 << plain << kSans << 11;
    row(w.PortNumberEdit) << QByteArray("QLineEdit") << bind << "8080" << plain << -1 << plain << kSans << 11;
    row(w.ConnectIPAddressLabel) << QByteArray("QLabel") << bind << "IP Address" << plain << -1
                                 << QStringList{"hidden"} << kSans << 11;
    row(w.ConnectIPAddressEdit) << QByteArray("QLineEdit") << bind << kPeerAddress << plain << -1
                                << QStringList{"hidden"} << kSans << 11;
    row(w.BindButton) << QByteArray("QPushButton") << bind << "Bind" << plain << -1 << plain << kSans << 11;

    QWidget* transmit = w.TransmitPanel;
    row(w.TransmitPanel) << QByteArray("QFrame") << client << "" << plain << -1 << plain << kSans << 11;
    row(w.TransmitLabel) << QByteArray("QLabel") << transmit << "Transmit Information" << plain << -1 << plain
                         << kSerif << 19;
    row(w.TransmitEdit) << QByteArray("QLineEdit") << transmit << "This is a test." << plain << -1 << plain << kSans
                        << 11;
    row(w.IPAddressLabel2) << QByteArray("QLabel") << transmit << "IP Address" << plain << -1 << plain << kSans << 11;
    // Current text and sole item are the same string, at index 0.
    row(w.TransmitIPAddressComboBox) << QByteArray("QComboBox") << transmit << kPeerAddress << QStringList{kPeerAddress}
                                     << 0 << plain << kSans << 11;
    row(w.PortNumber2) << QByteArray("QLabel") << transmit << "Port Number" << plain << -1 << plain << kSans << 11;
    row(w.PortNumberEdit2) << QByteArray("QLineEdit") << transmit << "80" << plain << -1 << plain << kSans << 11;
    row(w.BroadcastCheckBox) << QByteArray("QCheckBox") << transmit << "Broadcast" << plain << -1 << plain << kSans
                             << 11;
    row(w.SendReturnCheckBox) << QByteArray("QCheckBox") << transmit << "Send Enter" << plain << -1 << plain << kSans
                              << 11;
    row(w.TransmitButton) << QByteArray("QPushButton") << transmit << "Transmit" << plain << -1
                          << QStringList{"hidden"} << kSans << 11;

    QWidget* pc = w.PCPanel;
    row(w.PCPanel) << QByteArray("QFrame") << client << "" << plain << -1 << plain << kSans << 11;
    row(w.InfoLabel) << QByteArray("QLabel") << pc << "PC Information" << plain << -1 << plain << kSerif << 19;
    row(w.HostNameLabel) << QByteArray("QLabel") << pc << "HostName" << plain << -1 << plain << kSans << 11;
    // Empty because the host-name lookup was made to fail.
    row(w.HostNameEdit) << QByteArray("QLineEdit") << pc << "" << plain << -1 << QStringList{"read-only"} << kSans
                        << 11;
    row(w.IPAddressLabel) << QByteArray("QLabel") << pc << "IP Address" << plain << -1 << plain << kSans << 11;
    row(w.IPAddressListBox) << QByteArray("QListWidget") << pc << "" << plain << -1 << plain << kSans << 11;
    row(w.PCMemo) << QByteArray("QPlainTextEdit") << pc << "" << plain << -1 << QStringList{"read-only"} << kSans
                  << 11;
}

void LayoutTest::controls()
{
    QFETCH(QWidget*, control);
    QFETCH(QByteArray, kind);
    QFETCH(QWidget*, parent);
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    QFETCH(int, itemIndex);
    QFETCH(QStringList, states);
    QFETCH(QString, family);
    QFETCH(int, pixelSize);

    QVERIFY(control);
    // Compares the exact class name from the meta-object, so an instance of a subclass fails the
    // row for its base class.
    QCOMPARE(control->metaObject()->className(), kind.constData());
    QCOMPARE(control->parentWidget(), parent);
    // A null expected text skips the comparison; an empty one still compares.
    if (!text.isNull())
        QCOMPARE(shownText(control), text);
    QCOMPARE(itemsOf(control), items);
    QCOMPARE(itemIndexOf(control), itemIndex);
    QCOMPARE(statesOf(control), states);
    QCOMPARE(control->font().family(), family);
    // QFont::pixelSize() is -1 when a font was sized in points, so this also requires each font to
    // be set in pixels.
    QCOMPARE(control->font().pixelSize(), pixelSize);
}

void LayoutTest::topLevelGeometry_data()
{
    QTest::addColumn<QWidget*>("control");
    QTest::addColumn<QRect>("geometry");

    TForm1& w = form();
    const auto row = [](QWidget* control) -> QTestData& {
        return QTest::newRow(qPrintable(control->objectName())) << control;
    };
    // Rectangles are (x, y, width, height) in the client widget's coordinates. QRect's right() is
    // x + width - 1, so this group spans x 24 to 120.
    row(w.ProtocolRadioGroup) << QRect(24, 8, 97, 129);
    row(w.ArchRadioGroup) << QRect(144, 8, 97, 129);
    row(w.DataRichEdit) << QRect(272, 8, 401, 241);
    row(w.WinsockPanel) << QRect(8, 150, 249, 129);
    row(w.ClearButton) << QRect(432, 256, 75, 25);
    row(w.IPStatusCheckBox) << QRect(528, 260, 129, 17);
    row(w.BindPanel) << QRect(8, 288, 113, 185);
    row(w.TransmitPanel) << QRect(135, 288, 282, 185);
    row(w.PCPanel) << QRect(432, 288, 249, 185);
    // Spans the full 690-pixel client width. It ends at 475 + 19 = 494, the client height checked
    // in clientAreaWhenShown.
    row(w.StatusBar1) << QRect(0, 475, 690, 19);
}

void LayoutTest::topLevelGeometry()
{
    QFETCH(QWidget*, control);
    QFETCH(QRect, geometry);
    // An exact comparison, so a one-pixel shift fails.
    QCOMPARE(control->geometry(), geometry);
}

void LayoutTest::statedSizes_data()
{
    QTest::addColumn<QWidget*>("control");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    TForm1& w = form();
    const auto row = [](QWidget* control) -> QTestData& {
        return QTest::newRow(qPrintable(control->objectName())) << control;
    };
    // -1: the size in that direction is left to the layout.
    row(w.TransmitEdit) << 249 << -1;
    row(w.PortNumberEdit2) << 41 << -1;
    row(w.IPAddressListBox) << -1 << 21;
    row(w.PCMemo) << 185 << 49;
    row(w.WinsockMemo) << 217 << 73;
}

void LayoutTest::statedSizes()
{
    QFETCH(QWidget*, control);
    QFETCH(int, width);
    QFETCH(int, height);
    // A negative value skips that direction, as the -1 rows in statedSizes_data intend.
    if (width >= 0)
        QCOMPARE(control->width(), width);
    if (height >= 0)
        QCOMPARE(control->height(), height);
}

void LayoutTest::panelContents_data()
{
    QTest::addColumn<QWidget*>("panel");
    QTest::addColumn<Rows>("rows");

    TForm1& w = form();
    // Each inner list is one visual row, left to right, and the rows run top to bottom. Hidden
    // controls such as ConnectIPAddressEdit are checked like shown ones.
    QTest::newRow("BindPanel") << static_cast<QWidget*>(w.BindPanel)
                               << Rows{{w.BindLabel}, {w.PortNumberLabel}, {w.PortNumberEdit},
                                      {w.ConnectIPAddressLabel}, {w.ConnectIPAddressEdit}, {w.BindButton}};
    QTest::newRow("TransmitPanel") << static_cast<QWidget*>(w.TransmitPanel)
                                   << Rows{{w.TransmitLabel}, {w.TransmitEdit},
                                          {w.IPAddressLabel2, w.TransmitIPAddressComboBox},
                                          {w.PortNumber2, w.PortNumberEdit2, w.BroadcastCheckBox},
                                          {w.TransmitButton, w.SendReturnCheckBox}};
    QTest::newRow("PCPanel") << static_cast<QWidget*>(w.PCPanel)
                             << Rows{{w.InfoLabel}, {w.HostNameLabel, w.HostNameEdit},
                                    {w.IPAddressLabel, w.IPAddressListBox}, {w.PCMemo}};
    QTest::newRow("WinsockPanel") << static_cast<QWidget*>(w.WinsockPanel)
                                  << Rows{{w.WinsockLabel}, {w.WinsockMemo}};
}

void LayoutTest::panelContents()
{
    QFETCH(QWidget*, panel);
    QFETCH(Rows, rows);

    // contentsRect excludes the frame, so a control reaching into the raised border counts as
    // sticking out.
    const QRect inside = qobject_cast<QFrame*>(panel)->contentsRect();
    // Exclusive bottom of the rows seen so far; it starts at the top of the contents.
    int rowsBottom = inside.top();
    for (const QList<QWidget*>& row : rows) {
        // Starts at the bottom of the contents and falls to the highest top in the row.
        int rowTop = inside.bottom();
        int right = inside.left();
        for (QWidget* control : row) {
            const QRect place = control->geometry();
            const QByteArray name = control->objectName().toLatin1();
            QVERIFY2(inside.contains(place), name + " sticks out of its panel");
            // right holds the previous control's exclusive right edge, so neighbours may touch but
            // not overlap. A control at x 8 with width 100 gives 108, and the next control must
            // start at 108 or later.
            QVERIFY2(place.left() >= right, name + " overlaps the control to its left");
            // Each control of a row shares some height with the row's first.
            QVERIFY2(place.top() <= row.first()->geometry().bottom()
                         && place.bottom() >= row.first()->geometry().top(),
                name + " is not in line with its row");
            right = place.left() + place.width();
            rowTop = std::min(rowTop, place.top());
        }
        // Compared with the exclusive bottom of the rows above, so rows may touch but not overlap.
        QVERIFY2(rowTop >= rowsBottom, row.first()->objectName().toLatin1() + " overlaps the row above");
        for (QWidget* control : row)
            rowsBottom = std::max(rowsBottom, control->geometry().top() + control->height());
    }
}

void LayoutTest::headingsShareOnePlace()
{
    // ConnectLabel is hidden at start-up; this requires it to occupy exactly BindLabel's
    // rectangle.
    QCOMPARE(form().ConnectLabel->geometry(), form().BindLabel->geometry());
}

void LayoutTest::textsFit_data()
{
    QTest::addColumn<QWidget*>("control");
    // Null: the text the control is built with.
    QTest::addColumn<QString>("text");

    TForm1& w = form();
    for (QWidget* control : std::initializer_list<QWidget*>{w.WinsockLabel, w.BindLabel, w.ConnectLabel,
             w.PortNumberLabel, w.ConnectIPAddressLabel, w.TransmitLabel, w.IPAddressLabel2, w.PortNumber2,
             w.InfoLabel, w.HostNameLabel, w.IPAddressLabel, w.IPStatusCheckBox, w.BroadcastCheckBox,
             w.SendReturnCheckBox, w.ClearButton, w.BindButton, w.TransmitButton, w.ProtocolRadioGroup->item(0),
             w.ProtocolRadioGroup->item(1), w.ArchRadioGroup->item(0), w.ArchRadioGroup->item(1)}) {
        // Radio group items may have no object name, so such a row is named after the group plus
        // the caption built at table time, for example "ProtocolRadioGroup UDP".
        const QWidget* named = control->objectName().isEmpty() ? control->parentWidget() : control;
        QTest::newRow(qPrintable(named->objectName() + ' ' + shownText(control))) << control << QString();
    }
    // Captions that a mode switch or a connection puts into the same controls.
    QTest::newRow("PortNumber2 in server mode") << static_cast<QWidget*>(w.PortNumber2) << "Winsock ID";
    QTest::newRow("BindButton in client mode") << static_cast<QWidget*>(w.BindButton) << "Connect";
    QTest::newRow("BindButton when connected") << static_cast<QWidget*>(w.BindButton) << "Disconnect";
}

void LayoutTest::textsFit()
{
    QFETCH(QWidget*, control);
    QFETCH(QString, text);

    const QString built = shownText(control);
    // The guard writes the built caption back on every exit, including a failed check that returns
    // early, so later rows and slots see the original captions on the shared form.
    const auto restore = qScopeGuard([control, built] { setShownText(control, built); });
    if (!text.isNull())
        setShownText(control, text);

    // Measured on the caption currently shown, which is the override when the row gives one.
    const int textWidth = control->fontMetrics().horizontalAdvance(shownText(control));
    const int textHeight = control->fontMetrics().height();
    const QSize needed = control->sizeHint();
    // For a label, the whole size hint, margins included, must fit the designed size.
    if (qobject_cast<QLabel*>(control)) {
        QVERIFY2(needed.width() <= control->width(),
            qPrintable(QStringLiteral("needs %1 pixels wide, has %2").arg(needed.width()).arg(control->width())));
        QVERIFY2(needed.height() <= control->height(),
            qPrintable(QStringLiteral("needs %1 pixels high, has %2").arg(needed.height()).arg(control->height())));
    } else if (qobject_cast<QPushButton*>(control)) {
        // A push button's size hint has a style minimum width; only its label must fit.
        const int frame = control->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
        // Only the caption plus the frame on both sides must fit. For example, a 60-pixel caption
        // with a 2-pixel frame needs 64 of ClearButton's 75 pixels.
        QVERIFY(textWidth + 2 * frame <= control->width());
        QVERIFY(textHeight + 2 * frame <= control->height());
    } else {
        // A check box's hint adds a focus margin above and below, which the designed 17 pixels leave
        // out; the indicator and the text must still fit.
        QVERIFY2(needed.width() <= control->width(),
            qPrintable(QStringLiteral("needs %1 pixels wide, has %2").arg(needed.width()).arg(control->width())));
        // Only the font height is compared with the designed 17 pixels.
        QVERIFY(textHeight <= control->height());
    }
}

void LayoutTest::memos_data()
{
    QTest::addColumn<QAbstractScrollArea*>("memo");
    QTest::addColumn<Qt::ScrollBarPolicy>("verticalBar");

    TForm1& w = form();
    // A bar always shown or never shown keeps the wrap width fixed whatever the text.
    QTest::newRow("DataRichEdit") << static_cast<QAbstractScrollArea*>(w.DataRichEdit) << Qt::ScrollBarAlwaysOn;
    QTest::newRow("WinsockMemo") << static_cast<QAbstractScrollArea*>(w.WinsockMemo) << Qt::ScrollBarAlwaysOn;
    QTest::newRow("PCMemo") << static_cast<QAbstractScrollArea*>(w.PCMemo) << Qt::ScrollBarAlwaysOff;
}

void LayoutTest::memos()
{
    QFETCH(QAbstractScrollArea*, memo);
    QFETCH(Qt::ScrollBarPolicy, verticalBar);
    QCOMPARE(memo->verticalScrollBarPolicy(), verticalBar);
    // Horizontal scrolling is off for all three, so long lines wrap rather than scroll.
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The data display breaks its lines itself, always at its width.
    if (const auto* plain = qobject_cast<QPlainTextEdit*>(memo))
        QCOMPARE(plain->lineWrapMode(), QPlainTextEdit::WidgetWidth);
}

void LayoutTest::panelsAreRaised()
{
    // contentsRect in panelContents excludes the width of the raised frame checked here.
    for (QFrame* panel : {form().WinsockPanel, form().BindPanel, form().TransmitPanel, form().PCPanel}) {
        QCOMPARE(panel->frameShape(), QFrame::Panel);
        QCOMPARE(panel->frameShadow(), QFrame::Raised);
    }
}

void LayoutTest::menu_data()
{
    QTest::addColumn<QMenu*>("menu");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QAction*>("item");
    QTest::addColumn<QString>("itemText");

    // The & marks the mnemonic letter, and the titles are compared with it in place.
    QTest::newRow("File") << form().File1 << 0 << "&File" << form().Exit1 << "E&xit";
    QTest::newRow("Help") << form().Help1 << 1 << "&Help" << form().About1 << "&About";
}

void LayoutTest::menu()
{
    QFETCH(QMenu*, menu);
    QFETCH(int, position);
    QFETCH(QString, title);
    QFETCH(QAction*, item);
    QFETCH(QString, itemText);

    const QList<QAction*> bar = form().menuBar()->actions();
    // Exactly two entries on the bar. position indexes them, so File must come first and Help
    // second.
    QCOMPARE(bar.size(), 2);
    QCOMPARE(bar.at(position), menu->menuAction());
    QCOMPARE(menu->title(), title);
    // Each menu holds exactly one action. A separator would also appear in actions() and fail this
    // check.
    QCOMPARE(menu->actions(), QList<QAction*>{item});
    QCOMPARE(item->text(), itemText);
}

void LayoutTest::clientAreaWhenShown()
{
    // Its own window, so these checks do not depend on anything earlier slots did to the shared
    // form.
    TestWindow shell(net::RegistryHive(), withoutHostName);
    TForm1& window = shell.window();
    QCOMPARE(window.windowTitle(), QStringLiteral("Ondara"));
    QCOMPARE(window.font().family(), kSans);
    QCOMPARE(window.font().pixelSize(), 11);

    QWidget* client = window.centralWidget();
    // Matches the status bar's extent: 475 + 19 = 494 high and 690 wide.
    QCOMPARE(client->size(), QSize(690, 494));
    // bottom() is inclusive, so the client must start one pixel below the menu bar. A bar ending
    // at 20 puts the client at y 21.
    QCOMPARE(client->y(), window.menuBar()->geometry().bottom() + 1);
    QCOMPARE(client->palette().color(client->backgroundRole()), client->palette().color(QPalette::Button));
    // Without autoFillBackground the client's palette colour would not be painted.
    QVERIFY(client->autoFillBackground());

    const QPoint offCentre = window.frameGeometry().center() - window.screen()->availableGeometry().center();
    // At most two pixels in total. An offset of 1,1 passes; 2,1 fails.
    QVERIFY2(offCentre.manhattanLength() <= 2,
        qPrintable(QStringLiteral("off centre by %1,%2").arg(offCentre.x()).arg(offCentre.y())));
}

void LayoutTest::nothingMovesOnResize()
{
    TestWindow shell(net::RegistryHive(), withoutHostName);
    TForm1& window = shell.window();
    QList<QRect> before;
    // findChildren is recursive, so panel children and Qt's internal children are recorded too, in
    // the same order they are compared below.
    const QList<QWidget*> controls = window.centralWidget()->findChildren<QWidget*>();
    for (QWidget* control : controls)
        before << control->geometry();

    window.resize(window.size() + QSize(200, 150));
    // 690 + 200 = 890 and 494 + 150 = 644. QTRY_COMPARE retries while pending events apply the
    // resize.
    QTRY_COMPARE(window.centralWidget()->size(), QSize(890, 644));
    // Every descendant must keep its exact geometry, so nothing stretches or moves with the
    // window.
    for (int index = 0; index < controls.size(); ++index)
        QCOMPARE(controls[index]->geometry(), before[index]);
}

void LayoutTest::tabOrder_data()
{
    QTest::addColumn<bool>("everythingShown");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("arch");
    QTest::addColumn<QStringList>("stops");

    // Tab skips hidden and disabled controls; it enters a radio group at its selected item and
    // wraps round from the last control to the first.
    QTest::newRow("as designed") << false << 0 << 1
                                 << QStringList{"ProtocolRadioGroup/UDP", "HostNameEdit", "IPAddressListBox", "PCMemo",
                                        "BroadcastCheckBox", "TransmitEdit", "PortNumberEdit2",
                                        "TransmitIPAddressComboBox", "SendReturnCheckBox", "PortNumberEdit",
                                        "BindButton", "WinsockMemo", "DataRichEdit", "ClearButton",
                                        "ProtocolRadioGroup/UDP"};
    // The order after the two groups once the hidden and disabled controls are made available; the
    // next two rows share it.
    const QStringList afterGroups = {"HostNameEdit", "IPAddressListBox", "PCMemo", "BroadcastCheckBox", "TransmitEdit",
        "TransmitButton", "PortNumberEdit2", "TransmitIPAddressComboBox", "SendReturnCheckBox", "PortNumberEdit",
        "BindButton", "ConnectIPAddressEdit", "WinsockMemo", "DataRichEdit", "ClearButton", "IPStatusCheckBox"};
    QTest::newRow("every control shown and enabled")
        << true << 0 << 1
        << QStringList{"ProtocolRadioGroup/UDP", "ArchRadioGroup/Server"} + afterGroups
            + QStringList{"ProtocolRadioGroup/UDP"};
    QTest::newRow("the other items selected")
        << true << 1 << 0
        << QStringList{"ProtocolRadioGroup/TCP", "ArchRadioGroup/Client"} + afterGroups
            + QStringList{"ProtocolRadioGroup/TCP"};
}

void LayoutTest::tabOrder()
{
    QFETCH(bool, everythingShown);
    QFETCH(int, protocol);
    QFETCH(int, arch);
    QFETCH(QStringList, stops);

    TestWindow shell(net::RegistryHive(), withoutHostName);
    TForm1& window = shell.window();
    // Set before showing, so Tab enters each group at the selected item.
    window.ProtocolRadioGroup->setItemIndex(protocol);
    window.ArchRadioGroup->setItemIndex(arch);
    if (everythingShown) {
        // The architecture group starts disabled and would otherwise be skipped.
        window.ArchRadioGroup->setEnabled(true);
        for (QWidget* control : std::initializer_list<QWidget*>{
                 window.TransmitButton, window.ConnectIPAddressEdit, window.IPStatusCheckBox})
            control->show();
    }
    // Focus and key events only take effect in an active, shown window.
    QVERIFY(showAndActivate(window));

    window.ProtocolRadioGroup->setFocus();
    QStringList visited{focusedControl()};
    // Presses Tab exactly stops.size() - 1 times, so a wrong order shows up as a difference
    // between lists rather than a loop that never ends.
    while (visited.size() < stops.size()) {
        // Sent to whichever widget holds focus now, since the target widget receives the key
        // event.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << focusedControl();
    }
    QCOMPARE(visited, stops);
}

void LayoutTest::enterAddsNoAddress()
{
    TestWindow shell(net::RegistryHive(), withoutHostName);
    TForm1& window = shell.window();
    QVERIFY(showAndActivate(window));
    window.TransmitIPAddressComboBox->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("10.0.0.1"));
    // With QComboBox's default insert policy, Return in an editable combo box appends the typed
    // text. The list must still hold only the original entry.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(itemsOf(window.TransmitIPAddressComboBox), QStringList{kPeerAddress});
}

void LayoutTest::addressListShowsOneAtATime()
{
    TestWindow shell(net::RegistryHive(), withoutHostName);
    TForm1& window = shell.window();
    QListWidget* list = window.IPAddressListBox;
    // Replaces the design-time contents with three known entries.
    list->clear();
    list->addItems({"10.0.0.1", "10.0.0.2", "10.0.0.3"});

    // Viewport coordinates, the same system visualItemRect uses.
    const QRect shown = list->viewport()->rect();
    for (int top = 0; top < list->count(); ++top) {
        // The loop treats the scroll value as the index of the top row, which holds when scrolling
        // moves one item at a time.
        list->verticalScrollBar()->setValue(top);
        for (int index = 0; index < list->count(); ++index) {
            const QRect place = list->visualItemRect(list->item(index));
            // The top item must show whole and every other item must not show even in part, so the
            // 21-pixel height fits exactly one row.
            if (index == top)
                QVERIFY2(shown.contains(place), qPrintable(QStringLiteral("address %1 cut off").arg(index)));
            else
                QVERIFY2(!shown.intersects(place), qPrintable(QStringLiteral("address %1 also shows").arg(index)));
        }
    }
}

void LayoutTest::messageBoxFitsTheScreen_data()
{
    QTest::addColumn<QString>("portText");
    QTest::addColumn<bool>("whole");

    // Non-numeric but short enough to appear unchanged.
    QTest::newRow("short: shown whole") << "80x" << true;
    // Markup must appear as typed; the PlainText format check below covers this.
    QTest::newRow("markup: shown as typed") << "<b>80</b>" << true;
    // Two ways to overflow: one unbreakable word, and many breakable short words. Both must come
    // out shortened.
    QTest::newRow("one word of 10,000 characters") << QString(10000, QLatin1Char('1')) << false;
    QTest::newRow("5,000 short words") << QStringLiteral("1 ").repeated(5000) << false;
}

void LayoutTest::messageBoxFitsTheScreen()
{
    QFETCH(QString, portText);
    QFETCH(bool, whole);

    TestWindow shell(net::RegistryHive(), withoutHostName);
    TForm1& window = shell.window();
    window.PortNumberEdit->setText(portText);

    // The port text does not convert: Bind answers with the exception display.
    QRect box;
    QRect screen;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    // The click below returns only after the modal box closes. This timer, polling every 10 ms,
    // captures the box from inside its event loop and presses OK; without it the test would block.
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, this, [&] {
        auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Ticks before the box appears, or while another modal widget is active, are ignored.
        if (!shown || !shown->isVisible())
            return;
        box = shown->frameGeometry();
        screen = shown->screen()->availableGeometry();
        text = shown->text();
        format = shown->textFormat();
        // Closing with OK ends the modal loop, so mouseClick can return.
        shown->button(QMessageBox::Ok)->click();
    });
    watcher.start(10);
    QTest::mouseClick(window.BindButton, Qt::LeftButton);

    // A null rectangle means no message box was ever seen.
    QVERIFY(!box.isNull());
    // The whole frame, title bar included, must lie inside the screen's available area.
    QVERIFY2(screen.contains(box), qPrintable(QStringLiteral("a box of %1 x %2 at %3, %4").arg(box.width()).arg(box.height()).arg(box.x()).arg(box.y())));
    // Plain text, so a port text such as <b>80</b> is shown literally rather than as bold.
    QCOMPARE(format, Qt::PlainText);
    // For "80x" the expected message is '80x' is not a valid integer value.
    const QString message = QLatin1Char('\'') + portText + QStringLiteral("' is not a valid integer value");
    if (whole) {
        QCOMPARE(text, message);
        return;
    }
    // Elided in the middle: how the text begins and how it ends still show.
    QVERIFY(text.size() < message.size());
    // Both long rows begin with the digit 1, so the start of the shortened text keeps the quote
    // and that digit.
    QVERIFY(text.startsWith(QStringLiteral("'1")));
    QVERIFY(text.endsWith(QStringLiteral("' is not a valid integer value")));
    // U+2026, the horizontal ellipsis, marks where the middle was cut.
    QVERIFY(text.contains(QChar(0x2026)));
}

// QTEST_MAIN creates the application and runs every slot. The moc include supplies the meta-object
// for the Q_OBJECT class declared in this source file.
QTEST_MAIN(LayoutTest)
#include "tst_layout.moc"
