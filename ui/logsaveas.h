#pragma once

#include <string>

class QPlainTextEdit;

/// The activity log's context menu: Qt's standard entries, then Save As.
void offerSaveAs(QPlainTextEdit* log);

/// The log as Save As writes it: one line per log line, "\n" between lines, each line with the
/// carriage return it was added with; Latin-1, one byte a character.
std::string logText(const QPlainTextEdit* log);
