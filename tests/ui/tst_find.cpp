#include "display/datadisplay.h"
#include "display/findbar.h"
#include "tests/support/activewindow.h"
#include "tests/support/numberedlines.h"
#include "tests/support/testwindow.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace {

std::size_t occurrences(const std::string& text, const std::string& word)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

/// A shown window whose display holds `text` and has the keyboard.
class FindWindow {
public:
    explicit FindWindow(const std::string& text)
    {
        window_->appendToDisplay(text);
        window_->refreshDisplay();
        QVERIFY(showAndActivate(window_.window()));
        display()->setFocus();
    }

    DataDisplay* display() { return window_->DataRichEdit; }
    QLineEdit* field() { return display()->findBar()->field(); }
    QString count() { return display()->findBar()->countText(); }
    std::string selected() { return display()->selectedText(); }
    /// The number of the line the selection starts on.
    std::string selectedLine()
    {
        const std::string text = display()->buffer().text();
        const std::size_t start = text.rfind("line ", display()->selectionStart());
        return text.substr(start + 5, text.find(' ', start + 5) - start - 5);
    }
    void type(const QString& text) { QTest::keyClicks(field(), text); }
    void key(QKeySequence::StandardKey key) { QTest::keySequence(QApplication::focusWidget(), key); }
    void key(int key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers); }

private:
    TestWindow window_;
};

} // namespace

class FindTest final : public QObject {
    Q_OBJECT

private slots:
    // Typing selects the nearest match from the view's top on; Enter and F3 go on, Shift goes
    // back, both round the ends; "n of m" says where the selection stands.
    void keysGoFromMatchToMatch()
    {
        FindWindow shown(numberedLines(0, 100, "Alpha beta"));
        const QRect outside = shown.display()->geometry();
        shown.display()->verticalScrollBar()->setValue(40);

        shown.key(QKeySequence::Find);
        QVERIFY(shown.display()->findBar()->isVisible());
        QCOMPARE(QApplication::focusWidget(), shown.field());
        QCOMPARE(shown.display()->geometry(), outside);
        shown.type(QStringLiteral("alpha"));
        QCOMPARE(shown.selected(), std::string("Alpha"));
        QCOMPARE(shown.selectedLine(), std::string("40"));
        QCOMPARE(shown.count(), QStringLiteral("41 of 100"));

        shown.key(Qt::Key_Return);
        QCOMPARE(shown.selectedLine(), std::string("41"));
        shown.key(QKeySequence::FindNext);
        QCOMPARE(shown.selectedLine(), std::string("42"));
        shown.key(Qt::Key_Return, Qt::ShiftModifier);
        shown.key(QKeySequence::FindPrevious);
        QCOMPARE(shown.selectedLine(), std::string("40"));
        QCOMPARE(shown.count(), QStringLiteral("41 of 100"));

        // The match scrolls into view, and the ends go round.
        shown.key(QKeySequence::Find);
        shown.type(QStringLiteral("line 99 "));
        QCOMPARE(shown.count(), QStringLiteral("1 of 1"));
        shown.key(Qt::Key_Return);
        QCOMPARE(shown.count(), QStringLiteral("1 of 1"));
        const int line = shown.display()->buffer().positionAt(shown.display()->selectionStart()).line;
        QVERIFY(line >= shown.display()->firstVisibleLine());
        QVERIFY(line < shown.display()->firstVisibleLine() + shown.display()->visibleLineCount());

        // Escape closes the bar and gives the keyboard back; the match stays selected.
        shown.key(QKeySequence::Cancel);
        QVERIFY(!shown.display()->findBar()->isVisible());
        QCOMPARE(QApplication::focusWidget(), shown.display());
        QCOMPARE(shown.selected(), std::string("line 99 "));
        QCOMPARE(shown.display()->geometry(), outside);
    }

    void caseIsMatchedOnlyWhenAsked_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<QString>("count");

