#ifndef otbSQLiteTable_h
#define otbSQLiteTable_h

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "itkObjectFactory.h"
#include "otbAttributeTable.h"

struct sqlite3;
struct sqlite3_stmt;

namespace otb
{

/** \brief Attribute table kept in a table of an SQLite database (an `ovd` file, any other
 *  SQLite file or an in-memory database), with SpatiaLite on every connection.
 *
 * One object owns one connection and works on one current table. Cell access runs on three
 * prepared statements per column; bulk reads and writes compile one statement and step it
 * once per row. Every statement is held by an owner that finalizes it. Failures are answered by results, the last message is kept, and warnings
 * are sent as itk::NMLogEvent on the table itself.
 */
class SQLiteTable : public AttributeTable
{
public:
    typedef SQLiteTable Self;
    typedef AttributeTable Superclass;
    typedef itk::SmartPointer<Self> Pointer;
    typedef itk::SmartPointer<const Self> ConstPointer;

    itkFactorylessNewMacro(Self);
    itkTypeMacro(SQLiteTable, AttributeTable);

    typedef enum
    {
        ATCREATE_CREATED = 0,
        ATCREATE_READ,
        ATCREATE_ERROR
    } TableCreateStatus;

    // ---------------------------------------------------------------- databases and structure
    bool SetDbFileName(const std::string& dbFileName);
    std::string GetDbFileName() const { return m_dbFileName; }
    std::string GetTableName() const { return m_tableName; }
    void SetUseSharedCache(bool shared) { m_bUseSharedCache = shared; }
    bool GetUseSharedCache() const { return m_bUseSharedCache; }
    void SetOpenReadOnly(bool readOnly) { m_bOpenReadOnly = readOnly; }
    bool GetOpenReadOnlyFlag() const { return m_bOpenReadOnly; }
    void SetRowIdColNameIsPersistent(bool persistent) { m_bPersistentRowIdColName = persistent; }
    /** Stores the row-id column's name; false, and nothing changes, while a connection is open.
     *  Specified interface: beside the base's virtual SetRowIdColName, which stores at any time. */
    bool SetRowIDColName(const std::string& name);
    sqlite3* GetDbConnection() const { return m_db; }
    std::string getLastLogMsg() const { return m_lastLogMsg; }

    bool openConnection();
    void disconnectDB();
    void CloseTable(bool drop = false);
    bool DeleteDatabase();
    TableCreateStatus CreateTable(std::string filename, std::string tag);
    bool FindTable(const std::string& tableName);
    bool SetTableName(const std::string& tableName);
    bool PopulateTableAdmin();
    std::vector<std::string> GetTableList();
    bool DropTable(const std::string& tablename = "");
    bool SqlExec(const std::string& sqlstr);
    bool BeginTransaction();
    bool EndTransaction();

    long long GetNumRows() override;
    long long GetMinPKValue() override;
    long long GetMaxPKValue() override;

    bool AddColumn(const std::string& sColName, TableColumnType eType) override;
    bool AddConstrainedColumn(const std::string& sColName, TableColumnType eType,
                              const std::string& sColConstraint);
    bool RemoveColumn(int col) override;
    bool RemoveColumn(const std::string& name) override;
    bool CreateIndex(const std::vector<std::string>& colNames, bool unique,
                     const std::string& table = "", const std::string& db = "main");
    bool isRowidColumn(const std::string& sColName) const;

    /** A name of \a len characters: a letter, then letters, digits and '_'. The generator
     *  is seeded once per process. */
    static std::string GetRandomString(int len);
    /** Claims a new database file \a folder + "/" + five random characters + ".ovd" (in the
     *  current folder without a folder): it is created empty and exclusively, so that no other
     *  table, run or user gets it, and SQLite takes it as an empty database. False with
     *  \a error when the folder refuses it. */
    static bool ClaimNewDbFile(const std::string& folder, std::string& fileName, std::string& error);

    // ---------------------------------------------------------------- cell access
    long long GetRowIdx(const std::string& column, void* value) override;

    void SetValue(const std::string& sColName, long long idx, double value) override;
    void SetValue(const std::string& sColName, long long idx, long long value) override;
    void SetValue(const std::string& sColName, long long idx, std::string value) override;
    double GetDblValue(const std::string& sColName, long long idx) override;
    long long GetIntValue(const std::string& sColName, long long idx) override;
    std::string GetStrValue(const std::string& sColName, long long idx) override;

