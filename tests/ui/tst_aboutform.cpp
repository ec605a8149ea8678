#include "tests/peers/peers.h"
#include "tests/support/testwindow.h"
#include "ui/taboutform.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

enum class Closer { OkButton, CloseBox, EscapeKey };

/// Opens the box modally (by `open`, else by exec()), calls `whileShown` once it is up, closes it
/// with `closer` and returns its result. If the closer fails to end the modal loop, a fallback
/// ends it with Accepted so the test fails rather than hangs.
int runModal(TAboutForm& box, Closer closer, const std::function<void()>& whileShown = {},
    const std::function<void()>& open = {})
{
    QTimer::singleShot(0, &box, [&box, closer, whileShown] {
        if (whileShown)
            whileShown();
        switch (closer) {
        case Closer::OkButton:
            QTest::mouseClick(box.BitBtn1, Qt::LeftButton);
            break;
        case Closer::CloseBox:
            box.close();
            break;
        case Closer::EscapeKey:
            QTest::keyClick(&box, Qt::Key_Escape);
            break;
        }
    });
    QTimer::singleShot(2000, &box, [&box] {
        if (box.isVisible())
            box.done(QDialog::Accepted);
    });
    if (!open)
        return box.exec();
    open();
    return box.result();
}

} // namespace

Q_DECLARE_METATYPE(Closer)

class AboutFormTest final : public QObject {
    Q_OBJECT

private slots:
    void window();
    void controls_data();
    void controls();
    void closesWithCancelResult_data();
    void closesWithCancelResult();
    void reopensCentredWithSameTexts();
    void menuOpensTheOneBoxEachTime();
    void dataArrivingWhileTheBoxIsOpenIsShown();
};

void AboutFormTest::window()
{
    TAboutForm box;
    QCOMPARE(box.windowTitle(), QStringLiteral("About Box"));
    QVERIFY(box.isModal());
    QVERIFY(!box.isVisible());
    QCOMPARE(box.size(), QSize(316, 265));
    QVERIFY(box.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(box.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(box.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QCOMPARE(box.font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(box.font().pixelSize(), 11);
}

void AboutFormTest::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("designed");
    QTest::addColumn<int>("pixelSize");

    QTest::newRow("maker's name") << "StaticText1" << "Varlith" << QRect(80, 56, 90, 33) << 24;
    QTest::newRow("trade mark") << "StaticText2" << "TM" << QRect(168, 56, 20, 17) << 11;
    QTest::newRow("company suffix") << "StaticText3" << "Inc." << QRect(208, 56, 41, 33) << 24;
    QTest::newRow("release notice") << "StaticText4" << "Copyright 2026" << QRect(112, 104, 111, 24)
                                    << 16;
    QTest::newRow("version") << "StaticText5" << "v1.0b" << QRect(144, 144, 31, 17) << 11;
    QTest::newRow("OK button") << "BitBtn1" << "OK" << QRect(128, 200, 75, 25) << 11;
}

void AboutFormTest::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QRect, designed);
    QFETCH(int, pixelSize);

    TAboutForm box;
    const QList<QWidget*> members = {box.StaticText1, box.StaticText2, box.StaticText3,
        box.StaticText4, box.StaticText5, box.BitBtn1};
    auto* control = box.findChild<QWidget*>(name);
    QVERIFY(control);
    QVERIFY(members.contains(control));
    QCOMPARE(control->parentWidget(), &box);
    QCOMPARE(control->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(control->font().pixelSize(), pixelSize);

    if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), text);
        QCOMPARE(button->geometry(), designed);
        return;
    }
    auto* label = qobject_cast<QLabel*>(control);
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    // A static text keeps its designed place and height; it may only grow to the right, to fit a
    // substituted font that is wider than the designed one.
    const QRect actual = label->geometry();
    QCOMPARE(actual.topLeft(), designed.topLeft());
    QCOMPARE(actual.height(), designed.height());
    QVERIFY(actual.width() >= designed.width());
    QVERIFY2(actual.width() >= label->fontMetrics().horizontalAdvance(text), "the text is clipped");
}

void AboutFormTest::closesWithCancelResult_data()
{
    QTest::addColumn<Closer>("closer");
    QTest::newRow("OK button") << Closer::OkButton;
    QTest::newRow("title bar's close box") << Closer::CloseBox;
    QTest::newRow("Escape key") << Closer::EscapeKey;
}

void AboutFormTest::closesWithCancelResult()
{
    QFETCH(Closer, closer);
    TAboutForm box;
    bool wasShown = false;
    QCOMPARE(runModal(box, closer, [&box, &wasShown] { wasShown = box.isVisible(); }),
        int(QDialog::Rejected));
    QVERIFY(wasShown);
    QVERIFY(!box.isVisible());
}

void AboutFormTest::reopensCentredWithSameTexts()
{
    TAboutForm box;
    const QPoint screenCentre = box.screen()->availableGeometry().center();
    const QStringList expected = {"Varlith", "TM", "Inc.", "Copyright 2026", "v1.0b", "OK"};

    for (int opening = 1; opening <= 2; ++opening) {
        QStringList texts;
        QPoint centre;
        runModal(box, Closer::OkButton, [&] {
            for (QLabel* label : {box.StaticText1, box.StaticText2, box.StaticText3, box.StaticText4,
                     box.StaticText5})
                texts << label->text();
            texts << box.BitBtn1->text();
            centre = box.frameGeometry().center();
            // Where the operator leaves it must not decide where it opens next time.
            box.move(0, 0);
        });
        QCOMPARE(texts, expected);
        QVERIFY2((centre - screenCentre).manhattanLength() <= 2,
            qPrintable(QStringLiteral("opening %1 centred at %2,%3")
                           .arg(opening)
                           .arg(centre.x())
                           .arg(centre.y())));
    }
}

void AboutFormTest::menuOpensTheOneBoxEachTime()
{
    TestWindow window;
    QVERIFY(AboutForm);
    QVERIFY(!AboutForm->isVisible());
    for (int opening = 1; opening <= 2; ++opening) {
        QWidget* shown = nullptr;
        const int result = runModal(*AboutForm, Closer::OkButton,
            [&shown] { shown = QApplication::activeModalWidget(); }, [&window] { window->About1->trigger(); });
        QCOMPARE(shown, static_cast<QWidget*>(AboutForm));
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(!AboutForm->isVisible());
    }
}

void AboutFormTest::dataArrivingWhileTheBoxIsOpenIsShown()
{
    TestWindow window;
    const std::uint16_t port = window.listenUdpOnFreePort();
    QVERIFY(port);
    bool shownWhileOpen = false;
    runModal(*AboutForm, Closer::OkButton, [&] {
        peers::UdpPeer().sendTo(port, "while open");
        shownWhileOpen = waitUntil([&] { return window->displayText() == "while open"; }) && AboutForm->isVisible();
    }, [&window] { window->About1->trigger(); });
    QVERIFY(shownWhileOpen);
}

QTEST_MAIN(AboutFormTest)
#include "tst_aboutform.moc"
