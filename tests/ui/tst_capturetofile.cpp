#include "display/datadisplay.h"
#include "tests/display/smalltmpfs.h"
#include "tests/peers/peers.h"
#include "tests/support/filedialog.h"
#include "tests/support/readfile.h"
#include "tests/support/testwindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <thread>

namespace {

enum class Peer { TcpServer, TcpClient, Udp };

/// Bytes as a device sends them: every value, NULs and CRs among them, lines of many lengths.
std::string deviceBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes;
    while (bytes.size() < size) {
        bytes += static_cast<char>(random() & 0xFF);
        if (random() % 24 == 0)
            bytes += std::string(random() % 2 ? "\r\n" : "\0\r", 2);
    }
    bytes.resize(size);
    return bytes;
}

/// What the display shows of one received block in a mode: a client's NULs as spaces, else the
/// text up to the first NUL.
std::string shown(const std::string& block, Peer peer)
{
    if (peer == Peer::TcpClient) {
        std::string text = block;
        std::replace(text.begin(), text.end(), '\0', ' ');
        return text;
    }
    return block.substr(0, block.find('\0'));
}

/// A window that receives from a peer of the test in one of its three modes.
class Receiving {
public:
    explicit Receiving(Peer peer)
        : peer_(peer)
    {
        if (peer == Peer::Udp) {
            port_ = peers::freePort(SOCK_DGRAM);
            ready_ = window_.listenUdp(port_);
        } else if (peer == Peer::TcpServer) {
            port_ = window_.listenTcpOnFreePort();
            // Each piece shown after its connection's tag.
            QTest::mouseClick(window_->IPStatusCheckBox, Qt::LeftButton);
            if (port_ != 0)
                client_.emplace(port_);
            ready_ = client_ && window_.waitForLog(QStringLiteral("Connection from: 127.0.0.1"));
        } else {
            window_.aimAtServer(server_.port());
            window_.pressBind();
            ready_ = window_.waitForLog(QStringLiteral("connection successful to 127.0.0.1"));
            if (ready_)
                connection_ = server_.accept();
        }
    }

    bool ready() const { return ready_; }
    TestWindow& window() { return window_; }
    DataDisplay* display() { return window_->DataRichEdit; }

    /// Sends the blocks (a datagram each, or pieces of one stream) and waits until the window has
    /// shown them all: the last datagram, or the end of the stream, which the window logs behind
    /// its data.
    bool sendAndEnd(const std::vector<std::string>& blocks)
    {
        if (peer_ == Peer::Udp) {
            peers::UdpPeer sender;
            for (const std::string& block : blocks)
                sender.sendTo(port_, block);
            sender.sendTo(port_, "END");
            return waitUntil([&] { return window_->displayText().ends_with("END"); });
        }
        for (const std::string& block : blocks) {
            if (peer_ == Peer::TcpServer)
                client_->send(block);
            else
                peers::sendOn(connection_, block);
        }
        if (peer_ == Peer::TcpServer)
            client_->close();
        else
            connection_.close();
        return window_.waitForLog(QStringLiteral("Disconnect from: 127.0.0.1"));
    }

private:
    Peer peer_;
    TestWindow window_;
    std::uint16_t port_ = 0;
    bool ready_ = false;
    peers::TcpServer server_;
    peers::Socket connection_;
    std::optional<peers::TcpClient> client_;
};

/// The capture item of a menu made now, as the operator would open it.
QAction* captureItem(DataDisplay* display, std::unique_ptr<QMenu>& menu)
{
    menu.reset(display->createContextMenu(nullptr));
    return menu->findChild<QAction*>(QStringLiteral("capture"));
}

QStringList captureLines(const TestWindow& window)
{
    return window.log().filter(QRegularExpression(QStringLiteral("^Capture ")));
}

} // namespace

