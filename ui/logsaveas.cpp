/*
 * Adds Save As to the log view's context menu, after Qt's standard entries, and builds the text it
 * saves from the log's lines.
 */
#include "ui/logsaveas.h"

#include "display/menuchoice.h"
#include "display/savedialog.h"
#include "ui/latin1.h"
#include "ui/memolines.h"

#include <QMenu>
#include <QPlainTextEdit>

void offerSaveAs(QPlainTextEdit* log)
{
    log->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(log, &QPlainTextEdit::customContextMenuRequested, log, [log](const QPoint& at) {
        QMenu* menu = log->createStandardContextMenu(at);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        closeOnChoice(menu);
        menu->addSeparator();
        QAction* saveAs = menu->addAction(QObject::tr("Save &As\u2026"));
        saveAs->setObjectName(QStringLiteral("save-as"));
        // A turn later: the dialog's loop must not run inside the menu's.
        QObject::connect(saveAs, &QAction::triggered, log, [log] {
            QMetaObject::invokeMethod(log, [log] {
                saveWithDialog(log, QStringLiteral("ondara-log.txt"), [log] { return logText(log); });
            }, Qt::QueuedConnection);
        });
        // The requested point is in viewport coordinates.
        menu->popup(log->viewport()->mapToGlobal(at));
    });
}

std::string logText(const QPlainTextEdit* log)
{
    // Lines keep the carriage return they were added with, so such a line comes out as CR, then
    // the joining LF.
    return toLatin1(memoLines(log).join(QLatin1Char('\n')));
}
