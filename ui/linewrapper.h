#pragma once

#include <QFont>
#include <QString>
#include <QTextOption>

#include <vector>

class QPlainTextEdit;

/// Breaks a paragraph into the lines a plain-text view shows, with that view's own font, width
/// and wrapping rules.
class LineWrapper final {
public:
    explicit LineWrapper(const QPlainTextEdit* view);

    /// The offset at which each shown line starts; one line for an empty paragraph.
    std::vector<int> lineStarts(const QString& paragraph) const;

private:
    QFont font_;
    QTextOption option_;
    qreal width_;
};
