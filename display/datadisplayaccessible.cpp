/*
 * Gives assistive technology a read-only text interface over the data display. A factory,
 * installed once with Qt, builds one such interface for each object of class DataDisplay. Each
 * call converts between character offsets of the shown text (the hex text in the hex view) and the
 * display's own offsets through shownOffset and offsetOfShown. Reads go to the display's text,
 * selection and geometry, and writes only set the display's selection, so the caret and the
 * selection are kept in the display alone.
 */
#include "display/datadisplayaccessible.h"

#include "display/datadisplay.h"

#include <QScrollBar>

#include <algorithm>

namespace {

// Returning null for any other object leaves it to Qt's other factories; the class-name check is
// what makes the static_cast sound.
QAccessibleInterface* createForDataDisplay(const QString& className, QObject* object)
{
    if (className == QLatin1String("DataDisplay") && object && object->isWidgetType())
        return new DataDisplayAccessible(static_cast<DataDisplay*>(object));
    return nullptr;
}

} // namespace

void installDataDisplayAccessibility()
{
    // A function-local static runs the lambda only on the first call, so later calls do not
    // install the factory a second time.
    static const bool installed = [] {
        QAccessible::installFactory(createForDataDisplay);
        return true;
    }();
    (void)installed;
}

DataDisplayAccessible::DataDisplayAccessible(DataDisplay* display)
    : QAccessibleWidget(display, QAccessible::EditableText)
{
}

DataDisplay* DataDisplayAccessible::display() const
{
    return static_cast<DataDisplay*>(widget());
}

QAccessible::State DataDisplayAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

QString DataDisplayAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Value)
        return text(0, characterCount());
    return QAccessibleWidget::text(kind);
}

void* DataDisplayAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

void DataDisplayAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    // Only index 0 exists; with nothing selected, both offsets stay 0.
    if (selectionIndex != 0 || selectionCount() == 0)
        return;
    // In the hex view, from the first hex digit of the first byte to after the last one's.
    *startOffset = static_cast<int>(display()->shownOffset(display()->selectionStart()));
    *endOffset = static_cast<int>(display()->shownOffset(display()->selectionEnd(), true));
}

int DataDisplayAccessible::selectionCount() const
{
    return display()->selectionStart() != display()->selectionEnd() ? 1 : 0;
}

void DataDisplayAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void DataDisplayAccessible::removeSelection(int selectionIndex)
{
    // Collapsing the selection at the caret's own shown position removes the selection and leaves
    // the caret where it is.
    if (selectionIndex == 0)
        setCursorPosition(cursorPosition());
}

void DataDisplayAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    // Offsets are clamped to [0, characterCount()] before conversion, so a range past the end
    // selects up to the end of the text.
    const auto clamp = [this](int offset) {
        return display()->offsetOfShown(static_cast<std::size_t>(std::clamp(offset, 0, characterCount())));
    };
    display()->setSelection(clamp(startOffset), clamp(endOffset));
}

int DataDisplayAccessible::cursorPosition() const
{
    const std::size_t cursor = display()->cursorOffset();
    // A caret at the end of a non-empty selection is converted as an end, so in the hex view it
    // lands after the last byte's two digits rather than on the next byte's first digit.
    const bool atSelectionEnd = cursor == display()->selectionEnd() && cursor != display()->selectionStart();
    return static_cast<int>(display()->shownOffset(cursor, atSelectionEnd));
}

void DataDisplayAccessible::setCursorPosition(int position)
{
    const std::size_t offset = display()->offsetOfShown(static_cast<std::size_t>(std::clamp(position, 0, characterCount())));
    display()->setSelection(offset, offset);
}

QString DataDisplayAccessible::text(int startOffset, int endOffset) const
{
    // An end of -1 asks for everything to the end.
    const int count = characterCount();
    // For example, with 10 characters, text(3, -1) gives [3, 10), and text(8, 4) clamps the start
    // to 4 and gives an empty string.
    const int end = endOffset < 0 ? count : std::min(endOffset, count);
    const int start = std::clamp(startOffset, 0, end);
    const std::string text = display()->shownText(static_cast<std::size_t>(start), static_cast<std::size_t>(end));
    // Latin-1, because the shown text holds one byte per character.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

int DataDisplayAccessible::characterCount() const
{
    return static_cast<int>(display()->shownLength());
}

QRect DataDisplayAccessible::characterRect(int offset) const
{
    // A negative offset reads as 0, and a null rectangle for a line that is not shown is passed on
    // unchanged.
    const QRect inViewport = display()->characterRect(static_cast<std::size_t>(std::max(offset, 0)));
    if (inViewport.isNull())
        return {};
    // The interface expects screen coordinates, so the viewport rectangle is moved to global
    // coordinates while its size is kept.
    return QRect(display()->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
}

int DataDisplayAccessible::offsetAtPoint(const QPoint& point) const
{
    return static_cast<int>(display()->offsetAt(display()->viewport()->mapFromGlobal(point)));
}

// Only the start is brought into view; the end index is ignored.
void DataDisplayAccessible::scrollToSubstring(int startIndex, int)
{
    display()->scrollToOffset(display()->offsetOfShown(static_cast<std::size_t>(std::max(startIndex, 0))));
}

QString DataDisplayAccessible::attributes(int, int* startOffset, int* endOffset) const
{
    // One font and one colour throughout.
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}
