/*
 * Registers with Qt for accessibility activation changes while the object exists.
 */
#include "display/assistivelistening.h"

AssistiveListening::AssistiveListening()
{
    QAccessible::installActivationObserver(this);
}

AssistiveListening::~AssistiveListening()
{
    QAccessible::removeActivationObserver(this);
}
