#include "ui/memolines.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// What an added line's block remembers, in its user state (which a block the operator starts with
// Enter does not inherit, as it would a block format): that an add made it, and that its text ended
// in a carriage return, which the view would otherwise turn into a paragraph break.
constexpr int kAddedLine = 1;
constexpr int kEndsWithCarriageReturn = 2;

bool isAddedLine(const QTextBlock& block)
{
    return block.userState() >= 0 && (block.userState() & kAddedLine) != 0;
}

/// The empty block after a final line break (or the empty memo's one block) is no line of its own.
bool isLineBreakTail(const QTextBlock& block)
{
    return block == block.document()->lastBlock() && block.text().isEmpty() && !isAddedLine(block);
}

} // namespace

void addMemoLine(QPlainTextEdit* memo, const std::string& line)
{
    const bool carriageReturn = !line.empty() && line.back() == '\r';
    const std::string shown = carriageReturn ? line.substr(0, line.size() - 1) : line;

    QTextDocument* document = memo->document();
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    // After a final line break the line goes where the break left off, not onto a line after it.
    if (!isLineBreakTail(document->lastBlock()))
        cursor.insertBlock();
    cursor.block().setUserState(kAddedLine | (carriageReturn ? kEndsWithCarriageReturn : 0));
    cursor.insertText(QString::fromLatin1(shown.data(), static_cast<qsizetype>(shown.size())));
    cursor.endEditBlock();
}

QStringList memoLines(const QPlainTextEdit* memo)
{
    QStringList lines;
    if (memoHoldsNoLine(memo))
        return lines;
    for (QTextBlock block = memo->document()->begin(); block.isValid() && !isLineBreakTail(block); block = block.next())
        lines << memoLine(block);
    return lines;
}

QString memoLine(const QTextBlock& block)
{
    QString text = block.text();
    if (isAddedLine(block) && (block.userState() & kEndsWithCarriageReturn) != 0)
        text += QLatin1Char('\r');
    return text;
}

bool memoHoldsNoLine(const QPlainTextEdit* memo)
{
    return isLineBreakTail(memo->document()->firstBlock());
}
