#include "display/datadisplay.h"

#include "display/datadisplayaccessible.h"
#include "display/displayglyphs.h"

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <memory>

namespace {

// The screen catches up at most about 60 times a second, however fast data arrives.
constexpr int kFrameMs = 16;
// Room around the text, as Qt's own text views leave it.
constexpr int kMargin = 4;
// How often a drag held above or below the view scrolls it by a line.
constexpr int kDragScrollMs = 50;
constexpr qreal kUnitsPerPixel = 64;
constexpr std::size_t kAnnouncedMost = 4096;

bool isWordCharacter(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'
        || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

qreal pixels(std::int32_t units)
{
    return kMargin + units / kUnitsPerPixel;
}

} // namespace

DataDisplay::DataDisplay(QWidget* parent)
    : QAbstractScrollArea(parent)
    , buffer_(LineBreaker(Advances{}, 1))
{
    installDataDisplayAccessibility();
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);

    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(kFrameMs);
    connect(&refreshTimer_, &QTimer::timeout, this, &DataDisplay::refresh);
    dragScroll_.setInterval(kDragScrollMs);
    connect(&dragScroll_, &QTimer::timeout, this, [this] { dragTo(dragPoint_); });
    // Every scroll the operator makes, by wheel, key or the bar itself, decides whether the view
    // follows new data: it does while it stands at the bottom.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] {
        following_ = verticalScrollBar()->sliderPosition() >= verticalScrollBar()->maximum();
    });
}

DataDisplay::~DataDisplay() = default;

int DataDisplay::textWidth() const
{
    // From the widget's own size, which is known before the viewport is laid out: with the bar
    // always shown, the text gets what the frame and the bar leave.
    return width() - 2 * frameWidth() - verticalScrollBar()->sizeHint().width() - 2 * kMargin;
}

void DataDisplay::ensureLayout()
{
    ensurePolished();
    const QFont font = unshapedFont(this->font());
    const int width = textWidth();
    layoutDirty_ = false;
    if (breaker_ && width == layoutWidth_ && font == drawFont_)
        return;
    drawFont_ = font;
    layoutWidth_ = width;
    const QFontMetrics metrics(drawFont_);
    lineHeight_ = std::max(1, metrics.lineSpacing());
    ascent_ = metrics.ascent();
    breaker_.emplace(advancesOf(drawFont_), static_cast<std::int32_t>(std::max(1, width) * kUnitsPerPixel));
    buffer_.setBreaker(*breaker_);
    scheduleRefresh();
}

const LineBreaker& DataDisplay::breaker()
{
    if (layoutDirty_)
        ensureLayout();
    return *breaker_;
}

void DataDisplay::append(std::string_view text)
{
    if (layoutDirty_)
        ensureLayout();
    buffer_.append(text);
    appendedSinceRefresh_ += text.size();
    scheduleRefresh();
}

void DataDisplay::trim()
{
    buffer_.trim();
    scheduleRefresh();
}

void DataDisplay::clear()
{
    buffer_.clear();
    following_ = true;
    setSelectionPositions({}, {});
    scheduleRefresh();
}

void DataDisplay::scheduleRefresh()
{
    if (!refreshTimer_.isActive())
        refreshTimer_.start();
}

void DataDisplay::refresh()
{
    refreshTimer_.stop();
    if (layoutDirty_)
        ensureLayout();
    updateScrollBar();
    viewport()->update();
    notifyAssistiveTechnology();
}

int DataDisplay::visibleLineCount() const
{
    return std::max(1, (viewport()->height() - kMargin) / lineHeight_);
}

int DataDisplay::firstVisibleLine() const
{
    const int lastTop = std::max(0, buffer_.lineCount() - visibleLineCount());
    return following_ ? lastTop : std::min(buffer_.lineAt(topSerial_), lastTop);
}

