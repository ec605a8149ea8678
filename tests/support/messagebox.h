#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>
#include <optional>

struct ShownBox {
    QString title;
    QString text;
    QMessageBox::Icon icon;
};

/// Runs `trigger` and answers the modal message box it opens with OK: what the box showed, or
/// nothing if no box opened.
std::optional<ShownBox> answerMessageBox(const std::function<void()>& trigger);
