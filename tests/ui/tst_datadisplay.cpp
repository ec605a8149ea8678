/*
 * Drives a DataDisplay inside a real TestWindow with simulated mouse clicks, keys, wheel turns,
 * clipboard use and accessibility calls, and checks that selection, copying, scrolling, following
 * of new data and painting all keep the bytes exactly as appended. Each test builds a
 * ShownDisplay, which appends its text and refreshes before any event is sent, so layout and
 * character rectangles are current. Click positions come from characterRect through pointAt, so
 * they land on exact characters whatever the font. Several tests depend on old lines being trimmed
 * once the buffer grows, and on layout running once per frame rather than once per append.
 */
#include "tests/support/testwindow.h"
#include "display/datadisplay.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace {

std::string numberedLines(int from, int count)
{
    std::string text;
    for (int line = from; line < from + count; ++line)
        text += "line " + std::to_string(line) + "\r\n";
    return text;
}

QString clipboardText()
{
    // Callers convert the result with toLatin1 so that it can be compared with raw bytes.
    return QGuiApplication::clipboard()->text();
}

/// Numbered words, one paragraph that wraps into many lines.
std::string numberedWords(int count)
{
    std::string text;
    for (int word = 0; word < count; ++word)
        text += "w" + std::to_string(1000 + word) + (word % 4 == 0 ? " over the lazy dog, " : " ");
    return text;
}

/// The middle of the character at an offset, in the viewport.
QPoint pointAt(DataDisplay* display, std::size_t offset)
{
    // Callers shift this point by two pixels to land in the left or right half of the character,
    // and that half decides whether the press falls before or after it.
    return display->characterRect(offset).center();
}

/// The display of a real window, shown and up to date with `text`.
class ShownDisplay {
public:
    // window_ is constructed before this body runs, so display() is already valid; refresh brings
    // layout up to date so geometry queries reflect `text`.
    explicit ShownDisplay(const std::string& text)
    {
        display()->append(text);
        display()->refresh();
    }
    // Goes through the window's DataRichEdit, so shown->member reaches DataDisplay members
    // directly.
    DataDisplay* display() { return window_->DataRichEdit; }
    DataDisplay* operator->() { return display(); }

    // Copies the line into a std::string so the result stays valid after later appends or trims
    // change the buffer.
    std::string lineText(int index) { return std::string(display()->buffer().line(index).text); }
    // Used to check that the same text stays at the top of the view while lines above it are
    // trimmed.
    std::string topLine() { return lineText(display()->firstVisibleLine()); }

private:
    TestWindow window_;
};

} // namespace

class DataDisplayTest final : public QObject {
    Q_OBJECT

private slots:
    void mouseDragSelectsWithBreaksAsReceived()
    {
        // Offsets: "first" is 0–4 with CR 5 and LF 6, "second" is 7–12 with LF 13, "third" is
        // 14–18 with CR 19, and "fourth" is 20–25, so offset 2 is the "r" and offset 25 the final
        // "h".
        ShownDisplay shown("first\r\nsecond\nthird\rfourth");
        // From the left half of the "r" of "first" to the right half of the "h" of "fourth",
        // dragged across the lone LF and CR.
        QTest::mousePress(shown->viewport(), Qt::LeftButton, {}, pointAt(shown.display(), 2) - QPoint(2, 0));
        // The right half of offset 25 puts the drag's end after the last character.
        QTest::mouseMove(shown->viewport(), pointAt(shown.display(), 25) + QPoint(2, 0));
        QTest::mouseRelease(shown->viewport(), Qt::LeftButton, {}, pointAt(shown.display(), 25) + QPoint(2, 0));
        QCOMPARE(QByteArray::fromStdString(shown->selectedText()), QByteArray("rst\r\nsecond\nthird\rfourth"));

        // Shift and a click moves the end the operator holds.
        QTest::mouseClick(shown->viewport(), Qt::LeftButton, Qt::ShiftModifier, pointAt(shown.display(), 9) + QPoint(2, 0));
        // The anchor stays at offset 2, and the right half of offset 9 moves the other end to 10,
        // which leaves the eight bytes from 2 to 9.
        QCOMPARE(QByteArray::fromStdString(shown->selectedText()), QByteArray("rst\r\nsec"));
    }

