// The data display's model alone: appends, frames (with the ceiling), width changes and clears on
// the line buffer and on a reference that applies the same rules the obvious way, with a layout of
// its own. No widget, so that it runs fast.
//
// Input: a byte that picks the advances and the width, a byte that picks the trim's limits and the
// ceiling, a separator byte, then operations split at each separator. An operation's first byte
// says what it does:
//   0-4  append the rest, as one received chunk (the buffer trims first)
//   5    a frame: the ceiling, then the text compared; its second byte picks a character whose
//        serial is followed to the end
//   6    a new width, from the next byte
//   7    clear
// After the last operation a frame compares every line, the followed serials and positions.

#include "fuzz/fuzzfailure.h"
#include "tests/display/displayreference.h"
#include "display/linebuffer.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The reference works the lines out anew on each count: larger inputs would make it the whole run.
// With the small limits below, a hundred bytes pass the trim threshold and the ceiling.
constexpr std::size_t kMaxInput = 128;
// How many characters' serials a run follows at most.
constexpr std::size_t kMostFollowed = 8;
// How many offsets a frame checks, spread over the text: every one would make the checks the run.
constexpr std::size_t kCheckedOffsets = 16;
// An input's operations past these are not run: a few appends and frames show what many would,
// and the reference's cost grows with each.
constexpr int kMostOperations = 12;

/// About `kCheckedOffsets` offsets from 0 to `size`, both ends included.
std::vector<std::size_t> sampledOffsets(std::size_t size)
{
    std::vector<std::size_t> offsets;
    const std::size_t step = size / kCheckedOffsets + 1;
    for (std::size_t offset = 0; offset < size; offset += step)
        offsets.push_back(offset);
    offsets.push_back(size);
    return offsets;
}

/// Ten units a character, narrow and wide ones by the pick, a tab stop every forty.
LineBreaker makeBreaker(std::uint8_t pick, std::uint8_t width)
{
    Advances advances;
    for (int c = 0; c < 256; ++c)
        advances.of[static_cast<std::size_t>(c)] = (pick & 1) != 0 ? 3 + c % 17 : 10;
    advances.of[' '] = (pick & 2) != 0 ? 1 : 4;
    advances.of['W'] = 150;
    advances.tabStop = (pick & 4) != 0 ? 7 : 40;
    return LineBreaker(advances, width);
}

/// Each breaker is made once: making one costs more than a small input's run.
const LineBreaker& breakerFor(std::uint8_t pick, std::uint8_t width)
{
    static std::map<std::pair<int, int>, LineBreaker> made;
    const std::pair<int, int> key(pick & 7, width);
    auto found = made.find(key);
    if (found == made.end())
        found = made.emplace(key, makeBreaker(pick, width)).first;
    return found->second;
}

/// The display's own limits, or a trim of a few deletions at a threshold of a few dozen lines, a
/// ceiling a little above it and a character mark for appends near that, so that a small input
/// reaches them all. Each deletion can take up to
/// three lines with it (the lines around it join), so the last deletion still finds its line
/// above four times as many lines as deletions.
LineBuffer::Limits limitsFor(std::uint8_t pick)
{
    if (pick >= 0xF0)
        return LineBuffer::Limits{};
    const int deletions = 1 + pick % 8;
    const int threshold = 4 * deletions + 1 + pick / 8 % 4;
    const int ceiling = threshold + 1 + pick / 32 * 4;
    return LineBuffer::Limits{threshold, deletions, ceiling, static_cast<std::size_t>(2 * ceiling)};
}

struct Followed {
    std::uint64_t serial;
    char character;
};

class Run {
public:
    Run(const LineBreaker& breaker, LineBuffer::Limits limits)
        : buffer_(breaker, limits)
        , reference_(breaker, limits)
    {
    }

    void append(std::string_view text)
    {
        buffer_.append(text);
        reference_.append(text);
        if (buffer_.characterCount() != reference_.text().size())
            fuzzFailure("the buffer counts " + std::to_string(buffer_.characterCount()) + " characters, the reference "
                + std::to_string(reference_.text().size()) + where());
    }

    /// Every line is compared at the last frame only: the text at each frame shows the same
    /// faults in all but a few cases, at a fraction of the reference's cost.
    void frame(std::uint8_t pick, bool last)
    {
        buffer_.applyCeiling();
        reference_.applyCeiling();
        if (!last) {
            if (buffer_.text() != reference_.text())
                fuzzFailure("the text differs from the reference" + where());
            follow(pick);
            return;
        }
        expectSameLines();
        expectSerialsFollowTheirCharacters();
        expectPositionsMapBack();
    }

    /// Picks a character whose serial the frames after this follow.
    void follow(std::uint8_t pick)
    {
        if (buffer_.characterCount() > 0 && followed_.size() < kMostFollowed) {
            const std::size_t offset = pick % buffer_.characterCount();
            followed_.push_back(Followed{buffer_.serialAt(offset), reference_.text()[offset]});
        }
    }

