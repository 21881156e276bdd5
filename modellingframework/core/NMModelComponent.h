#ifndef NMMODELCOMPONENT_H
#define NMMODELCOMPONENT_H

#include <QList>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "itkSmartPointer.h"

#include "NMModelObject.h"

class NMIterableComponent;
class NMItkDataObjectWrapper;

namespace itk
{
class Object;
class EventObject;
template <typename T>
class MemberCommand;
}

/*! \brief Base of every model component: its identity (unique object name, user identifier,
 *  description), its place in the model (host aggregate, neighbours in the host's chain,
 *  time level), its input specifications per iteration step, and the interface through
 *  which aggregates link and update it.
 *
 *  An input specification is an upstream component's object name, optionally followed by
 *  ":" and an output index or name; entry i of Inputs serves iteration step i + 1.
 */
class NMModelComponent : public QObject, public NMModelObject
{
    Q_OBJECT
    Q_PROPERTY(QString UserID READ getUserID WRITE setUserID)
    Q_PROPERTY(QString Description READ getDescription WRITE setDescription)
    // specified notify signal: the structural change signal, also for the time level, whose
    // setter announces through TimeLevelChanged and nmChanged
    Q_PROPERTY(short TimeLevel READ getTimeLevel WRITE setTimeLevel NOTIFY NMModelComponentChanged)
    Q_PROPERTY(QList<QStringList> Inputs READ getInputs WRITE setInputs NOTIFY NMModelComponentChanged)

public:
    using Repository = QMap<QString, NMModelComponent*>;

    explicit NMModelComponent(QObject* parent = nullptr);
    ~NMModelComponent() override;

    QString getUserID() const { return mUserID; }
    QString getDescription() const { return mDescription; }
    short getTimeLevel() const { return mTimeLevel; }

    void setUserID(const QString& userID);
    void setDescription(QString descr);

    /*! Sets the level, but never below the host's level nor below 0. */
    void setTimeLevel(short level);
    virtual void changeTimeLevel(int diff);

    NMIterableComponent* getHostComponent() const { return mHostComponent; }
    void setHostComponent(NMIterableComponent* host) { mHostComponent = host; }
    NMModelComponent* getUpstreamModelComponent() const { return mUpComponent; }
    void setUpstreamModelComponent(NMModelComponent* comp) { mUpComponent = comp; }
    NMModelComponent* getDownstreamModelComponent() const { return mDownComponent; }
    void setDownstreamModelComponent(NMModelComponent* comp) { mDownComponent = comp; }

    /*! The value of a property for an iteration step: \a spec is the property name,
     *  optionally followed by ":" and a step counted from 1 (1 when missing). A per-step
     *  list answers its entry for the step (the last for later steps); a failure is a text
     *  beginning with "ERROR - ". Never throws. */
    virtual QVariant getModelParameter(const QString& spec);

    virtual void setInputs(const QList<QStringList>& inputs);
    virtual QList<QStringList> getInputs();

    virtual void setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input,
                             const QString& name) = 0;
    virtual void linkComponents(unsigned int step, const Repository& repo) = 0;
    virtual QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx) = 0;
    virtual QSharedPointer<NMItkDataObjectWrapper> getOutput(const QString& name) = 0;
    virtual void update(const Repository& repo) = 0;
    virtual void reset() {}
    virtual QStringList getOutputNames() { return QStringList(); }

    virtual void initAttributes();

    /*! Completes \a upstreamPipe, whose first name is this component's, with the components
     *  upstream of it at \a step (counted from 0) and appends the branch pipes they need to
     *  \a hydra. Throws NMMfwException when the inputs form a cycle. */
    void getUpstreamPipe(QList<QStringList>& hydra, QStringList& upstreamPipe, int step);

    /*! Replaces the parameter expressions of the user identifier by their values; a failure
     *  is logged and keeps the identifier. */
    virtual void processUserID();

    /*! Hands an itk::NMLogEvent raised by an ITK object this component observes on to the
     *  component's logger; may be called from any thread. */
    void ProcessLogEvent(itk::Object* obj, const itk::EventObject& event);

signals:
    void NMModelComponentChanged();
    void nmChanged();
    void TimeLevelChanged(short level);
    void ComponentDescriptionChanged(QString descr);
    void ComponentUserIDChanged(QString oldID, QString newID);

protected:
    QString mDescription;
    QString mUserID;
    NMIterableComponent* mHostComponent = nullptr;
    NMModelComponent* mUpComponent = nullptr;
    NMModelComponent* mDownComponent = nullptr;
    bool mIsUpdating = false;
    short mTimeLevel = 0;
    QList<QStringList> mInputs;
    itk::SmartPointer<itk::MemberCommand<NMModelComponent>> mObserver;

private:
    /*! \a path lists the components whose inputs are being walked, so that a cycle shows. */
    void walkUpstreamPipe(QList<QStringList>& hydra, QStringList& pipe, int step, QStringList& path);

    Q_DISABLE_COPY(NMModelComponent)
};

#endif