    void doubleClickSelectsAWordAcrossItsWrap()
    {
        // Three hundred letters with no blank are too wide for one row, so the word wraps; the
        // count check confirms that it spans several rows.
        const std::string word(300, 'w');
        ShownDisplay shown("head " + word + " tail");
        QVERIFY(shown->buffer().lineCount() > 3);
        // A click on a middle piece of the word takes the whole word, and the blanks stay out.
        QTest::mouseDClick(shown->viewport(), Qt::LeftButton, {}, pointAt(shown.display(), 150));
        // The word covers offsets 5 to 304, so offset 150 lies on an inner wrapped piece.
        QCOMPARE(shown->selectedText(), word);
        // Offset 2 lies inside "head", the word before the first blank.
        QTest::mouseDClick(shown->viewport(), Qt::LeftButton, {}, pointAt(shown.display(), 2));
        QCOMPARE(shown->selectedText(), std::string("head"));
    }

    void copyGivesTheTextAsReceived_data()
    {
        QTest::addColumn<QByteArray>("received");
        QTest::newRow("breaks of every kind") << QByteArray("a\r\nb\nc\rd\r\n");
        // Wrapped pieces join again: no break is invented at a wrap.
        QTest::newRow("one long line") << QByteArray(2000, 'x');
        // High bytes and control bytes must come back one for one, not only ASCII.
        QTest::newRow("control characters and Latin-1") << QByteArray("\x01\x02\tx\x7f\x85\xe9\xff");
    }

    void copyGivesTheTextAsReceived()
    {
        QFETCH(QByteArray, received);
        ShownDisplay shown(received.toStdString());
        // Clearing first ensures that an earlier clipboard value cannot make the comparison pass.
        QGuiApplication::clipboard()->clear();
        shown->setFocus();
        QTest::keySequence(shown.display(), QKeySequence::SelectAll);
        QTest::keySequence(shown.display(), QKeySequence::Copy);
        // toLatin1 maps each character back to one byte, so this checks a byte-for-byte round trip
        // through the clipboard.
        QCOMPARE(clipboardText().toLatin1(), received);
    }

    void contextMenuOffersCopyAndSelectAll()
    {
        ShownDisplay shown("some data\r\n");
        // The menu is created with no parent, so unique_ptr owns it. It is built before anything
        // is selected, so Copy is expected to be disabled.
        const std::unique_ptr<QMenu> empty(shown->createContextMenu(nullptr));
        QAction* copy = empty->findChild<QAction*>(QStringLiteral("copy"));
        QAction* selectAll = empty->findChild<QAction*>(QStringLiteral("select-all"));
        QVERIFY(copy && selectAll);
        QVERIFY(!copy->isEnabled());
        QVERIFY(selectAll->isEnabled());

        selectAll->trigger();
        // A second menu is built after Select All, so Copy is checked against the new selection.
        const std::unique_ptr<QMenu> selected(shown->createContextMenu(nullptr));
        QAction* copyNow = selected->findChild<QAction*>(QStringLiteral("copy"));
        QVERIFY(copyNow->isEnabled());
        QGuiApplication::clipboard()->clear();
        copyNow->trigger();
        QCOMPARE(clipboardText(), QStringLiteral("some data\r\n"));
    }

