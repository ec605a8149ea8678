/*
 * Draws the display's visible lines, selection and caret, and maps between viewport points and
 * text positions. Every x is a pen position in 1/64-pixel units, found by adding the breaker's
 * advance for each byte from the line's start. pixels() turns such a position into a viewport x
 * and adds the margin. Drawing, hit testing through columnAt, and the caret and character
 * rectangles all rest on these same advances. paintEvent, caretRect, positionAt and characterRect
 * return early while there is no breaker.
 */
#include "display/datadisplay.h"

#include "display/displayglyphs.h"
#include "display/displaymetrics.h"

#include <QPainter>

#include <algorithm>

using displaymetrics::kMargin;
using displaymetrics::kUnitsPerPixel;
using displaymetrics::pixels;

QString DataDisplay::shownLine(int index) const
{
    const std::string_view text = buffer_.line(index).text;
    QString shown;
    shown.reserve(static_cast<qsizetype>(text.size()));
    // Tabs stay tabs and every other byte becomes its shown glyph, so the string has one QChar per
    // byte and its columns line up with byte offsets.
    for (const char c : text)
        shown += c == '\t' ? QChar(QLatin1Char('\t')) : shownGlyph(static_cast<unsigned char>(c));
    return shown;
}

std::int32_t DataDisplay::penAt(std::string_view line, std::size_t column) const
{
    std::int32_t x = 0;
    // advance is given the current x, so a byte's width can depend on where it stands. A column
    // past the line's end stops the sum at the end.
    for (std::size_t at = 0; at < column && at < line.size(); ++at)
        x += breaker_->advance(x, static_cast<unsigned char>(line[at]));
    return x;
}

std::size_t DataDisplay::columnAt(std::string_view line, std::int32_t target) const
{
    std::int32_t x = 0;
    for (std::size_t column = 0; column < line.size(); ++column) {
        // Example: a byte with step 640 at x 0 is chosen for targets up to 319, and from 320 on
        // the point counts as after it. A target past the last byte returns the line's size, which
        // is the end position.
        const std::int32_t step = breaker_->advance(x, static_cast<unsigned char>(line[column]));
        // A point on a character's right half stands after it.
        if (x + step / 2 > target)
            return column;
        x += step;
    }
    return line.size();
}

void DataDisplay::paintEvent(QPaintEvent*)
{
    if (!breaker_)
        return;
    QPainter painter(viewport());
    painter.setFont(drawFont_);
    const int first = firstVisibleLine();
    // One line more than the visible count is drawn so that a partly shown last line appears,
    // capped at the line count.
    const int stop = std::min(buffer_.lineCount(), first + visibleLineCount() + 1);
    const std::size_t start = selectionStart();
    const std::size_t end = selectionEnd();
    for (int index = first; index < stop; ++index)
        drawLine(painter, index, kMargin + (index - first) * lineHeight_, start, end);
    // The caret is drawn only while the display has focus, which is why the focus handlers
    // repaint.
    if (hasFocus())
        drawCaret(painter);
}

void DataDisplay::drawLine(QPainter& painter, int index, int top, std::size_t selectionStart, std::size_t selectionEnd) const
{
    const std::string_view line = buffer_.line(index).text;
    const std::vector<GlyphRun> runs = runsOf(line);
    const int baseline = top + ascent_;
    painter.setPen(palette().color(QPalette::Text));
    drawText(painter, runs, baseline);

    // The selection is held in whole-text offsets, so clamping to this line's span and subtracting
    // its start gives columns. Example: a 20-byte line at offset 100 and a selection of 90..105
    // give columns 0..5.
    const std::size_t lineStart = buffer_.offsetOf(TextPosition{index, 0});
    const std::size_t from = std::clamp(selectionStart, lineStart, lineStart + line.size()) - lineStart;
    const std::size_t to = std::clamp(selectionEnd, lineStart, lineStart + line.size()) - lineStart;
    if (from >= to)
        return;
    // The text is drawn a second time in the highlighted-text colour, clipped to the selection's
    // rectangle. Only the selected part changes colour, and the runs never need splitting.
    const QRectF area(QPointF(pixels(penAt(line, from)), top), QPointF(pixels(penAt(line, to)), top + lineHeight_));
    painter.fillRect(area, palette().brush(QPalette::Highlight));
    // save and restore keep the clip and the pen from reaching later lines.
    painter.save();
    painter.setClipRect(area);
    painter.setPen(palette().color(QPalette::HighlightedText));
    drawText(painter, runs, baseline);
    painter.restore();
}

