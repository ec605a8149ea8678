#pragma once

#include <QPlainTextEdit>

#include <string>

/// The data display's rules applied the slow, obvious way, on a real view of the same size and
/// font: every line counted and deleted on the view itself, one append after another.
class DisplayOracle final {
public:
    explicit DisplayOracle(const QPlainTextEdit* like);

    void append(const std::string& text);
    /// The view's text, one '\n' per line break.
    QString text() const { return view_.toPlainText(); }
    int lineCount() const;

private:
    void deleteLine(int line);

    QPlainTextEdit view_;
    bool endsWithCarriageReturn_ = false;
};

/// The view's own count of the lines it shows.
int shownLineCount(const QPlainTextEdit* view);

/// A model text with each line break as the view holds it.
QString withViewBreaks(const std::string& text);
