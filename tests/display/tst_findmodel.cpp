#include "display/findmodel.h"
#include "display/linebuffer.h"

#include <QTest>

#include <random>
#include <string>
#include <vector>

namespace {

// Ten units a character, a line 104 wide: ten characters a line, so that a paragraph wraps into
// many lines and a trim's deletions cut pieces out of it.
LineBreaker narrowBreaker()
{
    Advances advances;
    advances.of.fill(10);
    advances.of[' '] = 4;
    advances.tabStop = 40;
    return LineBreaker(advances, 104);
}

char lower(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    const bool upper = (byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7);
    return static_cast<char>(upper ? byte + 0x20 : byte);
}

/// Every place where the query occurs, found the obvious way.
std::vector<FindModel::Match> everyMatch(std::string text, std::string query, bool matchCase)
{
    if (!matchCase) {
        for (char& c : text)
            c = lower(c);
        for (char& c : query)
            c = lower(c);
    }
    std::vector<FindModel::Match> matches;
    for (std::size_t at = text.find(query); !query.empty() && at != std::string::npos; at = text.find(query, at + 1))
        matches.push_back(FindModel::Match{at, at + query.size()});
    return matches;
}

std::vector<FindModel::Match> matchesOf(const FindModel& model)
{
    std::vector<FindModel::Match> matches;
    for (std::size_t index = 0; index < model.count(); ++index)
        matches.push_back(model.match(index));
    return matches;
}

/// Fails the test, saying where, when the model's matches are not those of the buffer's text.
void expectMatches(const FindModel& model, const LineBuffer& buffer, const std::string& where)
{
    const std::vector<FindModel::Match> expected = everyMatch(buffer.text(), model.query(), model.matchCase());
    const std::vector<FindModel::Match> found = matchesOf(model);
    QVERIFY2(found == expected,
        (where + ": " + std::to_string(found.size()) + " matches, " + std::to_string(expected.size()) + " expected")
            .c_str());
}

/// Words of the letters a and b, some of them long enough to wrap, now and then a line break.
std::string randomPiece(std::mt19937& random)
{
    std::string piece;
    const int words = 1 + static_cast<int>(random() % 6);
    for (int word = 0; word < words; ++word) {
        const int letters = 1 + static_cast<int>(random() % 14);
        for (int letter = 0; letter < letters; ++letter)
            piece += random() % 2 ? 'a' : 'b';
        piece += random() % 7 == 0 ? "\r\n" : " ";
    }
    return piece;
}

} // namespace

class FindModelTest final : public QObject {
    Q_OBJECT

private slots:
    void findsWhatTheTextHolds_data()
    {
        QTest::addColumn<QStringList>("appends");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<int>("count");

        QTest::newRow("in one append") << QStringList{"one two one\r\nthree one"} << "one" << false << 3;
        // A match that arrives in pieces is found once it is whole.
        QTest::newRow("split across appends") << QStringList{"xxon", "e one o", "", "n", "e"} << "one" << false << 3;
        QTest::newRow("either case, Latin-1 letters too")
            << QStringList{QString::fromLatin1("\xC9" "COLE \xE9" "cole Ecole")} << QString::fromLatin1("\xE9" "cole")
            << false << 2;
        QTest::newRow("case matched") << QStringList{"One one ONE"} << "one" << true << 1;
        QTest::newRow("overlapping") << QStringList{"aaaa"} << "aa" << false << 3;
        QTest::newRow("across a line break") << QStringList{"ab\r", "\ncd\rab\r\ncd"} << "b\r\nc" << false << 2;
        QTest::newRow("nothing for an empty query") << QStringList{"text"} << "" << false << 0;
    }

    void findsWhatTheTextHolds()
    {
        QFETCH(QStringList, appends);
        QFETCH(QString, query);
        QFETCH(bool, matchCase);
        QFETCH(int, count);
        LineBuffer buffer(narrowBreaker());
        FindModel model(buffer);
        model.setQuery(query.toLatin1().toStdString(), matchCase);
        for (const QString& append : appends) {
            buffer.append(append.toLatin1().toStdString());
            model.update();
            expectMatches(model, buffer, "after \"" + append.toStdString() + "\"");
        }
        QCOMPARE(model.count(), std::size_t(count));
    }

    // Trims cut wrapped pieces out of paragraphs, which brings together characters that stood
    // apart: matches whose characters went disappear, and those that the joins make appear.
    void followsTrimsAndTheCeiling_data()
    {
        QTest::addColumn<unsigned>("seed");
        QTest::addColumn<QString>("query");

        for (unsigned seed = 1; seed <= 6; ++seed) {
            QTest::addRow("seed %u, ab", seed) << seed << "ab";
            QTest::addRow("seed %u, bbab", seed) << seed << "bbab";
        }
    }

    void followsTrimsAndTheCeiling()
    {
        QFETCH(unsigned, seed);
        QFETCH(QString, query);
        LineBuffer buffer(narrowBreaker(), LineBuffer::Limits{30, 5, 80, 4096});
        FindModel model(buffer);
        model.setQuery(query.toStdString(), false);
        std::mt19937 random(seed);
        for (int append = 0; append < 400; ++append) {
            buffer.append(randomPiece(random));
            // A frame now and then: several appends and their trims between two updates.
            if (random() % 3 != 0)
                continue;
            buffer.applyCeiling();
            model.update();
            expectMatches(model, buffer, "after append " + std::to_string(append));
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY(buffer.joins() > 0);
    }

    // An update reads the text that arrived and the few lines at the top that trims cut, not the
    // whole text again.
    void readsOnlyWhatChanged()
    {
        LineBuffer buffer(narrowBreaker(), LineBuffer::Limits{2000, 19, 10000, std::size_t(2) << 20});
        FindModel model(buffer);
        model.setQuery("ab", false);
        std::mt19937 random(7);
        // Past the threshold, where each append brings a trim.
        while (buffer.lineCount() <= 2000)
            buffer.append(randomPiece(random));
        model.update();
        QCOMPARE(model.charactersScanned(), std::uint64_t(buffer.characterCount()));

        for (int round = 0; round < 50; ++round) {
            const std::uint64_t before = model.charactersScanned();
            const std::string piece = randomPiece(random);
            buffer.append(piece);
            model.update();
            // The new text, the query's length before it, and the top lines a trim cut: some
            // forty lines of ten characters and a break.
            QVERIFY2(model.charactersScanned() - before <= piece.size() + 1 + 600,
                std::to_string(model.charactersScanned() - before).c_str());
        }
        expectMatches(model, buffer, "at the end");
    }

    void namesAMatchByItsPlace()
    {
        LineBuffer buffer(narrowBreaker());
        FindModel model(buffer);
        model.setQuery("ab", true);
        buffer.append("xab ab\r\nab");
        model.update();
        QCOMPARE(model.count(), std::size_t(3));
        QCOMPARE(model.firstFrom(0), std::size_t(0));
        QCOMPARE(model.firstFrom(2), std::size_t(1));
        QCOMPARE(model.firstFrom(9), std::size_t(3));
        QCOMPARE(model.indexOf(4, 6), std::optional<std::size_t>(1));
        QCOMPARE(model.indexOf(4, 5), std::nullopt);
        QCOMPARE(model.indexOf(3, 5), std::nullopt);
    }
};

QTEST_APPLESS_MAIN(FindModelTest)
#include "tst_findmodel.moc"
