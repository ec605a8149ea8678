#pragma once

class QComboBox;

/// Gives each entry of the box's drop-down list an accessible Press action that picks it as a mouse
/// click does: how a screen reader chooses an entry where the keyboard has no effect. Call it before
/// the box's list exists, so that assistive technology never sees the list without the action.
void makeEntriesPickable(QComboBox* box);

/// What a mouse click on entry `row` of the open list does: the list closes, the entry becomes the
/// box's own, and the box reports it activated.
void pickEntry(QComboBox* box, int row);
