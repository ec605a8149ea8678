// Received chunks, read as a worker reads them, appended to the real window's data display and to
// a reference that applies the same rules the obvious way, with the display's own breaker.
//
// Input: a flags byte, a separator byte, then the chunks, split at each separator.
//   flags bit 0: a TCP client connection (a NUL shows as a space), else UDP datagrams (each shows
//                up to its first NUL)
//   flags bit 1: a flood: the chunks are received over and over, past the display's ceiling
//   flags bit 2: the screen catches up (a frame, with the ceiling) once, after the last chunk,
//                rather than after each

#include "fuzz/fuzzfailure.h"
#include "registry/hivereader.h"
#include "net/receiving.h"
#include "tests/display/displayreference.h"
#include "tests/support/faultysocketapi.h"
#include "display/datadisplay.h"
#include "display/displayglyphs.h"
#include "ui/windows.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <arpa/inet.h>

namespace {

// The reference works every line out anew on each append: larger inputs would make it the whole run.
constexpr std::size_t kMaxInput = 4096;
// Enough appends of some fifty lines each to pass the ceiling.
constexpr int kFloodAppends = 200;
// A few frames at the ceiling show that it holds; more would only repeat them.
constexpr int kFramesAtCeiling = 4;
// A flood's appends between two frames, as a busy window takes them.
constexpr int kAppendsPerFrame = 32;

// Never destroyed: tearing widgets down among the exit-time globals could only misfire.
Windows* windows = nullptr;
TForm1* window = nullptr;

DataDisplay& display()
{
    return *window->DataRichEdit;
}

/// What a receive worker hands to the display for one chunk of received bytes.
std::string receivedText(const std::string& chunk, bool tcpClient)
{
    const int count = static_cast<int>(chunk.size());
    return (tcpClient ? net::textWithNulsAsSpaces(chunk.data(), count) : net::textUpToNul(chunk.data(), count)).text;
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

std::string firstDifference(const std::string& shown, const std::string& expected)
{
    const auto [at, unused] = std::mismatch(shown.begin(), shown.end(), expected.begin(), expected.end());
    const std::size_t offset = static_cast<std::size_t>(at - shown.begin());
    const std::size_t from = offset > 20 ? offset - 20 : 0;
    return "at offset " + std::to_string(offset) + ": \"" + printable(std::string_view(shown).substr(from, 60))
        + "\", expected \"" + printable(std::string_view(expected).substr(from, 60)) + "\"";
}

void expectSameText(const std::string& what, const std::string& shown, const std::string& expected, const std::string& where)
{
    if (shown != expected)
        fuzzFailure(what + " differs from the reference" + where + ", " + firstDifference(shown, expected));
}

/// The glyphs a line is painted with, tabs and the blanks that hang past the edge left out: the
/// reference's own line, byte by byte.
QString expectedGlyphs(const std::string& line)
{
    const LineBreaker& breaker = display().breaker();
    QString glyphs;
    std::int32_t x = 0;
    for (const char each : line) {
        const auto c = static_cast<unsigned char>(each);
        const std::int32_t step = breaker.advance(x, c);
        if (c != '\t' && !(c == ' ' && x + step > breaker.width()))
            glyphs += shownGlyph(c);
        x += step;
    }
    return glyphs;
}

void expectSameLines(const DisplayReference& reference, const std::string& where)
{
    const std::vector<ReferenceLine> lines = reference.lines();
    const LineBuffer& buffer = display().buffer();
    if (buffer.lineCount() != static_cast<int>(lines.size()))
        fuzzFailure("the display counts " + std::to_string(buffer.lineCount()) + " lines, the reference "
            + std::to_string(lines.size()) + where);
    for (int index = 0; index < buffer.lineCount(); ++index) {
        const std::string& expected = lines[static_cast<std::size_t>(index)].text;
        const std::string line = where + ", line " + std::to_string(index);
        expectSameText("the buffer's line", std::string(buffer.line(index).text), expected, line);
        QString painted;
        qreal x = -1;
        for (const GlyphRun& run : display().paintedRuns(index)) {
            if (run.x <= x)
                fuzzFailure("painted runs overlap" + line);
            x = run.x;
            painted += run.glyphs;
        }
        if (painted != expectedGlyphs(expected))
            fuzzFailure("the painted glyphs differ from the reference" + line);
    }
}

/// What the screen offers of the whole text: to assistive technology, and to the clipboard after
/// Select All and Copy.
void expectSameOfferedText(const DisplayReference& reference, const std::string& where)
{
    QAccessibleTextInterface* accessible = QAccessible::queryAccessibleInterface(&display())->textInterface();
    expectSameText("the accessible text", accessible->text(0, -1).toLatin1().toStdString(), reference.text(), where);
    QGuiApplication::clipboard()->clear();
    display().selectAll();
    display().copy();
    expectSameText("the copied text", QGuiApplication::clipboard()->text().toLatin1().toStdString(), reference.text(), where);
}

void receive(const std::vector<std::string>& texts, bool refreshOnce)
{
    DisplayReference reference(display().breaker());
    for (std::size_t append = 0; append < texts.size(); ++append) {
        window->appendToDisplay(texts[append]);
        reference.append(texts[append]);
        const std::string where = " after append " + std::to_string(append);
        expectSameText("the display's text", window->displayText(), reference.text(), where);
        if (!refreshOnce || append + 1 == texts.size()) {
            // A frame: the ceiling, then the screen.
            window->refreshDisplay();
            reference.applyCeiling();
            expectSameLines(reference, where);
        }
    }
    expectSameOfferedText(reference, " at the end");
}

void flood(const std::vector<std::string>& texts)
{
    if (texts.empty())
        return;
    int appends = 0;
    int atCeiling = 0;
    while (appends < kFloodAppends && atCeiling < kFramesAtCeiling) {
        for (const std::string& text : texts) {
            window->appendToDisplay(text);
            if (++appends % kAppendsPerFrame != 0)
                continue;
            // At each frame the ceiling holds.
            window->refreshDisplay();
            const int lines = window->displayLineCount();
            if (lines > LineBuffer::kCeiling)
                fuzzFailure("the display holds " + std::to_string(lines) + " lines, past the ceiling");
            if (lines >= LineBuffer::kCeiling - 2 * LineBuffer::kTrimDeletions)
                ++atCeiling;
            if (appends >= kFloodAppends || atCeiling == kFramesAtCeiling)
                break;
        }
    }
    // Whatever the flood did, the lines are those the text breaks into.
    const std::vector<ReferenceLine> lines = referenceLines(window->displayText(), display().breaker());
    if (static_cast<std::size_t>(window->displayLineCount()) != lines.size())
        fuzzFailure("after a flood the display counts " + std::to_string(window->displayLineCount())
            + " lines, its text breaks into " + std::to_string(lines.size()));
    for (int index = 0; index < window->displayLineCount(); ++index)
        expectSameText("after a flood the buffer's line", std::string(display().buffer().line(index).text),
            lines[static_cast<std::size_t>(index)].text, ", line " + std::to_string(index));
}

} // namespace

// With the default quarantine of freed memory, heap churn lets a long run creep towards
// libFuzzer's memory limit. ASAN_OPTIONS still overrides this.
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
    windows = new Windows(Platform{sockets, [] { return std::make_unique<net::HiveReader>(net::RegistryHive()); }});
    window = &windows->form();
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
    // No event loop runs: what the widgets posted, their deferred deletions included, would
    // otherwise pile up from run to run.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
