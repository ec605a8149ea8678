#pragma once

#include "display/linebreaker.h"

#include <QChar>
#include <QFont>

/// Whether a byte is a control character (0x00-0x1F but tab, CR and LF; 0x7F; 0x80-0x9F) or the
/// soft hyphen, which fonts draw as nothing: each is drawn as one visible glyph of its own.
bool drawnAsGlyphOfItsOwn(unsigned char c);

/// The character drawn for a byte: a box for a control character, a hyphen for the soft hyphen,
/// else the byte's own Latin-1 character.
QChar shownGlyph(unsigned char c);

/// The display's font as it is drawn: without kerning and shaping, so that advances add up.
QFont unshapedFont(QFont font);

/// Each byte's advance with that font, in 1/64 pixel, and the tab stops.
Advances advancesOf(const QFont& font);