    void keysAndWheelScroll()
    {
        // One hundred lines stay under the trim limit, and a display that follows new data starts
        // scrolled to the bottom.
        ShownDisplay shown(numberedLines(0, 100));
        const int page = shown->visibleLineCount();
        // bottom is the first line of the last page; with 30 visible lines it is 70.
        const int bottom = 100 - page;
        QCOMPARE(shown->firstVisibleLine(), bottom);
        shown->setFocus();

        // Sends one key and returns the resulting top line, so each step can be checked on its
        // own.
        const auto press = [&](int key, Qt::KeyboardModifiers modifiers = {}) {
            QTest::keyClick(shown.display(), Qt::Key(key), modifiers);
            return shown->firstVisibleLine();
        };
        // Arrow keys move the view by one line and page keys by visibleLineCount; with a page of
        // 30 the tops go 69, 39, 0, 1, 31 and back to 70.
        QCOMPARE(press(Qt::Key_Up), bottom - 1);
        QCOMPARE(press(Qt::Key_PageUp), bottom - 1 - page);
        QCOMPARE(press(Qt::Key_Home, Qt::ControlModifier), 0);
        QCOMPARE(press(Qt::Key_Down), 1);
        QCOMPARE(press(Qt::Key_PageDown), 1 + page);
        QCOMPARE(press(Qt::Key_End, Qt::ControlModifier), bottom);
        // Typing changes nothing in a read-only display.
        QTest::keyClicks(shown.display(), QStringLiteral("typed"));
        // The whole buffer is compared, not only the view, so the check would catch typed text
        // appearing anywhere.
        QCOMPARE(shown->buffer().text(), numberedLines(0, 100));

        // An angle delta of +120 on the y axis is one notch away from the user, which scrolls
        // toward the top.
        QWheelEvent wheel(QPointF(10, 10), shown->viewport()->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 120),
            Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(shown->viewport(), &wheel);
        QVERIFY(shown->firstVisibleLine() < bottom);
    }

    void followsNewDataOnlyAtTheBottom()
    {
        // 240 lines, and 245 after the first append, are still under the trim limit.
        ShownDisplay shown(numberedLines(0, 240));
        QVERIFY(shown->followsNewData());
        shown->append(numberedLines(240, 5));
        shown->refresh();
        QCOMPARE(shown.lineText(shown->buffer().lineCount() - 1), std::string("line 244"));
        // While the display follows, the last line sits on the bottom row of the view.
        QCOMPARE(shown->firstVisibleLine(), shown->buffer().lineCount() - shown->visibleLineCount());

        // Scrolled up to line 150: appends and the trims they bring (19 lines above the view each
        // time) leave that line at the top.
        shown->verticalScrollBar()->setValue(150);
        // Moving the scroll bar away from the bottom turns following off.
        QVERIFY(!shown->followsNewData());
        const std::string top = shown.topLine();
        // Five bursts of ten lines take the total from 245 to 295, so trims happen during the
        // loop.
        for (int burst = 0; burst < 5; ++burst) {
            shown->append(numberedLines(245 + burst * 10, 10));
            shown->refresh();
            QCOMPARE(shown.topLine(), top);
        }
        // Trimmed lines above the view shift the index of the kept top line below 150, even though
        // its text is unchanged.
        QVERIFY(shown->firstVisibleLine() < 150);

        // Back at the bottom, it follows again.
        QTest::keyClick(shown.display(), Qt::Key_End, Qt::ControlModifier);
        QVERIFY(shown->followsNewData());
        shown->append("newest\r\n");
        shown->refresh();
        // The last visible row is firstVisibleLine + visibleLineCount − 1.
        QCOMPARE(shown.lineText(shown->firstVisibleLine() + shown->visibleLineCount() - 1), std::string("newest"));
    }

    void screenCatchesUpByFramesNotByAppends()
    {
        ShownDisplay shown("");
        // Counts range changes of the scroll bar as a measure of how often layout reaches the
        // screen.
        QSignalSpy scrolled(shown->verticalScrollBar(), &QScrollBar::rangeChanged);
        for (int line = 0; line < 50; ++line)
            shown->append(numberedLines(line, 1));
        // Nothing is laid out on the screen per append: one frame takes all fifty.
        QCOMPARE(scrolled.count(), 0);
        // QTRY_COMPARE runs the event loop until the frame arrives; the expected maximum assumes
        // that fifty lines overflow the view.
        QTRY_COMPARE(shown->verticalScrollBar()->maximum(), 50 - shown->visibleLineCount());
        // Exactly one range change shows that all fifty appends were laid out together.
        QCOMPARE(scrolled.count(), 1);
    }