void DataDisplay::updateScrollBar()
{
    QScrollBar* bar = verticalScrollBar();
    const int top = firstVisibleLine();
    adjustingScroll_ = true;
    bar->setRange(0, std::max(0, buffer_.lineCount() - visibleLineCount()));
    bar->setPageStep(visibleLineCount());
    bar->setSingleStep(1);
    bar->setValue(top);
    adjustingScroll_ = false;
    topSerial_ = buffer_.lineCount() > 0 ? buffer_.line(top).serial : 0;
}

void DataDisplay::scrollContentsBy(int, int)
{
    if (!adjustingScroll_) {
        const QScrollBar* bar = verticalScrollBar();
        const int top = std::min(bar->value(), std::max(0, buffer_.lineCount() - 1));
        topSerial_ = buffer_.lineCount() > 0 ? buffer_.line(top).serial : 0;
        following_ = bar->value() >= bar->maximum();
    }
    viewport()->update();
}

void DataDisplay::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    ensureLayout();
    updateScrollBar();
}

void DataDisplay::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        layoutDirty_ = true;
}

QString DataDisplay::shownLine(int index) const
{
    const std::string& text = buffer_.line(index).text;
    QString shown;
    shown.reserve(static_cast<qsizetype>(text.size()));
    for (const char c : text)
        shown += c == '\t' ? QChar(QLatin1Char('\t')) : shownGlyph(static_cast<unsigned char>(c));
    return shown;
}

std::int32_t DataDisplay::penAt(const ShownLine& line, std::size_t column) const
{
    std::int32_t x = 0;
    for (std::size_t at = 0; at < column && at < line.text.size(); ++at)
        x += breaker_->advance(x, static_cast<unsigned char>(line.text[at]));
    return x;
}

void DataDisplay::paintEvent(QPaintEvent*)
{
    if (!breaker_)
        return;
    QPainter painter(viewport());
    painter.setFont(drawFont_);
    const int first = firstVisibleLine();
    const int stop = std::min(buffer_.lineCount(), first + visibleLineCount() + 1);
    for (int index = first; index < stop; ++index)
        drawLine(painter, index, kMargin + (index - first) * lineHeight_);
}

void DataDisplay::drawLine(QPainter& painter, int index, int top) const
{
    const ShownLine& line = buffer_.line(index);
    const std::vector<GlyphRun> runs = runsOf(line);
    const int baseline = top + ascent_;
    painter.setPen(palette().color(QPalette::Text));
    drawText(painter, runs, baseline);

    const TextPosition start = selectionBound(false);
    const TextPosition end = selectionBound(true);
    if (start == end || index < start.line || index > end.line)
        return;
    const std::size_t from = start.line == index ? start.column : 0;
    const std::size_t to = end.line == index ? end.column : line.text.size();
    if (from >= to)
        return;
    const QRectF area(QPointF(pixels(penAt(line, from)), top), QPointF(pixels(penAt(line, to)), top + lineHeight_));
    painter.fillRect(area, palette().brush(QPalette::Highlight));
    painter.save();
    painter.setClipRect(area);
    painter.setPen(palette().color(QPalette::HighlightedText));
    drawText(painter, runs, baseline);
    painter.restore();
}

std::vector<GlyphRun> DataDisplay::paintedRuns(int index) const
{
    return runsOf(buffer_.line(index));
}

