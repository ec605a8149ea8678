/*
 * LogTail remembers the last memo block it read. On each look it reads the blocks after that one,
 * or starts from the first block when it had none and the memo now holds a line. LogCount adds the
 * matches among those new lines to a running total.
 */
#include "tests/support/logtail.h"

#include "ui/memolines.h"

#include <QPlainTextEdit>
#include <QTextDocument>

#include <utility>

LogTail::LogTail(const QPlainTextEdit* memo)
    : memo_(memo)
{
    if (!memoHoldsNoLine(memo_))
        last_ = memo_->document()->lastBlock();
}

QStringList LogTail::next()
{
    QStringList lines;
    if (!last_.isValid() && memoHoldsNoLine(memo_))
        return lines;
    for (QTextBlock block = last_.isValid() ? last_.next() : memo_->document()->begin(); block.isValid();
         block = block.next()) {
        lines << memoLine(block);
        last_ = block;
    }
    return lines;
}

LogCount::LogCount(const QPlainTextEdit* memo, QRegularExpression pattern)
    : tail_(memo)
    , pattern_(std::move(pattern))
{
}

int LogCount::operator()()
{
    for (const QString& line : tail_.next()) {
        if (pattern_.match(line).hasMatch())
            ++count_;
    }
    return count_;
}

QRegularExpression wholeLine(const QString& line)
{
    // The text is escaped, so its regex characters match literally.
    return QRegularExpression(QRegularExpression::anchoredPattern(QRegularExpression::escape(line)));
}
