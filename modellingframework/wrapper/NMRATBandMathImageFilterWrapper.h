#ifndef NMRATBANDMATHIMAGEFILTERWRAPPER_H
#define NMRATBANDMATHIMAGEFILTERWRAPPER_H

#include <string>
#include <vector>

#include <QList>
#include <QString>
#include <QStringList>

#include "otbAttributeTable.h"

#include "NMProcess.h"

template <class TPixel, unsigned int VDim>
class NMRATBandMathImageFilterWrapper_Internal;

/*! \brief The process "MapAlgebra": computes one image per comma-separated sub-expression of a
 *  muParser expression over its input images, the columns of their attribute tables and the
 *  pixel coordinates, through the band math filter made for the input pixel type and dimension
 *  count; the outputs have the input pixel type.
 *
 *  The expression names each input's pixels after its component's UserID and a column of its
 *  table as <UserID>__<column>; the columns whose names the expression mentions (in any letter
 *  case) are handed to the filter. Outputs are reached by number or by the step's output name.
 */
class NMRATBandMathImageFilterWrapper : public NMProcess
{
    Q_OBJECT
    Q_PROPERTY(QList<QStringList> InputTables READ getInputTables WRITE setInputTables)
    Q_PROPERTY(QList<QStringList> UserOutputNames READ getUserOutputNames WRITE setUserOutputNames)
    Q_PROPERTY(QStringList MapExpressions READ getMapExpressions WRITE setMapExpressions)
    Q_PROPERTY(QStringList NumExpressions READ getNumExpressions WRITE setNumExpressions)
    Q_PROPERTY(bool UseTableColumnCache READ getUseTableColumnCache WRITE setUseTableColumnCache)

public:
    explicit NMRATBandMathImageFilterWrapper(QObject* parent = nullptr);
    ~NMRATBandMathImageFilterWrapper() override;

    QList<QStringList> getInputTables() const { return mInputTables; }
    void setInputTables(QList<QStringList> v) { store(mInputTables, std::move(v)); }
    QList<QStringList> getUserOutputNames() const { return mUserOutputNames; }
    void setUserOutputNames(QList<QStringList> v) { store(mUserOutputNames, std::move(v)); }
    QStringList getMapExpressions() const { return mMapExpressions; }
    void setMapExpressions(QStringList v) { store(mMapExpressions, std::move(v)); }
    QStringList getNumExpressions() const { return mNumExpressions; }
    void setNumExpressions(QStringList v) { store(mNumExpressions, std::move(v)); }
    bool getUseTableColumnCache() const { return mUseTableColumnCache; }
    void setUseTableColumnCache(bool v) { store(mUseTableColumnCache, v); }

    /*! The number of outputs for \a expression: its non-empty parts between any two commas,
     *  so that min(b1,b2) makes two; the filter gives an output without a result of its own 0. */
    static unsigned int countExpressions(const QString& expression);

    void instantiateObject() override;
    void setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input, const QString& name) override;
    /*! Output \a idx; the aux table's number gives a wrapper of the (empty) aux table, also
     *  before the filter exists. */
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx) override;
    /*! The output of the step's name \a name; "AuxTab" gives the aux table's wrapper. */
    QSharedPointer<NMItkDataObjectWrapper> getOutput(const QString& name) override;

signals:
    void InputTablesChanged(QList<QStringList>);
    void OutputNamesChanged(QList<QStringList>);
    void MapExpressionsChanged(QStringList);

protected:
    void linkParameters(unsigned int step, const Repository& repo) override;

    QList<QStringList> mInputTables;
    QList<QStringList> mUserOutputNames;
    QStringList mMapExpressions;
    QStringList mNumExpressions;
    bool mUseTableColumnCache;

private:
    template <class, unsigned int>
    friend class NMRATBandMathImageFilterWrapper_Internal;

    /*! What one step hands to the filter, gathered before the filter is touched. */
    struct StepInput
    {
        unsigned int position;
        otb::AttributeTable::Pointer table;
        std::vector<std::string> columns;
        std::string name;
    };
    struct StepValues
    {
        std::vector<std::string> outputNames;
        std::string expression;
        unsigned int numExpressions = 0;
        std::vector<StepInput> inputs;
    };
    /*! The step's values, each recorded in the provenance in the order the filter receives
     *  them; false when the output names' expression failed, which leaves the step alone. */
    bool stepValues(unsigned int step, const Repository& repo, StepValues& values);

    template <class T>
    void store(T& member, T value)
    {
        member = std::move(value);
        emit nmChanged();
    }

    Q_DISABLE_COPY(NMRATBandMathImageFilterWrapper)
};

#endif
