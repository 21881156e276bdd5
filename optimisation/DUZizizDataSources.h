#ifndef DUZIZIZDATASOURCES_H
#define DUZIZIZDATASOURCES_H

#include <QString>

#include "DUZizizDataSet.h"

class vtkAbstractArray;

/*! Cells of VTK arrays as the facade reads them: 0 or empty text outside the array. */
namespace duzizizvtk
{
bool inRange(vtkAbstractArray* a, int row);
/*! A number, or a text that reads as one. */
double cellDouble(vtkAbstractArray* a, int row);
/*! The text of a string array. */
QString cellText(vtkAbstractArray* a, int row);
} // namespace duzizizvtk

/*! \brief One back end behind DUZizizDataSet: the values, columns and transactions of its
 *  table. The facade makes the source of the back end it binds and forwards to it; the fields
 *  that describe the bound table (its pointers, the SQL model's table name, key and type
 *  cache) stay the facade's, which its sources read and write.
 */
class DUZizizDataSource
{
public:
    using DataType = DUZizizDataSet::DUZizizDataSetDataType;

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
    /*! A VTK data set has no transactions: false, and nothing to end or roll back. */
    virtual bool beginTransaction() { return false; }
    virtual bool endTransaction() { return false; }
    virtual void rollBack() {}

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
};

/*! An attribute table, SQLite or in memory; rows are its row ids. Transactions need SQLite. */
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
    bool beginTransaction() override;
    bool endTransaction() override;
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
    bool beginTransaction() override;
    bool endTransaction() override;
    void rollBack() override;

private:
    /*! Fills the facade's type cache from the table's creation statement; false, logged, when
     *  the statement cannot be read. */
    bool readColumnTypes(const QString& colname);
    /*! One cell, the new value bound; \a valueText names it in the message. */
    void updateCell(const QString& colname, int row, const QVariant& value, const QString& valueText);
};

#endif
