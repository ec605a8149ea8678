#include "display/datadisplay.h"

#include "display/findbar.h"
#include "display/findmodel.h"

#include <QApplication>
#include <QLineEdit>

namespace {

/// The query as the display's text holds it: one byte a character. A character beyond Latin-1
/// occurs nowhere in it, so such a query finds nothing.
std::string latin1Query(const QString& text)
{
    for (const QChar each : text) {
        if (each.unicode() > 0xFF)
            return {};
    }
    return text.toLatin1().toStdString();
}

} // namespace

void DataDisplay::openFind()
{
    if (!findBar_) {
        find_ = std::make_unique<FindModel>(buffer_);
        findBar_ = new FindBar(this);
        connect(findBar_, &FindBar::queryChanged, this, &DataDisplay::findQueryChanged);
        connect(findBar_, &FindBar::nextRequested, this, &DataDisplay::findNext);
        connect(findBar_, &FindBar::previousRequested, this, &DataDisplay::findPrevious);
        connect(findBar_, &FindBar::closeRequested, this, &DataDisplay::closeFind);
        connect(findBar_, &FindBar::copyRequested, this, &DataDisplay::copy);
        // Tab goes from the text into the bar, and on from the bar where it went from the text.
        QWidget* previous = this;
        for (QWidget* each : findBar_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (each->focusPolicy() & Qt::TabFocus) {
                setTabOrder(previous, each);
                previous = each;
            }
        }
    }
    if (findBar_->isHidden()) {
        // The bar takes the place of the last text rows: the display's own size stays.
        setViewportMargins(0, 0, 0, findBar_->sizeHint().height());
        placeFindBar();
        findBar_->show();
        // The matches were not followed while the bar was closed.
        find_->setQuery(latin1Query(findBar_->field()->text()), findBar_->matchCase());
        refresh();
    }
    findBar_->field()->setFocus(Qt::ShortcutFocusReason);
    findBar_->field()->selectAll();
}

void DataDisplay::closeFind()
{
    if (!findBar_ || findBar_->isHidden())
        return;
    const bool hadFocus = findBar_->isAncestorOf(QApplication::focusWidget());
    findBar_->hide();
    setViewportMargins(0, 0, 0, 0);
    refresh();
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
}

void DataDisplay::placeFindBar()
{
    if (!findBar_)
        return;
    const QRect text = viewport()->geometry();
    findBar_->setGeometry(text.left(), text.bottom() + 1, text.width(), findBar_->sizeHint().height());
}

void DataDisplay::updateFind()
{
    if (!findBar_ || findBar_->isHidden())
        return;
    find_->update();
    findBar_->showCount(currentMatch(), matchCount());
}

std::size_t DataDisplay::matchCount() const
{
    return find_ && findBar_->isVisible() ? find_->count() : 0;
}

std::size_t DataDisplay::currentMatch() const
{
    if (matchCount() == 0)
        return 0;
    const std::optional<std::size_t> index = find_->indexOf(selectionStart(), selectionEnd());
    return index ? *index + 1 : 0;
}

void DataDisplay::findQueryChanged()
{
    find_->setQuery(latin1Query(findBar_->field()->text()), findBar_->matchCase());
    find_->update();
    if (find_->count() == 0) {
        // Nothing found: no match stays selected.
        const std::size_t caret = cursorOffset();
        setSelectionOffsets(caret, caret);
        findBar_->showCount(0, 0);
        return;
    }
    // The nearest match from the view's top on, else the first.
    selectMatch(find_->firstFrom(viewLineStart(firstVisibleLine())) % find_->count());
}

void DataDisplay::findNext()
{
    stepToMatch(true);
}

void DataDisplay::findPrevious()
{
    stepToMatch(false);
}

void DataDisplay::stepToMatch(bool forward)
{
    if (!find_ || findBar_->isHidden())
        return;
    find_->update();
    const std::size_t count = find_->count();
    if (count == 0)
        return;
    // The first match after the current one; without one, after the selection when it is in
    // view, else from the view's top.
    std::size_t after = 0;
    if (const std::optional<std::size_t> current = find_->indexOf(selectionStart(), selectionEnd()))
        after = *current + (forward ? 1 : 0);
    else
        after = find_->firstFrom(selectionInView() ? selectionStart() + (forward ? 1 : 0) : viewLineStart(firstVisibleLine()));
    selectMatch(forward ? after % count : (after + count - 1) % count);
}

bool DataDisplay::selectionInView() const
{
    const int line = viewLineOf(selectionStart());
    const int first = firstVisibleLine();
    return line >= first && line < first + visibleLineCount();
}

void DataDisplay::selectMatch(std::size_t index)
{
    const FindModel::Match match = find_->match(index);
    goalX_.reset();
    setSelectionOffsets(match.start, match.end);
    scrollToOffset(match.start);
    findBar_->showCount(index + 1, find_->count());
}
