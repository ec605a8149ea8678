#include "ui/tform1.h"

#include "net/broadcastoption.h"
#include "net/endpointsetup.h"
#include "net/sendworkers.h"
#include "display/datadisplay.h"
#include "ui/assistiveinput.h"
#include "ui/controlaccessibility.h"
#include "ui/exceptiondisplay.h"
#include "ui/latin1.h"
#include "ui/logsaveas.h"
#include "ui/memolines.h"
#include "ui/radiogroup.h"
#include "ui/taboutform.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

TForm1* Form1 = nullptr;

namespace {

// A device that reconnects in a tight loop adds 2,000 log lines a second: past this many, the
// oldest go, so that a weekend of it cannot exhaust memory (about 0.8 KB a line).
constexpr int kLogLineCeiling = 20000;
constexpr const char* kTagProperty = "tag";

/// The log follows its end while the operator leaves it there: the caret at the end with nothing
/// selected, and the end in view. Scrolling up or placing the caret elsewhere holds it still.
bool followsItsEnd(const QPlainTextEdit* log)
{
    const QTextCursor caret = log->textCursor();
    if (!caret.atEnd() || caret.hasSelection())
        return false;
    return log->viewport()->rect().intersects(log->cursorRect(caret));
}

} // namespace

TForm1::TForm1(Platform platform, QWidget* parent)
    : QMainWindow(parent)
    , platform_(std::move(platform))
{
    // Before any control exists: an interface, once made for a control, is kept for its lifetime.
    installControlAccessibility();
    buildControls();
    WinsockMemo->setMaximumBlockCount(kLogLineCeiling);
    offerSaveAs(WinsockMemo);
    // How a capture of the received data starts and ends is logged as the engine's events are.
    connect(DataRichEdit, &DataDisplay::captureReported, this, &TForm1::logLine);

    // Runs on whichever worker fills an empty queue: it only asks the UI thread to drain it. A
    // queued signal rather than a posted closure: the connection is made here, on the UI thread,
    // so no worker builds an object that the UI thread then runs.
    connect(this, &TForm1::outputWaiting, this, [this] { engine_->output->drain(*this); }, Qt::QueuedConnection);
    auto output = std::make_shared<net::OutputQueue>([this] { emit outputWaiting(); });
    engine_ = std::make_shared<net::Engine>(platform_.sockets, std::move(output));

    keepSnapshotCurrent();
    connectHandlers();
    guarded([this] { CreateSockets(); });
}

TForm1::~TForm1()
{
    // Workers may outlive the window: from now on what they send is dropped.
    engine_->shutDown();
}

void TForm1::keepSnapshotCurrent()
{
    net::ControlSnapshot& controls = engine_->controls;
    controls.protocolIndex = ProtocolRadioGroup->itemIndex();
    controls.archIndex = ArchRadioGroup->itemIndex();
    controls.ipStatusChecked = IPStatusCheckBox->isChecked();
    connect(IPStatusCheckBox, &QCheckBox::toggled, this, [&controls](bool on) { controls.ipStatusChecked = on; });
}

net::Mode TForm1::mode() const
{
    return net::modeOf(ProtocolRadioGroup->itemIndex(), ArchRadioGroup->itemIndex());
}

void TForm1::connectHandlers()
{
    connect(ProtocolRadioGroup, &TRadioGroup::itemIndexChanged, this, [this](int index) {
        engine_->controls.protocolIndex = index;
        // In TCP mode the box shows only what the program put there: deaf to the keyboard (CheckData,
        // ChangeData), its text is read-only to every other way in as well.
        TransmitIPAddressComboBox->lineEdit()->setReadOnly(index == 1);
        guarded([this] { ChangeArch(); });
    });
    connect(ArchRadioGroup, &TRadioGroup::itemIndexChanged, this, [this](int index) {
        engine_->controls.archIndex = index;
        guarded([this] { ChangeMode(); });
    });
    connect(BindButton, &QPushButton::clicked, this, [this] { guarded([this] { Bind(); }); });
    connect(TransmitButton, &QPushButton::clicked, this, [this] { guarded([this] { SendData(); }); });
    // On every change of the box's state, however it came (a click, Space, an assistive Toggle),
    // as the click event of the toolkit the design comes from fires. The program never sets the
    // box itself.
    connect(BroadcastCheckBox, &QCheckBox::toggled, this, [this] { guarded([this] { BroadcastCheckBoxClick(); }); });
    connect(ClearButton, &QPushButton::clicked, this, [this] { guarded([this] { ClearScreen(); }); });
    // A menu item can be triggered by assistive technology while a modal box blocks the window:
    // refused then, as a click is.
    connect(Exit1, &QAction::triggered, this, [this] {
        if (!blockedByModalWindow(this))
            guarded([this] { CloseProgram(); });
    });
    // Queued: the modal box runs a loop of its own until it closes, and an assistive action that
    // chose the item must get its answer first, or the screen reader waits on it.
    connect(About1, &QAction::triggered, this, [this] {
        QMetaObject::invokeMethod(this, [this] {
            if (!blockedByModalWindow(this))
                guarded([this] { OpenAbout(); });
        }, Qt::QueuedConnection);
    });
    connect(TransmitIPAddressComboBox, &QComboBox::activated, this, [this] { guarded([this] { ChangeInfo(); }); });
    TransmitIPAddressComboBox->installEventFilter(this);
    TransmitIPAddressComboBox->lineEdit()->installEventFilter(this);
    // Installed after the box's own filter on its list, so that it sees each key first.
    TransmitIPAddressComboBox->view()->installEventFilter(this);
}

