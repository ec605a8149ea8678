#include "display/datadisplay.h"
#include "tests/support/filedialog.h"
#include "tests/support/messagebox.h"
#include "tests/support/readfile.h"
#include "tests/support/testwindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

/// Every Latin-1 byte from 0x80 on, and the three kinds of line break.
std::string latin1Text()
{
    std::string text = "first\r\nsecond\nthird\rupper half: ";
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        text += static_cast<char>(byte);
    return text + "\r\nlast";
}

} // namespace

class SaveAsTest final : public QObject {
    Q_OBJECT

private slots:
    // Ctrl+S writes the display's text as Copy of Select All gives it: as received in the text
    // view, the rows in the hex view.
    void displayWritesWhatCopyGives_data()
    {
        QTest::addColumn<bool>("hex");

        QTest::newRow("text view") << false;
        QTest::newRow("hex view") << true;
    }

    void displayWritesWhatCopyGives()
    {
        QFETCH(bool, hex);
        TestWindow window;
        DataDisplay* display = window->DataRichEdit;
        window->appendToDisplay(latin1Text());
        display->setHexView(hex);
        display->setFocus();
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("display.txt"));

        QCOMPARE(answerFileDialog([&] { QTest::keySequence(display, QKeySequence::Save); }, path), QStringLiteral("Save As"));

        QTest::keySequence(display, QKeySequence::SelectAll);
        QTest::keySequence(display, QKeySequence::Copy);
        const std::string copied = QGuiApplication::clipboard()->text().toLatin1().toStdString();
        QVERIFY(readFile(path) == copied);
        if (!hex)
            QVERIFY(readFile(path) == latin1Text());
        else
            QVERIFY(readFile(path).starts_with("00000000  66 69 72 73 74 0D 0A 73 65 63 6F 6E 64 0A 74 68  first..second.th\n"));
    }

    // The log's menu keeps Qt's own entries and adds Save As, which writes one line per log line,
    // "\n" between them, each with the CR it was logged with.
    void logWritesItsLines()
    {
        TestWindow window;
        const QStringList before = window.log();
        window->logLine("Sent to 127.0.0.1\r");
        window->logLine("caf\xe9 \xff\xa0");
        window->logLine("plain");
        QPlainTextEdit* log = window->WinsockMemo;
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("log.txt"));

        QMenu* menu = nullptr;
        QCOMPARE(answerFileDialog([&] {
            QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), log->viewport()->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(log->viewport(), &click);
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (const char* name : {"edit-copy", "select-all", "save-as"})
                QVERIFY2(menu->findChild<QAction*>(QString::fromLatin1(name)), name);
            menu->findChild<QAction*>(QStringLiteral("save-as"))->trigger();
        }, path), QStringLiteral("Save As"));

        std::string expected = before.join(QLatin1Char('\n')).toLatin1().toStdString();
        expected += "\nSent to 127.0.0.1\r\ncaf\xe9 \xff\xa0\nplain";
        QVERIFY(readFile(path) == expected);
    }

    // Nothing half-written: the reason shows in a box, and a file already there keeps its bytes.
    void failureShowsWhy_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");

        QTest::newRow("folder missing") << "missing/display.txt" << "No such file or directory";
        QTest::newRow("a folder") << "folder" << "Is a directory";
    }

    void failureShowsWhy()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        TestWindow window;
        window->appendToDisplay("data");
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("folder")));
        const QString path = folder.filePath(name);

        bool saved = true;
        const std::optional<ShownBox> box = answerMessageBox([&] { saved = window->DataRichEdit->saveTo(path); });
        QVERIFY(!saved);
        QVERIFY(box);
        QCOMPARE(box->title, QStringLiteral("Ondara"));
        QCOMPARE(box->text, QStringLiteral("Cannot save %1: %2").arg(path, reason));
        QCOMPARE(box->icon, QMessageBox::Critical);
    }
};

QTEST_MAIN(SaveAsTest)
#include "tst_saveas.moc"
