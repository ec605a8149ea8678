#include "ui/linewrapper.h"

#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace {

// More than kerning and rounding can add to a character's advance in a laid-out line.
constexpr qreal kSlackPerCharacter = 1.0;

// How much of the text before a line start is read to decide where the breaks after it may go:
// the pair rules look back no further than a few characters, runs of digits and separators
// further; a shown line or two covers them.
constexpr std::size_t kContext = 32;

bool measurable(int c)
{
    return (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c != 0xAD);
}

} // namespace

LineWrapper::LineWrapper(const QPlainTextEdit* view)
    : font_(view->font())
    , option_(view->document()->defaultTextOption())
    // The view's own width may not be laid out yet: with its scroll bar always shown, the text
    // gets what the frame and the scroll bar leave.
    , width_(view->width() - 2 * view->frameWidth() - view->verticalScrollBar()->sizeHint().width()
          - 2 * view->document()->documentMargin())
{
    // The view lays each block out with the document's option and the editor's wrap mode.
    option_.setWrapMode(view->wordWrapMode());
    const QFontMetricsF metrics(font_);
    for (int c = 0; c < 256; ++c)
        advances_[static_cast<std::size_t>(c)] = measurable(c) ? metrics.horizontalAdvance(QChar(c)) + kSlackPerCharacter : -1;
}

bool LineWrapper::fitsOnOneLine(std::string_view text) const
{
    qreal width = 0;
    for (const char c : text) {
        const qreal advance = advances_[static_cast<unsigned char>(c)];
        if (advance < 0)
            return false;
        width += advance;
        if (width > width_)
            return false;
    }
    return true;
}

std::vector<int> LineWrapper::lineStarts(std::string_view paragraph, std::size_t from) const
{
    // What precedes `from` goes on a line of its own, so that the breaks after it are found with
    // the characters before them, as the view finds them in the whole paragraph. A line cannot
    // end where no break is allowed (inside a word the view had to break anywhere): there the
    // layout goes without the context, which such a break does not depend on.
    if (auto starts = layOut(paragraph, from, std::min(from, kContext)))
        return *starts;
    return *layOut(paragraph, from, 0);
}

std::optional<std::vector<int>> LineWrapper::layOut(std::string_view paragraph, std::size_t from, std::size_t context) const
{
    const std::string_view text = paragraph.substr(from - context);
    QTextLayout layout(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())), font_);
    layout.setTextOption(option_);
    layout.setCacheEnabled(false);
    const int lead = static_cast<int>(context);
    std::vector<int> starts;
    layout.beginLayout();
    if (lead > 0) {
        QTextLine line = layout.createLine();
        line.setNumColumns(lead);
        if (line.textLength() != lead) {
            layout.endLayout();
            return std::nullopt;
        }
    }
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width_);
        starts.push_back(line.textStart() - lead);
    }
    layout.endLayout();
    if (starts.empty())
        starts.push_back(0);
    return starts;
}
