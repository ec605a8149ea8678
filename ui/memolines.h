#pragma once

#include <QStringList>

#include <string>

class QPlainTextEdit;
class QTextBlock;

/// Adds a line after a memo's last line, even when the operator left the last line unfinished; a
/// line the operator ended with Enter is followed by the new line, not by an empty one. A carriage
/// return that ends the line stays part of its text without showing an extra line.
void addMemoLine(QPlainTextEdit* memo, const std::string& line);

/// A memo's lines, each with the carriage return it was added with; the empty end after a final
/// line break is no line.
QStringList memoLines(const QPlainTextEdit* memo);

/// The line that one block of a memo holds, with the carriage return it was added with.
QString memoLine(const QTextBlock& block);

/// True while a memo holds no line: its one block is empty and no add made it.
bool memoHoldsNoLine(const QPlainTextEdit* memo);