    void paintsEachByteWhereTheBreakerPutsIt()
    {
        // The literal is split because a \x escape takes every hex digit that follows it, and "d"
        // would otherwise join the escape.
        ShownDisplay shown("ab\tc\x01" "d\x7f");
        const std::vector<GlyphRun> runs = shown->paintedRuns(0);
        QStringList glyphs;
        for (const GlyphRun& run : runs)
            glyphs << run.glyphs;
        // The tab ends a run, and each control byte gets a run of its own drawn as U+25AF.
        QCOMPARE(glyphs, (QStringList{"ab", "c", QStringLiteral("\u25af"), "d", QStringLiteral("\u25af")}));
        // The tab moved the pen to its stop; each run starts where the one before it ends.
        QVERIFY(runs[1].x - runs[0].x >= 80 - QFontMetricsF(shown->font()).horizontalAdvance(QStringLiteral("ab")));
        // Runs are strictly ordered from left to right.
        for (std::size_t run = 1; run < runs.size(); ++run)
            QVERIFY(runs[run].x > runs[run - 1].x);
    }

    void assistiveTechnologyReadsTheTextAsReceived()
    {
        ShownDisplay shown("alpha\r\n" + std::string(500, 'b') + "\rgamma");
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(shown.display());
        QVERIFY(accessible);
        // The role is EditableText even though the state marks the widget read-only, which is what
        // allows selection through this interface.
        QCOMPARE(accessible->role(), QAccessible::EditableText);
        QVERIFY(accessible->state().readOnly);
        QVERIFY(accessible->state().multiLine);
        QAccessibleTextInterface* text = accessible->textInterface();
        QVERIFY(text);

        const QString whole = QStringLiteral("alpha\r\n") + QString(500, QLatin1Char('b')) + QStringLiteral("\rgamma");
        // Every byte counts as one character, so the count is 7 + 500 + 6 = 513, and CR LF counts
        // as two.
        QCOMPARE(text->characterCount(), int(whole.size()));
        QCOMPARE(text->text(0, -1), whole);
        // Offsets 3 up to 9 cover "ha", the CR LF and two "b"s.
        QCOMPARE(text->text(3, 9), QStringLiteral("ha\r\nbb"));
        int start = 0;
        int end = 0;
        QCOMPARE(text->textAtOffset(2, QAccessible::WordBoundary, &start, &end), QStringLiteral("alpha"));

        // Sets selection index 0 to offsets 2 through 5, that is "pha".
        text->setSelection(0, 2, 5);
        QCOMPARE(text->selectionCount(), 1);
        text->selection(0, &start, &end);
        QCOMPARE((QList<int>{start, end}), (QList<int>{2, 5}));
        QCOMPARE(shown->selectedText(), std::string("pha"));
        // The caret sits at the end of the range that was set.
        QCOMPARE(text->cursorPosition(), 5);
        text->removeSelection(0);
        QCOMPARE(text->selectionCount(), 0);

        // A point on a character gives its offset back.
        const QRect rect = text->characterRect(1);
        QVERIFY(!rect.isEmpty());
        // The round trip from characterRect through offsetAtPoint must agree for the same
        // character.
        QCOMPARE(text->offsetAtPoint(rect.center()), 1);
    }

