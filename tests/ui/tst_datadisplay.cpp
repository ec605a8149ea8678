#include "tests/support/testwindow.h"
#include "display/datadisplay.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <string>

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
    return QGuiApplication::clipboard()->text();
}

/// The middle of the character at an offset, in the viewport.
QPoint pointAt(DataDisplay* display, std::size_t offset)
{
    return display->characterRect(offset).center();
}

/// The display of a real window, shown and up to date with `text`.
class ShownDisplay {
public:
    explicit ShownDisplay(const std::string& text)
    {
        display()->append(text);
        display()->refresh();
    }
    DataDisplay* display() { return window_->DataRichEdit; }
    DataDisplay* operator->() { return display(); }

    std::string lineText(int index) { return display()->buffer().line(index).text; }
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
        ShownDisplay shown("first\r\nsecond\nthird\rfourth");
        // From the left half of the "r" of "first" to the right half of the "h" of "fourth",
        // dragged across the lone LF and CR.
        QTest::mousePress(shown->viewport(), Qt::LeftButton, {}, pointAt(shown.display(), 2) - QPoint(2, 0));
        QTest::mouseMove(shown->viewport(), pointAt(shown.display(), 25) + QPoint(2, 0));
        QTest::mouseRelease(shown->viewport(), Qt::LeftButton, {}, pointAt(shown.display(), 25) + QPoint(2, 0));
        QCOMPARE(QByteArray::fromStdString(shown->selectedText()), QByteArray("rst\r\nsecond\nthird\rfourth"));

