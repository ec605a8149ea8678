/*
 * Checks DisplayModel against TextReference, a slow model that re-derives every line from the
 * whole string. Random appends must give the same text and line count, and three targeted cases
 * cover a CR joined to an LF by a deletion, the line ceiling, and the pending edits a view
 * replays. The model gets FixedWidth and the reference calls fixedWidthStarts directly, so both
 * wrap a paragraph at the same seven-character marks.
 */
#include "ui/displaymodel.h"

#include <QTest>

#include <random>

namespace {

constexpr int kWidth = 7;

// Offsets where each wrapped line of one paragraph begins, relative to the paragraph: 0 and every
// multiple of seven short of its size. So 15 characters give 0, 7, 14, and an empty paragraph
// still gives the single start 0.
std::vector<int> fixedWidthStarts(std::string_view paragraph)
{
    std::vector<int> starts{0};
    for (int at = kWidth; at < static_cast<int>(paragraph.size()); at += kWidth)
        starts.push_back(at);
    return starts;
}

/// Seven characters a line, wherever that falls.
class FixedWidth final : public LineBreaker {
public:
    // Only the rest of the paragraph after `from` is wrapped, so the starts returned are relative
    // to `from`.
    std::vector<int> lineStarts(std::string_view paragraph, std::size_t from) const override
    {
        return fixedWidthStarts(paragraph.substr(from));
    }
    bool fitsOnOneLine(std::string_view text) const override { return text.size() <= std::size_t(kWidth); }
};

const FixedWidth fixedWidth;

/// The display's rules on a plain string: the lines are worked out afresh from the whole text for
/// every count and every deletion.
class TextReference {
public:
    struct Line {
        std::size_t start;
        std::size_t length; // with the break that ends it, if any
    };

    // Splits the text at each CR, LF or CRLF, then cuts each paragraph into seven-character pieces
    // whose last piece carries the break. "abcdefghij\r\n" gives {0, 7} and {7, 5}. A break at the
    // very end opens no further line, and an empty text has no lines.
    std::vector<Line> lines() const
    {
        std::vector<Line> result;
        std::size_t paragraph = 0;
        for (;;) {
            const std::size_t end = std::min(text.find_first_of("\r\n", paragraph), text.size());
            const bool last = end == text.size();
            if (last && end == paragraph)
                return result;
            // Only a CR directly followed by an LF makes a two-character break; a lone CR or lone
            // LF counts as one.
            const std::size_t breakLength = last ? 0 : (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
            const std::vector<int> starts = fixedWidthStarts(std::string_view(text).substr(paragraph, end - paragraph));
            for (std::size_t piece = 0; piece < starts.size(); ++piece) {
                const std::size_t start = paragraph + static_cast<std::size_t>(starts[piece]);
                const bool lastPiece = piece + 1 == starts.size();
                const std::size_t stop = lastPiece ? end + breakLength : paragraph + static_cast<std::size_t>(starts[piece + 1]);
                result.push_back(Line{start, stop - start});
            }
            if (last)
                return result;
            paragraph = end + breakLength;
        }
    }

    void append(const std::string& more)
    {
        // Past 250 lines, nineteen lines are erased before the new text goes in. Each index is
        // looked up in lines re-derived after the erasures before it, so an erasure that brings a
        // lone CR next to an LF merges two lines.
        if (lines().size() > 250) {
            for (std::size_t line = 1; line <= 19; ++line) {
                const Line doomed = lines()[line];
                text.erase(doomed.start, doomed.length);
            }
        }
        text += more;
        while (lines().size() > static_cast<std::size_t>(DisplayModel::kCeiling))
            text.erase(0, lines()[0].length);
    }

    std::string text;
};

std::string repeatedLines(int count, const std::string& line)
{
    std::string text;
    for (int at = 0; at < count; ++at)
        text += line;
    return text;
}

} // namespace

class DisplayModelTest final : public QObject {
    Q_OBJECT

private slots:
    void followsTheTextRules_data()
    {
        QTest::addColumn<QByteArray>("alphabet");
        QTest::addColumn<int>("maxLength");
        QTest::newRow("short lines, lone CRs and LFs") << QByteArray("ab c\r\n\n\r") << 20;
        QTest::newRow("wrapped lines") << QByteArray("abcdefghij \n") << 100;
        QTest::newRow("mostly breaks") << QByteArray("\r\n\r\na") << 12;
    }

