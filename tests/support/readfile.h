#pragma once

#include <QFile>
#include <QString>

#include <string>

/// A file's bytes, or a text saying it cannot be read, which no test expects.
inline std::string readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "(cannot read " + path.toStdString() + ")";
    return file.readAll().toStdString();
}
