#pragma once

#include <QRegularExpression>
#include <QStringList>
#include <QTextBlock>

class QPlainTextEdit;

/// Reads a memo as it grows, each line once: a wait that looks often costs the lines added since
/// its last look, not the whole log. (A line that the memo's ceiling drops before it was read is
/// missed: look at least once per 20,000 lines.)
class LogTail final {
public:
    /// Reads from the memo's end on: the lines already there are not read.
    explicit LogTail(const QPlainTextEdit* memo);
    /// The lines added since the last look.
    QStringList next();

private:
    const QPlainTextEdit* memo_;
    /// The last line read; invalid while none was and the memo held no line.
    QTextBlock last_;
};

/// How many lines added to a memo since this was made match `pattern`, read as they come.
class LogCount final {
public:
    LogCount(const QPlainTextEdit* memo, QRegularExpression pattern);
    int operator()();

private:
    LogTail tail_;
    QRegularExpression pattern_;
    int count_ = 0;
};

/// A pattern that matches `line` whole, and nothing else.
QRegularExpression wholeLine(const QString& line);
