#ifndef NMSQLITEPROCESSORWRAPPER_H
#define NMSQLITEPROCESSORWRAPPER_H

#include <map>
#include <string>

#include <QList>
#include <QStringList>

#include "NMProcess.h"

template <class TPixel, unsigned int VDim>
class NMSQLiteProcessorWrapper_Internal;

/*! \brief The sink "SQLProcessor": runs each step's SQL script on the database of its first
 *  input's table, with the databases of the further inputs' tables attached under the inputs'
 *  UserIDs (or "L<i>"), through the SQL processor filter made for the input pixel type and
 *  dimension count.
 *
 *  Output 0 holds the image of input 0 passed through (or the filter's one-pixel placeholder)
 *  and the main table, which after a run shows the script's changes. The script is recorded
 *  in the provenance as nm:SQLStatement.
 */
class NMSQLiteProcessorWrapper : public NMProcess
{
    Q_OBJECT
    Q_PROPERTY(QStringList SQLStatement READ getSQLStatement WRITE setSQLStatement)
    Q_PROPERTY(QList<QStringList> SQLParameters READ getSQLParameters WRITE setSQLParameters)

public:
    explicit NMSQLiteProcessorWrapper(QObject* parent = nullptr);
    ~NMSQLiteProcessorWrapper() override;

    QStringList getSQLStatement() const { return mSQLStatement; }
    void setSQLStatement(QStringList statements);
    QList<QStringList> getSQLParameters() const { return mSQLParameters; }
    void setSQLParameters(QList<QStringList> parameters);

    void setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input, const QString& name) override;
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx) override;
    void instantiateObject() override;
    void setRAT(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input) override;
    /*! The filter's table \a idx in a wrapper without image. */
    QSharedPointer<NMItkDataObjectWrapper> getRAT(unsigned int idx);

protected:
    void linkParameters(unsigned int step, const Repository& repo) override;

    QStringList mSQLStatement;
    QList<QStringList> mSQLParameters;

private:
    template <class, unsigned int>
    friend class NMSQLiteProcessorWrapper_Internal;

    /*! The step's script, recorded in the provenance; false when its expression failed. */
    bool stepStatement(std::string& sql);
    /*! The step's script parameters: each entry "name=value" with the value's expressions
     *  evaluated and the value kept whole; throws when an entry is no such pair, and keeps a
     *  failed evaluation for the step's linking to report. */
    std::map<std::string, std::string> stepParameters();
    /*! The schema names of the step's inputs: the upstream UserID, else "L<i>". */
    std::vector<std::string> stepInputNames(unsigned int step);

    Q_DISABLE_COPY(NMSQLiteProcessorWrapper)
};

#endif
