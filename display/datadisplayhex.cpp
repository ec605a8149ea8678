/*
 * Draws and operates the hex view of the data display, in which each row shows
 * hexview::kBytesPerRow bytes, first as hex digits and then as characters, and each row starts
 * hexview::kRowStride characters of shown text after the previous one. Here a row stands where a
 * view line stands in the text view, so firstVisibleLine, visibleLineCount and viewLineCount count
 * rows. The selection and the caret stay in byte offsets. shownOffset, offsetOfShown and shownText
 * convert these to and from the hex text that assistive technology reads, and copiedText gives the
 * hex rows that are copied.
 */
#include "display/datadisplay.h"

#include "display/displaymetrics.h"
#include "display/hexview.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QtMath>

#include <algorithm>

using displaymetrics::kMargin;

namespace {

/// The columns of a row that show its bytes [from, to): their hex digits, and their characters.
std::pair<QRectF, QRectF> byteColumns(std::size_t from, std::size_t to, qreal left, int top, int height, qreal width)
{
    // Maps a character column to x; for example, with left 4 and width 8, column 3 is at 28.
    const auto column = [&](std::size_t at) { return left + static_cast<qreal>(at) * width; };
    // The digit area ends two columns past the first digit of byte to-1, which covers both of its
    // digits; the character area ends at column charColumn(to).
    return {QRectF(QPointF(column(hexview::hexColumn(from)), top), QPointF(column(hexview::hexColumn(to - 1) + 2), top + height)),
        QRectF(QPointF(column(hexview::charColumn(from)), top), QPointF(column(hexview::charColumn(to)), top + height))};
}

} // namespace