    void keysExtendTheSelectionFromTheCaret_data()
    {
        QTest::addColumn<int>("caret");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QByteArray>("selected");

        // "line one" CR LF | "line two" LF | "line three"; the caret before the "n" of "one".
        using Keys = QList<int>;
        // Offsets: "line one" is 0–7 with CR 8 and LF 9, "line two" is 10–17 with LF 18, and "line
        // three" is 19–28; caret 2 is before the "n" of "line".
        QTest::newRow("Shift+Right") << 2 << Keys{QKeySequence::SelectNextChar, QKeySequence::SelectNextChar}
                                     << QByteArray("ne");
        // Two steps left reach 0 and one step right reaches 1, so only offset 1 stays selected.
        QTest::newRow("Shift+Left and back") << 2 << Keys{QKeySequence::SelectPreviousChar, QKeySequence::SelectPreviousChar,
                                                       QKeySequence::SelectNextChar} << QByteArray("i");
        // Down keeps column 2 and lands at 12, giving offsets 2 to 12.
        QTest::newRow("Shift+Down keeps the column") << 2 << Keys{QKeySequence::SelectNextLine} << QByteArray("ne one\r\nli");
        // Down twice and then Up returns to offset 12, so the result matches a single Down.
        QTest::newRow("Shift+Down twice, Shift+Up") << 2 << Keys{QKeySequence::SelectNextLine, QKeySequence::SelectNextLine,
                                                          QKeySequence::SelectPreviousLine} << QByteArray("ne one\r\nli");
        QTest::newRow("Shift+End") << 2 << Keys{QKeySequence::SelectEndOfLine} << QByteArray("ne one");
        QTest::newRow("Shift+Home") << 2 << Keys{QKeySequence::SelectStartOfLine} << QByteArray("li");
        // The three lines fit in one page, so Page Down runs to the end at 29.
        QTest::newRow("Shift+Page Down") << 2 << Keys{QKeySequence::SelectNextPage} << QByteArray("ne one\r\nline two\nline three");
        QTest::newRow("Shift+Page Up") << 12 << Keys{QKeySequence::SelectPreviousPage} << QByteArray("line one\r\nli");
        QTest::newRow("Ctrl+Shift+End") << 12 << Keys{QKeySequence::SelectEndOfDocument} << QByteArray("ne two\nline three");
        QTest::newRow("Ctrl+Shift+Home") << 12 << Keys{QKeySequence::SelectStartOfDocument} << QByteArray("line one\r\nli");
        // A CR LF is one step, and it is copied as it came.
        QTest::newRow("Shift+Left over a CR LF") << 10 << Keys{QKeySequence::SelectPreviousChar} << QByteArray("\r\n");
        // From 18, two steps take the lone LF and the "l" after it.
        QTest::newRow("Shift+Right over an LF") << 18 << Keys{QKeySequence::SelectNextChar, QKeySequence::SelectNextChar}
                                                << QByteArray("\nl");
    }

    void keysExtendTheSelectionFromTheCaret()
    {
        QFETCH(int, caret);
        QFETCH(QList<int>, keys);
        QFETCH(QByteArray, selected);
        ShownDisplay shown("line one\r\nline two\nline three");
        // A click on a character's left half puts the caret before it.
        const QRect at = shown->characterRect(std::size_t(caret));
        // x is one pixel inside the character's left edge, which puts the caret before it.
        QTest::mouseClick(shown->viewport(), Qt::LeftButton, {}, QPoint(at.left() + 1, at.center().y()));
        QCOMPARE(shown->cursorOffset(), std::size_t(caret));
        // A plain click leaves an empty selection at the caret.
        QCOMPARE(shown->selectionStart(), shown->selectionEnd());
        shown->setFocus();
        for (const int key : keys)
            QTest::keySequence(shown.display(), QKeySequence::StandardKey(key));
        QCOMPARE(QByteArray::fromStdString(shown->selectedText()), selected);
        QGuiApplication::clipboard()->clear();
        QTest::keySequence(shown.display(), QKeySequence::Copy);
        // Copy must put the same bytes on the clipboard that selectedText reports.
        QCOMPARE(clipboardText().toLatin1(), selected);
    }

    void endOfAWrappedLineKeepsTheCaretOnIt()
    {
        // Eighty words wrap into several rows of one paragraph.
        ShownDisplay shown(numberedWords(80));
        QVERIFY(shown->buffer().lineCount() > 4);
        // Two pixels left of offset 0 puts the caret at the start.
        QTest::mouseClick(shown->viewport(), Qt::LeftButton, {}, pointAt(shown.display(), 0) - QPoint(2, 0));
        shown->setFocus();
        // Shift+End takes the whole first line, the blank that hangs at its end too; the caret
        // stays at that end, so Shift+Down goes on to the end of the second line.
        QTest::keySequence(shown.display(), QKeySequence::SelectEndOfLine);
        QCOMPARE(shown->selectedText(), std::string(shown->buffer().line(0).text));
        // The end of row 0 and the start of row 1 are the same offset, but the caret must be drawn
        // on row 0.
        QCOMPARE(shown->caretRect().top(), shown->characterRect(0).top());
        QTest::keySequence(shown.display(), QKeySequence::SelectEndOfLine);
        QTest::keySequence(shown.display(), QKeySequence::SelectNextLine);
        QTest::keySequence(shown.display(), QKeySequence::SelectEndOfLine);
        // Down from the end of row 0 lands on row 1, and End then reaches its end, so rows 0 and 1
        // are selected together.
        QCOMPARE(shown->selectedText(), std::string(shown->buffer().line(0).text) + std::string(shown->buffer().line(1).text));
    }

