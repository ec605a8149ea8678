/*
 * Keeps and changes the display's selection, and turns keys and mouse presses into selection moves
 * and scrolling. The anchor and cursor are held as buffer serials and turned back into offsets
 * whenever they are read. Every change goes through setSelectionOffsets, which repaints and, while
 * accessibility listens, reports the new range. cursorAtLineEnd_ tells a caret at the end of a
 * wrapped piece apart from the start of the next piece. goalX_ keeps the aimed-at x across
 * successive line moves. Copied text goes out as Latin-1.
 */
#include "display/datadisplay.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>

namespace {

// How much text a word search reads at a time.
constexpr std::size_t kWordChunk = 256;

// Digits, ASCII letters, underscore, and bytes from 0xC0 up other than 0xD7 and 0xF7 count as word
// characters. Every other byte, line breaks included, ends a word.
bool isWordCharacter(char each)
{
    const auto c = static_cast<unsigned char>(each);
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'
        || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

bool notWordCharacter(char c)
{
    return !isWordCharacter(c);
}

QString latin1(const std::string& text)
{
    // Each byte becomes the character of the same code, so no byte is dropped or replaced.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

std::size_t DataDisplay::selectionStart() const
{
    // min and max give an ordered range whichever way the selection was made.
    return std::min(buffer_.offsetOfSerial(anchorSerial_), buffer_.offsetOfSerial(cursorSerial_));
}

std::size_t DataDisplay::selectionEnd() const
{
    return std::max(buffer_.offsetOfSerial(anchorSerial_), buffer_.offsetOfSerial(cursorSerial_));
}

std::size_t DataDisplay::cursorOffset() const
{
    return buffer_.offsetOfSerial(cursorSerial_);
}

TextPosition DataDisplay::caretPosition() const
{
    const TextPosition caret = buffer_.positionAt(cursorOffset());
    // Only a caret at column 0 of a line after the first can belong to the line before it.
    if (caret.column != 0 || caret.line == 0)
        return caret;
    // The caret after the last character of a wrapped line stands at its end, as put there; the
    // end of a text that no line break ends stands at the end of its last line.
    const ShownLine before = buffer_.line(caret.line - 1);
    if ((cursorAtLineEnd_ && before.end == LineEnd::Wrap) || (caret.line == buffer_.lineCount() && before.end == LineEnd::Open))
        return TextPosition{caret.line - 1, before.text.size()};
    return caret;
}

void DataDisplay::setSelection(std::size_t anchor, std::size_t cursor)
{
    setSelectionOffsets(anchor, cursor);
}

void DataDisplay::setSelectionOffsets(std::size_t anchor, std::size_t cursor, bool cursorAtLineEnd)
{
    anchorSerial_ = buffer_.serialAt(anchor);
    cursorSerial_ = buffer_.serialAt(cursor);
    cursorAtLineEnd_ = cursorAtLineEnd;
    viewport()->update();
    // The accessibility event is built only while a listener is active. Its offsets are narrowed
    // to int.
    if (listening_.active()) {
        QAccessibleTextSelectionEvent event(this, static_cast<int>(selectionStart()), static_cast<int>(selectionEnd()));
        event.setCursorPosition(static_cast<int>(cursorOffset()));
        QAccessible::updateAccessibility(&event);
    }
}

std::string DataDisplay::selectedText() const
{
    return buffer_.text(selectionStart(), selectionEnd());
}

void DataDisplay::selectAll()
{
    // The selection runs from 0 to the character count, so it covers the whole text, final break
    // included.
    setSelectionOffsets(0, buffer_.characterCount());
}

void DataDisplay::copy() const
{
    const std::string text = selectedText();
    // An empty selection leaves the clipboard as it was.
    if (!text.empty())
        QGuiApplication::clipboard()->setText(latin1(text));
}

void DataDisplay::setCaret(std::size_t offset, bool extend, bool atLineEnd)
{
    // A direct move forgets the remembered x. moveCaretToLine sets it again after calling here.
    goalX_.reset();
    // With extend, the anchor stays and only the cursor moves. Without it, both land on offset and
    // the selection becomes empty.
    setSelectionOffsets(extend ? buffer_.offsetOfSerial(anchorSerial_) : offset, offset, atLineEnd);
    refresh();
    // Scrolls to the caret's shown line, after caretPosition's wrap rule is applied.
    scrollToLine(caretPosition().line);
}

void DataDisplay::moveCaretToLine(int line, bool extend)
{
    const TextPosition caret = caretPosition();
    // The first of a run of vertical moves measures the caret's x, and later moves reuse goalX_.
    // Example: going down from column 30 through a 5-byte line, the caret stops at that line's
    // end, then returns to the x of column 30 on the next longer line.
    const std::int32_t goal
        = goalX_.value_or(caret.line < buffer_.lineCount() ? penAt(buffer_.line(caret.line).text, caret.column) : 0);
    // Moving above the first line goes to the start of the text, and moving below the last goes to
    // its end.
    if (line < 0) {
        setCaret(0, extend);
    } else if (line >= buffer_.lineCount()) {
        setCaret(buffer_.characterCount(), extend);
    } else {
        const ShownLine target = buffer_.line(line);
        const std::size_t column = columnAt(target.text, goal);
        // Landing at the end of a wrapped piece keeps the caret on that piece rather than at the
        // next piece's start.
        setCaret(buffer_.offsetOf(TextPosition{line, column}), extend,
            column == target.text.size() && target.end == LineEnd::Wrap);
    }
    goalX_ = goal;
}

bool DataDisplay::moveCaretByKey(QKeyEvent* event)
{
    const TextPosition caret = caretPosition();
    const std::size_t offset = cursorOffset();
    const std::size_t count = buffer_.characterCount();
    // Only the Select key sequences move the caret here, and every one of them extends the
    // selection.
    if (event == QKeySequence::SelectNextChar) {
        // A CR LF is stepped over whole.
        setCaret(std::min(count, offset + (buffer_.text(offset, offset + 2) == "\r\n" ? 2 : 1)), true);
    } else if (event == QKeySequence::SelectPreviousChar) {
        // offset >= 2 guards the two-byte read, and the min keeps offset 0 at 0.
        setCaret(offset - std::min(offset, std::size_t(offset >= 2 && buffer_.text(offset - 2, offset) == "\r\n" ? 2 : 1)), true);
    } else if (event == QKeySequence::SelectNextLine) {
        moveCaretToLine(caret.line + 1, true);
    } else if (event == QKeySequence::SelectPreviousLine) {
        moveCaretToLine(caret.line - 1, true);
    } else if (event == QKeySequence::SelectNextPage) {
        // A page is the number of visible lines.
        moveCaretToLine(caret.line + visibleLineCount(), true);
    } else if (event == QKeySequence::SelectPreviousPage) {
        moveCaretToLine(caret.line - visibleLineCount(), true);
    } else if (event == QKeySequence::SelectStartOfLine) {
        setCaret(buffer_.offsetOf(TextPosition{caret.line, 0}), true);
    } else if (event == QKeySequence::SelectEndOfLine) {
        const bool wrapped = caret.line < buffer_.lineCount() && buffer_.line(caret.line).end == LineEnd::Wrap;
        // The column npos is passed for the line's end. On a wrapped line the caret is then marked
        // as standing at the end.
        setCaret(buffer_.offsetOf(TextPosition{caret.line, std::string_view::npos}), true, wrapped);
    } else if (event == QKeySequence::SelectStartOfDocument) {
        setCaret(0, true);
    } else if (event == QKeySequence::SelectEndOfDocument) {
        setCaret(count, true);
    } else {
        // Returning false lets keyPressEvent try its scrolling keys.
        return false;
    }
    return true;
}

void DataDisplay::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* bar = verticalScrollBar();
    // Copy and Select All are checked before the moves. Plain move keys only scroll the view and
    // leave the caret where it is.
    if (event == QKeySequence::Copy) {
        copy();
    } else if (event == QKeySequence::SelectAll) {
        selectAll();
    } else if (moveCaretByKey(event)) {
        // Shift and a move key extends the selection from the caret.
    } else if (event == QKeySequence::MoveToStartOfDocument) {
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
    } else if (event == QKeySequence::MoveToEndOfDocument) {
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
    } else if (event->key() == Qt::Key_Up) {
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    } else if (event->key() == Qt::Key_Down) {
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    } else if (event->key() == Qt::Key_PageUp) {
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    } else if (event->key() == Qt::Key_PageDown) {
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    } else {
        // Read-only: typing changes nothing, and other keys go on to the window.
        event->ignore();
    }
}

void DataDisplay::selectWordAt(TextPosition position)
{
    if (position.line >= buffer_.lineCount())
        return;
    const ShownLine line = buffer_.line(position.line);
    if (line.text.empty())
        return;
    // A column past the line's end is pulled back to its last byte, so a click right of the text
    // picks the last character.
    position.column = std::min(position.column, line.text.size() - 1);
    const std::size_t at = buffer_.offsetOf(position);
    // A byte that is not a word character is selected on its own.
    if (!isWordCharacter(line.text[position.column])) {
        setSelectionOffsets(at, at + 1);
        return;
    }
    // A word runs on across the pieces of a wrapped line; a line break is no word character.
    std::size_t start = at;
    // Reads backward 256 bytes at a time, and find_if over the reversed chunk counts the word
    // characters just before start. A chunk made only of word characters means the word may go on,
    // so another chunk is read. The loop ends at offset 0.
    for (bool more = true; more && start > 0;) {
        const std::size_t from = start - std::min(start, kWordChunk);
        const std::string chunk = buffer_.text(from, start);
        const auto stop = std::find_if(chunk.rbegin(), chunk.rend(), notWordCharacter);
        // Example: with start 1000 and a chunk whose last 3 bytes are word characters, start
        // becomes 997 and the loop stops.
        start -= static_cast<std::size_t>(stop - chunk.rbegin());
        more = stop == chunk.rend();
    }
    std::size_t end = at;
    // The same search runs forward, stopping at the character count.
    for (bool more = true; more && end < buffer_.characterCount();) {
        const std::string chunk = buffer_.text(end, end + kWordChunk);
        const auto stop = std::find_if(chunk.begin(), chunk.end(), notWordCharacter);
        end += static_cast<std::size_t>(stop - chunk.begin());
        more = stop == chunk.end();
    }
    setSelectionOffsets(start, end);
}

void DataDisplay::selectLineAt(TextPosition position)
{
    if (position.line >= buffer_.lineCount())
        return;
    // The line as shown, with the line break that ends it, if any.
    setSelectionOffsets(buffer_.offsetOf(TextPosition{position.line, 0}), buffer_.offsetOf(TextPosition{position.line + 1, 0}),
        buffer_.line(position.line).end == LineEnd::Wrap);
}

void DataDisplay::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const TextPosition at = positionAt(point);
    const QStyleHints* hints = QGuiApplication::styleHints();
    // A press soon after a double click and near its point is a triple click, and it selects the
    // line. The timer is invalidated so that a fourth press starts afresh.
    if (sinceDoubleClick_.isValid() && sinceDoubleClick_.elapsed() < hints->mouseDoubleClickInterval()
        && (point - doubleClickPoint_).manhattanLength() < hints->startDragDistance()) {
        sinceDoubleClick_.invalidate();
        selectLineAt(at);
        return;
    }
    goalX_.reset();
    const std::size_t offset = buffer_.offsetOf(at);
    // A press at a line's end is marked, so that on a wrapped line the caret stays on that piece.
    const bool atLineEnd = at.line < buffer_.lineCount() && at.column == buffer_.line(at.line).text.size();
    setSelectionOffsets(
        event->modifiers() & Qt::ShiftModifier ? buffer_.offsetOfSerial(anchorSerial_) : offset, offset, atLineEnd);
    // dragging_ makes mouseMoveEvent follow only drags that began with a left press here.
    dragging_ = true;
    dragPoint_ = point;
}

void DataDisplay::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_)
        return;
    dragTo(event->position().toPoint());
    // The dragScroll_ timer is started once when the pointer leaves the viewport above or below,
    // and stopped as soon as it comes back.
    const bool outside = dragPoint_.y() < 0 || dragPoint_.y() >= viewport()->height();
    if (outside && !dragScroll_.isActive())
        dragScroll_.start();
    else if (!outside)
        dragScroll_.stop();
}

