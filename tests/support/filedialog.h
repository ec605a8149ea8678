#pragma once

#include <QString>

#include <functional>

/// Runs `trigger`, which opens a file dialog at once or a turn later, and answers the dialog: with
/// `path` chosen, or cancelled when `path` is empty. Returns the dialog's title; empty when no
/// dialog opened in time.
QString answerFileDialog(const std::function<void()>& trigger, const QString& path);
