#include "NMMainWindowHooks.h"

namespace
{

QObject* noLogWidget()
{
    return nullptr;
}

QStringList noExternalDbs(QSqlDatabase, const QString&)
{
    return QStringList();
}

bool noAttachment(QSqlDatabase, const QStringList&)
{
    return false;
}

} // namespace

QObject* (*NMMainWindowHooks::logWidget)() = noLogWidget;
QStringList (*NMMainWindowHooks::identifyExternalDbs)(QSqlDatabase, const QString&) = noExternalDbs;
bool (*NMMainWindowHooks::attachMultipleDbs)(QSqlDatabase, const QStringList&) = noAttachment;