    void tripleClickSelectsALine()
    {
        ShownDisplay shown("alpha beta\r\n" + numberedWords(40) + "\nlast");
        // "alpha" spans 0–4 and a blank sits at 5, so offset 7 lies inside "beta".
        const QPoint onBeta = pointAt(shown.display(), 7);
        QTest::mouseDClick(shown->viewport(), Qt::LeftButton, {}, onBeta);
        QCOMPARE(shown->selectedText(), std::string("beta"));
        // A click right after the double-click counts as a triple click and takes the whole line
        // with its CR LF.
        QTest::mouseClick(shown->viewport(), Qt::LeftButton, {}, onBeta);
        QCOMPARE(shown->selectedText(), std::string("alpha beta\r\n"));

        // A wrapped line is the line as shown, without the rest of its paragraph.
        const QPoint onSecondPiece = pointAt(shown.display(), shown->buffer().offsetOf(TextPosition{2, 1}));
        QTest::mouseDClick(shown->viewport(), Qt::LeftButton, {}, onSecondPiece);
        QTest::mouseClick(shown->viewport(), Qt::LeftButton, {}, onSecondPiece);
        QCOMPARE(shown->selectedText(), std::string(shown->buffer().line(2).text));
    }

    void selectionHoldsItsTextThroughTrims()
    {
        // Words in a paragraph at the top, wrapped into pieces that the trims take away and join:
        // a selected word that stands stays selected, one that went leaves nothing selected.
        int kept = 0;
        int gone = 0;
        // Words 3, 7, …, 59: fifteen cases, each in a fresh window, spread through the paragraph
        // so that some are trimmed away and some are not.
        for (int word = 3; word < 60; word += 4) {
            ShownDisplay shown(numberedWords(60) + "\r\n" + numberedLines(0, 240));
            const std::string name = "w" + std::to_string(1000 + word);
            // The buffer text holds the bytes as received, so find gives the byte offsets the
            // selection uses.
            const std::size_t at = shown->buffer().text().find(name);
            shown->setSelection(at, at + name.size());
            // Thirty more lines push the total past the trim limit, so parts of the paragraph at
            // the top are removed.
            for (int append = 0; append < 3; ++append) {
                shown->append(numberedLines(240 + append * 10, 10));
                shown->refresh();
            }
            if (shown->buffer().text().find(name) != std::string::npos) {
                QCOMPARE(shown->selectedText(), name);
                ++kept;
            } else {
                QCOMPARE(shown->selectionStart(), shown->selectionEnd());
                ++gone;
            }
        }
        // Both outcomes must occur, or the loop did not exercise both rules.
        QVERIFY(kept > 0 && gone > 0);
    }

    void newFontBreaksAndPaintsAnew()
    {
        ShownDisplay shown(numberedWords(200));
        const int lines = shown->buffer().lineCount();
        QFont larger = shown->font();
        // Doubling the pixel size widens the glyphs, so fewer words fit in a row and the paragraph
        // needs more rows.
        larger.setPixelSize(2 * QFontInfo(larger).pixelSize());
        shown->setFont(larger);
        // No data arrives: the font alone brings the next frame.
        QTRY_VERIFY(shown->buffer().lineCount() > lines);
        // The scroll range must be recomputed from the new row count.
        QCOMPARE(shown->verticalScrollBar()->maximum(), shown->buffer().lineCount() - shown->visibleLineCount());
    }
};

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(DataDisplayTest)
#include "tst_datadisplay.moc"
