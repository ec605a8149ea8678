// Received chunks, read as a worker reads them, appended to the real window's data display and
// to slower references that apply the same rules the obvious way.
//
// Input: a flags byte, a separator byte, then the chunks, split at each separator.
//   flags bit 0: a TCP client connection (a NUL shows as a space), else UDP datagrams (each shows
//                up to its first NUL)
//   flags bit 1: a flood: the chunks are received over and over, past the display's ceiling
//   flags bit 2: the view catches up once, after the last chunk, rather than after each

#include "fuzz/fuzzfailure.h"
#include "net/hivereader.h"
#include "net/receivedtext.h"
#include "tests/support/displayoracle.h"
#include "tests/support/faultysocketapi.h"
#include "ui/displaymodel.h"
#include "ui/linewrapper.h"
#include "ui/tform1.h"

#include <QApplication>
#include <QPlainTextEdit>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <arpa/inet.h>

namespace {

// The references count every line on each append: larger inputs would make them the whole run.
constexpr std::size_t kMaxInput = 4096;
// Enough appends of some fifty lines each to pass the ceiling.
constexpr int kFloodAppends = 200;
// A few appends at the ceiling show that it holds; more would only repeat them.
constexpr int kAppendsAtCeiling = 4;

TForm1* window = nullptr;
const LineWrapper* wrapper = nullptr;

/// How the real wrapper breaks each paragraph text met so far.
using WrapCache = std::map<std::string, std::vector<int>, std::less<>>;

/// A shown line of a text: where it starts and how long it is with the break that ends it.
struct Line {
    std::size_t start;
    std::size_t length;
};

/// The lines of a whole text as the display shows them, worked out afresh from the text: CR LF,
/// a lone CR and a lone LF each end a paragraph, the real wrapper breaks the paragraphs, and the
/// empty line after a final break is no line. Wrapping a paragraph depends only on its text, so
/// the cache stays valid however the text changes.
std::vector<Line> shownLines(const std::string& text, WrapCache& wrapped)
{
    std::vector<Line> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t end = std::min(text.find_first_of("\r\n", begin), text.size());
        std::size_t next = end;
        if (end < text.size())
            next += text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        const std::string paragraph = text.substr(begin, end - begin);
        auto found = wrapped.find(paragraph);
        if (found == wrapped.end())
            found = wrapped.emplace(paragraph, wrapper->lineStarts(paragraph, 0)).first;
        const std::vector<int>& starts = found->second;
        for (std::size_t piece = 0; piece < starts.size(); ++piece) {
            const std::size_t start = begin + static_cast<std::size_t>(starts[piece]);
            const std::size_t stop = piece + 1 < starts.size() ? begin + static_cast<std::size_t>(starts[piece + 1]) : next;
            lines.push_back(Line{start, stop - start});
        }
        begin = next;
    }
    return lines;
}

/// The display's rules on a plain string. Unlike the oracle's view, it still tells a lone CR from
/// a CR LF, so it also knows that a CR and an LF which a deletion brings together are one break.
class TextReference final {
public:
    void append(const std::string& more)
    {
        if (lineCount() > DisplayModel::kTrimThreshold) {
            for (int line = 1; line <= DisplayModel::kTrimDeletions; ++line) {
                const Line doomed = shownLines(text_, wrapped_)[static_cast<std::size_t>(line)];
                text_.erase(doomed.start, doomed.length);
            }
        }
        text_ += more;
    }

    int lineCount() { return static_cast<int>(shownLines(text_, wrapped_).size()); }
    const std::string& text() const { return text_; }

private:
    std::string text_;
    WrapCache wrapped_;
};

/// What a receive worker hands to the display for one chunk of received bytes.
std::string receivedText(std::string chunk, bool tcpClient)
{
    if (!tcpClient)
        return net::textUpToNul(chunk.data(), static_cast<int>(chunk.size()));
    std::replace(chunk.begin(), chunk.end(), '\0', ' ');
    return chunk;
}

std::vector<std::string> receivedTexts(const std::uint8_t* data, std::size_t size)
{
    const bool tcpClient = (data[0] & 1) != 0;
    const char separator = static_cast<char>(data[1]);
    const std::string body(reinterpret_cast<const char*>(data) + 2, size - 2);
    std::vector<std::string> texts;
    for (std::size_t begin = 0;;) {
        const std::size_t end = std::min(body.find(separator, begin), body.size());
        // A TCP receive never hands over an empty chunk: zero bytes is the peer's departure.
        if (!tcpClient || end > begin)
            texts.push_back(receivedText(body.substr(begin, end - begin), tcpClient));
        if (end == body.size())
            return texts;
        begin = end + 1;
    }
}

/// Whether a CR that no LF follows stands anywhere in the text received so far; `pendingCr`
/// carries a CR that ends one text over to the next.
bool hasLoneCr(const std::string& text, bool& pendingCr)
{
    bool lone = pendingCr && !text.empty() && text.front() != '\n';
    for (std::size_t at = text.find('\r'); at != std::string::npos && at + 1 < text.size(); at = text.find('\r', at + 1))
        lone = lone || text[at + 1] != '\n';
    if (!text.empty())
        pendingCr = text.back() == '\r';
    return lone;
}

