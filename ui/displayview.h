#pragma once

#include "ui/displaymodel.h"

class QPlainTextEdit;

/// Brings the view's text up to date with the model's pending edits, in one edit block, so the
/// view lays out and repaints once. A view scrolled to its end stays at its end.
void applyPending(QPlainTextEdit* view, const DisplayModel::Pending& pending);
