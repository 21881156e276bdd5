#ifndef NMDIALOGTESTSUPPORT_H
#define NMDIALOGTESTSUPPORT_H

#include <functional>

#include <QDialog>
#include <QDrag>
#include <QList>
#include <QMimeData>
#include <QString>
#include <QStringList>

#include "NMGlobalHelper.h"

namespace nmdesktoptest
{

/** Answers the program's modal dialogs while it lives: the test says what each answer is and
 *  reads what was asked. */
class NMScriptedDialogs : public NMDialogs
{
public:
    NMScriptedDialogs() : mPrevious(NMGlobalHelper::setDialogs(this)) {}
    ~NMScriptedDialogs() override { NMGlobalHelper::setDialogs(mPrevious); }

    struct Request
    {
        QString caption;
        QString dir;
        QString filter;
        bool save;
    };

    int exec(QDialog* dialog) override
    {
        ++execCount;
        return onExec(dialog);
    }
    QString folder(QWidget* /*parent*/, const QString& caption, const QString& dir) override
    {
        folderRequests << Request{caption, dir, QString(), false};
        return folderAnswer;
    }
    QString file(QWidget* /*parent*/, bool save, const QString& caption, const QString& dir,
                 const QString& filter) override
    {
        fileRequests << Request{caption, dir, filter, save};
        return fileAnswer;
    }

    /*! A drag is not run: its text and actions are kept and the drop is cancelled. */
    Qt::DropAction drag(QDrag* drag, Qt::DropActions supported, Qt::DropAction defaultAction) override
    {
        drags << Drag{drag->mimeData()->text(), supported, defaultAction};
        return Qt::IgnoreAction;
    }

    struct Drag
    {
        QString text;
        Qt::DropActions supported;
        Qt::DropAction defaultAction;
    };

    std::function<int(QDialog*)> onExec = [](QDialog*) { return int(QDialog::Rejected); };
    QString folderAnswer;
    QString fileAnswer;
    int execCount = 0;
    QList<Request> folderRequests;
    QList<Request> fileRequests;
    QList<Drag> drags;

private:
    NMDialogs* mPrevious;
};

} // namespace nmdesktoptest

#endif
