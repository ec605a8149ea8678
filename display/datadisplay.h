#pragma once

#include "display/assistivelistening.h"
#include "display/linebuffer.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QFont>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Capture;
class FindBar;
class FindModel;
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
/// It shows the text as received, or the same text as a hex dump (a view only: the lines the
/// model counts and trims are the text's). It can capture what is received to a file, save what
/// it shows, and find a text in it.
///
/// Its jobs live in files of their own: the model, the view's place and what assistive technology
/// is told of changes (datadisplay.cpp, textchange.cpp), painting and the geometry of characters
/// (datadisplaypaint.cpp), the selection and the keys and mouse that make it
/// (datadisplayselection.cpp), the hex view's painting and geometry (datadisplayhex.cpp), find
/// (datadisplayfind.cpp), capture (datadisplaycapture.cpp), the context menu and its dialogs
/// (datadisplaymenu.cpp); what assistive technology reads is DataDisplayAccessible's.
class DataDisplay final : public QAbstractScrollArea {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataDisplay)

public:
    explicit DataDisplay(QWidget* parent = nullptr);
    ~DataDisplay() override;

    /// Trims, then appends at the very end; the screen catches up at its next frame.
    void append(std::string_view text);
    /// Appends a received block's text, and hands its bytes as they came off the socket (`raw`,
    /// or the text itself when that is empty) to the capture under way.
    void appendReceived(std::string_view text, std::string_view raw);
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
    /// The first line (a row in the hex view) in the viewport, and how many fit in it whole.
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
    /// What Copy puts on the clipboard: the selected text, or in the hex view its rows.
    std::string copiedText() const;
    void selectAll();
    /// Puts the selected text on the clipboard, line breaks as received.
    void copy() const;
    /// The menu a right click opens.
    QMenu* createContextMenu(QWidget* parent);
    /// Opens the context menu at the caret, as the menu key does.
    void showContextMenu();

    /// The text as it is shown, line breaks as received: the text, or the hex view's rows. It is
    /// what Select All and Copy give, what Save As writes and what assistive technology reads.
    std::string shownText() const;
    std::string shownText(std::size_t from, std::size_t to) const;
    std::size_t shownLength() const;
    /// Where a place between characters of the text stands in the shown text, and back: the
    /// same in the text view, the first hex digit of its byte in the hex view. `end` places the
    /// end of a selection, after the last hex digit of the byte before it.
    std::size_t shownOffset(std::size_t offset, bool end = false) const;
    std::size_t offsetOfShown(std::size_t shownOffset) const;

    // Save As.
    /// Asks for a file and saves the shown text to it; a failure shows in a message box.
    void saveAs();
    /// Saves the shown text to `path`; a failure shows in a message box. True when saved.
    bool saveTo(const QString& path);

    // Capture to a file.
    /// Asks for a file and captures to it.
    void chooseCaptureFile();
    /// From now on every received block goes to the file at `path` as it came off the socket; a
    /// capture under way ends first. Its start line goes to captureReported.
    void startCapture(const QString& path);
    /// Ends the capture under way, flushing what it holds; its end line goes to captureReported.
    void stopCapture();
    bool capturing() const { return capture_ != nullptr; }

    // Find.
    /// Shows the find bar under the text and puts the keyboard in it.
    void openFind();
    /// Hides the find bar and gives the keyboard back to the display.
    void closeFind();
    /// The bar, once it has been opened; null before.
    FindBar* findBar() const { return findBar_; }
    /// The match after the selection (or after the view's top), and the one before; they go
    /// round at the ends. Each becomes the selection.
    void findNext();
    void findPrevious();
    /// What the find bar says: which match the selection is (1 to count, 0 when it is none), and
    /// how many there are; as of the last frame.
    std::size_t currentMatch() const;
    std::size_t matchCount() const;

    // The hex view.
    void setHexView(bool on);
    bool hexView() const { return hex_; }
    /// Where a character of the shown text is drawn, in viewport coordinates; empty when its line
    /// is not shown.
    QRect characterRect(std::size_t shownOffset) const;
    /// Where the caret is drawn, in viewport coordinates; empty when its line is not shown.
    QRect caretRect() const;
    /// The offset in the shown text of the character under a viewport point.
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

signals:
    /// A line for the activity log: how a capture started or ended.
    void captureReported(const std::string& line);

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
    // Lines as the view shows them: the text's lines, or the hex view's rows.
    int viewLineCount() const;
    std::size_t viewLineStart(int line) const;
    int viewLineOf(std::size_t offset) const;
    int viewLineHeight() const;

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

    // The hex view.
    void paintHex(QPainter& painter) const;
    QRect hexCaretRect() const;
    /// Where a character of the hex text is drawn, in viewport coordinates.
    QRect hexCharacterRect(std::size_t shownOffset) const;
    /// The place between bytes nearest to a viewport point; `shown` gives the character of the
    /// hex text under it instead.
    std::size_t hexOffsetAt(const QPoint& point, bool shown = false) const;
    bool moveHexCaretByKey(QKeyEvent* event);
    /// The byte the caret stands before; after the last byte of a full row, that byte.
    std::size_t hexCaretOffset() const;
    /// A double click selects the byte under the point, a triple click its row.
    void selectHexByteAt(const QPoint& point);
    void selectHexRowAt(const QPoint& point);
    void updateHexScrollBar();
    int hexRowWidth() const;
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
    /// The place under a viewport point, in the view shown; whether it is the end of a line.
    std::size_t offsetUnder(const QPoint& point, bool& atLineEnd) const;

    // Find.
    /// Once a frame while the bar is open: the matches follow the text, the bar its count.
    void updateFind();
    void findQueryChanged();
    void selectMatch(std::size_t index);
    /// Puts the bar in the viewport's bottom margin, under the text.
    void placeFindBar();
    void stepToMatch(bool forward);
    bool selectionInView() const;

    // Capture.
    /// On the UI thread: capture `generation` ended by itself with `line`.
    void captureEnded(std::uint64_t generation, const std::string& line);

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

    bool hex_ = false;
    /// The top characters of the last view switch: the view left and the view shown.
    struct ViewSwitch {
        std::uint64_t left;
        std::uint64_t shown;
    };
    std::optional<ViewSwitch> viewSwitch_;
    QFont hexFont_;
    int hexRowHeight_ = 1;
    int hexAscent_ = 0;
    qreal hexCharWidth_ = 1;

    std::unique_ptr<FindModel> find_;
    FindBar* findBar_ = nullptr;

    std::unique_ptr<Capture> capture_;
    /// Counts captures, so that the end of one that is over cannot end a newer one.
    std::uint64_t captureGeneration_ = 0;

    AssistiveListening listening_;
    std::size_t appendedSinceRefresh_ = 0;
    /// The text as assistive technology was last told it, while one listens.
    std::optional<std::string> announced_;
};