QRect DataDisplay::caretRect() const
{
    if (!breaker_)
        return {};
    const TextPosition caret = caretPosition();
    const int first = firstVisibleLine();
    // An off-screen caret gives a null rectangle, which drawCaret skips.
    if (caret.line < first || caret.line > first + visibleLineCount())
        return {};
    // After blanks that hang past the edge, the caret waits at the edge.
    const std::int32_t pen = caret.line < buffer_.lineCount() ? penAt(buffer_.line(caret.line).text, caret.column) : 0;
    const qreal x = pixels(std::min(pen, breaker_->width()));
    const int top = kMargin + (caret.line - first) * lineHeight_;
    // The caret is one pixel wide and a line high, and toAlignedRect rounds it out to whole
    // pixels.
    return QRectF(QPointF(x, top), QPointF(x + 1, top + lineHeight_)).toAlignedRect();
}

void DataDisplay::drawCaret(QPainter& painter) const
{
    const QRect caret = caretRect();
    if (!caret.isNull())
        painter.fillRect(caret, palette().color(QPalette::Text));
}

std::vector<GlyphRun> DataDisplay::paintedRuns(int index) const
{
    return runsOf(buffer_.line(index).text);
}

std::vector<GlyphRun> DataDisplay::runsOf(std::string_view line) const
{
    // Runs of ordinary characters are drawn whole; a tab moves the pen, and a control character
    // is drawn on its own at the place the breaker gave it. Blanks past the edge hang undrawn.
    std::vector<GlyphRun> runs;
    std::int32_t x = 0;
    bool runOpen = false;
    for (const char each : line) {
        const auto c = static_cast<unsigned char>(each);
        const std::int32_t step = breaker_->advance(x, c);
        // A blank that would end past the breaker's width closes the run and is not drawn, but its
        // step still moves x.
        if (c == '\t' || (c == ' ' && x + step > breaker_->width())) {
            runOpen = false;
        } else if (drawnAsGlyphOfItsOwn(c)) {
            runs.push_back(GlyphRun{pixels(x), QString(shownGlyph(c))});
            runOpen = false;
        } else {
            // A run's x is taken from its first character, and the characters after it follow by
            // the font's own advances.
            if (!runOpen)
                runs.push_back(GlyphRun{pixels(x), QString()});
            runs.back().glyphs += shownGlyph(c);
            runOpen = true;
        }
        x += step;
    }
    return runs;
}

void DataDisplay::drawText(QPainter& painter, const std::vector<GlyphRun>& runs, int baseline) const
{
    for (const GlyphRun& run : runs)
        painter.drawText(QPointF(run.x, baseline), run.glyphs);
}

TextPosition DataDisplay::positionAt(const QPoint& point) const
{
    const int count = buffer_.lineCount();
    if (count == 0 || !breaker_)
        return {};
    // Integer division rounds toward zero, so points above the margin are handled apart. Example:
    // with lineHeight_ 20, y 3 gives -1 - 1/20 = -1 and y -16 gives -2, where plain division would
    // give row 0.
    const int row = point.y() < kMargin ? -1 - (kMargin - point.y()) / lineHeight_ : (point.y() - kMargin) / lineHeight_;
    const int index = firstVisibleLine() + row;
    if (index < 0)
        return {};
    // A point below the last line means the end of the text.
    if (index >= count)
        return TextPosition{count - 1, buffer_.line(count - 1).text.size()};
    const std::string_view line = buffer_.line(index).text;
    // The viewport x, less the margin, is scaled to 1/64-pixel units. A point left of the text
    // gives column 0.
    return TextPosition{index, columnAt(line, static_cast<std::int32_t>((point.x() - kMargin) * kUnitsPerPixel))};
}

std::size_t DataDisplay::offsetAt(const QPoint& point) const
{
    return buffer_.offsetOf(positionAt(point));
}

QRect DataDisplay::characterRect(std::size_t offset) const
{
    const TextPosition position = buffer_.positionAt(offset);
    const int first = firstVisibleLine();
    if (!breaker_ || position.line >= buffer_.lineCount() || position.line < first
        || position.line > first + visibleLineCount())
        return {};
    const std::string_view line = buffer_.line(position.line).text;
    const std::int32_t left = penAt(line, position.column);
    // A position at a line's end is given a blank's width, so the end still has a rectangle.
    const std::int32_t width = position.column < line.size()
        ? breaker_->advance(left, static_cast<unsigned char>(line[position.column]))
        : breaker_->advance(left, ' ');
    const int top = kMargin + (position.line - first) * lineHeight_;
    return QRectF(QPointF(pixels(left), top), QPointF(pixels(left + width), top + lineHeight_)).toAlignedRect();
}
