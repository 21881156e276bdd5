#ifndef NMPROCESS_H
#define NMPROCESS_H

#include <atomic>
#include <initializer_list>
#include <mutex>
#include <vector>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "itkCommand.h"
#include "itkProcessObject.h"

#include "NMItkDataObjectWrapper.h"
#include "NMMfwException.h"
#include "NMModelObject.h"

class NMModelComponent;
namespace itk
{
class NMLogEvent;
}
namespace otb
{
class AttributeTable;
}

/*! \brief Base of every process: wraps one ITK/OTB filter made for the configured pixel
 *  types, band and dimension counts, links it into the pipeline of each iteration step,
 *  evaluates its parameters for that step and turns the filter's events into Qt signals,
 *  log lines and provenance statements.
 *
 *  A process lives inside one aggregate (NMIterableComponent), its Qt parent. Subclasses
 *  make the filter (instantiateObject), connect its typed inputs and outputs (setNthInput,
 *  getOutput) and apply the step's parameters (linkParameters).
 */
class NMProcess : public QObject, public NMModelObject
{
    Q_OBJECT
    Q_PROPERTY(QList<QStringList> InputComponents READ getInputComponents WRITE setInputComponents)
    // specified notify signal: the type, dimension and band settings name NMProcessChanged, while
    // their setters announce every write through nmChanged
    Q_PROPERTY(NMProcess::AdvanceParameter ParameterHandling READ getParameterHandling WRITE setParameterHandling
                   NOTIFY NMProcessChanged)
    Q_PROPERTY(NMItkDataObjectWrapper::NMComponentType NMInputComponentType READ getInputNMComponentType WRITE
                   setInputNMComponentType NOTIFY NMProcessChanged)
    Q_PROPERTY(NMItkDataObjectWrapper::NMComponentType NMOutputComponentType READ getOutputNMComponentType WRITE
                   setOutputNMComponentType NOTIFY NMProcessChanged)
    Q_PROPERTY(unsigned int InputNumDimensions READ getInputNumDimensions WRITE setInputNumDimensions
                   NOTIFY NMProcessChanged)
    Q_PROPERTY(unsigned int OutputNumDimensions READ getOutputNumDimensions WRITE setOutputNumDimensions
                   NOTIFY NMProcessChanged)
    Q_PROPERTY(unsigned int InputNumBands READ getInputNumBands WRITE setInputNumBands NOTIFY NMProcessChanged)
    Q_PROPERTY(unsigned int OutputNumBands READ getOutputNumBands WRITE setOutputNumBands NOTIFY NMProcessChanged)

public:
    /*! How a per-step parameter list is advanced when the steps outnumber its entries. */
    // a fixed underlying type: the property system may store any int here, and the policy
    // keeps a value that names no enumerator
    enum AdvanceParameter : int
    {
        NM_USE_UP = 0,
        NM_CYCLE,
        NM_SYNC_WITH_HOST
    };
    Q_ENUM(AdvanceParameter)

    using Repository = QMap<QString, NMModelComponent*>;

    /*! \a parent is not used: the aggregate that takes the process (NMIterableComponent::setProcess)
     *  becomes its parent, and subclasses that take a parent set it themselves. */
    explicit NMProcess(QObject* parent = nullptr);
    ~NMProcess() override;

    otb::ImageIOBase::IOComponentType getInputComponentType() const { return mInputComponentType; }
    otb::ImageIOBase::IOComponentType getOutputComponentType() const { return mOutputComponentType; }
    NMItkDataObjectWrapper::NMComponentType getInputNMComponentType() const;
    NMItkDataObjectWrapper::NMComponentType getOutputNMComponentType() const;
    /*! A new pixel type clears the initialised state, so the next linking makes a new filter. */
    void setInputNMComponentType(NMItkDataObjectWrapper::NMComponentType type);
    void setOutputNMComponentType(NMItkDataObjectWrapper::NMComponentType type);

    unsigned int getInputNumDimensions() const { return mInputNumDimensions; }
    unsigned int getOutputNumDimensions() const { return mOutputNumDimensions; }
    unsigned int getInputNumBands() const { return mInputNumBands; }
    unsigned int getOutputNumBands() const { return mOutputNumBands; }
    void setInputNumDimensions(unsigned int numDims);
    void setOutputNumDimensions(unsigned int numDims);
    void setInputNumBands(unsigned int numBands);
    void setOutputNumBands(unsigned int numBands);

    AdvanceParameter getParameterHandling() const { return mParameterHandling; }
    void setParameterHandling(AdvanceParameter policy);

