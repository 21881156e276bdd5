#ifndef NMDATACOMPONENT_H
#define NMDATACOMPONENT_H

#include "NMLogger.h"
#include "NMModelComponent.h"

namespace itk
{
class DataObject;
}

/*! \brief A data buffer: holds one data object wrapper (an image, a table or both) taken
 *  from an output of its input component, detached from the producing pipeline so that it
 *  survives that pipeline's next run, and answers table-cell parameters of its table.
 *
 *  Cell parameters address rows by number: when the table's smallest row key is 0 the row
 *  number is the key plus one, otherwise the key itself.
 */
class NMDataComponent : public NMModelComponent
{
    Q_OBJECT
    Q_PROPERTY(bool IsStreamable READ getIsStreamable WRITE setIsStreamable)

public:
    explicit NMDataComponent(QObject* parent = nullptr);
    ~NMDataComponent() override;

    bool getIsStreamable() const { return mIsStreamable; }
    void setIsStreamable(bool streamable);

    /*! "rowcount", "columncount", "column:row" and "column:value"; anything else is looked
     *  up as a property. Failures are texts beginning with "ERROR". */
    QVariant getModelParameter(const QString& paramSpec) override;

    /*! Holds \a inputImg (null empties the buffer); \a idx and \a name are not used. */
    void setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> inputImg,
                     const QString& name) override;
    /*! Resolves the input specification of \a step; throws NMMfwException. */
    void linkComponents(unsigned int step, const Repository& repo) override;
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx) override;
    QSharedPointer<NMItkDataObjectWrapper> getOutput(const QString& name) override;
    /*! Takes the current output of the input component; throws NMMfwException. */
    void update(const Repository& repo) override;
    /*! Releases the held data and the link; the held table is left open for its other
     *  holders and closes when the last of them lets go. */
    void reset() override;
    void initAttributes() override;

    /*! Takes the configured output of \a comp, updating it first when it is a data
     *  component or an aggregate running a process; throws NMMfwException. */
    void fetchData(NMModelComponent* comp);

signals:
    void NMDataComponentChanged();

protected:
    /*! Releases the wrapper and the log observer installed on its image. */
    void releaseData();
    /*! Logs a provenance statement of \a concept for this component's update. */
    void logUpdateProv(NMLogger::NMProvConcept concept);
    /*! The cell request \a paramSpec answered from the table and key bounds of \a source
     *  (none: no table) in this component's name and, for anything that is no column, by
     *  this component's properties; "rowcount" and "columncount" only \a withCounts. */
    QVariant tableParameter(const QString& paramSpec, NMDataComponent* source, bool withCounts);
    /*! Finds the number of the first row whose \a column holds \a value. */
    bool findRowOfValue(int column, const QString& value, qlonglong& row);

    QSharedPointer<NMItkDataObjectWrapper> mDataWrapper;
    bool mIsStreamable = false;
    qlonglong mTabMinPK = 0;
    qlonglong mTabMaxPK = 0;
    bool mbLinked = false;
    QString mInputCompName;
    unsigned int mInputOutputIdx = 0;
    itk::SmartPointer<itk::DataObject> mObservedData;
    unsigned long mObserverTag = 0;

private:
    // a reference empties the buffer it stands for without unlinking that buffer
    friend class NMDataRefComponent;
    Q_DISABLE_COPY(NMDataComponent)
};

#endif
