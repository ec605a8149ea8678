#pragma once

#include <QString>

#include <functional>
#include <string>
#include <string_view>

class QWidget;

/// Saves `bytes` to `path` whole or not at all; a failure shows in a message box over `parent`.
/// True when the file holds the bytes.
bool saveOrSayWhy(QWidget* parent, const QString& path, std::string_view bytes);

/// Asks for a file (`defaultName` in the home folder to start with) and saves to it what `bytes`
/// gives once it is chosen. Cancelling saves nothing.
void saveWithDialog(QWidget* parent, const QString& defaultName, const std::function<std::string()>& bytes);