void DataDisplay::setHexView(bool on)
{
    if (on == hex_)
        return;
    // The view's place is a character that both views show: the top line's first. Switched back
    // with no scroll in between, the view returns to the very line it left.
    const std::uint64_t left = topSerial_;
    // viewSwitch_ holds the top serial before the last switch and the one after it; if the top
    // still equals the latter, nothing has scrolled since, and the old place is restored.
    if (viewSwitch_ && viewSwitch_->shown == topSerial_)
        topSerial_ = viewSwitch_->left;
    hex_ = on;
    // Only hex rows can be wider than the viewport, so only the hex view gets a horizontal bar.
    setHorizontalScrollBarPolicy(hex_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // A horizontal offset in one view means nothing in the other, so it is reset before the
    // repaint.
    horizontalScrollBar()->setValue(0);
    refresh();
    // Recorded after refresh, so that shown holds the top that the new view displays.
    viewSwitch_ = ViewSwitch{left, topSerial_};
}

int DataDisplay::hexRowWidth() const
{
    // Rounded up so that the last column is not cut off; for example, 10 columns of 7.5 px give 75
    // + 2 * kMargin.
    return qCeil(static_cast<qreal>(hexview::kRowLength) * hexCharWidth_) + 2 * kMargin;
}

void DataDisplay::updateHexScrollBar()
{
    // Rows are wider than the display: the operator scrolls to their characters.
    QScrollBar* bar = horizontalScrollBar();
    // The range is 0 when the rows fit, and with ScrollBarAsNeeded the bar is then hidden.
    bar->setRange(0, std::max(0, hexRowWidth() - viewport()->width()));
    bar->setPageStep(viewport()->width());
    // One step moves one character width, rounded up to whole pixels.
    bar->setSingleStep(qCeil(hexCharWidth_));
}

void DataDisplay::paintHex(QPainter& painter) const
{
    painter.setFont(hexFont_);
    const int first = firstVisibleLine();
    // One extra row covers a row that is partly visible at the bottom, capped at the rows that
    // exist.
    const int stop = std::min(viewLineCount(), first + visibleLineCount() + 1);
    const std::size_t from = hexview::rowStart(static_cast<std::size_t>(first));
    // All the visible rows are formatted in one call from their bytes; each row begins kRowStride
    // characters after the previous one, and kRowLength of those characters are drawn.
    const std::string rows = first < stop
        ? hexview::rows(from, buffer_.text(from, hexview::rowStart(static_cast<std::size_t>(stop))))
        : std::string();
    const qreal left = kMargin - horizontalScrollBar()->value();
    const std::size_t selectionFrom = selectionStart();
    const std::size_t selectionTo = selectionEnd();
    for (int row = first; row < stop; ++row) {
        const QString text = QString::fromLatin1(
            rows.data() + static_cast<std::size_t>(row - first) * hexview::kRowStride, hexview::kRowLength);
        const int top = kMargin + (row - first) * hexRowHeight_;
        const QPointF baseline(left, top + hexAscent_);
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(baseline, text);

        const std::size_t rowFrom = hexview::rowStart(static_cast<std::size_t>(row));
        // The selection is clipped to this row as indices within it; for example, with 16 bytes a
        // row, the row from 32 and a selection of [40, 50) give a = 8 and b = 16.
        const std::size_t a = std::clamp(selectionFrom, rowFrom, rowFrom + hexview::kBytesPerRow) - rowFrom;
        const std::size_t b = std::clamp(selectionTo, rowFrom, rowFrom + hexview::kBytesPerRow) - rowFrom;
        if (a >= b)
            continue;
        const auto [digits, characters] = byteColumns(a, b, left, top, hexRowHeight_, hexCharWidth_);
        // Each area is filled, then the whole row is drawn again, clipped to the area, in the
        // highlighted colour, so the glyphs sit exactly where the plain drawing put them.
        for (const QRectF& area : {digits, characters}) {
            painter.fillRect(area, palette().brush(QPalette::Highlight));
            painter.save();
            painter.setClipRect(area);
            painter.setPen(palette().color(QPalette::HighlightedText));
            painter.drawText(baseline, text);
            painter.restore();
        }
    }
}

std::size_t DataDisplay::hexCaretOffset() const
{
    const std::size_t offset = cursorOffset();
    // A caret at the very end of a text whose length fills whole rows would sit on a row that is
    // not drawn, so its row is taken from the last byte instead; for example, 32 bytes at 16 a row
    // put offset 32 on row 1.
    return offset == buffer_.characterCount() && offset > 0 && offset % hexview::kBytesPerRow == 0 ? offset - 1 : offset;
}

QRect DataDisplay::hexCaretRect() const
{
    const std::size_t row = hexview::rowOf(hexCaretOffset());
    // Uses the real caret, so on that last full row the index is kBytesPerRow, and the caret
    // stands past the row's last byte.
    const std::size_t index = cursorOffset() - hexview::rowStart(row);
    const int first = firstVisibleLine();
    // The bound is inclusive, so a caret on the partly visible row that paintHex draws below the
    // whole rows is still placed.
    if (static_cast<int>(row) < first || static_cast<int>(row) > first + visibleLineCount())
        return {};
    const qreal x = kMargin - horizontalScrollBar()->value() + static_cast<qreal>(hexview::hexColumn(index)) * hexCharWidth_;
    const int top = kMargin + (static_cast<int>(row) - first) * hexRowHeight_;
    // A caret one pixel wide, as tall as the row.
    return QRectF(QPointF(x, top), QPointF(x + 1, top + hexRowHeight_)).toAlignedRect();
}

QRect DataDisplay::hexCharacterRect(std::size_t shownOffset) const
{
    // A shown offset splits into a row and a column by kRowStride.
    const auto row = static_cast<int>(shownOffset / hexview::kRowStride);
    const std::size_t column = shownOffset % hexview::kRowStride;
    const int first = firstVisibleLine();
    if (shownOffset >= shownLength() || row < first || row > first + visibleLineCount())
        return {};
    const qreal x = kMargin - horizontalScrollBar()->value() + static_cast<qreal>(column) * hexCharWidth_;
    const int top = kMargin + (row - first) * hexRowHeight_;
    return QRectF(QPointF(x, top), QPointF(x + hexCharWidth_, top + hexRowHeight_)).toAlignedRect();
}

std::size_t DataDisplay::hexOffsetAt(const QPoint& point, bool shown) const
{
    // Above the top margin, integer division would truncate toward row 0, so the count starts at
    // -1; for example, y = 2 with a margin of 4 and rows of 10 gives -1.
    const int delta = point.y() < kMargin ? -1 - (kMargin - point.y()) / hexRowHeight_ : (point.y() - kMargin) / hexRowHeight_;
    const int row = firstVisibleLine() + delta;
    const qreal x = (point.x() - kMargin + horizontalScrollBar()->value()) / hexCharWidth_;
    if (row < 0)
        return 0;
    // Below the last row, the point maps to the end of the text.
    if (row >= viewLineCount())
        return shown ? shownLength() : buffer_.characterCount();
    // Shown offsets take the character cell under the point (floor); byte offsets take the nearest
    // boundary (round) for placing the caret.
    if (shown) {
        const auto column = static_cast<std::size_t>(std::clamp<qreal>(std::floor(x), 0, hexview::kRowLength - 1));
        return std::min(shownLength(), static_cast<std::size_t>(row) * hexview::kRowStride + column);
    }
    // The boundary between characters nearest to the point.
    const auto column = static_cast<std::size_t>(std::clamp<qreal>(std::round(x), 0, hexview::kRowLength));
    return std::min(buffer_.characterCount(), hexview::rowStart(static_cast<std::size_t>(row)) + hexview::boundaryAt(column));
}

bool DataDisplay::moveHexCaretByKey(QKeyEvent* event)
{
    const std::size_t count = buffer_.characterCount();
    const std::size_t offset = cursorOffset();
    // A page is as many bytes as the wholly visible rows hold.
    const std::size_t page = hexview::kBytesPerRow * static_cast<std::size_t>(visibleLineCount());
    const std::size_t rowFrom = hexview::rowStart(hexview::rowOf(hexCaretOffset()));
    // back and on clamp moves to [0, count], so they never wrap below 0.
    const auto back = [offset](std::size_t bytes) { return offset - std::min(offset, bytes); };
    const auto on = [offset, count](std::size_t bytes) { return std::min(count, offset + bytes); };
    std::size_t target = offset;
    // Only the selecting key sequences are handled here, and each one extends the selection; any
    // other key returns false for the caller to handle.
    if (event == QKeySequence::SelectNextChar)
        target = on(1);
    else if (event == QKeySequence::SelectPreviousChar)
        target = back(1);
    else if (event == QKeySequence::SelectNextLine)
        target = on(hexview::kBytesPerRow);
    else if (event == QKeySequence::SelectPreviousLine)
        target = back(hexview::kBytesPerRow);
    else if (event == QKeySequence::SelectNextPage)
        target = on(page);
    else if (event == QKeySequence::SelectPreviousPage)
        target = back(page);
    else if (event == QKeySequence::SelectStartOfLine)
        target = rowFrom;
    else if (event == QKeySequence::SelectEndOfLine)
        target = std::min(count, rowFrom + hexview::kBytesPerRow);
    else if (event == QKeySequence::SelectStartOfDocument)
        target = 0;
    else if (event == QKeySequence::SelectEndOfDocument)
        target = count;
    else
        return false;
    setCaret(target, true);
    return true;
}

void DataDisplay::selectHexByteAt(const QPoint& point)
{
    const std::size_t shown = hexOffsetAt(point, true);
    const std::size_t count = buffer_.characterCount();
    if (count == 0)
        return;
    const std::size_t row = shown / hexview::kRowStride;
    // The byte is clamped to the row's last byte, and then to the text's last byte, so a click
    // past the end still selects a byte that exists.
    const std::size_t index = std::min(hexview::boundaryAt(shown % hexview::kRowStride), hexview::kBytesPerRow - 1);
    const std::size_t byte = std::min(count - 1, hexview::rowStart(row) + index);
    setSelectionOffsets(byte, byte + 1);
}

void DataDisplay::selectHexRowAt(const QPoint& point)
{
    const std::size_t count = buffer_.characterCount();
    // The whole row under the point, clipped at the end of the text; a point below the last row
    // gives an empty selection at the end.
    const std::size_t from = std::min(count, hexview::rowStart(hexOffsetAt(point, true) / hexview::kRowStride));
    setSelectionOffsets(from, std::min(count, from + hexview::kBytesPerRow));
}

std::string DataDisplay::shownText() const
{
    return shownText(0, shownLength());
}

std::string DataDisplay::shownText(std::size_t from, std::size_t to) const
{
    if (!hex_)
        return buffer_.text(from, to);
    // Only the requested range of hex text is built, and the bytes it needs are fetched through
    // the callback.
    return hexview::text(buffer_.characterCount(), from, to,
        [this](std::size_t first, std::size_t last) { return buffer_.text(first, last); });
}

std::size_t DataDisplay::shownLength() const
{
    return hex_ ? hexview::textLength(buffer_.characterCount()) : buffer_.characterCount();
}

std::size_t DataDisplay::shownOffset(std::size_t offset, bool end) const
{
    if (!hex_)
        return offset;
    // The end of a byte range falls after the last byte's two digits; for example, end offset 3
    // maps to textOffsetOf(2) + 2.
    if (end && offset > 0)
        return std::min(shownLength(), hexview::textOffsetOf(offset - 1) + 2);
    return std::min(shownLength(), hexview::textOffsetOf(offset));
}

std::size_t DataDisplay::offsetOfShown(std::size_t shownOffset) const
{
    if (!hex_)
        return std::min(shownOffset, buffer_.characterCount());
    // hexview decides which byte a shown offset belongs to.
    return hexview::byteOffsetAt(buffer_.characterCount(), shownOffset);
}

std::string DataDisplay::copiedText() const
{
    const std::string bytes = selectedText();
    // In the hex view, the copy is formatted as rows starting from the selection's first byte,
    // like the rows on screen.
    return hex_ && !bytes.empty() ? hexview::rows(selectionStart(), bytes) : bytes;
}
