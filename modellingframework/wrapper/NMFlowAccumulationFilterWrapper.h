#ifndef NMFLOWACCUMULATIONFILTERWRAPPER_H
#define NMFLOWACCUMULATIONFILTERWRAPPER_H

#include <string>

#include <QString>
#include <QStringList>

#include "NMProcess.h"

template <class TPixel, unsigned int VDim>
class NMFlowAccumulationFilterWrapper_Internal;

/*! \brief The process "RAMFlowAcc": flow accumulation or an upstream or downstream flow length
 *  over the whole of an elevation model held in memory, routed by "MFD", "Dinf" or "MFDw",
 *  through the flow accumulation filter made for the input pixel type and dimension count; the
 *  output has the input's type.
 *
 *  An input whose name (the output name of its specification, else its component's object
 *  name) holds "dem" is the elevation, one holding "weight" the weight image, in any case;
 *  without them input 0 is the elevation and the first other input the weight. A pixel type or
 *  dimension count without a filter, or an input of another type, fails the step.
 */
class NMFlowAccumulationFilterWrapper : public NMProcess
{
    Q_OBJECT
    Q_PROPERTY(QStringList Nodata READ getNodata WRITE setNodata)
    Q_PROPERTY(QString AlgorithmType READ getAlgorithmType WRITE setAlgorithmType)
    Q_PROPERTY(QStringList AlgorithmEnum READ getAlgorithmEnum)
    Q_PROPERTY(QStringList FlowExponent READ getFlowExponent WRITE setFlowExponent)
    Q_PROPERTY(QString FlowLengthType READ getFlowLengthType WRITE setFlowLengthType)
    Q_PROPERTY(QStringList FlowLengthEnum READ getFlowLengthEnum)

public:
    explicit NMFlowAccumulationFilterWrapper(QObject* parent = nullptr);
    ~NMFlowAccumulationFilterWrapper() override;

    QStringList getNodata() const { return mNodata; }
    void setNodata(QStringList nodata);
    QString getAlgorithmType() const { return mAlgorithmType; }
    void setAlgorithmType(QString type);
    QStringList getAlgorithmEnum() const { return mAlgorithmEnum; }
    QStringList getFlowExponent() const { return mFlowExponent; }
    void setFlowExponent(QStringList exponent);
    QString getFlowLengthType() const { return mFlowLengthType; }
    void setFlowLengthType(QString type);
    QStringList getFlowLengthEnum() const { return mFlowLengthEnum; }

    void instantiateObject() override;
    void setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input, const QString& name) override;
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx) override;

protected:
    void linkParameters(unsigned int step, const Repository& repo) override;

    QStringList mNodata;
    QString mAlgorithmType;
    QStringList mAlgorithmEnum;
    QStringList mFlowExponent;
    QString mFlowLengthType;
    QStringList mFlowLengthEnum;

private:
    template <class, unsigned int>
    friend class NMFlowAccumulationFilterWrapper_Internal;

    /*! The step's text of \a property with its white space simplified, recorded; false when
     *  its expression failed. A text that is none of \a allowed is refused. */
    bool stepName(const char* property, const QStringList& allowed, std::string& text);
    /*! The step's number of \a property, recorded; false when its expression failed. A text
     *  that is no number (a whole number with \a integer) fails the step. */
    bool stepNumber(const char* property, bool integer, double& value);

    Q_DISABLE_COPY(NMFlowAccumulationFilterWrapper)
};

#endif