class CaptureToFileTest final : public QObject {
    Q_OBJECT

private slots:
    // The file holds what came off the socket: before the cut at the first NUL, without the
    // server's tag, NULs and CRs as they were.
    void fileHoldsTheBytesAsSent_data()
    {
        QTest::addColumn<Peer>("peer");
        QTest::addColumn<std::size_t>("blockSize");
        QTest::addColumn<int>("blocks");

        QTest::newRow("TCP client, a stream") << Peer::TcpClient << std::size_t{4096} << 64;
        QTest::newRow("TCP server, a stream, tags shown") << Peer::TcpServer << std::size_t{4096} << 64;
        QTest::newRow("UDP, one datagram after another") << Peer::Udp << std::size_t{60} << 40;
    }

    void fileHoldsTheBytesAsSent()
    {
        QFETCH(Peer, peer);
        QFETCH(std::size_t, blockSize);
        QFETCH(int, blocks);
        Receiving receiving(peer);
        QVERIFY(receiving.ready());
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("capture.bin"));
        receiving.display()->startCapture(path);
        QVERIFY(receiving.display()->capturing());
        QCOMPARE(captureLines(receiving.window()), QStringList{"Capture to " + path});

        std::vector<std::string> sent;
        std::string bytes;
        for (int block = 0; block < blocks; ++block) {
            sent.push_back(deviceBytes(blockSize, static_cast<unsigned>(block)));
            bytes += sent.back();
        }
        QVERIFY(receiving.sendAndEnd(sent));
        receiving.display()->stopCapture();