    /*! Take pixel type, band and dimension counts from a wrapper; a null wrapper changes nothing. */
    void setInputImgTypeSpec(QSharedPointer<NMItkDataObjectWrapper> wrapper);
    void setOutputImgTypeSpec(QSharedPointer<NMItkDataObjectWrapper> wrapper);
    void setImgTypeSpec(QSharedPointer<NMItkDataObjectWrapper> wrapper);

    /*! The value of property \a property for the current step with its parameter expressions
     *  evaluated: a text, the step's entry of a text list, or the step's list of a list of text
     *  lists (entries split once at blanks outside quotes); other types unchanged. An
     *  evaluation that fails gives an invalid QVariant and is kept (getLastParameterError). */
    QVariant getParameter(const QString& property);
    /*! The evaluator's text of the last failed parameter evaluation of the current linking. */
    QString getLastParameterError() const { return mLastParameterError; }

    /*! The list position that the parameter policy gives for \a step and a list of \a size. */
    unsigned short mapHostIndexToPolicyIndex(unsigned short step, unsigned short size) const;

    /*! The property name behind a name shown to users, or \a name itself. */
    QString mapDisplayToPropertyName(const QString& name) const;

    virtual void setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input,
                             const QString& name) = 0;
    virtual QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx) = 0;
    virtual QSharedPointer<NMItkDataObjectWrapper> getOutput(const QString& name);
    virtual void update();
    virtual QStringList getInputNames();
    virtual QStringList getOutputNames();
    virtual void setOutputNames(const QStringList& names);
    /*! The attribute table the process offers to the controller's table queries, or null (the
     *  base offers none); \a controller runs the process's aggregate first for a process whose
     *  table exists only after a run. */
    virtual itk::SmartPointer<otb::AttributeTable> getQueryTable(NMModelController& controller);
    /*! Makes the filter for the current type settings and marks the process initialised. */
    virtual void instantiateObject() = 0;
    /*! Links the process for its host's current step: makes the filter when missing,
     *  observes it, applies the step's parameters and connects the step's inputs. */
    virtual void linkInPipeline(unsigned int step, const Repository& repo);
    /*! Handler of the observer on the filter and on the tables the aggregate hands out;
     *  called in whichever thread raises the event. */
    virtual void UpdateProgressInfo(itk::Object* caller, const itk::EventObject& event);
    /*! Connects the inputs of the 0-based \a step to the outputs of upstream components. */
    virtual void linkInputs(unsigned int step, const Repository& repo);

    /*! Releases the filter; the next linking makes a new one. */
    void reset();

    /*! Hangs the process's observer on \a obj for log events, once however often it is asked. */
    void observeLogEvents(itk::Object* obj);

    bool isInitialised() const { return mbIsInitialised; }
    bool isSink() const { return mIsSink; }
    void setIsSink(bool sink) { mIsSink = sink; }
    bool getReleaseData() const { return mbReleaseData; }
    void setReleaseData(bool release) { mbReleaseData = release; }
    QDateTime getModifiedTime() const { return mMTime; }

    itk::SmartPointer<itk::MemberCommand<NMProcess>> getObserver() const { return mObserver; }
    itk::ProcessObject* getInternalProc() const { return mOtbProcess.GetPointer(); }
    int getAuxDataIdx() const { return mAuxDataIdx; }

    QStringList getRunTimeParaProvN() const { return mRuntimeParaProv; }
    void addRunTimeParaProvN(const QString& provAttr) { mRuntimeParaProv << provAttr; }

    QString getUserProperty(const QString& property) const { return mUserProperties.value(property); }
    void setUserProperty(const QString& property, const QString& shownName) { mUserProperties[property] = shownName; }

signals:
    void NMProcessChanged();
    void nmChanged();
    void signalInputChanged(QList<QStringList> inputs);
    void signalProgress(float);
    void signalExecutionStarted(const QString&);
    void signalExecutionStopped(const QString&);

public slots:
    /*! Removes the first exact \a input from the first step list that holds it ignoring case. */
    void removeInputComponent(const QString& input);
    /*! Asks the running filter to stop; may be called from any thread. A filter that is
     *  running learns of it at once (a filter that loops inside one pixel or statement checks
     *  its own flag), any other at its next event. */
    virtual void abortExecution();
    void setInputComponents(QList<QStringList> inputComponents);
    QList<QStringList> getInputComponents() const { return mInputComponents; }
    virtual void setRAT(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> imgWrapper);