        QTest::newRow("any case") << "ALPHA" << false << "1 of 3";
        QTest::newRow("case matched") << "ALPHA" << true << "1 of 1";
        QTest::newRow("Latin-1 letters, any case") << QString::fromLatin1("\xC9T\xC9") << false << "1 of 2";
        QTest::newRow("beyond Latin-1, nowhere") << QStringLiteral("\u20AC") << false << "0 of 0";
    }

    void caseIsMatchedOnlyWhenAsked()
    {
        QFETCH(QString, query);
        QFETCH(bool, matchCase);
        QFETCH(QString, count);
        FindWindow shown("alpha Alpha ALPHA \xC9t\xE9 \xE9T\xC9 ete \x80");
        shown.display()->openFind();
        for (QToolButton* button : shown.display()->findBar()->findChildren<QToolButton*>()) {
            if (matchCase && button->accessibleName() == QLatin1String("Match case"))
                QTest::mouseClick(button, Qt::LeftButton);
        }
        // Set rather than typed: the keyboard of the test knows no euro sign.
        shown.field()->setText(query);
        QCOMPARE(shown.count(), count);
    }

    // The match is the display's selection: Copy takes it, from the display or from the field,
    // and assistive technology reads it as the selection.
    void theMatchIsTheSelection()
    {
        FindWindow shown(numberedLines(0, 10, "needle in hay"));
        shown.display()->openFind();
        shown.type(QStringLiteral("NEEDLE"));
        shown.key(Qt::Key_Return);
        QCOMPARE(shown.count(), QStringLiteral("2 of 10"));
        const std::size_t start = shown.display()->buffer().text().find("needle", 20);

        QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(shown.display())->textInterface();
        int from = 0;
        int to = 0;
        text->selection(0, &from, &to);
        QCOMPARE((QList<int>{from, to}), (QList<int>{int(start), int(start + 6)}));
        QCOMPARE(text->text(from, to), QStringLiteral("needle"));

        QGuiApplication::clipboard()->clear();
        shown.key(QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("needle"));
        shown.key(QKeySequence::Cancel);
        QGuiApplication::clipboard()->clear();
        shown.key(QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("needle"));
    }

    // While lines arrive and trims take lines away, the count is the text's and the selected
    // match keeps its text; once its line is trimmed away, it is gone and no match is current.
    void matchesFollowTrims()
    {
        FindWindow shown(numberedLines(0, 240, "needle"));
        DataDisplay* display = shown.display();
        display->verticalScrollBar()->setValue(0);
        display->openFind();
        shown.type(QStringLiteral("needle"));
        for (int step = 0; step < 5; ++step)
            shown.key(Qt::Key_Return);
        QCOMPARE(shown.selectedLine(), std::string("5"));
        QCOMPARE(shown.count(), QStringLiteral("6 of 240"));

        bool wentAway = false;
        for (int burst = 0; burst < 12; ++burst) {
            display->append(numberedLines(240 + burst * 10, 10, "needle"));
            display->refresh();
            const std::string text = display->buffer().text();
            QCOMPARE(display->matchCount(), occurrences(text, "needle"));
            if (text.find("line 5 needle") != std::string::npos) {
                QCOMPARE(shown.selected(), std::string("needle"));
                QCOMPARE(shown.selectedLine(), std::string("5"));
                QCOMPARE(shown.count(), QStringLiteral("%1 of %2").arg(display->currentMatch()).arg(display->matchCount()));
            } else {
                wentAway = true;
                QCOMPARE(display->currentMatch(), std::size_t(0));
                QCOMPARE(shown.count(), QStringLiteral("0 of %1").arg(display->matchCount()));
            }
        }
        QVERIFY(wentAway);
        // Next goes on from the view's top.
        shown.key(Qt::Key_Return);
        QCOMPARE(shown.selected(), std::string("needle"));
    }

    // Appends between two frames change nothing the bar shows; the frame brings the count.
    void countFollowsByFrames()
    {
        FindWindow shown(numberedLines(0, 10, "needle"));
        shown.display()->openFind();
        shown.type(QStringLiteral("needle"));
        QCOMPARE(shown.count(), QStringLiteral("1 of 10"));
        for (int line = 10; line < 30; ++line)
            shown.display()->append(numberedLines(line, 1, "needle"));
        QCOMPARE(shown.count(), QStringLiteral("1 of 10"));
        QTRY_COMPARE(shown.count(), QStringLiteral("1 of 30"));
    }
};

QTEST_MAIN(FindTest)
#include "tst_find.moc"
