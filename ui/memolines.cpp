#include "ui/memolines.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The view would turn a carriage return into a paragraph break, so the block remembers it.
constexpr int kEndsWithCarriageReturn = QTextFormat::UserProperty + 1;
// Tells an added empty line from the empty document's one block.
constexpr int kAddedLine = QTextFormat::UserProperty + 2;

bool holdsNoLine(const QTextDocument* document)
{
    const QTextBlock first = document->firstBlock();
    return document->blockCount() == 1 && first.text().isEmpty()
        && !first.blockFormat().boolProperty(kAddedLine);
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
    if (!holdsNoLine(document))
        cursor.insertBlock();
    QTextBlockFormat format = cursor.blockFormat();
    format.setProperty(kEndsWithCarriageReturn, carriageReturn);
    format.setProperty(kAddedLine, true);
    cursor.setBlockFormat(format);
    cursor.insertText(QString::fromLatin1(shown.data(), static_cast<qsizetype>(shown.size())));
    cursor.endEditBlock();
}

QStringList memoLines(const QPlainTextEdit* memo)
{
    QStringList lines;
    if (memoHoldsNoLine(memo))
        return lines;
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next())
        lines << memoLine(block);
    return lines;
}

QString memoLine(const QTextBlock& block)
{
    QString text = block.text();
    if (block.blockFormat().boolProperty(kEndsWithCarriageReturn))
        text += QLatin1Char('\r');
    return text;
}

bool memoHoldsNoLine(const QPlainTextEdit* memo)
{
    return holdsNoLine(memo->document());
}
