/*
 * Checks that NeedleSearch::placesIn returns every start of the needle in a text, overlapping
 * starts included. Hand-picked cases cover overlaps, repeats within the needle, a match cut off at
 * the text's end, NUL and high bytes, and an empty needle. A seeded random test then compares it
 * with placesTriedOneByOne.
 */
#include "display/needlesearch.h"

#include <QTest>

#include <random>

namespace {

/// Every start tried, the obvious way.
std::vector<std::size_t> placesTriedOneByOne(std::string_view needle, std::string_view text)
{
    std::vector<std::size_t> found;
    // Testing at + size <= text.size() never subtracts from a shorter text; an empty needle finds
    // nothing, as the empty-needle case expects.
    for (std::size_t at = 0; !needle.empty() && at + needle.size() <= text.size(); ++at) {
        if (text.substr(at, needle.size()) == needle)
            found.push_back(at);
    }
    return found;
}

} // namespace

class NeedleSearchTest final : public QObject {
    Q_OBJECT

private slots:
    void findsEveryPlace_data()
    {
        QTest::addColumn<QByteArray>("needle");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<int>>("places");

        // A match skips none of the bytes it covered, so "aa" in "aaaa" starts at 0, 1 and 2.
        QTest::newRow("overlapping") << QByteArray("aa") << QByteArray("aaaa") << QList<int>{0, 1, 2};
        QTest::newRow("a border goes on") << QByteArray("abab") << QByteArray("abababab") << QList<int>{0, 2, 4};
        QTest::newRow("a mismatch falls back") << QByteArray("aab") << QByteArray("aaab aab") << QList<int>{1, 5};
        // The match at 4 begins inside the first match's trailing "aa", which is also how the
        // needle begins.
        QTest::newRow("a border's own border") << QByteArray("aabaaa") << QByteArray("aabaaabaaa") << QList<int>{0, 4};
        QTest::newRow("at both ends") << QByteArray("xy") << QByteArray("xy--xy") << QList<int>{0, 4};
        // The "ab" at the text's end starts the needle but does not complete it, so it is not a
        // place.
        QTest::newRow("cut at the end") << QByteArray("abc") << QByteArray("zzab") << QList<int>{};
        QTest::newRow("longer than the text") << QByteArray("abcdef") << QByteArray("abc") << QList<int>{};
        // The length argument keeps the NULs that would otherwise end the string; the needle
        // starts at 1 and 3.
        QTest::newRow("NULs and high bytes") << QByteArray("\0\xff", 2) << QByteArray("\xff\0\xff\0\xff", 5) << QList<int>{1, 3};
        QTest::newRow("empty needle") << QByteArray() << QByteArray("abc") << QList<int>{};
    }

    void findsEveryPlace()
    {
        QFETCH(QByteArray, needle);
        QFETCH(QByteArray, text);
        QFETCH(QList<int>, places);
        std::vector<std::size_t> expected(places.begin(), places.end());
        QCOMPARE(NeedleSearch(needle.toStdString()).placesIn(text.toStdString()), expected);
    }

    // Texts and needles of two letters make every kind of partial match; each place found is the
    // one trying every start finds.
    void agreesWithTryingEveryStart()
    {
        std::mt19937 random(20);
        for (int round = 0; round < 2000; ++round) {
            std::string needle;
            std::string text;
            for (std::size_t length = 1 + random() % 10; needle.size() < length;)
                needle += "ab"[random() % 2];
            // The text may be empty or shorter than the needle, which must find nothing.
            for (std::size_t length = random() % 200; text.size() < length;)
                text += "ab"[random() % 2];
            QCOMPARE(NeedleSearch(needle).placesIn(text), placesTriedOneByOne(needle, text));
        }
    }
};

QTEST_APPLESS_MAIN(NeedleSearchTest)
#include "tst_needlesearch.moc"
