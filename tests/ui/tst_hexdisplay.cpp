#include "display/datadisplay.h"
#include "tests/support/activewindow.h"
#include "tests/support/numberedlines.h"
#include "tests/support/testwindow.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>

#include <cstdio>

namespace {

/// Every byte value once, in order: sixteen rows.
std::string everyByte()
{
    std::string bytes;
    for (int byte = 0; byte < 256; ++byte)
        bytes += static_cast<char>(byte);
    return bytes;
}

/// A hex dump row written out the long way.
std::string row(std::size_t offset, const std::string& bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%08zX  ", offset);
    std::string line = text;
    for (std::size_t index = 0; index < 16; ++index) {
        if (index < bytes.size()) {
            std::snprintf(text, sizeof text, "%02X ", static_cast<unsigned char>(bytes[index]));
            line += text;
        } else {
            line += "   ";
        }
    }
    line += ' ';
    for (const char each : bytes)
        line += each >= 0x20 && each <= 0x7E ? each : '.';
    return line + std::string(16 - bytes.size(), ' ');
}

std::string dump(const std::string& bytes)
{
    std::string text;
    for (std::size_t at = 0; at < bytes.size(); at += 16)
        text += (at == 0 ? "" : "\n") + row(at, bytes.substr(at, 16));
    return text;
}

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

} // namespace

class HexDisplayTest final : public QObject {
    Q_OBJECT

private slots:
    // Rows of sixteen bytes: the offset, the bytes in upper-case hex, the printable characters.
    // It is what Copy of Select All gives and what assistive technology reads.
    void showsTheRowsOfAKnownPayload()
    {
        TestWindow window;
        DataDisplay* display = window->DataRichEdit;
        const std::string payload = everyByte() + "tail";
        window->appendToDisplay(payload);
        QVERIFY(showAndActivate(window.window()));
        display->setFocus();
        QTest::keyClick(display, Qt::Key_H, Qt::ControlModifier);
        QVERIFY(display->hexView());

        const std::string expected = dump(payload);
        QCOMPARE(display->shownText().substr(0, 76), std::string("00000000  00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F  ................\n"));
        QVERIFY(display->shownText() == expected);
        QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(display)->textInterface();
        QCOMPARE(text->characterCount(), int(expected.size()));
        QCOMPARE(text->text(0, -1).toLatin1().toStdString(), expected);

        QTest::keySequence(display, QKeySequence::SelectAll);
        QTest::keySequence(display, QKeySequence::Copy);
        QCOMPARE(clipboardText().toLatin1().toStdString(), expected);

        // Three bytes from "A": their row, the other bytes blank.
        display->setSelection(0x41, 0x41);
        for (int step = 0; step < 3; ++step)
            QTest::keySequence(display, QKeySequence::SelectNextChar);
        QTest::keySequence(display, QKeySequence::Copy);
        QCOMPARE(clipboardText(), QStringLiteral("00000040     41 42 43                                       ABC            "));
        int from = 0;
        int to = 0;
        text->selection(0, &from, &to);
        QCOMPARE(text->text(from, to), QStringLiteral("41 42 43"));

        QTest::keyClick(display, Qt::Key_H, Qt::ControlModifier);
        QVERIFY(!display->hexView());
        QVERIFY(display->shownText() == payload);
    }

    // The model and its trims are the text's: the same appends give the same text and lines in
    // either view.
    void theModelStaysTheText()
    {
        TestWindow text;
        TestWindow hex;
        hex->DataRichEdit->setHexView(true);
        for (int burst = 0; burst < 40; ++burst) {
            const std::string lines = numberedLines(burst * 10, 10) + std::string(200 + burst, 'w');
            text->appendToDisplay(lines);
            hex->appendToDisplay(lines);
        }
        text->refreshDisplay();
        hex->refreshDisplay();
        QVERIFY(hex->displayText() == text->displayText());
        QCOMPARE(hex->displayLineCount(), text->displayLineCount());
    }

    // At the bottom it follows new data, scrolled up it holds still, as the text view does; and
    // switching back shows the text view where it was.
    void followsAndHoldsAsTheTextViewDoes()
    {
        TestWindow window;
        DataDisplay* display = window->DataRichEdit;
        window->appendToDisplay(numberedLines(0, 120));
        window->refreshDisplay();
        display->verticalScrollBar()->setValue(50);
        const std::string top(display->buffer().line(50).text);

        display->setHexView(true);
        const int rows = int((display->buffer().characterCount() + 15) / 16);
        const std::size_t topByte = std::size_t(display->firstVisibleLine()) * 16;
        QVERIFY(display->buffer().text(topByte, topByte + 32).find(top) != std::string::npos);
        window->appendToDisplay(numberedLines(120, 20));
        window->refreshDisplay();
        QCOMPARE(std::size_t(display->firstVisibleLine()) * 16, topByte);

        display->setHexView(false);
        QCOMPARE(std::string(display->buffer().line(display->firstVisibleLine()).text), top);

        display->setHexView(true);
        QTest::keyClick(display, Qt::Key_End, Qt::ControlModifier);
        QVERIFY(display->followsNewData());
        window->appendToDisplay(numberedLines(140, 20));
        window->refreshDisplay();
        const int rowsNow = int((display->buffer().characterCount() + 15) / 16);
        QVERIFY(rowsNow > rows);
        QCOMPARE(display->firstVisibleLine(), rowsNow - display->visibleLineCount());
    }
};

QTEST_MAIN(HexDisplayTest)
#include "tst_hexdisplay.moc"