std::vector<GlyphRun> DataDisplay::runsOf(const ShownLine& line) const
{
    // Runs of ordinary characters are drawn whole; a tab moves the pen, and a control character
    // is drawn on its own at the place the breaker gave it.
    std::vector<GlyphRun> runs;
    std::int32_t x = 0;
    bool runOpen = false;
    for (const char each : line.text) {
        const auto c = static_cast<unsigned char>(each);
        const std::int32_t step = breaker_->advance(x, c);
        if (c == '\t') {
            runOpen = false;
        } else if (drawnAsGlyphOfItsOwn(c)) {
            runs.push_back(GlyphRun{pixels(x), QString(shownGlyph(c))});
            runOpen = false;
        } else {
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
    const int row = point.y() < kMargin ? -1 - (kMargin - point.y()) / lineHeight_ : (point.y() - kMargin) / lineHeight_;
    const int index = firstVisibleLine() + row;
    if (index < 0)
        return {};
    if (index >= count)
        return TextPosition{count - 1, buffer_.line(count - 1).text.size()};
    const ShownLine& line = buffer_.line(index);
    const auto target = static_cast<std::int32_t>((point.x() - kMargin) * kUnitsPerPixel);
    std::int32_t x = 0;
    for (std::size_t column = 0; column < line.text.size(); ++column) {
        const std::int32_t step = breaker_->advance(x, static_cast<unsigned char>(line.text[column]));
        // A click on a character's right half places the caret after it.
        if (x + step / 2 > target)
            return TextPosition{index, column};
        x += step;
    }
    return TextPosition{index, line.text.size()};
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
    const ShownLine& line = buffer_.line(position.line);
    const std::int32_t left = penAt(line, position.column);
    const std::int32_t width = position.column < line.text.size()
        ? breaker_->advance(left, static_cast<unsigned char>(line.text[position.column]))
        : breaker_->advance(left, ' ');
    const int top = kMargin + (position.line - first) * lineHeight_;
    return QRectF(QPointF(pixels(left), top), QPointF(pixels(left + width), top + lineHeight_)).toAlignedRect();
}

void DataDisplay::scrollToOffset(std::size_t offset)
{
    refresh();
    const int line = std::min(buffer_.positionAt(offset).line, std::max(0, buffer_.lineCount() - 1));
    const int first = firstVisibleLine();
    if (line >= first && line < first + visibleLineCount())
        return;
    verticalScrollBar()->setValue(line < first ? line : line - visibleLineCount() + 1);
}

TextPosition DataDisplay::selectionBound(bool end) const
{
    const TextPosition anchor = buffer_.positionOf(anchorSerial_);
    const TextPosition cursor = buffer_.positionOf(cursorSerial_);
    return end ? std::max(anchor, cursor) : std::min(anchor, cursor);
}

std::size_t DataDisplay::selectionStart() const
{
    return buffer_.offsetOf(selectionBound(false));
}

std::size_t DataDisplay::selectionEnd() const
{
    return buffer_.offsetOf(selectionBound(true));
}

std::size_t DataDisplay::cursorOffset() const
{
    return buffer_.offsetOf(buffer_.positionOf(cursorSerial_));
}

void DataDisplay::setSelection(std::size_t anchor, std::size_t cursor)
{
    setSelectionPositions(buffer_.positionAt(anchor), buffer_.positionAt(cursor));
}

void DataDisplay::setSelectionPositions(TextPosition anchor, TextPosition cursor)
{
    anchorSerial_ = buffer_.serialOf(anchor);
    cursorSerial_ = buffer_.serialOf(cursor);
    viewport()->update();
    if (QAccessible::isActive()) {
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
    setSelectionPositions(TextPosition{}, TextPosition{buffer_.lineCount(), 0});
}

void DataDisplay::copy() const
{
    const std::string text = selectedText();
    if (!text.empty())
        QGuiApplication::clipboard()->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

void DataDisplay::selectWordAt(TextPosition position)
{
    if (position.line >= buffer_.lineCount())
        return;
    const ShownLine& line = buffer_.line(position.line);
    if (line.text.empty())
        return;
    position.column = std::min(position.column, line.text.size() - 1);
    if (!isWordCharacter(static_cast<unsigned char>(line.text[position.column]))) {
        setSelectionPositions(position, TextPosition{position.line, position.column + 1});
        return;
    }
    // A word runs on across the pieces of a wrapped line.
    const auto wordBefore = [this](const TextPosition& at) {
        if (at.column > 0)
            return isWordCharacter(static_cast<unsigned char>(buffer_.line(at.line).text[at.column - 1]));
        return at.line > 0 && buffer_.line(at.line - 1).end == LineEnd::Wrap && !buffer_.line(at.line - 1).text.empty()
            && isWordCharacter(static_cast<unsigned char>(buffer_.line(at.line - 1).text.back()));
    };
    const auto wordAfter = [this](const TextPosition& at) {
        const ShownLine& holder = buffer_.line(at.line);
        if (at.column < holder.text.size())
            return isWordCharacter(static_cast<unsigned char>(holder.text[at.column]));
        return holder.end == LineEnd::Wrap && at.line + 1 < buffer_.lineCount() && !buffer_.line(at.line + 1).text.empty()
            && isWordCharacter(static_cast<unsigned char>(buffer_.line(at.line + 1).text.front()));
    };
    TextPosition start = position;
    while (wordBefore(start))
        start = start.column > 0 ? TextPosition{start.line, start.column - 1}
                                 : TextPosition{start.line - 1, buffer_.line(start.line - 1).text.size() - 1};
    TextPosition end = position;
    while (wordAfter(end))
        end = end.column < buffer_.line(end.line).text.size() ? TextPosition{end.line, end.column + 1} : TextPosition{end.line + 1, 1};
    setSelectionPositions(start, end);
}

void DataDisplay::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* bar = verticalScrollBar();
    if (event == QKeySequence::Copy) {
        copy();
    } else if (event == QKeySequence::SelectAll) {
        selectAll();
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

void DataDisplay::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const TextPosition at = positionAt(event->position().toPoint());
    if (event->modifiers() & Qt::ShiftModifier)
        setSelectionPositions(buffer_.positionOf(anchorSerial_), at);
    else
        setSelectionPositions(at, at);
    dragging_ = true;
    dragPoint_ = event->position().toPoint();
}

void DataDisplay::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_)
        return;
    dragTo(event->position().toPoint());
    const bool outside = dragPoint_.y() < 0 || dragPoint_.y() >= viewport()->height();
    if (outside && !dragScroll_.isActive())
        dragScroll_.start();
    else if (!outside)
        dragScroll_.stop();
}

void DataDisplay::dragTo(const QPoint& point)
{
    dragPoint_ = point;
    if (point.y() < 0)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (point.y() >= viewport()->height())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    const QPoint inside(point.x(), std::clamp(point.y(), 0, viewport()->height() - 1));
    setSelectionPositions(buffer_.positionOf(anchorSerial_), positionAt(inside));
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
    if (clipboard->supportsSelection() && !text.empty())
        clipboard->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())), QClipboard::Selection);
}

