#ifndef NMPARAMETERTABLE_H
#define NMPARAMETERTABLE_H

#include <string>

#include "NMDataComponent.h"

/*! \brief A data buffer holding a table of values that parameter expressions read: a table of
 *  an SQLite database opened in place, or a table imported from another table file.
 *
 *  The table is loaded when the file name is set and stays open and held from run to run;
 *  the component has no input and fetches nothing.
 */
class NMParameterTable : public NMDataComponent
{
    Q_OBJECT
    Q_PROPERTY(QString TableName READ getTableName WRITE setTableName)
    Q_PROPERTY(QString FileName READ getFileName WRITE setFileName)

public:
    explicit NMParameterTable(QObject* parent = nullptr);
    ~NMParameterTable() override;

    QString getTableName() const { return mTableName; }
    /*! Takes effect at the next change of the file name. */
    void setTableName(const QString& tableName);
    QString getFileName() const { return mFileName; }
    /*! Opens the table \a fn (a database file) or imports \a fn; does nothing when \a fn names
     *  the current file. Throws NMMfwException for an empty name or a failed import; a
     *  database that does not open or lacks the table is logged. */
    void setFileName(const QString& fn);

    /*! Only evaluates the UserID; a parameter table needs no input. */
    void linkComponents(unsigned int step, const Repository& repo) override;
    /*! Changes nothing: the table is loaded by setFileName. */
    void update(const Repository& repo) override;
    /*! Keeps the table. */
    void reset() override;

private:
    void logError(const QString& msg) const;

    QString mTableName;
    QString mFileName;

    static const std::string ctx;

    Q_DISABLE_COPY(NMParameterTable)
};

#endif
