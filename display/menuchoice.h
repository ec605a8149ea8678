#pragma once

class QMenu;

/// Closes a context menu once any of its items is chosen, however it was chosen: an item that
/// assistive technology presses through its action otherwise leaves the menu open, holding the
/// keyboard.
void closeOnChoice(QMenu* menu);
