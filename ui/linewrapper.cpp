#include "ui/linewrapper.h"

#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextLayout>

LineWrapper::LineWrapper(const QPlainTextEdit* view)
    : font_(view->document()->defaultFont())
    , option_(view->document()->defaultTextOption())
    , width_(view->viewport()->width() - 2 * view->document()->documentMargin())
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
