#include "ui/tform1.h"

#include "ui/accessiblenames.h"
#include "display/datadisplay.h"
#include "ui/pickableentries.h"
#include "ui/radiogroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>

#include <initializer_list>
#include <limits>

namespace {

// The one fixed peer the window offers until the operator types another.
const QString kDefaultPeerAddress = QStringLiteral("192.168.1.100");

QFont namedFont(const QString& family, int pixelSize)
{
    QFont result(family);
    result.setPixelSize(pixelSize);
    return result;
}

template <typename Widget>
Widget* placed(Widget* widget, const char* name, const QRect& geometry)
{
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(geometry);
    return widget;
}

QFrame* panel(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* frame = placed(new QFrame(parent), name, geometry);
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    return frame;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    return placed(new QLabel(text, parent), name, geometry);
}

QLabel* heading(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    auto* result = label(parent, name, text, geometry);
    result->setFont(namedFont(QStringLiteral("Times New Roman"), 19));
    result->setAlignment(Qt::AlignCenter);
    return result;
}

QLineEdit* edit(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    return placed(new QLineEdit(text, parent), name, geometry);
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    auto* result = placed(new QPushButton(text, parent), name, geometry);
    // Return and Enter press the focused button, as Space does.
    result->setAutoDefault(true);
    return result;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    return placed(new QCheckBox(text, parent), name, geometry);
}

QPlainTextEdit* memo(QWidget* parent, const char* name, const QRect& geometry,
    Qt::ScrollBarPolicy verticalBar, bool readOnly)
{
    auto* result = placed(new QPlainTextEdit(parent), name, geometry);
    // The display's line count depends on wrapping at the widget's width; a bar that is always
    // shown (or never) keeps that width fixed whatever the text.
    result->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    result->setVerticalScrollBarPolicy(verticalBar);
    result->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    result->setReadOnly(readOnly);
    // Tab moves on to the next control rather than typing a tab into the log.
    result->setTabChangesFocus(true);
    // The program writes these for hours: an undo history would keep every line ever added or
    // trimmed, and Ctrl+Z would take back what the program wrote.
    result->setUndoRedoEnabled(false);
    return result;
}

} // namespace