    void SetValue(int col, long long row, double value) override;
    void SetValue(int col, long long row, long long value) override;
    void SetValue(int col, long long row, std::string value) override;
    double GetDblValue(int col, long long row) override;
    long long GetIntValue(int col, long long row) override;
    std::string GetStrValue(int col, long long row) override;

    /** Cells selected by a where clause. The clause is the caller's SQL (the condition
     *  without WHERE); values it compares with are '?' parameters bound from
     *  \a whereParams, numbered after the value being set. */
    void SetValue(const std::string& sColName, const std::string& whereClause, double value,
                  const std::vector<ColumnValue>& whereParams = {});
    void SetValue(const std::string& sColName, const std::string& whereClause, long long value,
                  const std::vector<ColumnValue>& whereParams = {});
    void SetValue(const std::string& sColName, const std::string& whereClause, std::string value,
                  const std::vector<ColumnValue>& whereParams = {});
    double GetDblValue(const std::string& sColName, const std::string& whereClause,
                       const std::vector<ColumnValue>& whereParams = {});
    long long GetIntValue(const std::string& sColName, const std::string& whereClause,
                          const std::vector<ColumnValue>& whereParams = {});
    std::string GetStrValue(const std::string& sColName, const std::string& whereClause,
                            const std::vector<ColumnValue>& whereParams = {});

    bool PrepareColumnByIndex(const std::string& colname);
    /** \a whereClause follows the table name unchanged (with its own blank and WHERE);
     *  its '?' parameters are bound from \a whereParams. */
    bool PrepareColumnIterator(const std::string& colname, const std::string& whereClause = "",
                               const std::vector<ColumnValue>& whereParams = {});
    const char* NextTextValue(bool& ok);
    const char* NextTextValue(const long long& row);
    double NextDoubleValue(bool& ok);
    double NextDoubleValue(const long long& row);
    long long NextIntValue(bool& ok);
    long long NextIntValue(const long long& row);

    // ---------------------------------------------------------------- bulk transfer
    bool PrepareBulkGet(const std::vector<std::string>& colNames, const std::string& whereClause = "");
    bool DoBulkGet(std::vector<ColumnValue>& values);
    bool PrepareBulkSet(const std::vector<std::string>& colNames, const bool& bInsert = true);
    bool PrepareBulkSet(const std::vector<std::string>& colNames,
                        const std::vector<std::string>& whereColNames);
    bool PrepareAutoBulkSet(const std::vector<std::string>& colNames,
                            const std::vector<std::string>& autoValue,
                            const std::vector<std::vector<TableColumnType>>& autoTypes,
                            const bool& bInsert = true);
    bool DoBulkSet(std::vector<ColumnValue>& values, const long long& row = -1);
    bool DoBulkSet(std::vector<ColumnValue>& values, std::vector<ColumnValue>& keyValues);
    bool DoPtrBulkSet(std::vector<int*>& intVals, std::vector<double*>& dblVals,
                      std::vector<char**>& chrVals, std::vector<int>& colpos,
                      const int& chunkrow, const long long& row = -1);
    bool GreedyNumericFetch(const std::vector<std::string>& columns,
                            std::map<int, std::map<long long, double>>& valstore);
    bool GreedyNumericFetch(const std::vector<std::string>& columns,
                            std::map<int, std::map<long long, long long>>& valstore);
    bool GreedyStringFetch(const std::vector<std::string>& columns,
                           std::map<int, std::map<long long, std::string>>& valstore);
    bool TableDataFetch(std::vector<std::vector<ColumnValue>>& restab,
                        const std::vector<TableColumnType>& coltypes, const std::string& query);