void TForm1::guarded(const std::function<void()>& handler)
{
    runGuarded(this, handler);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TransmitIPAddressComboBox->view()
        && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        // The open list is as deaf as the box: in TCP mode no key moves its selection or picks an
        // entry (the box picks on Return as a shortcut). Escape still closes it.
        const auto* key = static_cast<QKeyEvent*>(event);
        return !key->matches(QKeySequence::Cancel) && CheckData(key->key()) == 1;
    }
    const bool comboBox = watched == TransmitIPAddressComboBox || watched == TransmitIPAddressComboBox->lineEdit();
    if (!comboBox || event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Focus keys move on to the next control before the box sees them.
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        return false;
    if (CheckData(key->key()) == 1)
        return true;
    return !key->text().isEmpty() && ChangeData(key->text().at(0).unicode()) == 0;
}

// ---- Handlers

void TForm1::CreateSockets()
{
    const std::unique_ptr<net::RegistryReader> registry = platform_.registry();
    showHostReport(net::createSockets(*engine_, *registry));
}

void TForm1::showHostReport(const net::HostReport& report)
{
    for (const std::string& line : report.log)
        logLine(line);
    // Without a host name the panel and the test message keep what they show.
    if (!report.hostName)
        return;
    HostNameEdit->setText(fromLatin1(*report.hostName));
    TransmitEdit->setText(fromLatin1("This is a test message from " + *report.hostName + "."));
    for (const std::string& address : report.addresses)
        IPAddressListBox->addItem(fromLatin1(address));
    for (const std::string& line : report.pcLines)
        addMemoLine(PCMemo, line);
}

void TForm1::Bind()
{
    // The caption is the state: "Disconnect" while the TCP client connection is open.
    if (BindButton->text() == QLatin1String("Disconnect")) {
        BindButton->setText(QStringLiteral("Connect"));
        net::tearDown(*engine_, *this);
        return;
    }
    net::setUp(engine_, *this, net::SetUpRequest{mode(), toLatin1(PortNumberEdit->text()), toLatin1(ConnectIPAddressEdit->text())});
}

void TForm1::BroadcastCheckBoxClick()
{
    net::BroadcastCheckBoxClick(*engine_, *this, BroadcastCheckBox->isChecked());
}

void TForm1::SendData()
{
    net::SendData(engine_,
        net::SendRequest{mode(), toLatin1(TransmitEdit->text()), SendReturnCheckBox->isChecked(),
            BroadcastCheckBox->isChecked(), toLatin1(TransmitIPAddressComboBox->currentText()),
            toLatin1(PortNumberEdit2->text()), portNumber2Tag()});
}

void TForm1::CloseProgram()
{
    close();
}

void TForm1::ChangeArch()
{
    net::leaveMode(*engine_, *this);

    TransmitButton->setVisible(false);
    TransmitIPAddressComboBox->setEnabled(false);
    PortNumberEdit2->setReadOnly(true);
    BindLabel->setVisible(true);
    ConnectIPAddressLabel->setVisible(false);
    ConnectIPAddressEdit->setVisible(false);
    ConnectLabel->setVisible(false);
    BindButton->setText(QStringLiteral("Bind"));
    BroadcastCheckBox->setEnabled(false);
    TransmitIPAddressComboBox->clear();
    // Clients still connected keep their slots, but no entry of theirs is listed any more.
    engine_->state.forgetListPositions();
    TransmitIPAddressComboBox->setEditText(QString());
    PortNumberEdit2->clear();
    IPStatusCheckBox->setVisible(false);

    if (ProtocolRadioGroup->itemIndex() == 0) {
        TransmitIPAddressComboBox->setEnabled(true);
        ArchRadioGroup->setEnabled(false);
        BroadcastCheckBox->setEnabled(true);
        PortNumber2->setText(QStringLiteral("Port Number"));
        PortNumberEdit2->setEnabled(true);
        PortNumberEdit2->setReadOnly(false);
    } else if (ArchRadioGroup->itemIndex() == 1) {
        ArchRadioGroup->setEnabled(true);
        PortNumber2->setText(QStringLiteral("Winsock ID"));
        PortNumberEdit2->setEnabled(false);
        IPStatusCheckBox->setVisible(true);
    } else {
        PortNumberEdit2->setEnabled(true);
        ArchRadioGroup->setEnabled(true);
        BindLabel->setVisible(false);
        BindButton->setText(QStringLiteral("Connect"));
        ConnectIPAddressLabel->setVisible(true);
        ConnectIPAddressEdit->setVisible(true);
        ConnectLabel->setVisible(true);
    }
}

