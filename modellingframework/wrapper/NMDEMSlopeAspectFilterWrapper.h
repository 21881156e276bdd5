#ifndef NMDEMSLOPEASPECTFILTERWRAPPER_H
#define NMDEMSLOPEASPECTFILTERWRAPPER_H

#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "NMProcess.h"

template <class TPixel, unsigned int VDim>
class NMDEMSlopeAspectFilterWrapper_Internal;

/*! \brief The process "TerrainAttributes": slope or aspect, the LS factor, the wetness index or
 *  the sediment transport index of an elevation model, through the terrain attribute filter
 *  made for the input pixel type and dimension count; the output has the input's type.
 *
 *  The inputs take their roles by the UserIDs of their components: "dem" marks the elevation,
 *  "flowacc" the flow accumulation (any case); without them the first input is the elevation
 *  and the second the flow accumulation. Every step needs a Nodata value. A pixel type or
 *  dimension count without a filter, or an input of another type, fails the step.
 */
class NMDEMSlopeAspectFilterWrapper : public NMProcess
{
    Q_OBJECT
    Q_PROPERTY(QString TerrainAttributeType READ getTerrainAttributeType WRITE setTerrainAttributeType)
    Q_PROPERTY(QString TerrainAlgorithmType READ getTerrainAlgorithmType WRITE setTerrainAlgorithmType)
    Q_PROPERTY(QString AttributeUnitType READ getAttributeUnitType WRITE setAttributeUnitType)
    Q_PROPERTY(QStringList TerrainAttributeEnum READ getTerrainAttributeEnum)
    Q_PROPERTY(QStringList TerrainAlgorithmEnum READ getTerrainAlgorithmEnum)
    Q_PROPERTY(QStringList AttributeUnitEnum READ getAttributeUnitEnum)
    Q_PROPERTY(QStringList Nodata READ getNodata WRITE setNodata)

public:
    explicit NMDEMSlopeAspectFilterWrapper(QObject* parent = nullptr);
    ~NMDEMSlopeAspectFilterWrapper() override;

    QString getTerrainAttributeType() const { return mTerrainAttributeType; }
    void setTerrainAttributeType(QString type);
    QString getTerrainAlgorithmType() const { return mTerrainAlgorithmType; }
    void setTerrainAlgorithmType(QString type);
    QString getAttributeUnitType() const { return mAttributeUnitType; }
    void setAttributeUnitType(QString type);
    QStringList getTerrainAttributeEnum() const { return mTerrainAttributeEnum; }
    QStringList getTerrainAlgorithmEnum() const { return mTerrainAlgorithmEnum; }
    QStringList getAttributeUnitEnum() const { return mAttributeUnitEnum; }
    QStringList getNodata() const { return mNodata; }
    void setNodata(QStringList nodata);

    void instantiateObject() override;
    void setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input, const QString& name) override;
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx) override;

protected:
    void linkParameters(unsigned int step, const Repository& repo) override;

    QString mTerrainAttributeType;
    QString mTerrainAlgorithmType;
    QString mAttributeUnitType;
    QStringList mTerrainAttributeEnum;
    QStringList mTerrainAlgorithmEnum;
    QStringList mAttributeUnitEnum;
    QStringList mNodata;

private:
    template <class, unsigned int>
    friend class NMDEMSlopeAspectFilterWrapper_Internal;

    /*! The step's text of \a property, recorded; false when its expression failed. A text
     *  that is none of \a allowed is refused. */
    bool stepName(const char* property, const QStringList& allowed, std::string& text);
    /*! The step's Nodata, recorded as given; false when its expression failed, \a refusal set
     *  when it is no number. */
    bool stepNodata(double& nodata, QString& refusal);
    /*! The step's input names (UserIDs or "L<i>"), their position labels recorded. */
    std::vector<std::string> stepInputNames(unsigned int step);

    Q_DISABLE_COPY(NMDEMSlopeAspectFilterWrapper)
};

#endif
