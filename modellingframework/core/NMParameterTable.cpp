/*
 * Loads a table when its file name is set and hands it on, wrapped, as input 0. The suffix picks
 * the route: a database file is opened in place, and another file is imported through
 * CreateFromVirtual. The table name is read during that load, so it has to be set before the file
 * name. A database that fails to open or populate is logged, while an empty name or a failed
 * import throws.
 */
#include "NMParameterTable.h"

#include <QDir>
#include <QFileInfo>
#include <QTime>

#include "nmFileSystemName.h"
#include "nmTableFileSuffixes.h"
#include "otbSQLiteTable.h"

#include "NMItkDataObjectWrapper.h"
#include "NMMfwException.h"

const std::string NMParameterTable::ctx = "NMParameterTable";

namespace
{
// File names compare as the file system does: case-sensitive, after resolving the path.
QString canonicalName(const QString& fileName)
{
    // An empty name stays empty, so it does not match the path of a file.
    if (fileName.isEmpty())
    {
        return fileName;
    }
    const QFileInfo info(fileName);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist; the cleaned absolute path stands
    // in, so "a/../t.csv" and "t.csv" still compare equal.
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

[[noreturn]] void throwInvalidParameter(const QObject* comp, const QString& descr)
{
    NMMfwException e(NMMfwException::NMModelComponent_InvalidParameter);
    e.setSource(comp->objectName().toStdString());
    e.setDescription(descr.toStdString());
    throw e;
}
} // namespace

NMParameterTable::NMParameterTable(QObject* parent) : NMDataComponent(parent)
{
    setObjectName(QStringLiteral("ParameterTable"));
}

// The base class's reset is called by its qualified name because this class's own override keeps
// the table.
NMParameterTable::~NMParameterTable()
{
    mFileName.clear();
    // the table's connection closes when its last holder lets go
    NMDataComponent::reset();
}

void NMParameterTable::logError(const QString& msg) const
{
    if (mLogger != nullptr)
    {
        nmLogNow(mLogger, NMLogger::NM_LOG_ERROR, QString::fromStdString(ctx) + QStringLiteral(": ") + msg, true);
    }
}

// specified: each setter stores the value and announces it, also when it is unchanged
void NMParameterTable::setTableName(const QString& tableName)
{
    mTableName = tableName;
    emit nmChanged();
}

void NMParameterTable::linkComponents(unsigned int /*step*/, const Repository& /*repo*/)
{
    processUserID();
}

void NMParameterTable::update(const Repository& /*repo*/)
{
}

void NMParameterTable::reset()
{
}

void NMParameterTable::setFileName(const QString& fn)
{
    if (canonicalName(fn) == canonicalName(mFileName))
    {
        return;
    }
    mFileName = fn;
    if (fn.isEmpty())
    {
        throwInvalidParameter(this, QStringLiteral("Invalid FileName '%1'!").arg(fn));
    }

    if (!mDataWrapper.isNull())
    {
        auto* held = dynamic_cast<otb::SQLiteTable*>(mDataWrapper->getOTBTab().GetPointer());
        // A wrapper already holding this table of this file is kept; table names compare without
        // case, as SQLite treats them.
        if (held != nullptr && canonicalName(QString::fromStdString(held->GetDbFileName())) == canonicalName(fn)
            && QString::fromStdString(held->GetTableName()).compare(mTableName, Qt::CaseInsensitive) == 0)
        {
            return;
        }
    }

    otb::SQLiteTable::Pointer tab = otb::SQLiteTable::New();
    tab->SetUseSharedCache(false);
    const std::string fileName = nmFileSystemName(fn);
    if (nmDatabaseSuffixes().contains(QFileInfo(fn).suffix(), Qt::CaseSensitive))
    {
        if (mTableName.isEmpty())
        {
            // Only an unset table name is derived from the file; a name set beforehand wins.
            const std::vector<std::string> info = otb::SQLiteTable::GetFilenameInfo(fileName);
            if (info.size() >= 2)
            {
                setTableName(QString::fromStdString(info[1]));
            }
        }

        // opening a database that is not there would create an empty one
        if (!QFileInfo::exists(fn) || !tab->SetDbFileName(fileName) || !tab->openConnection())
        {
            logError(QStringLiteral("%1 failed opening '%2'!").arg(objectName(), fn));
            // With the name forgotten, setting the same file again gets past the comparison at the
            // top and retries the opening.
            mFileName.clear();
            return;
        }
        if (!tab->SetTableName(mTableName.toStdString()) || !tab->PopulateTableAdmin())
        {
            // the table's cause (a lock, a table not found) follows the specified text
            const QString msg = QStringLiteral("Failed populating table '%1' of '%2'! %3")
                                    .arg(mTableName, fn, QString::fromStdString(tab->getLastLogMsg()))
                                    .trimmed();
            mTableName.clear();
            logError(msg);
            return;
        }
    }
    else if (!tab->CreateFromVirtual(fileName, "UTF-8", -1))
    {
        throwInvalidParameter(this, QStringLiteral("%1 failed opening '%2'!").arg(objectName(), fn));
    }

    QSharedPointer<NMItkDataObjectWrapper> wrapper(new NMItkDataObjectWrapper());
    wrapper->setOTBTab(tab.GetPointer());
    // Reached only after a successful load, so the failures above leave input 0 as it was; the
    // signal comes last, when the new table is in place.
    this->setNthInput(0, wrapper, QString());
    emit NMDataComponentChanged();
}
