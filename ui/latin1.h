#pragma once

#include <QString>

#include <string>

/// Text is single-byte: every byte is one character, and a character above U+00FF goes out as '?'.
inline QString fromLatin1(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string toLatin1(const QString& text)
{
    return text.toLatin1().toStdString();
}
