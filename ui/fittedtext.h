#pragma once

#include <QString>

class QFontMetrics;
class QSize;

/// `text` as it fits into `room` wrapped at its blanks in the font of `metrics`: whole when it
/// fits, else as much of its beginning and of its end as fits, an ellipsis between them.
QString fittedText(const QString& text, const QFontMetrics& metrics, const QSize& room);