void TForm1::buildControls()
{
    setWindowTitle(QStringLiteral("Ondara"));
    setFont(namedFont(QStringLiteral("MS Sans Serif"), 11));

    File1 = menuBar()->addMenu(QStringLiteral("&File"));
    File1->setObjectName(QStringLiteral("File1"));
    Exit1 = File1->addAction(QStringLiteral("E&xit"));
    Exit1->setObjectName(QStringLiteral("Exit1"));
    Help1 = menuBar()->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    About1 = Help1->addAction(QStringLiteral("&About"));
    About1->setObjectName(QStringLiteral("About1"));

    // The client area has no layout: every control keeps its pixel place when the window grows.
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setBackgroundRole(QPalette::Button);
    client->setAutoFillBackground(true);
    setCentralWidget(client);

    ProtocolRadioGroup = placed(new TRadioGroup(QStringLiteral("Protocol"),
                                    {QStringLiteral("UDP"), QStringLiteral("TCP")}, client),
        "ProtocolRadioGroup", {24, 8, 97, 129});
    ProtocolRadioGroup->setItemIndex(0);

    ArchRadioGroup = placed(new TRadioGroup(QStringLiteral("Architecture"),
                                {QStringLiteral("Client"), QStringLiteral("Server")}, client),
        "ArchRadioGroup", {144, 8, 97, 129});
    ArchRadioGroup->setItemIndex(1);
    ArchRadioGroup->setEnabled(false);

    DataRichEdit = placed(new DataDisplay(client), "DataRichEdit", {272, 8, 401, 241});
    ClearButton = button(client, "ClearButton", QStringLiteral("Clear Screen"), {432, 256, 75, 25});
    IPStatusCheckBox = checkBox(client, "IPStatusCheckBox", QStringLiteral("Winsock Status Off"),
        {528, 260, 129, 17});
    IPStatusCheckBox->setChecked(true);
    IPStatusCheckBox->hide();

    WinsockPanel = panel(client, "WinsockPanel", {8, 150, 249, 129});
    WinsockLabel = heading(WinsockPanel, "WinsockLabel", QStringLiteral("Winsock Information"),
        {16, 6, 217, 26});
    WinsockMemo = memo(WinsockPanel, "WinsockMemo", {16, 40, 217, 73}, Qt::ScrollBarAlwaysOn, false);

    BindPanel = panel(client, "BindPanel", {8, 288, 113, 185});
    BindLabel = heading(BindPanel, "BindLabel", QStringLiteral("Bind Info"), {4, 6, 105, 26});
    ConnectLabel = heading(BindPanel, "ConnectLabel", QStringLiteral("Connect Info"), {4, 6, 105, 26});
    ConnectLabel->hide();
    PortNumberLabel = label(BindPanel, "PortNumberLabel", QStringLiteral("Port Number"),
        {8, 40, 97, 13});
    PortNumberEdit = edit(BindPanel, "PortNumberEdit", QStringLiteral("8080"), {8, 56, 97, 21});
    ConnectIPAddressLabel = label(BindPanel, "ConnectIPAddressLabel", QStringLiteral("IP Address"),
        {8, 88, 97, 13});
    ConnectIPAddressLabel->hide();
    ConnectIPAddressEdit = edit(BindPanel, "ConnectIPAddressEdit", kDefaultPeerAddress,
        {8, 104, 97, 21});
    ConnectIPAddressEdit->hide();
    BindButton = button(BindPanel, "BindButton", QStringLiteral("Bind"), {19, 144, 75, 25});

    TransmitPanel = panel(client, "TransmitPanel", {135, 288, 282, 185});
    TransmitLabel = heading(TransmitPanel, "TransmitLabel", QStringLiteral("Transmit Information"),
        {16, 6, 249, 26});
    TransmitEdit = edit(TransmitPanel, "TransmitEdit", QStringLiteral("This is a test."),
        {16, 40, 249, 21});
    // Sent whole however long: a line edit would cut a longer paste at 32,767 characters.
    TransmitEdit->setMaxLength(std::numeric_limits<int>::max());
    IPAddressLabel2 = label(TransmitPanel, "IPAddressLabel2", QStringLiteral("IP Address"),
        {16, 76, 72, 13});
    TransmitIPAddressComboBox = placed(new QComboBox(TransmitPanel), "TransmitIPAddressComboBox",
        {92, 72, 173, 21});
    makeEntriesPickable(TransmitIPAddressComboBox);
    TransmitIPAddressComboBox->setEditable(true);
    // Addresses join the list only when a client connects, never because Enter was pressed.
    TransmitIPAddressComboBox->setInsertPolicy(QComboBox::NoInsert);
    TransmitIPAddressComboBox->addItem(kDefaultPeerAddress);
    TransmitIPAddressComboBox->setCurrentIndex(0);
    PortNumber2 = label(TransmitPanel, "PortNumber2", QStringLiteral("Port Number"), {16, 108, 72, 13});
    PortNumberEdit2 = edit(TransmitPanel, "PortNumberEdit2", QStringLiteral("80"), {92, 104, 41, 21});
    BroadcastCheckBox = checkBox(TransmitPanel, "BroadcastCheckBox", QStringLiteral("Broadcast"),
        {152, 106, 113, 17});
    TransmitButton = button(TransmitPanel, "TransmitButton", QStringLiteral("Transmit"),
        {16, 144, 75, 25});
    TransmitButton->hide();
    SendReturnCheckBox = checkBox(TransmitPanel, "SendReturnCheckBox", QStringLiteral("Send Enter"),
        {152, 148, 113, 17});

    PCPanel = panel(client, "PCPanel", {432, 288, 249, 185});
    InfoLabel = heading(PCPanel, "InfoLabel", QStringLiteral("PC Information"), {16, 6, 217, 26});
    HostNameLabel = label(PCPanel, "HostNameLabel", QStringLiteral("HostName"), {16, 44, 64, 13});
    HostNameEdit = edit(PCPanel, "HostNameEdit", QString(), {80, 40, 153, 21});
    HostNameEdit->setReadOnly(true);
    IPAddressLabel = label(PCPanel, "IPAddressLabel", QStringLiteral("IP Address"), {16, 76, 64, 13});
    IPAddressListBox = placed(new QListWidget(PCPanel), "IPAddressListBox", {80, 72, 153, 21});
    // Each address fills the box's whole height, so exactly one shows and the bar steps by one.
    IPAddressListBox->setGridSize(IPAddressListBox->contentsRect().size());
    IPAddressListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PCMemo = memo(PCPanel, "PCMemo", {32, 112, 185, 49}, Qt::ScrollBarAlwaysOff, true);

    StatusBar1 = placed(new QStatusBar(client), "StatusBar1", {0, 475, 690, 19});

    const std::initializer_list<QWidget*> focusOrder = {ProtocolRadioGroup, ArchRadioGroup,
        HostNameEdit, IPAddressListBox, PCMemo, BroadcastCheckBox, TransmitEdit, TransmitButton,
        PortNumberEdit2, TransmitIPAddressComboBox, SendReturnCheckBox, PortNumberEdit, BindButton,
        ConnectIPAddressEdit, WinsockMemo, DataRichEdit, ClearButton, IPStatusCheckBox};
    for (auto first = focusOrder.begin(), second = first + 1; second != focusOrder.end();
         ++first, ++second)
        setTabOrder(*first, *second);
    nameControls(*this);

    // The menu bar sits above the client area, so the window is that much taller than it. The
    // frame is not known before the window is first shown: centre what lies inside it.
    const QSize inner(690, 494 + menuBar()->sizeHint().height());
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, inner, screen()->availableGeometry()));
}
