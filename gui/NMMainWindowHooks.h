#ifndef NMMAINWINDOWHOOKS_H
#define NMMAINWINDOWHOOKS_H

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QObject;

/*! \brief The main window's services that the table models call: its notifications widget and
 *  the attachment of other tables' database files to a connection.
 *
 *  The main window fills the three hooks once at start-up. Until then they answer null, empty
 *  and false, so the table models work on their own and log nowhere.
 */
struct NMMainWindowHooks
{
    /*! The notifications widget, whose slot insertHtml(QString) takes HTML log lines; null when
     *  there is none. */
    static QObject* (*logWidget)();

    /*! The database files of the open tables that an SQL text names, other than \a db's own and
     *  those already attached to it. */
    static QStringList (*identifyExternalDbs)(QSqlDatabase db, const QString& expression);

    /*! Attaches every file to \a db under its base name; true when at least one attachment
     *  succeeded. */
    static bool (*attachMultipleDbs)(QSqlDatabase db, const QStringList& files);
};

#endif
