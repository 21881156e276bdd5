#ifndef DUZIZIZDATASET_H
#define DUZIZIZDATASET_H

#include <memory>

#include <QMap>
#include <QObject>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVector>

#include <vtkSmartPointer.h>

#include "NMLogger.h"
#include "otbAttributeTable.h"

class DUZizizDataSource;
class QSqlTableModel;
class vtkDataSet;
class vtkTable;

namespace itk
{
class ProcessObject;
}
namespace otb
{
class SQLiteTable;
}

/*! \brief The optimisation engine's one view of its feature table: rows are features, columns
 *  their attributes, kept in a VTK data set's cell data, an attribute table (SQLite or in
 *  memory) or a Qt SQL table model; every operation goes to the data source of the bound back
 *  end, which binding makes (DUZizizDataSources.h).
 *
 *  Rows are addressed by the tuple index (VTK), the row id (attribute table) or the value of
 *  the primary-key column (SQL model); columns by name (ignoring case on the SQL model, whose
 *  names are its header texts) or by index. Failures answer 0, empty text or false and are
 *  logged; nothing is thrown. Row-wise reads and updates prepare one statement per column
 *  list and then only bind and run it per row.
 */
class DUZizizDataSet : public QObject
{
    Q_OBJECT
public:
    enum DUZizizDataSetType
    {
        NM_ROVEZ_DS_VTKDS = 0,
        NM_ROVEZ_DS_OTBTAB = 1,
        NM_ROVEZ_DS_QTSQL = 2,
        NM_ROVEZ_DS_NONE = 3
    };

    enum DUZizizDataSetDataType
    {
        NM_ROVEZ_DATATYPE_INT = 0,
        NM_ROVEZ_DATATYPE_DOUBLE = 1,
        NM_ROVEZ_DATATYPE_STRING = 2
    };

    explicit DUZizizDataSet(QObject* parent = nullptr);
    ~DUZizizDataSet() override;

    // ---------------------------------------------------------------- binding and state
    /*! The number of errors logged since the last reset. */
    int errorCount() const { return mErrorCount; }
    void setDataSet(vtkDataSet* vtkds);
    void setDataSet(otb::AttributeTable::Pointer otbtab);
    void setDataSet(QSqlTableModel* sqlmod);
    /*! Unbinds the table, drops the logger and clears the error count; the process object, the
     *  type cache and the prepared statements stay. */
    void reset();

    DUZizizDataSetType getDataSetType() const { return mType; }
    otb::AttributeTable::Pointer getOtbAttributeTable() const { return mOtbTab; }
    vtkDataSet* getVtkDataSet() const { return mVtkDS; }
    QSqlTableModel* getQSqlTableModel() const { return mSqlMod; }
    void setProcObj(itk::ProcessObject* procObj) { mProcObj = procObj; }
    void setLogger(NMLogger* logger) { mLogger = logger; }
    void setTableName(const QString& name) { mTableName = name; }

    // ---------------------------------------------------------------- values and columns
    int getNumRecs();
    bool hasColumn(const QString& columnName);
    int getColumnIndex(const QString& colName);
    QString getColumnName(const int& idx);
    DUZizizDataSetDataType getColumnType(const QString& colname);

    double getDblValue(const QString& columnName, int row);
    int getIntValue(const QString& columnName, int row);
    QString getStrValue(const QString& columnName, int row);
    double getDblValue(int col, int row);
    int getIntValue(int col, int row);
    QString getStrValue(int col, int row);

    void setIntValue(const QString& colname, int row, int value);
    void setDblValue(const QString& colname, int row, double value);
    void setStrValue(const QString& colname, int row, const QString& value);
    void addColumn(const QString& colName, DUZizizDataSetDataType type);
    /*! Whether \a column holds a number in each of \a rows (ascending); a text that reads as a
     *  number counts as one. Else false with the first row that holds none in \a row and its
     *  value in \a value: a null text for an empty cell (NULL, or NaN in a VTK array). */
    bool holdsNumbers(const QString& column, const QVector<int>& rows, int& row, QString& value);
    /*! What keeps the key column of a table database from numbering its records 0 to
     *  getNumRecs()-1, once each, as the engine takes them (an empty key, a key twice, one out
     *  of range), naming the column; empty when nothing does, and for a VTK data set. */
    QString keyProblem();
    /*! The SQLite table bound as attribute table; null for the other back ends and for an
     *  in-memory table. */
    otb::SQLiteTable* getSQLiteTable() const;

    // ---------------------------------------------------------------- SQL model helpers
    QString getNMPrimaryKey() const;
    QVariant getQSqlTableValue(const QString& column, int row) const;

    // ---------------------------------------------------------------- row-wise access
    /*! The i-th element of the values belongs to the i-th prepared column; the type of each
     *  element the caller passes chooses how its column is read. */
    bool prepareRowGet(const QStringList& colnames);
    bool getRowValues(QVariantList& values, const int& row);
    bool prepareRowUpdate(const QStringList& colnames, bool bInsert);
    bool updateRow(const QVariantList& values, const int& row);

    // ---------------------------------------------------------------- transactions
    bool beginTransaction();
    bool endTransaction();
    void rollBack();

    /*! The whole table; null without a back end or for an in-memory attribute table. For a
     *  VTK data set the table shares the cell arrays. */
    vtkSmartPointer<vtkTable> getDataSetAsVtkTable();

    /*! An SQLite identifier in grave accents, embedded ones doubled. */
    static QString quoteIdentifier(const QString& name);

    // cells of bulk reads in the type a caller needs, whatever their column's storage type
    static double cellDouble(const otb::AttributeTable::ColumnValue& cell);
    static long long cellInt(const otb::AttributeTable::ColumnValue& cell);
    static QString cellText(const otb::AttributeTable::ColumnValue& cell);

private:
    // the back ends: each reads and writes the fields of the bound table and the prepared row
    // statements below
    friend class DUZizizVtkSource;
    friend class DUZizizOtbSource;
    friend class DUZizizSqlSource;

    void logMsg(NMLogger::LogEventType type, const QString& msg) const;
    /*! The SQL model's table, quoted. */
    QString sqlTable() const;

    DUZizizDataSetType mType;
    vtkDataSet* mVtkDS;
    otb::AttributeTable::Pointer mOtbTab;
    QSqlTableModel* mSqlMod;
    itk::ProcessObject* mProcObj;
    NMLogger* mLogger;
    QString mTableName;
    QString mPrimaryKey;
    mutable int mErrorCount;
    QMap<QString, DUZizizDataSetDataType> mColTypes;
    QStringList mRowGetColumns;
    QStringList mRowUpdateColumns;
    QSqlQuery mRowGetQuery;
    QSqlQuery mRowUpdateQuery;
    // types of the prepared update's columns on an attribute table, which binds each cell as
    // its column's type
    std::vector<otb::AttributeTable::TableColumnType> mRowUpdateTypes;
    // the values, columns, rows and transactions of the bound back end; null without one
    std::unique_ptr<DUZizizDataSource> mSource;

    Q_DISABLE_COPY(DUZizizDataSet)
};

#endif