void TForm1::ChangeMode()
{
    net::leaveMode(*engine_, *this);

    const bool client = ArchRadioGroup->itemIndex() == 0;
    BindLabel->setVisible(!client);
    BindButton->setText(client ? QStringLiteral("Connect") : QStringLiteral("Bind"));
    ConnectIPAddressLabel->setVisible(client);
    ConnectIPAddressEdit->setVisible(client);
    ConnectLabel->setVisible(client);
    PortNumber2->setText(client ? QStringLiteral("Port Number") : QStringLiteral("Winsock ID"));
    PortNumberEdit2->setEnabled(client);
    IPStatusCheckBox->setVisible(!client);
}

int TForm1::ChangeData(int key)
{
    return ProtocolRadioGroup->itemIndex() == 1 ? 0 : key;
}

int TForm1::CheckData(int key)
{
    return ProtocolRadioGroup->itemIndex() == 1 ? 1 : key;
}

void TForm1::ChangeInfo()
{
    const auto choice = engine_->state.slotForListIndex(TransmitIPAddressComboBox->currentIndex());
    // The design-time entry, or one left from an earlier run, maps to no client.
    if (!choice)
        return;
    PortNumberEdit2->setText(QString::number(static_cast<std::int32_t>(choice->socket)));
    setPortNumber2Tag(choice->slot);
}

void TForm1::OpenAbout()
{
    AboutForm->exec();
}

void TForm1::ClearScreen()
{
    DataRichEdit->clear();
}

// ---- The data display

void TForm1::TrimDisplay()
{
    DataRichEdit->trim();
}

void TForm1::appendToDisplay(const std::string& text)
{
    DataRichEdit->append(text);
}

void TForm1::appendReceived(const std::string& text, const std::string& raw)
{
    DataRichEdit->appendReceived(text, raw);
}

void TForm1::refreshDisplay()
{
    DataRichEdit->refresh();
}

std::string TForm1::displayText() const
{
    return DataRichEdit->buffer().text();
}

int TForm1::displayLineCount() const
{
    return DataRichEdit->buffer().lineCount();
}

// ---- net::Console: each event and the control changes it makes, in their order

void TForm1::logLine(const std::string& line)
{
    const bool following = followsItsEnd(WinsockMemo);
    addMemoLine(WinsockMemo, line);
    // The caret moved on with the new line; the view goes with it, as a memo's own add scrolls its
    // new line into view.
    if (following)
        WinsockMemo->ensureCursorVisible();
}

void TForm1::refused(const std::string& message)
{
    showException(this, fromLatin1(message));
}

void TForm1::socketCreated()
{
    TransmitButton->setVisible(true);
    TransmitButton->setEnabled(true);
}

void TForm1::awaitingFirstClient()
{
    // Enabled again when a client connects.
    TransmitButton->setEnabled(false);
}

void TForm1::connected(const std::string& address, const std::string& portText)
{
    logLine("connection successful to " + address);
    BindButton->setText(QStringLiteral("Disconnect"));
    // The end of the connection this one follows may have been reported while the connect was
    // under way, disabling Transmit: an open connection can send.
    TransmitButton->setEnabled(true);
    TransmitIPAddressComboBox->setEnabled(true);
    TransmitIPAddressComboBox->setEditText(fromLatin1(address));
    PortNumberEdit2->setText(fromLatin1(portText));
}

void TForm1::connectionEnded(const std::string& line)
{
    logLine(line);
    TransmitButton->setEnabled(false);
    BindButton->setText(QStringLiteral("Connect"));
}

void TForm1::clientJoined(const std::string& peer)
{
    // Qt would select a first item and show it; the list changes, what the box shows does not.
    const QString shown = TransmitIPAddressComboBox->currentText();
    const bool wasEmpty = TransmitIPAddressComboBox->count() == 0;
    TransmitIPAddressComboBox->addItem(fromLatin1(peer));
    if (wasEmpty)
        TransmitIPAddressComboBox->setCurrentIndex(-1);
    TransmitIPAddressComboBox->setEditText(shown);

    logLine("Connection from: " + peer);
    TransmitIPAddressComboBox->setEnabled(true);
    TransmitButton->setEnabled(true);
}

void TForm1::clientLeft(int slot, int position, bool wasLast, const std::string& line)
{
    if (!line.empty())
        logLine(line);
    if (wasLast)
        TransmitButton->setEnabled(false);
    if (portNumber2Tag() == slot) {
        PortNumberEdit2->clear();
        TransmitIPAddressComboBox->setEditText(QString());
    }
    if (position < 0 || position >= TransmitIPAddressComboBox->count())
        return;
    // Qt would show a neighbouring entry in place of a deleted current one.
    const QString shown = TransmitIPAddressComboBox->currentText();
    TransmitIPAddressComboBox->removeItem(position);
    TransmitIPAddressComboBox->setEditText(shown);
}

int TForm1::portNumber2Tag() const
{
    return PortNumberEdit2->property(kTagProperty).toInt();
}

void TForm1::setPortNumber2Tag(int tag)
{
    PortNumberEdit2->setProperty(kTagProperty, tag);
}
