#ifndef DUZIZIZDATASOURCES_H
#define DUZIZIZDATASOURCES_H

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVector>

#include <vtkAbstractArray.h>
#include <vtkSmartPointer.h>
#include <vtkType.h>

#include "DUZizizDataSet.h"

class vtkFieldData;
class vtkTable;

/*! \brief One back end behind DUZizizDataSet: the values, columns, rows and transactions of its
 *  table. The facade makes the source of the back end it binds and forwards to it; the fields
 *  that describe the bound table (its pointers, the SQL model's table name, key and type
 *  cache) and the prepared row statements stay the facade's, which its sources read and write.
 */
class DUZizizDataSource
{
public:
    using DataType = DUZizizDataSet::DUZizizDataSetDataType;
    /*! A row and its value as a text; a null text for an empty cell. */
    using Cell = QPair<int, QString>;

    explicit DUZizizDataSource(DUZizizDataSet& ds) : mDs(ds) {}
    virtual ~DUZizizDataSource() = default;
    DUZizizDataSource(const DUZizizDataSource&) = delete;
    DUZizizDataSource& operator=(const DUZizizDataSource&) = delete;

    virtual int numRecs() = 0;
    virtual int columnIndex(const QString& name) = 0;
    virtual QString columnName(int idx) = 0;
    virtual DataType columnType(const QString& name) = 0;
    virtual double dblValue(const QString& name, int row) = 0;
    virtual int intValue(const QString& name, int row) = 0;
    virtual QString strValue(const QString& name, int row) = 0;
    virtual double dblValue(int col, int row) = 0;
    virtual int intValue(int col, int row) = 0;
    virtual QString strValue(int col, int row) = 0;
    virtual void setIntValue(const QString& name, int row, int value) = 0;
    virtual void setDblValue(const QString& name, int row, double value) = 0;
    virtual void setStrValue(const QString& name, int row, const QString& value) = 0;
    virtual void addColumn(const QString& name, DataType type) = 0;

    /*! The row-wise reads and updates: the columns (or the statement) are prepared once, then
     *  each row only binds and runs; the i-th value belongs to the i-th prepared column. */
    virtual bool prepareRowGet(const QStringList& colnames) = 0;
    virtual bool getRowValues(QVariantList& values, int row) = 0;
    virtual bool prepareRowUpdate(const QStringList& colnames, bool bInsert) = 0;
    virtual bool updateRow(const QVariantList& values, int row) = 0;

    /*! A VTK data set has no transactions: false, and nothing to end or roll back. */
    virtual bool beginTransaction() { return false; }
    virtual bool endTransaction() { return false; }
    virtual void rollBack() {}

    /*! The whole table; null where it cannot be read whole. */
    virtual vtkSmartPointer<vtkTable> asVtkTable() = 0;
    /*! The rows of \a column that may hold no number, ascending, with their values (see Cell);
     *  rows that hold a number of the back end's own may be left out. */
    virtual QVector<Cell> cellsToCheck(const QString& column) = 0;
    /*! The key column of a table database; empty for none (a VTK data set numbers its rows). */
    virtual QString keyColumn() { return QString(); }
    /*! Whether "SELECT <key> FROM <table> " + \a tail gives a row, with its key in \a key. */
    virtual bool firstKey(const QString& /*tail*/, QString& /*key*/) { return false; }
    /*! The SQLite table behind an attribute table; null for the other back ends. */
    virtual otb::SQLiteTable* sqliteTable() const { return nullptr; }

protected:
    DUZizizDataSet& mDs;
};

/*! The cell data of a VTK data set: columns are its arrays, rows their tuples. */
class DUZizizVtkSource : public DUZizizDataSource
{
public:
    using DUZizizDataSource::DUZizizDataSource;

    int numRecs() override;
    int columnIndex(const QString& name) override;
    QString columnName(int idx) override;
    DataType columnType(const QString& name) override;
    double dblValue(const QString& name, int row) override;
    int intValue(const QString& name, int row) override;
    QString strValue(const QString& name, int row) override;
    double dblValue(int col, int row) override;
    int intValue(int col, int row) override;
    QString strValue(int col, int row) override;
    void setIntValue(const QString& name, int row, int value) override;
    void setDblValue(const QString& name, int row, double value) override;
    void setStrValue(const QString& name, int row, const QString& value) override;
    void addColumn(const QString& name, DataType type) override;
    bool prepareRowGet(const QStringList& colnames) override;
    bool getRowValues(QVariantList& values, int row) override;
    bool prepareRowUpdate(const QStringList& colnames, bool bInsert) override;
    bool updateRow(const QVariantList& values, int row) override;
    vtkSmartPointer<vtkTable> asVtkTable() override;
    QVector<Cell> cellsToCheck(const QString& column) override;

private:
    vtkFieldData* cellData() const;
    vtkAbstractArray* column(const QString& name) const;
    vtkAbstractArray* column(int idx) const;
};

