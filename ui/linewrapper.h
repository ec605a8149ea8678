#pragma once

#include "ui/displaymodel.h"

#include <QFont>
#include <QTextOption>

#include <array>
#include <optional>
#include <vector>

class QPlainTextEdit;

/// Breaks a paragraph into the lines a plain-text view shows, with that view's own font, width
/// and wrapping rules.
class LineWrapper final : public LineBreaker {
public:
    explicit LineWrapper(const QPlainTextEdit* view);

    std::vector<int> lineStarts(std::string_view paragraph, std::size_t from) const override;
    bool fitsOnOneLine(std::string_view text) const override;

private:
    /// The line starts from `from`, laid out after `context` characters of what precedes it, or
    /// nothing when the layout cannot end a line exactly at `from`.
    std::optional<std::vector<int>> layOut(std::string_view paragraph, std::size_t from, std::size_t context) const;

    QFont font_;
    QTextOption option_;
    qreal width_;
    /// Each Latin-1 character's advance, or a negative value where only a layout can tell (tabs,
    /// control characters, the soft hyphen).
    std::array<qreal, 256> advances_;
};