    void followsTheTextRules()
    {
        QFETCH(QByteArray, alphabet);
        QFETCH(int, maxLength);
        DisplayModel model(fixedWidth);
        TextReference reference;
        // The fixed seed makes each row replay the same 1500 appends on every run, and comparing
        // after each append reports the first one at which the two part.
        std::mt19937 random(7);
        for (int append = 0; append < 1500; ++append) {
            std::string text(std::uniform_int_distribution<int>(0, maxLength)(random), ' ');
            for (char& c : text)
                c = alphabet[std::uniform_int_distribution<int>(0, int(alphabet.size()) - 1)(random)];
            model.append(text);
            reference.append(text);
            QCOMPARE(model.lineCount(), int(reference.lines().size()));
            QCOMPARE(model.text(), reference.text);
        }
    }

    void deletionJoiningCrWithLfLeavesOneBreak()
    {
        DisplayModel model(fixedWidth);
        // "A" ends in a lone CR, the doomed line "B" in an LF, and an empty line ends in an LF.
        model.append("A\rB\n\n" + repeatedLines(248, "x\r\n"));
        QCOMPARE(model.lineCount(), 251);
        // Only the deletion is left for an empty append to trigger. 251 lines is one over 250, and
        // erasing "B\n" puts the CR of "A\r" beside the LF of the empty line. "A\r\n" becomes one
        // line, so the count drops by 20 for 19 erased lines.
        model.append("");
        const std::string text = model.text();
        QCOMPARE(text.substr(0, 3), std::string("A\r\n"));
        QCOMPARE(model.lineCount(), 251 - 20);
    }

    void ceilingDropsTheOldestLines()
    {
        DisplayModel model(fixedWidth);
        // By the reference's rules no deletion runs here, because the text was empty before this
        // single append, and only the ceiling trims it, taking "first\n" with the oldest lines.
        model.append("first\n" + repeatedLines(DisplayModel::kCeiling + 500, "y\n"));
        QCOMPARE(model.lineCount(), DisplayModel::kCeiling);
        QCOMPARE(model.text().substr(0, 2), std::string("y\n"));
    }

    void pendingEditsReplayToTheSameText()
    {
        DisplayModel model(fixedWidth);
        std::string view;
        // Applies each pending batch to a plain string: a cleared batch empties it first, then
        // each edit replaces `removed` characters at `position`, in order.
        const auto replay = [&] {
            const DisplayModel::Pending pending = model.takePending();
            if (pending.cleared)
                view.clear();
            for (const DisplayModel::Edit& edit : pending.edits)
                view.replace(std::size_t(edit.position), std::size_t(edit.removed), edit.inserted);
        };
        // The trailing CR meets the LF of the next append, forming a CRLF across two appends.
        model.append(repeatedLines(300, "line\r\n") + "tail\r");
        replay();
        model.append("\nmore");
        model.append("");
        replay();
        // The view is expected to hold each CRLF as a lone LF, so the CR of every pair is dropped
        // from the model's text before comparing.
        std::string expected = model.text();
        for (std::size_t at = expected.find("\r\n"); at != std::string::npos; at = expected.find("\r\n", at))
            expected.erase(at, 1);
        QCOMPARE(view, expected);
        model.clear();
        model.append("fresh");
        replay();
        QCOMPARE(view, std::string("fresh"));
    }
};

QTEST_APPLESS_MAIN(DisplayModelTest)
#include "tst_displaymodel.moc"
