/*
 * Copies a real view's font, wrapping, scroll bars, frame and size onto a view of its own, then
 * replays appends on it with every line break written as '\n'. Lines are counted from Qt's layout
 * of each block, so wrapped text counts the way it is shown. Past 250 shown lines, append deletes
 * shown lines through deleteLine before it adds the new text.
 */
#include "tests/support/displayoracle.h"

#include <QAbstractTextDocumentLayout>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

namespace {

int blockLines(const QTextBlock& block)
{
    // Asking for the block's rectangle makes the view lay it out.
    block.document()->documentLayout()->blockBoundingRect(block);
    return block.layout()->lineCount();
}

} // namespace

DisplayOracle::DisplayOracle(const QPlainTextEdit* like)
{
    // Every setting that moves where lines wrap is copied, so the counts match the copied view;
    // show() gives the layout a real width.
    view_.setFont(like->font());
    view_.setWordWrapMode(like->wordWrapMode());
    view_.setLineWrapMode(like->lineWrapMode());
    view_.setVerticalScrollBarPolicy(like->verticalScrollBarPolicy());
    view_.setHorizontalScrollBarPolicy(like->horizontalScrollBarPolicy());
    view_.setFrameStyle(like->frameStyle());
    view_.resize(like->size());
    view_.show();
}

int shownLineCount(const QPlainTextEdit* view)
{
    const QTextDocument* document = view->document();
    int count = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // The empty line after a final line break is not a line.
        if (!block.next().isValid() && block.text().isEmpty())
            break;
        count += blockLines(block);
    }
    return count;
}

int DisplayOracle::lineCount() const
{
    return shownLineCount(&view_);
}

void DisplayOracle::deleteLine(int line)
{
    QTextBlock block = view_.document()->begin();
    int first = 0;
    while (first + blockLines(block) <= line) {
        first += blockLines(block);
        block = block.next();
    }
    const QTextLine shown = block.layout()->lineAt(line - first);
    QTextCursor cursor(view_.document());
    cursor.setPosition(block.position() + shown.textStart());
    const bool lastOfBlock = line - first == blockLines(block) - 1;
    // The last shown line of a block also takes the block's line break with it, unless no block
    // follows.
    const int end = block.position() + shown.textStart() + shown.textLength() + (lastOfBlock && block.next().isValid() ? 1 : 0);
    // The clamp keeps the selection inside the document when the end would pass its final
    // position.
    cursor.setPosition(qMin(end, view_.document()->characterCount() - 1), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void DisplayOracle::append(const std::string& text)
{
    if (lineCount() > 250) {
        for (int line = 1; line <= 19; ++line)
            deleteLine(line);
    }
    std::string rest = text;
    // A CR LF split across two appends is one break.
    if (endsWithCarriageReturn_ && !rest.empty() && rest.front() == '\n')
        rest.erase(0, 1);
    if (!text.empty())
        endsWithCarriageReturn_ = text.back() == '\r';
    QTextCursor cursor(view_.document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(withViewBreaks(rest));
}

QString withViewBreaks(const std::string& text)
{
    // CR LF is listed before CR, so the pair is replaced as one break and not as two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r"));
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())).replace(lineBreak, QStringLiteral("\n"));
}
