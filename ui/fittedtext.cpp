#include "ui/fittedtext.h"

#include <QFontMetrics>
#include <QRect>
#include <QSize>

#include <climits>

namespace {

bool fits(const QString& text, const QFontMetrics& metrics, const QSize& room)
{
    // A word wider than the room is not broken: it makes the text wider than the room.
    const QSize needed = metrics.boundingRect(QRect(0, 0, room.width(), INT_MAX / 2), Qt::TextWordWrap, text).size();
    return needed.width() <= room.width() && needed.height() <= room.height();
}

QString beginningAndEnd(const QString& text, qsizetype kept)
{
    return text.left(kept) + QChar(0x2026) + text.right(kept);
}

} // namespace

QString fittedText(const QString& text, const QFontMetrics& metrics, const QSize& room)
{
    if (fits(text, metrics, room))
        return text;
    // The most characters kept at each end that still fit, found by halving.
    qsizetype fitting = 0;
    qsizetype tooMany = text.size() / 2 + 1;
    while (tooMany - fitting > 1) {
        const qsizetype kept = fitting + (tooMany - fitting) / 2;
        if (fits(beginningAndEnd(text, kept), metrics, room))
            fitting = kept;
        else
            tooMany = kept;
    }
    return beginningAndEnd(text, fitting);
}
