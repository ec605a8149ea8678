#include "ui/linewrapper.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextLayout>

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
}

std::vector<int> LineWrapper::lineStarts(const QString& paragraph) const
{
    QTextLayout layout(paragraph, font_);
    layout.setTextOption(option_);
    layout.setCacheEnabled(false);
    std::vector<int> starts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width_);
        starts.push_back(line.textStart());
    }
    layout.endLayout();
    if (starts.empty())
        starts.push_back(0);
    return starts;
}
