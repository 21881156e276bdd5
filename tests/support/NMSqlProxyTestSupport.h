#ifndef NMSQLPROXYTESTSUPPORT_H
#define NMSQLPROXYTESTSUPPORT_H

#include <array>
#include <memory>
#include <vector>

#include <QItemSelection>
#include <QObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariantList>

#include <gtest/gtest.h>

#include "NMLogger.h"
#include "NMSelSortSqlTableProxyModel.h"
#include "NMSqlTableModel.h"
#include "NMSqlTestSupport.h"

namespace nmsqltest
{

/** Stands in for the notifications widget: keeps the HTML lines it is sent. */
class NMLogCollector : public QObject
{
    Q_OBJECT
public:
    QString text() const { return lines.join(QLatin1Char('\n')); }
    QStringList lines;

public slots:
    void insertHtml(const QString& html) { lines << html; }
};

/** A ranges' rows and columns: top, bottom, left, right. */
using NMRange = std::array<int, 4>;

inline std::vector<NMRange> rangesOf(const QItemSelection& selection)
{
    std::vector<NMRange> ranges;
    for (const QItemSelectionRange& r : selection)
    {
        ranges.push_back({r.top(), r.bottom(), r.left(), r.right()});
    }
    return ranges;
}

/** A table database made by the test, an NMSqlTableModel on a read-only table connection (as the
 *  main window opens it) and a proxy on the model whose log lines the test reads; other
 *  connections to the file look at it and change it from outside. */
class NMSqlProxyTest : public NMSqlConnectionTest
{
protected:
    void TearDown() override
    {
        mProxy.reset();
        mModel.reset();
        mLook = QSqlDatabase();
        NMSqlConnectionTest::TearDown();
    }

    /** Makes the database from \a sql and opens the model on \a table and the proxy on it. */
    void open(const std::string& sql, const QString& table = QStringLiteral("t"))
    {
        mFile = path(QStringLiteral("proxy.ovd"));
        ASSERT_TRUE(makeDatabase(mFile, sql));
        QSqlDatabase db = connect(mFile, kReadOnly);
        ASSERT_TRUE(db.isOpen()) << db.lastError().text().toStdString();
        mModel = std::make_unique<NMSqlTableModel>(nullptr, db);
        mModel->setDatabaseName(mFile);
        mModel->setTable(db.driver()->escapeIdentifier(table, QSqlDriver::TableName));
        ASSERT_TRUE(mModel->select()) << mModel->lastError().text().toStdString();
        mProxy = std::make_unique<NMSelSortSqlTableProxyModel>();
        // without a main window the proxy's lines go nowhere but here
        QObject::connect(mProxy->findChild<NMLogger*>(), &NMLogger::sendLogMsg, &mLog, &NMLogCollector::insertHtml);
        mProxy->setSourceModel(mModel.get());
    }

    QSqlDatabase db() const { return mModel->database(); }
    bool readOnly() const { return db().isOpen() && db().connectOptions().contains(QLatin1String("READONLY")); }

    /** The result rows of \a sql, read on a connection of its own that holds no lock afterwards. */
    std::vector<QVariantList> rows(const QString& sql)
    {
        if (!mLook.isValid())
        {
            mLook = connect(mFile, QStringLiteral("QSQLITE_OPEN_READONLY"));
        }
        std::vector<QVariantList> result;
        QSqlQuery query(mLook);
        query.setForwardOnly(true);
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
        while (query.next())
        {
            QVariantList row;
            for (int c = 0; c < query.record().count(); ++c)
            {
                row << query.value(c);
            }
            result.push_back(row);
        }
        return result;
    }

    std::vector<qlonglong> column(const QString& sql)
    {
        std::vector<qlonglong> values;
        for (const QVariantList& row : rows(sql))
        {
            values.push_back(row.at(0).toLongLong());
        }
        return values;
    }

    /** Changes the database from another program's connection. */
    void change(const QString& sql)
    {
        QSqlDatabase other = connect(mFile, QString());
        {
            QSqlQuery query(other);
            EXPECT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
        }
        other.close();
    }

    /** The names of the tables in the file whose first column is "nm_proxy_id". */
    QStringList mappingTables()
    {
        QStringList names;
        for (const QVariantList& row :
             rows(QStringLiteral("SELECT m.name FROM sqlite_master m WHERE m.type = 'table' AND "
                                 "(SELECT name FROM pragma_table_info(m.name) WHERE cid = 0) = 'nm_proxy_id'")))
        {
            names << row.at(0).toString();
        }
        return names;
    }

    QString mFile;
    NMLogCollector mLog;
    std::unique_ptr<NMSqlTableModel> mModel;
    std::unique_ptr<NMSelSortSqlTableProxyModel> mProxy;

private:
    QSqlDatabase mLook;
};

} // namespace nmsqltest

#endif
