/*
 * Builds the find bar's row of query field, case toggle, match count and previous, next and close
 * buttons, and turns their use into signals. Edits to the field and the toggle emit queryChanged,
 * while buttons and keys emit the request signals. showCount writes the count label. The bar does
 * no finding itself: whatever connects to its signals searches and calls showCount back.
 */
#include "display/findbar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

QToolButton* button(QWidget* parent, const QString& text, const QString& name)
{
    // Each button gets its name as both tooltip and accessible name.
    auto* made = new QToolButton(parent);
    made->setText(text);
    made->setToolTip(name);
    made->setAccessibleName(name);
    made->setAutoRaise(true);
    return made;
}

} // namespace

FindBar::FindBar(QWidget* parent)
    : QWidget(parent)
    , field_(new QLineEdit(this))
    , matchCase_(button(this, QStringLiteral("Aa"), tr("Match case")))
    , count_(new QLabel(this))
{
    setObjectName(QStringLiteral("FindBar"));
    // The bar stands over the text: it has a background of its own.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    field_->setObjectName(QStringLiteral("FindField"));
    field_->setAccessibleName(tr("Find"));
    field_->setPlaceholderText(tr("Find"));
    // The filter lets eventFilter see Ctrl+C in the field before the line edit acts on it.
    field_->installEventFilter(this);
    matchCase_->setCheckable(true);
    // Its name is the count itself, which assistive technology reads as it changes.
    count_->setAccessibleDescription(tr("Matches"));
    QToolButton* previous = button(this, QStringLiteral("\u25B2"), tr("Previous match"));
    QToolButton* next = button(this, QStringLiteral("\u25BC"), tr("Next match"));
    QToolButton* close = button(this, QStringLiteral("\u2715"), tr("Close"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(2);
    // Stretch 1 gives the field all the spare width.
    row->addWidget(field_, 1);
    row->addWidget(matchCase_);
    row->addWidget(count_);
    row->addWidget(previous);
    row->addWidget(next);
    row->addWidget(close);
    // The bar starts at "0 of 0", so the label is never blank.
    showCount(0, 0);

    connect(field_, &QLineEdit::textChanged, this, &FindBar::queryChanged);
    connect(matchCase_, &QToolButton::toggled, this, &FindBar::queryChanged);
    connect(previous, &QToolButton::clicked, this, &FindBar::previousRequested);
    connect(next, &QToolButton::clicked, this, &FindBar::nextRequested);
    connect(close, &QToolButton::clicked, this, &FindBar::closeRequested);
}

bool FindBar::matchCase() const
{
    return matchCase_->isChecked();
}

void FindBar::showCount(std::size_t current, std::size_t count)
{
    // Example: current 2 and count 5 show "2 of 5".
    count_->setText(tr("%1 of %2").arg(current).arg(count));
}

QString FindBar::countText() const
{
    return count_->text();
}

void FindBar::keyPressEvent(QKeyEvent* event)
{
    // The keys of the field and of the buttons, which leave them to the bar.
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Shift+Enter is tested first, because Enter alone would also satisfy the next branch.
    if (event->matches(QKeySequence::FindPrevious) || (enter && shift))
        emit previousRequested();
    else if (event->matches(QKeySequence::FindNext) || enter)
        emit nextRequested();
    else if (event->matches(QKeySequence::Cancel))
        emit closeRequested();
    else
        QWidget::keyPressEvent(event);
}

bool FindBar::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl+C in the field with nothing selected there copies the match, as it would in the display.
    if (watched == field_ && event->type() == QEvent::KeyPress && !field_->hasSelectedText()
        && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        emit copyRequested();
        // Returning true keeps the line edit from handling the key. With text selected in the
        // field, Ctrl+C copies as usual.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
