#ifndef NMDATAREFCOMPONENT_H
#define NMDATAREFCOMPONENT_H

#include <string>

#include <QPointer>

#include "NMDataComponent.h"

/*! \brief Stands in for a data buffer elsewhere in the model, named by object name or by
 *  UserID: its output is that buffer's data, what it fetches is stored into that buffer and
 *  its cell parameters read that buffer's table.
 *
 *  The buffer is not owned; it is resolved anew after every reset, and a buffer destroyed
 *  in the meantime is never touched.
 */
class NMDataRefComponent : public NMDataComponent
{
    Q_OBJECT
    Q_PROPERTY(QString DataComponentName READ getDataComponentName WRITE setDataComponentName)

public:
    explicit NMDataRefComponent(QObject* parent = nullptr);
    ~NMDataRefComponent() override;

    QString getDataComponentName() const { return mDataComponentName; }
    void setDataComponentName(const QString& name);

    /*! The referenced buffer's cells; "rowcount" and "columncount" name columns here. */
    QVariant getModelParameter(const QString& paramSpec) override;

    /*! Stores \a inputImg in the referenced buffer. */
    void setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> inputImg,
                     const QString& name) override;
    /*! Resolves the buffer, then the own input specification of \a step; throws NMMfwException. */
    void linkComponents(unsigned int step, const Repository& repo) override;
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx) override;
    QSharedPointer<NMItkDataObjectWrapper> getOutput(const QString& name) override;
    void update(const Repository& repo) override;
    /*! Empties the referenced buffer (leaving its link) and forgets it. */
    void reset() override;
    void initAttributes() override;

    /*! Takes the configured output of \a comp into the referenced buffer; throws NMMfwException. */
    void fetchData(NMModelComponent* comp);
    /*! Finds the buffer named by DataComponentName, by object name first, then by UserID. */
    void updateDataSource();

private:
    void logMsg(NMLogger::LogEventType type, const QString& msg) const;
    /*! Logs the unresolved-source error unless a buffer is referenced. */
    bool checkResolved() const;

    QString mDataComponentName;
    QPointer<NMDataComponent> mDataComponent;

    static const std::string ctx;

    Q_DISABLE_COPY(NMDataRefComponent)
};

#endif
