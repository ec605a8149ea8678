#pragma once

#include "display/assistivelistening.h"
#include "display/linebuffer.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QFont>
#include <QTimer>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QMenu;

/// Glyphs drawn in one go, `x` pixels from the left edge of the viewport.
struct GlyphRun {
    qreal x;
    QString glyphs;
};

/// The data display: a read-only view over a bounded buffer of shown lines. It paints only the
/// lines in its viewport, and at most about 60 times a second however fast data arrives. While
/// the view is at the bottom it follows new data; scrolled up, the lines under it hold still.
///
/// Its jobs live in files of their own: the model, the view's place and what assistive technology
/// is told of changes (datadisplay.cpp, textchange.cpp), painting and the geometry of characters
/// (datadisplaypaint.cpp), the selection and the keys and mouse that make it
/// (datadisplayselection.cpp), the context menu (datadisplaymenu.cpp); what assistive technology
/// reads is DataDisplayAccessible's.
class DataDisplay final : public QAbstractScrollArea {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataDisplay)

public:
    explicit DataDisplay(QWidget* parent = nullptr);
    ~DataDisplay() override;

    /// Trims, then appends at the very end; the screen catches up at its next frame.
    void append(std::string_view text);
    void trim();
    void clear();
    /// Brings the screen up to date now rather than at the next frame: the ceiling, the scroll
    /// bar, the painting and what assistive technology is told.
    void refresh();

    const LineBuffer& buffer() const { return buffer_; }
    /// How the display breaks its lines at its present font and width.
    const LineBreaker& breaker();
    /// What is drawn for a line: each byte as its glyph, a tab as itself.
    QString shownLine(int index) const;
    /// How a line is painted: runs of ordinary characters, each control character on its own, and
    /// a gap for a tab, each where the breaker placed it. Blanks that hang past the edge are not.
    std::vector<GlyphRun> paintedRuns(int index) const;
    /// The first line in the viewport, and how many lines fit in it whole.
    int firstVisibleLine() const;
    int visibleLineCount() const;
    bool followsNewData() const { return following_; }

    /// The selection, as offsets into the whole text; equal when nothing is selected.
    std::size_t selectionStart() const;
    std::size_t selectionEnd() const;
    /// The end the operator moves; the caret of assistive technology.
    std::size_t cursorOffset() const;
    void setSelection(std::size_t anchor, std::size_t cursor);
    std::string selectedText() const;
    void selectAll();
    /// Puts the selected text on the clipboard, line breaks as received.
    void copy() const;
    /// The menu a right click opens.
    QMenu* createContextMenu(QWidget* parent);

    /// Where a character is drawn, in viewport coordinates; empty when its line is not shown.
    QRect characterRect(std::size_t offset) const;
    /// Where the caret is drawn, in viewport coordinates; empty when its line is not shown.
    QRect caretRect() const;
    /// The offset of the character under a viewport point.
    std::size_t offsetAt(const QPoint& point) const;
    /// Scrolls so that the line holding the offset is in view.
    void scrollToOffset(std::size_t offset);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The model and the view's place.
    /// Builds the breaker for the current font and width; the lines break anew as they are read.
    void ensureLayout();
    int textWidth() const;
    void scheduleRefresh();
    void updateScrollBar();
    void scrollToLine(int line);
    /// The serial of the first character of a line, which the view holds on to.
    std::uint64_t serialOfLine(int line) const;

    // Painting.
    void drawLine(QPainter& painter, int index, int top, std::size_t selectionStart, std::size_t selectionEnd) const;
    void drawCaret(QPainter& painter) const;
    std::vector<GlyphRun> runsOf(std::string_view line) const;
    void drawText(QPainter& painter, const std::vector<GlyphRun>& runs, int baseline) const;
    /// The pen's x at a column of a line, in 1/64 pixel.
    std::int32_t penAt(std::string_view line, std::size_t column) const;
    /// The column of a line nearest to a pen position in 1/64 pixel.
    std::size_t columnAt(std::string_view line, std::int32_t x) const;
    TextPosition positionAt(const QPoint& point) const;

    // The selection and the input that makes it.
    /// Where the caret stands: at the end of a wrapped line rather than at the start of the next
    /// when it was put there.
    TextPosition caretPosition() const;
    void setCaret(std::size_t offset, bool extend, bool atLineEnd = false);
    void setSelectionOffsets(std::size_t anchor, std::size_t cursor, bool cursorAtLineEnd = false);
    bool moveCaretByKey(QKeyEvent* event);
    void moveCaretToLine(int line, bool extend);
    void selectWordAt(TextPosition position);
    void selectLineAt(TextPosition position);
    void dragTo(const QPoint& point);

    // Assistive technology.
    void notifyAssistiveTechnology();

    LineBuffer buffer_;
    std::optional<LineBreaker> breaker_;
    QFont drawFont_;
    bool layoutDirty_ = true;
    int layoutWidth_ = -1;
    int lineHeight_ = 1;
    int ascent_ = 0;
    QTimer refreshTimer_;
    QTimer dragScroll_;
    bool following_ = true;
    /// Suppresses the bookkeeping of scrolls that the program makes itself.
    bool adjustingScroll_ = false;
    std::uint64_t topSerial_ = 0;

    std::uint64_t anchorSerial_ = 0;
    std::uint64_t cursorSerial_ = 0;
    bool cursorAtLineEnd_ = false;
    /// Where vertical moves of the caret aim, in 1/64 pixel, while they follow one another.
    std::optional<std::int32_t> goalX_;
    bool dragging_ = false;
    QPoint dragPoint_;
    /// A press this soon after a double click, near it, is a triple click.
    QElapsedTimer sinceDoubleClick_;
    QPoint doubleClickPoint_;

    AssistiveListening listening_;
    std::size_t appendedSinceRefresh_ = 0;
    /// The text as assistive technology was last told it, while one listens.
    std::optional<std::string> announced_;
};