    // ---------------------------------------------------------------- import, copy, attach, join
    /** Folder, base name and lower-case extension with its dot; empty for in-memory names. */
    static std::vector<std::string> GetFilenameInfo(const std::string& fileName);
    bool CreateFromVirtual(const std::string& fileName, const std::string& encoding = "UTF-8",
                           const int& srid = -1);
    bool openAsInMemDb(const std::string& dbName, const std::string& tablename);
    bool AttachDatabase(const std::string& fileName, const std::string& dbName);
    bool DetachDatabase(const std::string& dbName);
    bool JoinAttributes(const std::string& targetTable, const std::string& targetJoinField,
                        const std::string& sourceDbFileName, const std::string& sourceTable,
                        const std::string& sourceJoinField, std::vector<std::string> sourceFields);
    bool loadExtension(const std::string& lib, const std::string& entry);

protected:
    /** Finalizes the statement an owner holds when the owner goes. */
    struct StatementFinalizer
    {
        void operator()(sqlite3_stmt* stmt) const;
    };
    typedef std::unique_ptr<sqlite3_stmt, StatementFinalizer> Statement;

    SQLiteTable();
    ~SQLiteTable() override;

    /** Records a result other than SQLITE_OK as the last message and then resets \a stmt (with
     *  its bindings) when one is given; true for such a failure. */
    bool sqliteError(const int& rc, sqlite3_stmt* stmt);
    /** Records every step result other than ROW or DONE; true when the step succeeded. */
    bool sqliteStepCheck(const int& rc);
    void resetTableAdmin();
    void createPreparedColumnStatements(const std::string& colname);
    long long GetMinMaxPKValue(bool bmax);
    /** Whether the import database \a ovd is to be made anew from its source \a vt: 1 when the
     *  source cannot be read, the database is missing or older than the source, 0 while it is
     *  current. The database may hold other tables, so the file itself is never deleted: the
     *  import replaces the outdated table inside it. */
    int deleteOldOVD(const std::string& vt, const std::string& ovd);

    // helpers shared by the cell and bulk operations
    /** The compiled \a sql, or an empty owner (the failure recorded). */
    Statement prepare(const std::string& sql);
    bool bindValue(sqlite3_stmt* stmt, int pos, const ColumnValue& value, TableColumnType type);
    bool bindParams(sqlite3_stmt* stmt, int first, const std::vector<ColumnValue>& params);
    void readValue(sqlite3_stmt* stmt, int col, TableColumnType type, ColumnValue& value);
    /** Steps \a stmt once and reads its first column into \a value; false when no value. */
    bool stepAndRead(sqlite3_stmt* stmt, ColumnValue& value);
    void setCellById(int col, long long row, const ColumnValue& value);
    bool readCellById(int col, long long row, ColumnValue& value);
    void setCellWhere(const std::string& sColName, const std::string& whereClause,
                      const ColumnValue& value, const std::vector<ColumnValue>& whereParams);
    bool readCellWhere(const std::string& sColName, const std::string& whereClause,
                       ColumnValue& value, const std::vector<ColumnValue>& whereParams);
    bool stepIterator(bool& ok);
    bool stepIterator(const long long& row);
    bool prepareBulkSetStatement(const std::string& sql);
    bool appendBulkSetTypes(const std::vector<std::string>& colNames);
    bool stepBulkSet();
    template <class TValue, class TRead>
    bool greedyFetch(const std::vector<std::string>& columns,
                     std::map<int, std::map<long long, TValue>>& valstore, TRead read);
    void refreshNumRows();

    std::string m_lastLogMsg;
    bool m_bUseSharedCache;
    bool m_bOpenReadOnly;
    bool m_bLoadSpatialite;
    bool m_bPersistentRowIdColName;
    sqlite3* m_db;
    std::string m_dbFileName;
    std::string m_tableName;
    std::vector<Statement> m_vStmtUpdate;
    std::vector<Statement> m_vStmtSelect;
    std::vector<Statement> m_vStmtGetRowidx;
    Statement m_StmtBulkSet;
    Statement m_StmtBulkGet;
    int m_iStmtBulkGetNumParam;
    std::vector<TableColumnType> m_vTypesBulkSet;
    std::vector<TableColumnType> m_vTypesBulkGet;
    std::vector<std::string> m_vIndexNames;
    Statement m_StmtColIter;
    Statement m_StmtRowCount;
    Statement m_StmtBegin;
    Statement m_StmtEnd;
    Statement m_StmtRollback;
    const char* m_CurPrepStmt;
    void* m_SpatialiteCache;
    /** Set by writes that may have changed the number of rows; the next count recounts. */
    bool m_bNumRowsStale;

private:
    SQLiteTable(const Self&) = delete;
    void operator=(const Self&) = delete;
};

} // namespace otb

#endif
