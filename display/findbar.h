#pragma once

#include <QWidget>

#include <cstddef>

class QLabel;
class QLineEdit;
class QToolButton;

/// The data display's find bar: one line inside the display's frame, under its text. It holds the
/// query, a toggle for matching case, "n of m", and buttons for the previous and the next match
/// and to close it. Its keys: Enter and F3 for the next match, Shift+Enter and Shift+F3 for the
/// one before, Escape closes it; Ctrl+C with nothing selected in the field copies the match.
class FindBar final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FindBar)

public:
    explicit FindBar(QWidget* parent);

    QLineEdit* field() const { return field_; }
    bool matchCase() const;
    /// Shows "n of m"; `current` 0 when the selection is no match.
    void showCount(std::size_t current, std::size_t count);
    QString countText() const;

signals:
    /// The query or the case toggle changed.
    void queryChanged();
    void nextRequested();
    void previousRequested();
    void closeRequested();
    void copyRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* field_;
    QToolButton* matchCase_;
    QLabel* count_;
};