        // Shift and a click moves the end the operator holds.
        QTest::mouseClick(shown->viewport(), Qt::LeftButton, Qt::ShiftModifier, pointAt(shown.display(), 9) + QPoint(2, 0));
        QCOMPARE(QByteArray::fromStdString(shown->selectedText()), QByteArray("rst\r\nsec"));
    }

    void doubleClickSelectsAWordAcrossItsWrap()
    {
        const std::string word(300, 'w');
        ShownDisplay shown("head " + word + " tail");
        QVERIFY(shown->buffer().lineCount() > 3);
        // A click on a middle piece of the word takes the whole word, and the blanks stay out.
        QTest::mouseDClick(shown->viewport(), Qt::LeftButton, {}, pointAt(shown.display(), 150));
        QCOMPARE(shown->selectedText(), word);
        QTest::mouseDClick(shown->viewport(), Qt::LeftButton, {}, pointAt(shown.display(), 2));
        QCOMPARE(shown->selectedText(), std::string("head"));
    }

    void copyGivesTheTextAsReceived_data()
    {
        QTest::addColumn<QByteArray>("received");
        QTest::newRow("breaks of every kind") << QByteArray("a\r\nb\nc\rd\r\n");
        // Wrapped pieces join again: no break is invented at a wrap.
        QTest::newRow("one long line") << QByteArray(2000, 'x');
        QTest::newRow("control characters and Latin-1") << QByteArray("\x01\x02\tx\x7f\x85\xe9\xff");
    }

    void copyGivesTheTextAsReceived()
    {
        QFETCH(QByteArray, received);
        ShownDisplay shown(received.toStdString());
        QGuiApplication::clipboard()->clear();
        shown->setFocus();
        QTest::keySequence(shown.display(), QKeySequence::SelectAll);
        QTest::keySequence(shown.display(), QKeySequence::Copy);
        QCOMPARE(clipboardText().toLatin1(), received);
    }

    void contextMenuOffersCopyAndSelectAll()
    {
        ShownDisplay shown("some data\r\n");
        const std::unique_ptr<QMenu> empty(shown->createContextMenu(nullptr));
        QAction* copy = empty->findChild<QAction*>(QStringLiteral("copy"));
        QAction* selectAll = empty->findChild<QAction*>(QStringLiteral("select-all"));
        QVERIFY(copy && selectAll);
        QVERIFY(!copy->isEnabled());
        QVERIFY(selectAll->isEnabled());

        selectAll->trigger();
        const std::unique_ptr<QMenu> selected(shown->createContextMenu(nullptr));
        QAction* copyNow = selected->findChild<QAction*>(QStringLiteral("copy"));
        QVERIFY(copyNow->isEnabled());
        QGuiApplication::clipboard()->clear();
        copyNow->trigger();
        QCOMPARE(clipboardText(), QStringLiteral("some data\r\n"));
    }

    void keysAndWheelScroll()
    {
        ShownDisplay shown(numberedLines(0, 100));
        const int page = shown->visibleLineCount();
        const int bottom = 100 - page;
        QCOMPARE(shown->firstVisibleLine(), bottom);
        shown->setFocus();

        const auto press = [&](int key, Qt::KeyboardModifiers modifiers = {}) {
            QTest::keyClick(shown.display(), Qt::Key(key), modifiers);
            return shown->firstVisibleLine();
        };
        QCOMPARE(press(Qt::Key_Up), bottom - 1);
        QCOMPARE(press(Qt::Key_PageUp), bottom - 1 - page);
        QCOMPARE(press(Qt::Key_Home, Qt::ControlModifier), 0);
        QCOMPARE(press(Qt::Key_Down), 1);
        QCOMPARE(press(Qt::Key_PageDown), 1 + page);
        QCOMPARE(press(Qt::Key_End, Qt::ControlModifier), bottom);
        // Typing changes nothing in a read-only display.
        QTest::keyClicks(shown.display(), QStringLiteral("typed"));
        QCOMPARE(shown->buffer().text(), numberedLines(0, 100));

        QWheelEvent wheel(QPointF(10, 10), shown->viewport()->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 120),
            Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(shown->viewport(), &wheel);
        QVERIFY(shown->firstVisibleLine() < bottom);
    }

    void followsNewDataOnlyAtTheBottom()
    {
        ShownDisplay shown(numberedLines(0, 240));
        QVERIFY(shown->followsNewData());
        shown->append(numberedLines(240, 5));
        shown->refresh();
        QCOMPARE(shown.lineText(shown->buffer().lineCount() - 1), std::string("line 244"));
        QCOMPARE(shown->firstVisibleLine(), shown->buffer().lineCount() - shown->visibleLineCount());

        // Scrolled up to line 150: appends and the trims they bring (19 lines above the view each
        // time) leave that line at the top.
        shown->verticalScrollBar()->setValue(150);
        QVERIFY(!shown->followsNewData());
        const std::string top = shown.topLine();
        for (int burst = 0; burst < 5; ++burst) {
            shown->append(numberedLines(245 + burst * 10, 10));
            shown->refresh();
            QCOMPARE(shown.topLine(), top);
        }
        QVERIFY(shown->firstVisibleLine() < 150);

        // Back at the bottom, it follows again.
        QTest::keyClick(shown.display(), Qt::Key_End, Qt::ControlModifier);
        QVERIFY(shown->followsNewData());
        shown->append("newest\r\n");
        shown->refresh();
        QCOMPARE(shown.lineText(shown->firstVisibleLine() + shown->visibleLineCount() - 1), std::string("newest"));
    }

    void screenCatchesUpByFramesNotByAppends()
    {
        ShownDisplay shown("");
        QSignalSpy scrolled(shown->verticalScrollBar(), &QScrollBar::rangeChanged);
        for (int line = 0; line < 50; ++line)
            shown->append(numberedLines(line, 1));
        // Nothing is laid out on the screen per append: one frame takes all fifty.
        QCOMPARE(scrolled.count(), 0);
        QTRY_COMPARE(shown->verticalScrollBar()->maximum(), 50 - shown->visibleLineCount());
        QCOMPARE(scrolled.count(), 1);
    }

    void paintsEachByteWhereTheBreakerPutsIt()
    {
        ShownDisplay shown("ab\tc\x01" "d\x7f");
        const std::vector<GlyphRun> runs = shown->paintedRuns(0);
        QStringList glyphs;
        for (const GlyphRun& run : runs)
            glyphs << run.glyphs;
        QCOMPARE(glyphs, (QStringList{"ab", "c", QStringLiteral("\u25af"), "d", QStringLiteral("\u25af")}));
        // The tab moved the pen to its stop; each run starts where the one before it ends.
        QVERIFY(runs[1].x - runs[0].x >= 80 - QFontMetricsF(shown->font()).horizontalAdvance(QStringLiteral("ab")));
        for (std::size_t run = 1; run < runs.size(); ++run)
            QVERIFY(runs[run].x > runs[run - 1].x);
    }

    void assistiveTechnologyReadsTheTextAsReceived()
    {
        ShownDisplay shown("alpha\r\n" + std::string(500, 'b') + "\rgamma");
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(shown.display());
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::EditableText);
        QVERIFY(accessible->state().readOnly);
        QVERIFY(accessible->state().multiLine);
        QAccessibleTextInterface* text = accessible->textInterface();
        QVERIFY(text);

        const QString whole = QStringLiteral("alpha\r\n") + QString(500, QLatin1Char('b')) + QStringLiteral("\rgamma");
        QCOMPARE(text->characterCount(), int(whole.size()));
        QCOMPARE(text->text(0, -1), whole);
        QCOMPARE(text->text(3, 9), QStringLiteral("ha\r\nbb"));
        int start = 0;
        int end = 0;
        QCOMPARE(text->textAtOffset(2, QAccessible::WordBoundary, &start, &end), QStringLiteral("alpha"));

        text->setSelection(0, 2, 5);
        QCOMPARE(text->selectionCount(), 1);
        text->selection(0, &start, &end);
        QCOMPARE((QList<int>{start, end}), (QList<int>{2, 5}));
        QCOMPARE(shown->selectedText(), std::string("pha"));
        QCOMPARE(text->cursorPosition(), 5);
        text->removeSelection(0);
        QCOMPARE(text->selectionCount(), 0);

        // A point on a character gives its offset back.
        const QRect rect = text->characterRect(1);
        QVERIFY(!rect.isEmpty());
        QCOMPARE(text->offsetAtPoint(rect.center()), 1);
    }
};

QTEST_MAIN(DataDisplayTest)
#include "tst_datadisplay.moc"