protected:
    /*! Applies the parameters of the 0-based \a step to the filter; the base applies none. */
    virtual void linkParameters(unsigned int step, const Repository& repo);
    /*! \a text of \a property with its parameter expressions evaluated, or the evaluator's
     *  error text with \a ok false; the failure is kept for getLastParameterError. */
    QString evaluateParameter(const QString& property, const QString& text, bool& ok);
    /*! The model's "Workspace" setting; empty without a controller or without the setting. */
    QString getWorkspace() const;
    /*! The names of the inputs of the 0-based \a step: each input component's UserID, or "L"
     *  followed by the input's position (from 0) for a component without one. */
    QStringList getInputUserIDs(unsigned int step);
    /*! Whether an exception of the process names a source. */
    enum class ErrorSource
    {
        Host, //!< the component that holds the process (the process itself while none holds it)
        None  //!< no source: the aggregate that runs the process names the place of the failure
    };
    /*! Throws NMMfwException of \a type with \a description and the \a source. */
    [[noreturn]] void throwError(NMMfwException::ExceptionType type, const QString& description,
                                 ErrorSource source = ErrorSource::Host) const;
    /*! The name of the component that holds the process, or the process's own while none does. */
    QString hostName() const;
    /*! "Invalid value for '<property>'!", the text of a value of \a property that is not accepted. */
    static QString invalidValueText(const QString& property);
    /*! Throws NMMfwException (NMProcess_InvalidParameter) with invalidValueText(\a property) and
     *  the \a source. */
    [[noreturn]] void refuseValue(const QString& property, ErrorSource source = ErrorSource::Host) const;

    /*! Logs the warning "<host>: <property> '<value>' is none of <allowed>; <used> is used."
     *  where a choice's fallback stands in for a value outside its list, since the fallback
     *  gives the result that the value was meant for. */
    void warnFallback(const QString& property, const QString& value, const QStringList& allowed,
                      const QString& used) const;

    /*! The text users see for the pixel type of an IO component code ("uchar", ..., "double"). */
    static QString componentTypeText(otb::ImageIOBase::IOComponentType type);

    /*! Logs the warning "<host>: the file '<fileName>' holds <fileType> pixels and is read as
     *  <readAs>: fractions and values beyond the range of <readAs> are lost!" when a file the
     *  process reads itself, as \a readAs, holds values that type does not: floating-point
     *  pixels read as whole numbers, or whole numbers of a wider type read as a narrower one. */
    void warnConvertedRead(const QString& fileName, otb::ImageIOBase::IOComponentType fileType,
                           otb::ImageIOBase::IOComponentType readAs) const;

    /*! \a filter as a TFilter, the filter a step's parameters go to; throws NMMfwException
     *  (NMProcess_UninitialisedProcessObject) when it is none, say one made for another
     *  dimension count that was set after the filter was made. */
    template <class TFilter>
    TFilter* filterToLink(itk::ProcessObject* filter, ErrorSource source = ErrorSource::Host) const
    {
        auto* f = dynamic_cast<TFilter*>(filter);
        if (f == nullptr)
        {
            throwError(NMMfwException::NMProcess_UninitialisedProcessObject,
                       QStringLiteral("We're trying to link, but the filter doesn't seem to be initialised properly!"),
                       source);
        }
        return f;
    }

    /*! This step's numbers of the list property \a property (NMParameterNumber, as many as the
     *  list holds): false, leaving \a values alone, when an expression failed; false with
     *  \a refusal set to "Invalid value for '<property>'!" when an entry is no such number.
     *  Defined in NMProcess.txx. */
    template <class T>
    bool stepNumbers(const char* property, std::vector<T>& values, QString& refusal);
    /*! stepNumbers for list properties read one after another: reads nothing once \a refusal is
     *  set; a refusal of \a property sets \a line to \a propertyLine, the line number its error
     *  line carries. */
    template <class T>
    bool nextStepNumbers(const char* property, std::vector<T>& values, QString& refusal, int propertyLine, int& line);

    // A process whose filter is made per input pixel type, output pixel type and dimension
    // count hands its operations to typed operations TTyped<TIn, TOut, D>: static
    // createInstance, setNthInput, getOutput and internalLinkParameters, compiled per input
    // pixel type. The members below are defined in NMProcess.txx, which such a process's
    // source includes.

    /*! The dimension count that selects the filter: the output's, unless the process's filter
     *  is made for the dimension count of its input. */
    virtual unsigned int pixelPairDimensions() const { return mOutputNumDimensions; }
    /*! The dimension count of the images the filter takes. */
    virtual unsigned int pixelPairInputDimensions() const { return pixelPairDimensions(); }

    /*! Calls func(NMTypeTag<TTyped<TIn, TOut, D>>()) for the current types; false for types
     *  without an instance. */
    template <template <class, class, unsigned int> class TTyped, class TFunc>
    bool dispatchPixelPair(TFunc&& func);
    /*! Makes the filter. Types without one raise nothing and log nothing: an input pixel type
     *  of the table leaves the process initialised without a filter, any other uninitialised;
     *  either way update() logs that the process object is not initialised. */
    template <template <class, class, unsigned int> class TTyped>
    void instantiatePixelPair();
    /*! Connects input \a idx's image; anything but an image of the input type throws
     *  NMProcess_InvalidInput ("... is no <n>-dimensional <kind> image ..., which <taker>
     *  takes!"), \a kind saying what images the filter takes ("single-band"), if it matters;
     *  a filter of one band given several names the band count instead. */
    template <template <class, class, unsigned int> class TTyped>
    void setPixelPairInput(unsigned int idx, const QSharedPointer<NMItkDataObjectWrapper>& input,
                           const QString& name, const QString& taker, const QString& kind = QString());
    /*! Connects input \a idx's image as the typed operations' input \a slot, which takes
     *  images of pixel type \a type; anything else throws as above. */
    template <template <class, class, unsigned int> class TTyped>
    void setPixelPairInput(unsigned int idx, unsigned int slot, otb::ImageIOBase::IOComponentType type,
                           const QSharedPointer<NMItkDataObjectWrapper>& input, const QString& name,
                           const QString& taker, const QString& kind = QString());
    /*! Output \a idx of the filter in a new data wrapper; empty without a filter or without
     *  that output. */
    template <template <class, class, unsigned int> class TTyped>
    QSharedPointer<NMItkDataObjectWrapper> getPixelPairOutput(unsigned int idx);
    /*! Hands \a input's attribute table (none for an empty \a input) to the typed operations'
     *  setRAT for input \a idx. */
    template <template <class, class, unsigned int> class TTyped>
    void setPixelPairTable(unsigned int idx, const QSharedPointer<NMItkDataObjectWrapper>& input);
    /*! As getPixelPairOutput, with the attribute table that the typed operations' getRAT give
     *  for the output. */
    template <template <class, class, unsigned int> class TTyped>
    QSharedPointer<NMItkDataObjectWrapper> getPixelPairOutputWithTable(unsigned int idx);
    /*! The attribute table that the typed operations' getRAT give for output \a idx, in a new
     *  data wrapper without image; empty without a filter. */
    template <template <class, class, unsigned int> class TTyped>
    QSharedPointer<NMItkDataObjectWrapper> getPixelPairTable(unsigned int idx);
    /*! A new data wrapper of \a image and \a table (either may be null) with the output's pixel
     *  type, dimension and band counts. */
    QSharedPointer<NMItkDataObjectWrapper> wrapOutput(itk::DataObject* image, otb::AttributeTable* table) const;
    /*! Applies \a proc's parameters for \a step through the typed operations. */
    template <template <class, class, unsigned int> class TTyped, class TProcess>
    void linkPixelPairParameters(TProcess* proc, unsigned int step, const Repository& repo);

    // A process whose filter is made per pixel type and dimension count, its input's and
    // output's alike, hands its operations to typed operations TTyped<T, D>: static
    // createInstance(filter), setNthInput(filter, idx, image), getOutput(filter, idx),
    // internalLinkParameters(filter, proc, step, repo) and, for a filter that carries tables,
    // setRAT(filter, idx, table) and getRAT(filter, idx) (NMTableFilterTyped gives all but the
    // linking). The members below are defined in NMProcess.txx as well.

    /*! True for a process that makes images without taking any: the output's pixel type,
     *  dimension and band counts, not the input's, then select the typed operations and
     *  describe the images. */
    virtual bool isTypedSource() const { return false; }

    /*! Calls func(NMTypeTag<TTyped<T, D>>()) for the current type; false for a type without an
     *  instance. */
    template <template <class, unsigned int> class TTyped, class TFunc>
    bool dispatchTyped(TFunc&& func);
    /*! Makes the filter; types without one leave the process as instantiatePixelPair does,
     *  the pixel type alone deciding whether it counts as initialised. */
    template <template <class, unsigned int> class TTyped>
    void instantiateTyped();
    /*! Connects input \a idx's image; anything but an image of the type throws
     *  NMProcess_InvalidInput as setPixelPairInput does, since the filter would otherwise run
     *  on an empty input. */
    template <template <class, unsigned int> class TTyped>
    void setTypedInput(unsigned int idx, const QSharedPointer<NMItkDataObjectWrapper>& input, const QString& name,
                       const QString& alias, const QString& kind = QString());
    /*! Hands \a input's attribute table (none for an empty \a input) to the filter's table
     *  \a idx. */
    template <template <class, unsigned int> class TTyped>
    void setTypedRAT(unsigned int idx, const QSharedPointer<NMItkDataObjectWrapper>& input);
    /*! The filter's table \a idx in a new data wrapper without image, with the output's pixel
     *  type, dimension and band counts; empty before the filter is made. */
    template <template <class, unsigned int> class TTyped>
    QSharedPointer<NMItkDataObjectWrapper> getTypedRAT(unsigned int idx);
    /*! The filter's image \a idx in a new data wrapper with the type and counts that select
     *  the typed operations and, when they give tables, with the filter's table \a idx; empty
     *  before the filter is made. */
    template <template <class, unsigned int> class TTyped>
    QSharedPointer<NMItkDataObjectWrapper> getTypedOutput(unsigned int idx);
    /*! Applies \a proc's parameters for \a step through the typed operations. */
    template <template <class, unsigned int> class TTyped, class TProcess>
    void linkTypedParameters(TProcess* proc, unsigned int step, const Repository& repo);

    bool mbIsInitialised = false;
    std::atomic<bool> mbAbortExecution{false};
    /*! The filter between its start event and its end, kept so that an abort from another
     *  thread reaches it; guarded by mRunningMutex. */
    itk::SmartPointer<itk::ProcessObject> mRunningFilter;
    std::mutex mRunningMutex;
    unsigned int mParamPos = 0;
    float mProgress = 0;
    QDateTime mMTime;
    QList<QStringList> mInputComponents;
    itk::SmartPointer<itk::ProcessObject> mOtbProcess;
    itk::SmartPointer<itk::DataObject> mOutputImg;
    itk::SmartPointer<itk::DataObject> mInputImg;
    otb::ImageIOBase::IOComponentType mInputComponentType = otb::ImageIOBase::UNKNOWNCOMPONENTTYPE;
    otb::ImageIOBase::IOComponentType mOutputComponentType = otb::ImageIOBase::UNKNOWNCOMPONENTTYPE;
    NMItkDataObjectWrapper::NMComponentType mNMComponentType = NMItkDataObjectWrapper::NM_UNKNOWN;
    unsigned int mInputNumBands = 1;
    unsigned int mOutputNumBands = 1;
    unsigned int mInputNumDimensions = 2;
    unsigned int mOutputNumDimensions = 2;
    AdvanceParameter mParameterHandling = NM_USE_UP;
    bool mbLinked = false;
    bool mIsSink = false;
    itk::SmartPointer<otb::AttributeTable> mAuxTab;
    int mAuxDataIdx = -1;
    itk::SmartPointer<itk::MemberCommand<NMProcess>> mObserver;
    QStringList mRuntimeParaProv;
    QStringList mOutputNames;
    QMap<QString, QString> mUserProperties;
    unsigned int mStepIndex = 0;
    bool mbReleaseData = true;