    void setBreaker(const LineBreaker& breaker)
    {
        buffer_.setBreaker(breaker);
        reference_.setBreaker(breaker);
    }

    void clear()
    {
        buffer_.clear();
        reference_.clear();
    }

    void next() { ++operation_; }
    int operations() const { return operation_; }

private:
    std::string where() const { return " after operation " + std::to_string(operation_); }

    void expectSameLines() const
    {
        const std::string text = buffer_.text();
        if (text != reference_.text())
            fuzzFailure("the text differs from the reference" + where() + ": \"" + printable(text) + "\", expected \""
                + printable(reference_.text()) + "\"");
        const std::vector<ReferenceSpan> lines = referenceSpans(text, buffer_.breaker());
        if (buffer_.lineCount() != static_cast<int>(lines.size()))
            fuzzFailure("the buffer counts " + std::to_string(buffer_.lineCount()) + " lines, the reference "
                + std::to_string(lines.size()) + where());
        for (int index = 0; index < buffer_.lineCount(); ++index) {
            const ShownLine line = buffer_.line(index);
            const ReferenceSpan& expected = lines[static_cast<std::size_t>(index)];
            const std::string_view expectedText = std::string_view(text).substr(expected.start, expected.size);
            if (line.text != expectedText || line.text.size() + breakText(line.end).size() != expected.length)
                fuzzFailure("line " + std::to_string(index) + " reads \"" + printable(line.text) + "\", expected \""
                    + printable(expectedText) + "\"" + where());
        }
    }

    /// A serial names the first character that stands at or after the one it was given to; a
    /// character that stands keeps its serial.
    void expectSerialsFollowTheirCharacters() const
    {
        const std::string& text = reference_.text();
        for (const std::size_t offset : sampledOffsets(text.size())) {
            if (offset > 0 && buffer_.serialAt(offset) <= buffer_.serialAt(offset - 1))
                fuzzFailure("serials do not rise at offset " + std::to_string(offset) + where());
        }
        for (const Followed& each : followed_) {
            const std::size_t offset = buffer_.offsetOfSerial(each.serial);
            if (offset > text.size() || (offset > 0 && buffer_.serialAt(offset - 1) >= each.serial)
                || (offset < text.size() && buffer_.serialAt(offset) < each.serial))
                fuzzFailure("serial " + std::to_string(each.serial) + " maps to offset " + std::to_string(offset) + where());
            if (offset < text.size() && buffer_.serialAt(offset) == each.serial && text[offset] != each.character)
                fuzzFailure("the character with serial " + std::to_string(each.serial) + " changed" + where());
        }
    }

    void expectPositionsMapBack() const
    {
        const std::string& text = reference_.text();
        for (const std::size_t offset : sampledOffsets(text.size())) {
            // Inside a CR LF there is no place of its own.
            if (offset > 0 && offset < text.size() && text[offset - 1] == '\r' && text[offset] == '\n')
                continue;
            if (buffer_.offsetOf(buffer_.positionAt(offset)) != offset)
                fuzzFailure("offset " + std::to_string(offset) + " does not map back from its position" + where());
            if (buffer_.offsetOfSerial(buffer_.serialAt(offset)) != offset)
                fuzzFailure("offset " + std::to_string(offset) + " does not map back from its serial" + where());
        }
    }

    LineBuffer buffer_;
    DisplayReference reference_;
    std::vector<Followed> followed_;
    int operation_ = 0;
};

} // namespace

// Every allocation records where it came from, up to this many frames: the default's deep unwind
// would cost more than a small input's run. ASAN_OPTIONS still overrides this.
extern "C" const char* __asan_default_options()
{
    return "malloc_context_size=4";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3 || size > kMaxInput)
        return 0;
    const std::uint8_t pick = data[0];
    Run run(breakerFor(pick, static_cast<std::uint8_t>(1 + (pick >> 3) * 8)), limitsFor(data[1]));
    const char separator = static_cast<char>(data[2]);
    const std::string_view body(reinterpret_cast<const char*>(data) + 3, size - 3);
    for (std::size_t begin = 0; begin <= body.size() && run.operations() < kMostOperations;) {
        const std::size_t end = std::min(body.find(separator, begin), body.size());
        const std::string_view operation = body.substr(begin, end - begin);
        begin = end + 1;
        run.next();
        if (operation.empty())
            continue;
        const auto kind = static_cast<std::uint8_t>(operation[0]) % 8;
        const auto argument = static_cast<std::uint8_t>(operation.size() > 1 ? operation[1] : 0);
        if (kind <= 4)
            run.append(operation.substr(1));
        else if (kind == 5)
            run.frame(argument, false);
        else if (kind == 6)
            run.setBreaker(breakerFor(pick, static_cast<std::uint8_t>(1 + argument)));
        else
            run.clear();
    }
    run.frame(0, true);
    return 0;
}