/*! An attribute table, SQLite or in memory; rows are its row ids. Transactions, row-wise access,
 *  the export and the checks of its cells need SQLite. */
class DUZizizOtbSource : public DUZizizDataSource
{
public:
    using DUZizizDataSource::DUZizizDataSource;

    int numRecs() override;
    int columnIndex(const QString& name) override;
    QString columnName(int idx) override;
    DataType columnType(const QString& name) override;
    double dblValue(const QString& name, int row) override;
    int intValue(const QString& name, int row) override;
    QString strValue(const QString& name, int row) override;
    double dblValue(int col, int row) override;
    int intValue(int col, int row) override;
    QString strValue(int col, int row) override;
    void setIntValue(const QString& name, int row, int value) override;
    void setDblValue(const QString& name, int row, double value) override;
    void setStrValue(const QString& name, int row, const QString& value) override;
    void addColumn(const QString& name, DataType type) override;
    bool prepareRowGet(const QStringList& colnames) override;
    bool getRowValues(QVariantList& values, int row) override;
    bool prepareRowUpdate(const QStringList& colnames, bool bInsert) override;
    bool updateRow(const QVariantList& values, int row) override;
    bool beginTransaction() override;
    bool endTransaction() override;
    vtkSmartPointer<vtkTable> asVtkTable() override;
    QVector<Cell> cellsToCheck(const QString& column) override;
    QString keyColumn() override;
    bool firstKey(const QString& tail, QString& key) override;
    /*! Null for an in-memory table. */
    otb::SQLiteTable* sqliteTable() const override;
};

/*! A Qt SQL table model over an SQLite database: columns are its header texts (any case),
 *  rows the values of its primary key; values are read and written by statements of their
 *  own, the column types from the table's creation statement. */
class DUZizizSqlSource : public DUZizizDataSource
{
public:
    using DUZizizDataSource::DUZizizDataSource;

    int numRecs() override;
    int columnIndex(const QString& name) override;
    QString columnName(int idx) override;
    DataType columnType(const QString& name) override;
    double dblValue(const QString& name, int row) override;
    int intValue(const QString& name, int row) override;
    QString strValue(const QString& name, int row) override;
    double dblValue(int col, int row) override;
    int intValue(int col, int row) override;
    QString strValue(int col, int row) override;
    void setIntValue(const QString& name, int row, int value) override;
    void setDblValue(const QString& name, int row, double value) override;
    void setStrValue(const QString& name, int row, const QString& value) override;
    void addColumn(const QString& name, DataType type) override;
    bool prepareRowGet(const QStringList& colnames) override;
    bool getRowValues(QVariantList& values, int row) override;
    bool prepareRowUpdate(const QStringList& colnames, bool bInsert) override;
    bool updateRow(const QVariantList& values, int row) override;
    bool beginTransaction() override;
    bool endTransaction() override;
    void rollBack() override;
    vtkSmartPointer<vtkTable> asVtkTable() override;
    QVector<Cell> cellsToCheck(const QString& column) override;
    QString keyColumn() override;
    bool firstKey(const QString& tail, QString& key) override;

private:
    /*! Makes \a q a new statement on the model's database from \a sql; logged at debug after
     *  \a prepared, or, failed, after \a failed with the database's error. */
    bool prepareRow(QSqlQuery& q, const QString& sql, const QString& prepared, const QString& failed);
    /*! Runs \a sql once with \a params bound in order; whether it ran. */
    bool execSql(const QString& sql, const QVariantList& params = QVariantList());
    /*! Fills the facade's type cache from the table's creation statement; false, logged, when
     *  the statement cannot be read. */
    bool readColumnTypes(const QString& colname);
    /*! One cell, the new value bound; \a valueText names it in the message. */
    void updateCell(const QString& colname, int row, const QVariant& value, const QString& valueText);
};

/*! What the three sources share: the element types of row-wise values and the columns of the
 *  exported table. */
namespace duzizizsource
{
/*! Whether a row-wise value asks for an integer. */
bool isIntVariant(const QVariant& v);
/*! A new column of the exported table: long for INT, double for DOUBLE, text otherwise; its
 *  numbers 0. */
vtkSmartPointer<vtkAbstractArray> newColumn(DUZizizDataSource::DataType type, const QString& name, vtkIdType rows);
/*! Writes \a v into element \a row of \a a in the array's own type; null values stay as made. */
void setCell(vtkAbstractArray* a, vtkIdType row, const QVariant& v);
} // namespace duzizizsource

#endif