private:
    otb::ImageIOBase::IOComponentType typedComponentType() const
    {
        return isTypedSource() ? mOutputComponentType : mInputComponentType;
    }
    unsigned int typedDimensions() const { return isTypedSource() ? mOutputNumDimensions : mInputNumDimensions; }
    /*! \a image and \a table in a new data wrapper with the pixel type, dimension and band
     *  counts that select the typed operations. */
    QSharedPointer<NMItkDataObjectWrapper> wrapTyped(itk::DataObject* image, otb::AttributeTable* table) const;

    /*! Input \a idx is no \a dims-dimensional \a kind image of pixel type \a type; an input of
     *  \a numBands bands, where one band is taken, is refused for its bands. */
    [[noreturn]] void throwInputRefused(unsigned int idx, const QString& name, unsigned int dims,
                                        otb::ImageIOBase::IOComponentType type, const QString& taker,
                                        const QString& kind, unsigned int numBands = 0) const;
    void changeComponentType(otb::ImageIOBase::IOComponentType& stored, NMItkDataObjectWrapper::NMComponentType type);
    void addObserverOnce(itk::Object* obj, std::initializer_list<const itk::EventObject*> events);
    /*! The end of a filter's run: stopped signal, progress 0, abort request cleared. */
    void stopRun(itk::ProcessObject* filter, const QString& compName, bool resetPipeline);
    void takeAuxTable(itk::ProcessObject* filter);
    /*! A log line "<userName>: <message>", or the provenance statement of the event. */
    void logEvent(const itk::NMLogEvent& event, const QString& userName);

    // the tag of the observer's first registration on each object it was hung on
    QHash<const itk::Object*, unsigned long> mObserverTags;
    QString mLastParameterError;
    QString mLastParameterErrorProperty;

    Q_DISABLE_COPY(NMProcess)
};

#endif