void DataDisplay::dragTo(const QPoint& point)
{
    dragPoint_ = point;
    // Each call made while the pointer is past an edge scrolls one step.
    if (point.y() < 0)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (point.y() >= viewport()->height())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // y is clamped into the viewport, so the position comes from the first or last shown line.
    const TextPosition at = positionAt(QPoint(point.x(), std::clamp(point.y(), 0, viewport()->height() - 1)));
    const bool atLineEnd = at.line < buffer_.lineCount() && at.column == buffer_.line(at.line).text.size();
    // The anchor is kept and only the cursor follows the pointer.
    setSelectionOffsets(buffer_.offsetOfSerial(anchorSerial_), buffer_.offsetOf(at), atLineEnd);
}

void DataDisplay::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    dragging_ = false;
    dragScroll_.stop();
    // As in every X11 program, what is selected can be pasted with the middle button.
    QClipboard* clipboard = QGuiApplication::clipboard();
    const std::string text = selectedText();
    // The text is set only where the platform has a selection clipboard, and only when the
    // selection is non-empty.
    if (clipboard->supportsSelection() && !text.empty())
        clipboard->setText(latin1(text), QClipboard::Selection);
}

void DataDisplay::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    selectWordAt(positionAt(event->position().toPoint()));
    // Starts the triple-click window that mousePressEvent checks.
    sinceDoubleClick_.start();
    doubleClickPoint_ = event->position().toPoint();
}

void DataDisplay::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Repaints so that the caret, drawn only with focus, appears.
    viewport()->update();
}

void DataDisplay::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    // Repaints so that the caret disappears.
    viewport()->update();
}