/// The model's text as a view's plain text gives it: one LF a break, a no-break space as a space.
std::string viewText(const std::string& text)
{
    return withViewBreaks(text).replace(QChar::Nbsp, QLatin1Char(' ')).toLatin1().toStdString();
}

std::string firstDifference(const std::string& model, const std::string& expected)
{
    const auto [at, unused] = std::mismatch(model.begin(), model.end(), expected.begin(), expected.end());
    const std::size_t offset = static_cast<std::size_t>(at - model.begin());
    const std::size_t from = offset > 20 ? offset - 20 : 0;
    return "at offset " + std::to_string(offset) + ": model \"" + printable(std::string_view(model).substr(from, 60))
        + "\", expected \"" + printable(std::string_view(expected).substr(from, 60)) + "\"";
}

void expectSame(const std::string& what, const std::string& modelText, const std::string& text, int lines,
    std::size_t append)
{
    const std::string where = " after append " + std::to_string(append);
    if (modelText != text)
        fuzzFailure("model text differs from " + what + where + ", " + firstDifference(modelText, text));
    if (window->displayLineCount() != lines)
        fuzzFailure("model counts " + std::to_string(window->displayLineCount()) + " lines, " + what + " "
            + std::to_string(lines) + where);
}

void receive(const std::vector<std::string>& texts, bool refreshOnce)
{
    QPlainTextEdit* view = window->DataRichEdit;
    TextReference reference;
    DisplayOracle oracle(view);
    // The oracle's view keeps no CR of its own, so after a lone CR it cannot follow the model.
    bool oracleApplies = true;
    bool pendingCr = false;
    for (std::size_t append = 0; append < texts.size(); ++append) {
        const std::string& text = texts[append];
        window->appendToDisplay(text);
        reference.append(text);
        expectSame("the reference", window->displayText(), reference.text(), reference.lineCount(), append);
        oracleApplies = oracleApplies && !hasLoneCr(text, pendingCr);
        if (oracleApplies) {
            oracle.append(text);
            expectSame("the oracle's view", viewText(window->displayText()), oracle.text().toLatin1().toStdString(),
                oracle.lineCount(), append);
        }
        if (!refreshOnce || append + 1 == texts.size()) {
            window->refreshDisplay();
            expectSame("the window's display", viewText(window->displayText()), view->toPlainText().toLatin1().toStdString(),
                shownLineCount(view), append);
        }
    }
}

void flood(const std::vector<std::string>& texts)
{
    int appends = 0;
    int atCeiling = 0;
    for (int round = 0; round < kFloodAppends && appends < kFloodAppends && atCeiling < kAppendsAtCeiling; ++round) {
        for (const std::string& text : texts) {
            window->appendToDisplay(text);
            const int lines = window->displayLineCount();
            if (lines > DisplayModel::kCeiling)
                fuzzFailure("model holds " + std::to_string(lines) + " lines, past the ceiling");
            if (lines >= DisplayModel::kCeiling - 2 * DisplayModel::kTrimDeletions)
                ++atCeiling;
            if (++appends == kFloodAppends || atCeiling == kAppendsAtCeiling)
                break;
        }
    }
    WrapCache wrapped;
    const std::size_t shown = shownLines(window->displayText(), wrapped).size();
    if (static_cast<std::size_t>(window->displayLineCount()) != shown)
        fuzzFailure("after a flood the model counts " + std::to_string(window->displayLineCount())
            + " lines, its text shows " + std::to_string(shown));
}

} // namespace

// With the default quarantine of freed memory, heap churn through Qt's layouts lets a long run
// creep towards libFuzzer's memory limit. ASAN_OPTIONS still overrides this.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=64";
}

// As tests/sanitizers/lsan.supp, so that a run by hand or the replay of one input ends cleanly:
// fontconfig keeps its caches for the life of the process on purpose.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_display";
    static char* argv[] = {name, nullptr};
    // Never destroyed: tearing widgets down among the exit-time globals could only misfire.
    new QApplication(argc, argv);

    // The real window, whose host lookup is answered without the network.
    auto sockets = std::make_shared<FaultySocketApi>();
    sockets->setHostName("fuzz");
    sockets->setHostAddresses({htonl(INADDR_LOOPBACK)});
    window = new TForm1(Platform{sockets, [] { return std::make_unique<net::HiveReader>(net::RegistryHive()); }});
    // Built as the window builds its own, before it is shown.
    wrapper = new LineWrapper(window->DataRichEdit);
    window->show();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2 || size > kMaxInput)
        return 0;
    window->ClearScreen();
    window->refreshDisplay();
    const std::vector<std::string> texts = receivedTexts(data, size);
    if ((data[0] & 2) != 0)
        flood(texts);
    else
        receive(texts, (data[0] & 4) != 0);
    // No event loop runs: what the views posted, their deferred deletions included, would
    // otherwise pile up from run to run.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
