#ifndef NMTABLEREADER_H
#define NMTABLEREADER_H

#include <QStringList>

#include "NMProcess.h"

/*! \brief The built-in process that brings a stand-alone table into a model: per iteration
 *  step a table of an SQLite table database, or a flat file imported into one, read by the
 *  table reader filter (otb::NMTableReader). Its output is a wrapper holding the table only.
 */
class NMTableReader : public NMProcess
{
    Q_OBJECT
    Q_PROPERTY(bool CreateTable READ getCreateTable WRITE setCreateTable)
    Q_PROPERTY(QStringList FileName READ getFileName WRITE setFileName)
    Q_PROPERTY(QStringList TableName READ getTableName WRITE setTableName)

public:
    explicit NMTableReader(QObject* parent = nullptr);

    bool getCreateTable() const { return mCreateTable; }
    void setCreateTable(bool create);
    QStringList getFileName() const { return mFileName; }
    void setFileName(const QStringList& fileName);
    QStringList getTableName() const { return mTableName; }
    void setTableName(const QStringList& tableName);

    /*! The reader takes no inputs. */
    void setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input, const QString& name) override;
    /*! A new wrapper of the filter's table, whatever \a idx is. */
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx) override;
    void instantiateObject() override;
    /*! The table of a run of the reader's aggregate, which \a controller runs first. */
    itk::SmartPointer<otb::AttributeTable> getQueryTable(NMModelController& controller) override;

protected:
    void linkParameters(unsigned int step, const Repository& repo) override;

private:
    bool mCreateTable = false;
    QStringList mFileName;
    QStringList mTableName;

    Q_DISABLE_COPY(NMTableReader)
};

#endif