void DataDisplay::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    selectWordAt(positionAt(event->position().toPoint()));
}

QMenu* DataDisplay::createContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    QAction* copyAction = menu->addAction(tr("&Copy"), this, &DataDisplay::copy);
    copyAction->setObjectName(QStringLiteral("copy"));
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(selectionStart() != selectionEnd());
    menu->addSeparator();
    QAction* selectAllAction = menu->addAction(tr("Select All"), this, &DataDisplay::selectAll);
    selectAllAction->setObjectName(QStringLiteral("select-all"));
    selectAllAction->setShortcut(QKeySequence::SelectAll);
    selectAllAction->setEnabled(buffer_.characterCount() > 0);
    return menu;
}

void DataDisplay::contextMenuEvent(QContextMenuEvent* event)
{
    const std::unique_ptr<QMenu> menu(createContextMenu(this));
    menu->exec(event->globalPos());
}

void DataDisplay::notifyAssistiveTechnology()
{
    // A reader is told of the newest text only: a flood would otherwise be copied out whole.
    const std::size_t appended = std::min({appendedSinceRefresh_, buffer_.characterCount(), kAnnouncedMost});
    appendedSinceRefresh_ = 0;
    if (appended == 0 || !QAccessible::isActive())
        return;
    // What arrived since the last frame, at the end of the text; trims at the top are not
    // announced one by one, as a reader asks for the text anew.
    const std::size_t end = buffer_.characterCount();
    const std::string text = buffer_.text(end - appended, end);
    QAccessibleTextInsertEvent event(this, static_cast<int>(end - appended),
        QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    QAccessible::updateAccessibility(&event);
}
