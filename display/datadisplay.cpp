#include "display/datadisplay.h"

#include "display/datadisplayaccessible.h"
#include "display/displayglyphs.h"
#include "display/displaymetrics.h"
#include "display/textchange.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QScrollBar>

#include <algorithm>

using displaymetrics::kMargin;
using displaymetrics::kUnitsPerPixel;

namespace {

// The screen catches up at most about 60 times a second, however fast data arrives.
constexpr int kFrameMs = 16;
// How often a drag held above or below the view scrolls it by a line.
constexpr int kDragScrollMs = 50;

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
    setSelection(0, 0);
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
    buffer_.applyCeiling();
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
    if (following_)
        return lastTop;
    return std::min(buffer_.positionAt(buffer_.offsetOfSerial(topSerial_)).line, lastTop);
}

std::uint64_t DataDisplay::serialOfLine(int line) const
{
    return buffer_.serialAt(buffer_.offsetOf(TextPosition{line, 0}));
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
    topSerial_ = serialOfLine(top);
}

void DataDisplay::scrollContentsBy(int, int)
{
    if (!adjustingScroll_) {
        const QScrollBar* bar = verticalScrollBar();
        topSerial_ = serialOfLine(std::min(bar->value(), std::max(0, buffer_.lineCount() - 1)));
        following_ = bar->value() >= bar->maximum();
    }
    viewport()->update();
}

void DataDisplay::scrollToOffset(std::size_t offset)
{
    refresh();
    scrollToLine(buffer_.positionAt(offset).line);
}

void DataDisplay::scrollToLine(int line)
{
    line = std::min(line, std::max(0, buffer_.lineCount() - 1));
    const int first = firstVisibleLine();
    if (line >= first && line < first + visibleLineCount())
        return;
    verticalScrollBar()->setValue(line < first ? line : line - visibleLineCount() + 1);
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
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // The lines break anew at the next frame, and it paints them.
        layoutDirty_ = true;
        scheduleRefresh();
    }
}

void DataDisplay::notifyAssistiveTechnology()
{
    const std::size_t appended = appendedSinceRefresh_;
    appendedSinceRefresh_ = 0;
    if (!listening_.active()) {
        announced_.reset();
        return;
    }
    std::string now = buffer_.text();
    // One that starts to listen reads the text as it stands; from then on it is told each change,
    // the lines a trim took away as well as what arrived.
    if (announced_ && *announced_ != now) {
        for (const TextChange& change : describeChange(*announced_, now, appended)) {
            const auto position = static_cast<int>(change.position);
            const QString removed = QString::fromLatin1(change.removed.data(), static_cast<qsizetype>(change.removed.size()));
            const QString inserted = QString::fromLatin1(change.inserted.data(), static_cast<qsizetype>(change.inserted.size()));
            if (removed.isEmpty()) {
                QAccessibleTextInsertEvent event(this, position, inserted);
                QAccessible::updateAccessibility(&event);
            } else if (inserted.isEmpty()) {
                QAccessibleTextRemoveEvent event(this, position, removed);
                QAccessible::updateAccessibility(&event);
            } else {
                QAccessibleTextUpdateEvent event(this, position, removed, inserted);
                QAccessible::updateAccessibility(&event);
            }
        }
    }
    announced_ = std::move(now);
}
