#pragma once

#include "net/console.h"
#include "net/createsockets.h"
#include "net/engine.h"
#include "net/mode.h"
#include "registry/registryreader.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class DataDisplay;
class TRadioGroup;

/// What the window runs on: the socket library and the source of the registry reader.
struct Platform {
    std::shared_ptr<net::SocketApi> sockets;
    std::function<std::unique_ptr<net::RegistryReader>()> registry;
};

/// The main window: its controls, its handlers, and the output steps every part reports through.
class TForm1 final : public QMainWindow, public net::Console {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm1)

public:
    explicit TForm1(Platform platform, QWidget* parent = nullptr);
    ~TForm1() override;

    const std::shared_ptr<net::Engine>& engine() const { return engine_; }

    // Controls, named as in the window's design.
    TRadioGroup* ProtocolRadioGroup;
    TRadioGroup* ArchRadioGroup;
    DataDisplay* DataRichEdit;
    QPushButton* ClearButton;
    QCheckBox* IPStatusCheckBox;
    QStatusBar* StatusBar1;
    QFrame* WinsockPanel;
    QLabel* WinsockLabel;
    QPlainTextEdit* WinsockMemo;
    QFrame* BindPanel;
    QLabel* BindLabel;
    QLabel* ConnectLabel;
    QLabel* PortNumberLabel;
    QLineEdit* PortNumberEdit;
    QLabel* ConnectIPAddressLabel;
    QLineEdit* ConnectIPAddressEdit;
    QPushButton* BindButton;
    QFrame* TransmitPanel;
    QLabel* TransmitLabel;
    QLineEdit* TransmitEdit;
    QLabel* IPAddressLabel2;
    QComboBox* TransmitIPAddressComboBox;
    QLabel* PortNumber2;
    QLineEdit* PortNumberEdit2;
    QCheckBox* BroadcastCheckBox;
    QCheckBox* SendReturnCheckBox;
    QPushButton* TransmitButton;
    QFrame* PCPanel;
    QLabel* InfoLabel;
    QLabel* HostNameLabel;
    QLineEdit* HostNameEdit;
    QLabel* IPAddressLabel;
    QListWidget* IPAddressListBox;
    QPlainTextEdit* PCMemo;
    QMenu* File1;
    QAction* Exit1;
    QMenu* Help1;
    QAction* About1;

    // Handlers.
    void CreateSockets();
    void Bind();
    void BroadcastCheckBoxClick();
    void SendData();
    void CloseProgram();
    void ChangeArch();
    void ChangeMode();
    /// Returns the key character to let through; 0 discards it.
    int ChangeData(int key);
    /// Returns the key code the box acts on; 1 is one it ignores.
    int CheckData(int key);
    void ChangeInfo();
    void OpenAbout();
    void ClearScreen();

    void TrimDisplay();
    /// The display's whole text, as the appends and trims made it.
    std::string displayText() const;
    /// The display's line count as the control shows it.
    int displayLineCount() const;
    /// Brings DataRichEdit up to date now rather than at the next frame.
    void refreshDisplay();

    // net::Console: each event turned into its control changes.
    void logLine(const std::string& line) override;
    void appendToDisplay(const std::string& text) override;
    void appendReceived(const std::string& text, const std::string& raw) override;
    void refused(const std::string& message) override;
    void socketCreated() override;
    void awaitingFirstClient() override;
    void connected(const std::string& address, const std::string& portText) override;
    void connectionEnded(const std::string& line) override;
    void clientJoined(const std::string& peer) override;
    void clientLeft(int slot, int position, bool wasLast, const std::string& line) override;

    /// The tag of PortNumberEdit2: the slot of the server client that Transmit sends to.
    int portNumber2Tag() const;
    void setPortNumber2Tag(int tag);

signals:
    /// A worker left output for the UI thread.
    void outputWaiting();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Builds every control with its design-time default, geometry, font and tab order.
    void buildControls();
    void connectHandlers();
    void keepSnapshotCurrent();
    void showHostReport(const net::HostReport& report);
    net::Mode mode() const;
    /// Runs a handler; an exception it raises is shown and the event loop goes on.
    void guarded(const std::function<void()>& handler);

    Platform platform_;
    std::shared_ptr<net::Engine> engine_;
};

/// The one main window and the one About box, set by start-up.
extern TForm1* Form1;
