/*
 * Decides which character is drawn for each byte and measures every byte's advance with the
 * display font. Control bytes and the soft hyphen get a visible glyph of their own. advancesOf
 * measures each of the 256 shown glyphs in 1/64 pixel, rounded to the nearest unit, and sets the
 * tab stop.
 */
#include "display/displayglyphs.h"

#include "display/displaymetrics.h"

#include <QFontMetricsF>

#include <cmath>

namespace {

// Qt's own text views stop tabs every 80 pixels.
constexpr int kTabStopPixels = 80;
constexpr char16_t kBox = u'\u25AF';

} // namespace

bool drawnAsGlyphOfItsOwn(unsigned char c)
{
    if (c == '\t' || c == '\r' || c == '\n')
        return false;
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD;
}

QChar shownGlyph(unsigned char c)
{
    if (c == 0xAD)
        return QLatin1Char('-');
    return drawnAsGlyphOfItsOwn(c) ? QChar(kBox) : QChar(QLatin1Char(static_cast<char>(c)));
}

QFont unshapedFont(QFont font)
{
    font.setKerning(false);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

Advances advancesOf(const QFont& font)
{
    const QFontMetricsF metrics(font);
    Advances advances;
    for (int c = 0; c < 256; ++c) {
        // The shown glyph is what gets measured, so a control byte's advance is that of the box.
        const qreal pixels = metrics.horizontalAdvance(shownGlyph(static_cast<unsigned char>(c)));
        const qreal units = pixels * displaymetrics::kUnitsPerPixel;
        // Each byte is rounded on its own. Example: 7.3 pixels is 467.2 units and is stored as
        // 467.
        advances.of[static_cast<std::size_t>(c)] = static_cast<std::int32_t>(std::lround(units));
    }
    advances.tabStop = static_cast<std::int32_t>(kTabStopPixels * displaymetrics::kUnitsPerPixel);
    return advances;
}
