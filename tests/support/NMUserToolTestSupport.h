#ifndef NMUSERTOOLTESTSUPPORT_H
#define NMUSERTOOLTESTSUPPORT_H

#include <sqlite3.h>

#include <QDir>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "NMAbstractAction.h"
#include "NMLogger.h"

namespace nmtooltest
{

/** A model folder with the tool table "<model>Tool" in "<model>Tool.ovd", written and read
 *  with SQLite itself. */
class ToolFolder
{
public:
    /** The tool table of \a model in \a folder, or in a temporary folder of its own. */
    explicit ToolFolder(const QString& model = QStringLiteral("flood"), const QString& folder = QString())
        : model(model), folder(folder)
    {
    }

    QString path() const { return folder.isEmpty() ? dir.path() : folder; }
    QString dbFile() const { return QDir(path()).filePath(model + QStringLiteral("Tool.ovd")); }
    QString table() const { return model + QStringLiteral("Tool"); }

    /** Runs \a sql ("%1" stands for the table name) on the tool table's database. */
    void exec(const QString& sql) const
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dbFile().toUtf8().constData(), &db), SQLITE_OK);
        char* err = nullptr;
        const int rc = sqlite3_exec(db, sql.arg(table()).toUtf8().constData(), nullptr, nullptr, &err);
        EXPECT_EQ(rc, SQLITE_OK) << (err != nullptr ? err : "") << " in " << sql.toStdString();
        sqlite3_free(err);
        sqlite3_close(db);
    }

    /** The standard columns of a tool table, with \a extra column definitions after them. */
    void create(const QString& extra = QString()) const
    {
        exec(QStringLiteral("CREATE TABLE \"%1\" (rowidx INTEGER PRIMARY KEY, Admin TEXT, AdminValue TEXT, "
                            "Input TEXT, InputValue TEXT, InputValueType TEXT, Trigger TEXT, TriggerType TEXT, "
                            "Output TEXT, OutputType TEXT") +
             extra + QStringLiteral(");"));
    }

    /** One row: input name, value and type (a null QString is an SQL NULL). */
    void addInput(const QString& name, const QString& value, const QString& type = QString()) const
    {
        exec(QStringLiteral("INSERT INTO \"%1\" (Input, InputValue, InputValueType) VALUES (%2, %3, %4);")
                 .arg(QStringLiteral("%1"), literal(name), literal(value), literal(type)));
    }

    /** The first text of \a column in the rows where \a where holds. */
    QString value(const QString& column, const QString& where) const
    {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(dbFile().toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        const QString sql = QStringLiteral("SELECT %1 FROM \"%2\" WHERE %3;").arg(column, table(), where);
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr), SQLITE_OK);
        QString result;
        if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0) != nullptr)
        {
            result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return result;
    }

    static QString literal(const QString& text)
    {
        if (text.isNull())
        {
            return QStringLiteral("NULL");
        }
        QString quoted = text;
        return QLatin1Char('\'') + quoted.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    }

    QTemporaryDir dir;
    QString model;
    QString folder;
};

/** Collects the lines of a logger that shows everything. */
class LogCollector
{
public:
    LogCollector()
    {
        logger.setLogLevel(NMLogger::NM_LOG_DEBUG);
        QObject::connect(&logger, &NMLogger::sendLogMsg, [this](const QString& msg) { lines << msg; });
    }
    bool contains(const QString& text) const
    {
        for (const QString& line : lines)
        {
            if (line.contains(text))
            {
                return true;
            }
        }
        return false;
    }
    NMLogger logger;
    QStringList lines;
};

/** A user tool without a model: the base's own reading, choices, saving and dialog. */
class TestTool : public NMAbstractAction
{
public:
    TestTool(const ToolFolder& folder, NMLogger* logger) : NMAbstractAction(nullptr)
    {
        setModelName(folder.model);
        setModelPath(folder.path());
        setLogger(logger);
    }
    void updateSettings(const QString& /*key*/, QVariant /*value*/) override {}
    QDialog* dialog() const { return mDialog; }

    using NMAbstractAction::fetchEnumValues;
    using NMAbstractAction::saveSettings;
};

/** The dynamic properties of \a obj, in the order of creation. */
inline QStringList dynamicNames(const QObject& obj)
{
    QStringList names;
    for (const QByteArray& name : obj.dynamicPropertyNames())
    {
        names << QString::fromUtf8(name);
    }
    return names;
}

} // namespace nmtooltest

#endif
