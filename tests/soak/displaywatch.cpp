/*
 * Stands between the engine's output and the window. The form's own drain is replaced by one that
 * drains into this object, and each appended piece is traced back to its source. A stream piece
 * must be the next bytes of a recent stream of its letters, and a datagram piece must match its
 * regenerated datagram and come after that sender's earlier ones. Each piece is also fed to a
 * model while following, and then passed to the window. compare() sets the refreshed display
 * against the model's text. Only the first source fault is kept, and the other sink calls pass
 * straight through.
 */
#include "tests/soak/displaywatch.h"

#include "display/datadisplay.h"
#include "tests/soak/traffic.h"
#include "ui/tform1.h"

#include <QPushButton>

#include <algorithm>

namespace soak {

namespace {

/// Streams of one alphabet that can still be showing: the latest few.
constexpr int kCandidateStreams = 4;

// At most 40 characters. An unprintable byte is written as \x plus its decimal value, so byte 10
// shows as \x10, and "..." marks a cut.
std::string excerpt(const std::string& text)
{
    std::string shown;
    for (const char c : text.substr(0, 40)) {
        const auto byte = static_cast<unsigned char>(c);
        shown += byte >= 0x20 && byte < 0x7F ? std::string(1, c) : "\\x" + std::to_string(byte);
    }
    return shown + (text.size() > 40 ? "..." : "");
}

} // namespace

DisplayWatch::DisplayWatch(TForm1& form, const StreamRegistry& streams)
    : form_(form)
    , window_(form)
    , streams_(streams)
{
    // The window's own drain is replaced by one that runs every event through this watch first.
    disconnect(&form_, &TForm1::outputWaiting, nullptr, nullptr);
    // Queued, so the drain runs later from the event loop rather than inside the emit.
    connect(&form_, &TForm1::outputWaiting, this, [this] { form_.engine()->output->drain(*this); }, Qt::QueuedConnection);
    // Connected after the window's own handler, so it runs once the display is empty.
    connect(form_.ClearButton, &QPushButton::clicked, this, &DisplayWatch::cleared);
}

DisplayWatch::~DisplayWatch() = default;

// Turning off drops the model at once. Turning on starts it only at the next Clear click, through
// cleared().
void DisplayWatch::follow(bool on)
{
    following_ = on;
    if (!on)
        modelActive_ = false;
}

void DisplayWatch::cleared()
{
    if (!following_)
        return;
    model_.restart(form_.DataRichEdit->breaker());
    modelActive_ = true;
}

// Empty when not modelling, or when the model gives no text within `patience`. If the display is
// "abc" and the model "abd", `at` is 2 and the text reads display 'c', model 'd'. When one is a
// prefix of the other, `at` is the shorter length.
DisplayWatch::Comparison DisplayWatch::compare(std::chrono::milliseconds patience)
{
    if (!modelActive_)
        return {};
    form_.refreshDisplay();
    const std::string shown = form_.displayText();
    const auto modelled = model_.textAfter(model_.given(), patience);
    if (!modelled)
        return {};
    if (*modelled == shown)
        return Comparison{true, std::nullopt};
    const auto [differs, unused] = std::mismatch(shown.begin(), shown.end(), modelled->begin(), modelled->end());
    const auto at = static_cast<std::size_t>(differs - shown.begin());
    return Comparison{true,
        "the display (" + std::to_string(shown.size()) + " characters) differs from the model ("
            + std::to_string(modelled->size()) + ") at character " + std::to_string(at) + ": display '"
            + excerpt(shown.substr(at)) + "', model '" + excerpt(modelled->substr(std::min(at, modelled->size()))) + "'"};
}

// The model gets each piece before the window shows it, so a compare() afterwards sees both with
// the same text.
void DisplayWatch::appendToDisplay(const std::string& text)
{
    ++appends_;
    bytesShown_ += text.size();
    traceSource(text);
    if (modelActive_)
        model_.append(text);
    window_.appendToDisplay(text);
}

// The first byte decides: a stream letter is traced to a stream, '<' to a datagram, and anything
// else is not checked.
void DisplayWatch::traceSource(const std::string& text)
{
    if (text.empty())
        return;
    if (const auto alphabet = traffic::alphabetOfCharacter(static_cast<unsigned char>(text[0]))) {
        if (!fromStream(text, *alphabet) && !sourceFault_)
            sourceFault_ = "a piece of " + std::to_string(text.size()) + " bytes, '" + excerpt(text)
                + "', is not the next piece of any stream of its letters";
    } else if (text[0] == '<') {
        fromDatagram(text);
    }
}

// No stream of these letters exists until `started` passes `alphabet`. The first candidate is the
// newest number below `started` that leaves `alphabet` as its remainder modulo kAlphabets. Up to
// kCandidateStreams are tried, each kAlphabets older, stopping at the lowest. A piece must equal
// the stream's bytes from the offset matched so far, which then advances.
bool DisplayWatch::fromStream(const std::string& text, int alphabet)
{
    const std::uint64_t started = streams_.started();
    if (started <= static_cast<std::uint64_t>(alphabet))
        return false;
    // The newest stream of these letters first: an older one may still be showing its last pieces.
    std::uint64_t stream = started - 1 - (started - 1 - static_cast<std::uint64_t>(alphabet)) % traffic::kAlphabets;
    for (int candidate = 0; candidate < kCandidateStreams; ++candidate) {
        std::uint64_t& offset = shown_[stream];
        if (traffic::streamBytes(stream, offset, text.size()) == text) {
            offset += text.size();
            ++streamPieces_;
            return true;
        }
        if (stream < traffic::kAlphabets)
            break;
        stream -= traffic::kAlphabets;
    }
    return false;
}

void DisplayWatch::fromDatagram(const std::string& text)
{
    const auto name = traffic::datagramName(text);
    if (!name || name->sender < 1 || name->sender > 2) {
        if (!sourceFault_)
            sourceFault_ = "a piece '" + excerpt(text) + "' names no datagram";
        return;
    }
    // A datagram with no NUL gives `cut` equal to `sent`.
    const std::string sent = traffic::datagram(name->sender, name->number, name->size);
    // Shown up to its first NUL; or whole, each NUL a blank, when the receive worker has gone on to
    // its stream loop (TCP client chosen) while MainSocket still held the UDP socket.
    std::string cut = sent.substr(0, sent.find('\0'));
    std::string blanked = sent;
    std::replace(blanked.begin(), blanked.end(), '\0', ' ');
    std::optional<std::uint64_t>& last = lastDatagram_[static_cast<std::size_t>(name->sender)];
    if (text != cut && text != blanked) {
        // The difference is reported against the cut form, even when the blanked form was the one
        // meant.
        const auto [differs, unused] = std::mismatch(text.begin(), text.end(), cut.begin(), cut.end());
        const auto at = static_cast<std::size_t>(differs - text.begin());
        if (!sourceFault_)
            sourceFault_ = "datagram " + std::to_string(name->number) + " of sender " + std::to_string(name->sender)
                + " (" + std::to_string(sent.size()) + " bytes, " + std::to_string(cut.size()) + " before its NUL) shows "
                + std::to_string(text.size()) + " bytes, differing at " + std::to_string(at) + ": '"
                + excerpt(text.substr(at)) + "', sent '" + excerpt(cut.substr(std::min(at, cut.size()))) + "'";
    } else if (last && name->number <= *last) {
        if (!sourceFault_)
            sourceFault_ = "datagram " + std::to_string(name->number) + " of sender " + std::to_string(name->sender)
                + " shown after datagram " + std::to_string(*last);
    }
    // A bad or out-of-order datagram is still counted, and `last` keeps the highest number seen.
    last = std::max(last.value_or(0), name->number);
    ++datagramsShown_;
}

// This and the calls below pass straight to the window; only appendToDisplay() is checked.
void DisplayWatch::logLine(const std::string& line)
{
    window_.logLine(line);
}

void DisplayWatch::refused(const std::string& message)
{
    window_.refused(message);
}

void DisplayWatch::socketCreated()
{
    window_.socketCreated();
}

void DisplayWatch::awaitingFirstClient()
{
    window_.awaitingFirstClient();
}

void DisplayWatch::connected(const std::string& address, const std::string& portText)
{
    window_.connected(address, portText);
}

void DisplayWatch::connectionEnded(const std::string& line)
{
    window_.connectionEnded(line);
}

void DisplayWatch::clientJoined(const std::string& peer)
{
    window_.clientJoined(peer);
}

void DisplayWatch::clientLeft(int slot, int position, bool wasLast, const std::string& line)
{
    window_.clientLeft(slot, position, wasLast, line);
}

} // namespace soak