        if (peer == Peer::Udp)
            bytes += "END";
        QCOMPARE(captureLines(receiving.window()),
            (QStringList{"Capture to " + path, QStringLiteral("Capture ended: %1 bytes").arg(bytes.size())}));
        QVERIFY(readFile(path) == bytes);
        QVERIFY(!receiving.display()->capturing());
        // The display shows what it always showed; the trim keeps its end whole.
        const std::string text = receiving.window()->displayText();
        if (peer == Peer::Udp) {
            std::string expected;
            for (const std::string& datagram : sent)
                expected += shown(datagram, peer);
            QVERIFY(text == expected + "END");
        } else if (peer == Peer::TcpClient) {
            QVERIFY(text.ends_with(shown(bytes.substr(bytes.size() - 200), peer)));
        } else {
            // The first thing shown is the connection's tag, which the file does not hold.
            QVERIFY(QRegularExpression(QStringLiteral("^\\[\\d+\\]")).match(QString::fromLatin1(text.substr(0, 16))).hasMatch());
        }
    }

    // A write that fails ends the capture with its line; what was written stays, and the window
    // goes on showing what arrives.
    void writeErrorEndsTheCaptureAndTheWindowGoesOn_data()
    {
        QTest::addColumn<bool>("onTmpfs");

        QTest::newRow("/dev/full") << false;
        QTest::newRow("a small tmpfs that fills") << true;
    }

    void writeErrorEndsTheCaptureAndTheWindowGoesOn()
    {
        QFETCH(bool, onTmpfs);
        const FullDisk disk(onTmpfs, 100 << 10);
        if (!disk.why().empty())
            QSKIP(disk.why().c_str());
        const QString path = QString::fromStdString(disk.file());
        Receiving receiving(Peer::Udp);
        QVERIFY(receiving.ready());
        receiving.display()->startCapture(path);

        std::vector<std::string> sent;
        std::string bytes;
        for (int datagram = 0; datagram < 200; ++datagram) {
            sent.push_back(deviceBytes(1400, static_cast<unsigned>(datagram)));
            bytes += sent.back();
        }
        QVERIFY(receiving.sendAndEnd(sent));
        QVERIFY(waitUntil([&] { return captureLines(receiving.window()).size() == 2; }));

        const QString line = captureLines(receiving.window()).at(1);
        const QRegularExpressionMatch failed
            = QRegularExpression(QStringLiteral("^Capture failed: No space left on device after (\\d+) bytes$")).match(line);
        QVERIFY2(failed.hasMatch(), qPrintable(line));
        const std::size_t written = failed.captured(1).toULongLong();
        QVERIFY(!receiving.display()->capturing());
        std::unique_ptr<QMenu> menu;
        QCOMPARE(captureItem(receiving.display(), menu)->text(), QStringLiteral("Ca&pture to File\u2026"));
        QVERIFY(!captureItem(receiving.display(), menu)->isChecked());
        if (onTmpfs) {
            QVERIFY(written > 0 && written < bytes.size());
            QVERIFY(readFile(path) == bytes.substr(0, written));
        }
        QVERIFY(receiving.sendAndEnd({"after the failure\r\n"}));
        QCOMPARE(captureLines(receiving.window()).size(), 2);
    }

    // From the menu: the file dialog starts it (a cancel changes nothing), the item then reads
    // "Stop Capture", checked, and stops it. The menu key opens the menu, and its mnemonic
    // chooses the item.
    void menuStartsAndStopsIt()
    {
        Receiving receiving(Peer::Udp);
        QVERIFY(receiving.ready());
        DataDisplay* display = receiving.display();
        std::unique_ptr<QMenu> menu;

        QCOMPARE(answerFileDialog([&] { captureItem(display, menu)->trigger(); }, QString()),
            QStringLiteral("Capture to File"));
        QVERIFY(!display->capturing());
        QVERIFY(captureLines(receiving.window()).isEmpty());

        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("by the menu key.bin"));
        display->setFocus();
        const QString title = answerFileDialog([&] {
            QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), display->mapToGlobal(QPoint()));
            QApplication::sendEvent(display, &menuKey);
            auto* opened = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(opened);
            QTest::keyClick(opened, Qt::Key_P);
        }, path);
        QCOMPARE(title, QStringLiteral("Capture to File"));
        QVERIFY(display->capturing());
        QCOMPARE(captureItem(display, menu)->text(), QStringLiteral("Stop Ca&pture"));
        QVERIFY(captureItem(display, menu)->isChecked());

        QVERIFY(receiving.sendAndEnd({std::string("a\0b\r\n", 5)}));
        captureItem(display, menu)->trigger();
        QVERIFY(!display->capturing());
        QCOMPARE(captureLines(receiving.window()),
            (QStringList{"Capture to " + path, QStringLiteral("Capture ended: 8 bytes")}));
        QCOMPARE(readFile(path), std::string("a\0b\r\nEND", 8));
    }

    // The end of a capture that failed arrives a turn later; by then a newer capture may run,
    // which must go on.
    void lateEndLeavesANewerCaptureRunning()
    {
        TestWindow window;
        DataDisplay* display = window->DataRichEdit;
        display->startCapture(QStringLiteral("/dev/full"));
        display->appendReceived(std::string(128 << 10, 'x'), {});
        // The writer fails and posts its end, which waits while the test holds the UI thread.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("newer.bin"));
        display->startCapture(path);

        QVERIFY(waitUntil([&] { return captureLines(window).size() == 3; }));
        QCOMPARE(captureLines(window).at(1), "Capture to " + path);
        QCOMPARE(captureLines(window).at(2), QStringLiteral("Capture failed: No space left on device after 0 bytes"));
        QVERIFY(display->capturing());
        display->appendReceived("kept", {});
        display->stopCapture();
        QCOMPARE(readFile(path), std::string("kept"));
    }

    // Closing the window finishes the capture: what the display received is in the file, the
    // last block too, which the writer still held when the window closed.
    void closingTheWindowKeepsWhatArrived()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("closed.bin"));
        std::string bytes;
        {
            Receiving receiving(Peer::Udp);
            QVERIFY(receiving.ready());
            receiving.display()->startCapture(path);
            std::vector<std::string> sent;
            for (int datagram = 0; datagram < 50; ++datagram) {
                sent.push_back(deviceBytes(1000, static_cast<unsigned>(datagram)));
                bytes += sent.back();
            }
            QVERIFY(receiving.sendAndEnd(sent));
            receiving.display()->appendReceived("last", {});
        }
        QVERIFY(readFile(path) == bytes + "ENDlast");
    }
};

QTEST_MAIN(CaptureToFileTest)
#include "tst_capturetofile.moc"
