#pragma once

class QWidget;

/// Shows `window` and makes it the active window, so keys go to its focused control; false when
/// it does not become active in time.
bool showAndActivate(QWidget& window);
