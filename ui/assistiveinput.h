#pragma once

class QWidget;

/// True while a modal window is open that `widget`'s window does not belong to: the window system
/// then gives `widget` no mouse or keyboard input.
bool blockedByModalWindow(const QWidget* widget);

/// Whether assistive technology may act on `control` now: only when the mouse or the keyboard
/// could, that is when it is enabled, shown and not blocked by a modal window.
bool takesAssistiveInput(const QWidget* control);
