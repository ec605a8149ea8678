#pragma once

#include "sockets/exception.h"

#include <QString>

class QWidget;

/// The application's exception display: a modal box captioned with the application's title, with
/// the error icon and one OK button.
void showException(QWidget* parent, const QString& message);

/// Runs `body`; an exception that leaves it is shown (its message when it is one of ours, an empty
/// box otherwise) and the caller goes on.
template <typename Body>
void runGuarded(QWidget* parent, Body&& body)
{
    try {
        body();
    } catch (const net::Exception& error) {
        showException(parent, QString::fromLatin1(error.what()));
    } catch (...) {
        showException(parent, QString());
    }
}
