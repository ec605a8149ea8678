#pragma once

/// Makes Qt build this program's accessible interfaces for its buttons, check boxes, radio
/// buttons, edit fields and memos, which act for assistive technology only as the mouse and the
/// keyboard could. Safe to call more than once.
void installControlAccessibility();
