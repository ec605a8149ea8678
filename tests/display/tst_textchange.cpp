#include "display/linebuffer.h"
#include "display/textchange.h"

#include <QTest>

#include <random>
#include <string>
#include <vector>

namespace {

/// What a listener believes after each change, applied in turn to what it had; fails the test if
/// a change says something went that was not there.
std::string applied(std::string text, const std::vector<TextChange>& changes)
{
    for (const TextChange& change : changes) {
        if (text.compare(change.position, change.removed.size(), change.removed) != 0) {
            QTest::qFail("a change removes what was not there", __FILE__, __LINE__);
            return {};
        }
        text.replace(change.position, change.removed.size(), change.inserted);
    }
    return text;
}

} // namespace

class TextChangeTest final : public QObject {
    Q_OBJECT

private slots:
    void describesTheChangeWithFewCharacters_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<int>("appended");
        QTest::addColumn<int>("mostTold");

        const QByteArray body = QByteArray("middle that stays ").repeated(20);
        QTest::newRow("nothing changed") << QByteArray("same") << QByteArray("same") << 0 << 0;
        QTest::newRow("only appended") << QByteArray("head ") << QByteArray("head tail") << 4 << 4;
        // Lines went near the top and new text came at the end: told as two small changes, not
        // one from the top to the end.
        QTest::newRow("a trim and an append") << QByteArray("L0\nL1\nL2\nL3\n") + body << QByteArray("L0\nL2\n") + body + "new"
                                              << 3 << 11;
        QTest::newRow("a trim alone") << QByteArray("L0\nL1\nL2\n") + body << QByteArray("L0\nL2\n") + body << 0 << 3;
        QTest::newRow("what was appended trimmed again") << QByteArray("a\nb\n") << QByteArray("a\nc") << 2 << 4;
        QTest::newRow("more appended than there is") << QByteArray("old") << QByteArray("new") << 10 << 6;
        QTest::newRow("cleared") << body << QByteArray() << 0 << int(body.size());
    }

    void describesTheChangeWithFewCharacters()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(int, appended);
        QFETCH(int, mostTold);
        const std::vector<TextChange> changes = describeChange(before.toStdString(), after.toStdString(), std::size_t(appended));
        QCOMPARE(QByteArray::fromStdString(applied(before.toStdString(), changes)), after);
        QVERIFY2(toldCharacters(changes) <= std::size_t(mostTold), qPrintable(QString::number(toldCharacters(changes))));
    }

    void followsTheDisplayThroughTrims()
    {
        // Frames of a few appends each, with the trims they bring: what a listener is told keeps
        // its text the display's, and costs about what changed, not the whole text.
        Advances advances;
        advances.of.fill(10);
        advances.of[' '] = 4;
        LineBuffer buffer(LineBreaker(advances, 200));
        std::mt19937 random(16);
        std::string listener;
        std::size_t allAppended = 0;
        for (int frame = 0; frame < 200; ++frame) {
            std::size_t appended = 0;
            for (int append = std::uniform_int_distribution<int>(0, 3)(random); append > 0; --append) {
                std::string text;
                for (int word = std::uniform_int_distribution<int>(1, 40)(random); word > 0; --word)
                    text += std::string(std::uniform_int_distribution<std::size_t>(1, 12)(random), 'a' + char(word % 26))
                        + (word % 7 == 0 ? "\r\n" : " ");
                buffer.append(text);
                appended += text.size();
                allAppended += text.size();
            }
            buffer.applyCeiling();
            const std::string now = buffer.text();
            const std::vector<TextChange> changes = describeChange(listener, now, appended);
            listener = applied(listener, changes);
            QCOMPARE(listener, now);
            QVERIFY(toldCharacters(changes) <= 3 * appended + 2000);
        }
        // The trims took away lines all along.
        QVERIFY(buffer.lineCount() > 200);
        QVERIFY(buffer.characterCount() < allAppended / 2);
    }
};

QTEST_APPLESS_MAIN(TextChangeTest)
#include "tst_textchange.moc"
