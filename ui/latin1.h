#pragma once

#include <QString>

#include <string>

/// Text is single-byte: every byte is one character, and a character above U+00FF goes out as '?'.
inline QString fromLatin1(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

/// One byte per character, not per UTF-16 unit: a character beyond U+FFFF (two units) is one '?'.
inline std::string toLatin1(const QString& text)
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar unit = text.at(at);
        if (unit.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
            ++at;
        bytes += unit.unicode() <= 0xFF ? static_cast<char>(unit.unicode()) : '?';
    }
    return bytes;
}
