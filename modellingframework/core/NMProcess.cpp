/*
 * Runs one ITK/OTB filter as a step of a model: linking makes the filter if there is none, hangs
 * one shared observer on it, applies the step's parameters and connects the upstream outputs, and
 * update() then runs it. linkInPipeline keeps the current step in mStepIndex, from which the
 * parameter evaluation picks its list entries, so linking has to come first. mbLinked marks a
 * process as linked and turns further linking into a no-op until an update, a filter event or
 * reset() clears it. Events of the filter come back through UpdateProgressInfo, which turns them
 * into Qt signals, log lines and provenance and passes an abort request on to the filter.
 */
#include "NMProcess.h"

#include <cstddef>
#include <typeinfo>

#include <QScopeGuard>
#include <QSet>

#include "itkEventObject.h"
#include "itkNMLogEvent.h"
#include "otbAttributeTable.h"

#include "NMIterableComponent.h"
#include "NMLogger.h"
#include "NMMfwException.h"
#include "NMModelController.h"
#include "NMSequentialIterComponent.h"
#include "NMStepFiles.h"
#include "nmLogBridge.h"
#include "nmPixelTypes.h"

namespace
{
// Properties, variants and the model file carry the policy by this name.
const int advanceParameterMetaTypeId = qRegisterMetaType<NMProcess::AdvanceParameter>("NMProcess::AdvanceParameter");

using UpdateCallback = void (NMProcess::*)(itk::Object*, const itk::EventObject&);

QStringList toQStringList(const std::vector<std::string>& list)
{
    QStringList result;
    for (const std::string& entry : list)
    {
        result << QString::fromStdString(entry);
    }
    return result;
}

// The activity id of a component's update in a step: "nm:<name>_Update-<step>".
QString updateActivity(const QString& name, unsigned int step)
{
    return QStringLiteral("nm:%1_Update-%2").arg(name).arg(step);
}

// The iteration step, counted from 1, of the aggregate around a component. A null component and
// one without a host count as step 1, so an activity id can be built for them as well.
unsigned int hostStepOf(const NMModelComponent* comp)
{
    const NMIterableComponent* host = comp != nullptr ? comp->getHostComponent() : nullptr;
    return host != nullptr ? host->getIterationStep() : 1;
}

// Being noreturn, it lets callers use a checked pointer right after the check, without a return in
// between.
[[noreturn]] void throwProcessError(NMMfwException::ExceptionType type, const QString& source, const QString& descr)
{
    NMMfwException e(type);
    e.setSource(source.toStdString());
    e.setDescription(descr.toStdString());
    throw e;
}

QSharedPointer<NMItkDataObjectWrapper> wrapData(itk::DataObject* image, otb::AttributeTable* table,
                                                otb::ImageIOBase::IOComponentType type, unsigned int dims,
                                                unsigned int bands)
{
    auto wrapper = QSharedPointer<NMItkDataObjectWrapper>::create(nullptr, image, type, dims, bands);
    wrapper->setOTBTab(table);
    return wrapper;
}
} // namespace

// The text is looked up by way of the NM component type, so log lines and error texts name a pixel
// type in the wrapper's own words.
QString NMProcess::componentTypeText(otb::ImageIOBase::IOComponentType type)
{
    return NMItkDataObjectWrapper::getComponentTypeString(NMItkDataObjectWrapper::mapItkToNMComponentType(type));
}

void NMProcess::throwError(NMMfwException::ExceptionType type, const QString& description, ErrorSource source) const
{
    throwProcessError(type, source == ErrorSource::None ? QString() : hostName(), description);
}

QString NMProcess::hostName() const
{
    return parent() != nullptr ? parent()->objectName() : objectName();
}

QString NMProcess::invalidValueText(const QString& property)
{
    return QStringLiteral("Invalid value for '%1'!").arg(property);
}

void NMProcess::refuseValue(const QString& property, ErrorSource source) const
{
    throwError(NMMfwException::NMProcess_InvalidParameter, invalidValueText(property), source);
}

void NMProcess::warnFallback(const QString& property, const QString& value, const QStringList& allowed,
                             const QString& used) const
{
    nmLogNow(mLogger, NMLogger::NM_LOG_WARN,
             QStringLiteral("%1: %2 '%3' is none of %4; %5 is used.")
                 .arg(hostName(), property, value, allowed.join(QStringLiteral(", ")), used));
}

void NMProcess::warnConvertedRead(const QString& fileName, otb::ImageIOBase::IOComponentType fileType,
                                  otb::ImageIOBase::IOComponentType readAs) const
{
    const auto isFloat = [](otb::ImageIOBase::IOComponentType t) {
        return t == otb::ImageIOBase::FLOAT || t == otb::ImageIOBase::DOUBLE;
    };
    // the bytes of a whole-number pixel, 0 for any other
    const auto bytes = [&isFloat](otb::ImageIOBase::IOComponentType t) {
        // Stays 0 for a code that is not in the pixel type table, so such a target gets no
        // warning, just like a floating-point one.
        std::size_t size = 0;
#define NM_SIZE_OF(code, T)                                                                                  \
    if (t == (code))                                                                                         \
    {                                                                                                        \
        size = sizeof(T);                                                                                    \
    }
        // Expands to one test per entry of the pixel type table; a type added to the table is
        // covered here without a change.
        NM_FOR_EACH_PIXEL_TYPE(NM_SIZE_OF)
#undef NM_SIZE_OF
        return isFloat(t) ? std::size_t(0) : size;
    };
    // Returns when nothing is lost. A 2-byte file read as a 4-byte type has 2 <= 4 and passes, 4
    // bytes read as 2 give a warning, and a floating-point file read as any whole-number type
    // gives one whatever the widths. A floating-point target has 0 bytes here and returns at once.
    if (bytes(readAs) == 0 || (!isFloat(fileType) && bytes(fileType) <= bytes(readAs)))
    {
        return;
    }
    nmLogNow(mLogger, NMLogger::NM_LOG_WARN,
             QStringLiteral("%1: the file '%2' holds %3 pixels and is read as %4: fractions and values beyond the "
                            "range of %4 are lost!")
                 .arg(hostName(), fileName, componentTypeText(fileType), componentTypeText(readAs)));
}

void NMProcess::throwInputRefused(unsigned int idx, const QString& name, unsigned int dims,
                                  otb::ImageIOBase::IOComponentType type, const QString& taker,
                                  const QString& kind, unsigned int numBands) const
{
    // numBands is 0 unless the caller passes a count, so a caller that knows no band count gets
    // the pixel type message below.
    if (mInputNumBands == 1 && numBands > 1)
    {
        // the pixel type would be no hint: the image is refused for its bands
        throwError(NMMfwException::NMProcess_InvalidInput,
                   QStringLiteral("Input %1 ('%2') has %3 bands, but %4 takes images of one band! "
                                  "The image reader's BandList picks one.")
                       .arg(idx)
                       .arg(name)
                       .arg(numBands)
                       .arg(taker));
    }
    throwError(NMMfwException::NMProcess_InvalidInput,
               QStringLiteral("Input %1 ('%2') is no %3-dimensional %4 of %5 pixels, which %6 takes!")
                   .arg(idx)
                   .arg(name)
                   .arg(dims)
                   .arg(kind.isEmpty() ? QStringLiteral("image") : kind + QStringLiteral(" image"),
                        componentTypeText(type), taker));
}

QSharedPointer<NMItkDataObjectWrapper> NMProcess::wrapOutput(itk::DataObject* image, otb::AttributeTable* table) const
{
    return wrapData(image, table, mOutputComponentType, mOutputNumDimensions, mOutputNumBands);
}

// Follows the same choice as typedComponentType and typedDimensions, so the wrapper describes the
// image by the very settings that selected the filter. The two places have to change together.
QSharedPointer<NMItkDataObjectWrapper> NMProcess::wrapTyped(itk::DataObject* image, otb::AttributeTable* table) const
{
    return isTypedSource() ? wrapOutput(image, table)
                           : wrapData(image, table, mInputComponentType, mInputNumDimensions, mInputNumBands);
}

NMProcess::NMProcess(QObject* /*parent*/) : QObject(nullptr)
{
    // The epoch stands for a process that has not run yet; reset() goes back to it and update()
    // replaces it after a run that did not throw.
    mMTime = QDateTime::fromMSecsSinceEpoch(0);

    // One observer for the process's lifetime, so that a filter or table observed twice
    // still reports each event once.
    mObserver = itk::MemberCommand<NMProcess>::New();
    // SetCallbackFunction is overloaded for callbacks that take a const and a non-const caller;
    // the cast names the non-const one. UpdateProgressInfo is virtual, so the member pointer
    // reaches a subclass's override.
    mObserver->SetCallbackFunction(this, static_cast<UpdateCallback>(&NMProcess::UpdateProgressInfo));

    // The key is the property's name, the value the name shown to users. mapDisplayToPropertyName
    // searches the values to get back to the key, so two properties should not share a shown name.
    mUserProperties.insert(QStringLiteral("NMInputComponentType"), QStringLiteral("InputPixelType"));
    mUserProperties.insert(QStringLiteral("NMOutputComponentType"), QStringLiteral("OutputPixelType"));
    mUserProperties.insert(QStringLiteral("InputNumDimensions"), QStringLiteral("NumInputDimensions"));
    mUserProperties.insert(QStringLiteral("OutputNumDimensions"), QStringLiteral("NumOutputDimensions"));
    mUserProperties.insert(QStringLiteral("InputNumBands"), QStringLiteral("NumInputBands"));
    mUserProperties.insert(QStringLiteral("OutputNumBands"), QStringLiteral("NumOutputBands"));
}

// The null callback needs its type spelled out, since a bare nullptr would fit both overloads of
// SetCallbackFunction.
NMProcess::~NMProcess()
{
    // Tables handed out keep the observer beyond the process; it must call nothing then.
    mObserver->SetCallbackFunction(this, static_cast<UpdateCallback>(nullptr));
}

NMItkDataObjectWrapper::NMComponentType NMProcess::getInputNMComponentType() const
{
    return NMItkDataObjectWrapper::mapItkToNMComponentType(mInputComponentType);
}

NMItkDataObjectWrapper::NMComponentType NMProcess::getOutputNMComponentType() const
{
    return NMItkDataObjectWrapper::mapItkToNMComponentType(mOutputComponentType);
}

void NMProcess::setInputNMComponentType(NMItkDataObjectWrapper::NMComponentType type)
{
    changeComponentType(mInputComponentType, type);
}

void NMProcess::setOutputNMComponentType(NMItkDataObjectWrapper::NMComponentType type)
{
    changeComponentType(mOutputComponentType, type);
}

// Works on the input's or the output's type through the reference. Writing the type that is
// already stored returns early, which keeps the existing filter and emits nothing, so applying the
// same image specification again does not cost a filter.
void NMProcess::changeComponentType(otb::ImageIOBase::IOComponentType& stored,
                                    NMItkDataObjectWrapper::NMComponentType type)
{
    const otb::ImageIOBase::IOComponentType code = NMItkDataObjectWrapper::mapNMToItkComponentType(type);
    if (code == stored)
    {
        return;
    }
    stored = code;
    // the filter is typed: the next linking makes a new one
    mbIsInitialised = false;
    emit NMProcessChanged();
    emit nmChanged();
}

// specified: each setter stores the value and announces it, also when it is unchanged
void NMProcess::setInputNumDimensions(unsigned int numDims)
{
    // Unlike a change of pixel type, this leaves mbIsInitialised alone, so a filter that exists is
    // kept. The same holds for the other dimension and band setters.
    mInputNumDimensions = numDims;
    emit nmChanged();
}

void NMProcess::setOutputNumDimensions(unsigned int numDims)
{
    mOutputNumDimensions = numDims;
    emit nmChanged();
}

void NMProcess::setInputNumBands(unsigned int numBands)
{
    mInputNumBands = numBands;
    emit nmChanged();
}

void NMProcess::setOutputNumBands(unsigned int numBands)
{
    mOutputNumBands = numBands;
    emit nmChanged();
}

// specified: any value is stored; one that is no enumerator maps every step to position 0
void NMProcess::setParameterHandling(AdvanceParameter policy)
{
    mParameterHandling = policy;
    emit nmChanged();
}

void NMProcess::setInputImgTypeSpec(QSharedPointer<NMItkDataObjectWrapper> wrapper)
{
    if (wrapper.isNull())
    {
        return;
    }
    // Each setter emits for itself, so a slot on nmChanged can run while the band and dimension
    // counts are still the old ones.
    setInputNMComponentType(wrapper->getNMComponentType());
    setInputNumBands(wrapper->getNumBands());
    setInputNumDimensions(wrapper->getNumDimensions());
}

void NMProcess::setOutputImgTypeSpec(QSharedPointer<NMItkDataObjectWrapper> wrapper)
{
    if (wrapper.isNull())
    {
        return;
    }
    setOutputNMComponentType(wrapper->getNMComponentType());
    setOutputNumBands(wrapper->getNumBands());
    setOutputNumDimensions(wrapper->getNumDimensions());
}

void NMProcess::setImgTypeSpec(QSharedPointer<NMItkDataObjectWrapper> wrapper)
{
    setInputImgTypeSpec(wrapper);
    setOutputImgTypeSpec(wrapper);
}

void NMProcess::setInputComponents(QList<QStringList> inputComponents)
{
    mInputComponents = inputComponents;
    emit nmChanged();
    emit signalInputChanged(inputComponents);
}

void NMProcess::removeInputComponent(const QString& input)
{
    for (QStringList& stepInputs : mInputComponents)
    {
        if (stepInputs.contains(input, Qt::CaseInsensitive))
        {
            stepInputs.removeOne(input);
            break;
        }
    }
    emit NMProcessChanged();
    emit nmChanged();
}

// Turns a 0-based step into a position in a per-step list. For a list that is not empty the result
// lies inside it, whatever the step.
unsigned short NMProcess::mapHostIndexToPolicyIndex(unsigned short step, unsigned short size) const
{
    // While the process is linked, the step passed in gives way to the step it was linked for, so
    // a question asked between linking and running gets the position that linking used.
    if (mbLinked)
    {
        step = static_cast<unsigned short>(mStepIndex);
    }
    if (size == 0)
    {
        // The 0 is no valid position in an empty list, so callers test for emptiness themselves.
        // The early return also keeps the modulo below from dividing by zero.
        return 0;
    }

    switch (mParameterHandling)
    {
    // Stays on the last entry once the list is used up: with 3 entries the steps 0 to 4 give 0, 1,
    // 2, 2, 2.
    case NM_USE_UP: return step < size ? step : size - 1;
    case NM_CYCLE:
    case NM_SYNC_WITH_HOST:
    {
        // int arithmetic: step + 1 does not wrap at 65535
        const int mod = (static_cast<int>(step) + 1) % size;
        // With 3 entries, step 2 gives mod 0 and so position 2, step 3 gives mod 1 and position 0,
        // and step 4 gives mod 2 and position 1: the list starts over after its last entry.
        return static_cast<unsigned short>(mod == 0 ? size - 1 : mod - 1);
    }
    }
    // specified: a policy that is no enumerator uses position 0
    return 0;
}

QString NMProcess::evaluateParameter(const QString& property, const QString& text, bool& ok)
{
    // Processes made outside a model (map display readers) have no controller.
    const QString result = mController != nullptr ? mController->processStringParameter(this, text) : text;
    // The evaluator reports a failure through its text, so the leading word decides, compared with
    // case. The text itself is still returned to the caller.
    ok = !result.startsWith(QLatin1String("ERROR"));
    if (!ok)
    {
        // The failure is kept and not thrown: linkParameters runs to its end, and linkInPipeline
        // then refuses the step with this text and property. A later failure replaces an earlier
        // one.
        mLastParameterError = result;
        mLastParameterErrorProperty = property;
    }
    return result;
}

QVariant NMProcess::getParameter(const QString& property)
{
    // An unknown property gives an invalid variant without a type name. It matches none of the
    // branches and is returned as it is at the end.
    const QVariant value = this->property(property.toUtf8().constData());
    const QString typeName = QString::fromLatin1(value.typeName());
    bool ok = true;

    if (typeName == QLatin1String("QString"))
    {
        const QString result = evaluateParameter(property, value.toString(), ok);
        return ok ? QVariant(result) : QVariant();
    }

    if (typeName == QLatin1String("QStringList"))
    {
        const QStringList list = value.toStringList();
        if (list.isEmpty())
        {
            // An empty list is no failure: the caller gets a valid variant with an empty text,
            // whereas a failed evaluation gives an invalid one.
            return QVariant(QString());
        }
        const QString entry = list.at(mapHostIndexToPolicyIndex(static_cast<unsigned short>(mStepIndex),
                                                                static_cast<unsigned short>(list.size())));
        const QString result = evaluateParameter(property, entry, ok);
        return ok ? QVariant(result) : QVariant();
    }

    if (typeName == QLatin1String("QList<QStringList>"))
    {
        const QList<QStringList> lists = value.value<QList<QStringList>>();
        QStringList stepList;
        if (!lists.isEmpty())
        {
            stepList = lists.at(mapHostIndexToPolicyIndex(static_cast<unsigned short>(mStepIndex),
                                                          static_cast<unsigned short>(lists.size())));
        }
        // The list can grow while it is walked. If entry 0 of two entries evaluates to "a b", a
        // replaces it, b is inserted at 1 and pos moves to 1, so the loop goes on with the former
        // entry 1, now at 2.
        for (int pos = 0; pos < stepList.size(); ++pos)
        {
            const QString result = evaluateParameter(property, stepList.at(pos), ok);
            if (!ok)
            {
                // One failed entry voids the whole list, so a caller does not get one that is
                // evaluated in part.
                return QVariant();
            }
            const QStringList parts = NMModelController::parseQuotedArguments(result, QLatin1Char(' '));
            if (parts.size() < 2)
            {
                // The evaluated text itself is stored, not the parser's part, so a text that
                // yields no part at all still keeps its place in the list.
                stepList[pos] = result;
                continue;
            }
            stepList[pos] = parts.first();
            for (int p = 1; p < parts.size(); ++p)
            {
                stepList.insert(pos + p, parts.at(p));
            }
            // parts of a split are final: a quoted entry must not be split again
            pos += parts.size() - 1;
        }
        return QVariant(stepList);
    }

    return value;
}

QString NMProcess::getWorkspace() const
{
    NMModelController* ctrl = getModelController();
    return ctrl != nullptr ? ctrl->getSetting(QStringLiteral("Workspace")).toString() : QString();
}

QStringList NMProcess::getInputUserIDs(unsigned int step)
{
    QStringList names;
    const unsigned short listIdx =
        mapHostIndexToPolicyIndex(static_cast<unsigned short>(step), static_cast<unsigned short>(mInputComponents.size()));
    // The mapped position is 0 for an empty list, so this catches a process without inputs before
    // at() would run past the end.
    if (listIdx >= mInputComponents.size())
    {
        return names;
    }
    NMModelController* ctrl = getModelController();
    const QStringList& specs = mInputComponents.at(listIdx);
    for (int k = 0; k < specs.size(); ++k)
    {
        // A specification may carry an output after a colon, so the controller first reduces it to
        // the component's name. Without a controller no component is found and the numbered name
        // is used.
        NMModelComponent* comp =
            ctrl != nullptr ? ctrl->getComponent(ctrl->getComponentNameFromInputSpec(specs.at(k))) : nullptr;
        names << (comp != nullptr && !comp->getUserID().isEmpty() ? comp->getUserID() : QStringLiteral("L%1").arg(k));
    }
    return names;
}

QString NMProcess::mapDisplayToPropertyName(const QString& name) const
{
    // A name that is not among the shown names comes back unchanged, so property names can be
    // passed too: "InputPixelType" becomes "NMInputComponentType", while "InputNumBands" stays as
    // it is.
    if (!mUserProperties.values().contains(name))
    {
        return name;
    }
    for (auto it = mUserProperties.cbegin(); it != mUserProperties.cend(); ++it)
    {
        if (it.value().compare(name, Qt::CaseInsensitive) == 0)
        {
            return it.key();
        }
    }
    return name;
}

// The base knows no outputs by name; the empty pointer says that there is none.
QSharedPointer<NMItkDataObjectWrapper> NMProcess::getOutput(const QString& /*name*/)
{
    return QSharedPointer<NMItkDataObjectWrapper>();
}

void NMProcess::update()
{
    // Both tests are needed. A change of pixel type leaves the old filter in place but
    // uninitialised, and a pixel type without an instance for the dimension count can leave the
    // process initialised without a filter.
    if (mbIsInitialised && mOtbProcess.IsNotNull())
    {
        try
        {
            mOtbProcess->Update();
        }
        catch (...)
        {
            // A filter that throws need not raise an end event, so the progress and the link mark
            // are put back here before the exception goes on to the caller.
            emit signalProgress(0);
            mbLinked = false;
            throw;
        }
        // A run that threw does not get this far and keeps the old time. Dropping the link mark
        // makes the next linking evaluate the parameters and connect the inputs again.
        mMTime = QDateTime::currentDateTime();
        mbLinked = false;
        return;
    }

    // This case is logged and not thrown, so a caller gets no exception for it; the modified time
    // stays unchanged.
    if (mLogger != nullptr)
    {
        const QString parentName = parent() != nullptr ? parent()->objectName() : QString();
        // specified: one text for every cause, the pixel types and dimensions without a filter among them
        nmLogNow(mLogger, NMLogger::NM_LOG_ERROR,
                 parentName
                     + QStringLiteral(": Update failed! Either the process object is not initialised or "
                                      "itk::ProcessObject is NULL and ::update() is not re-implemented!"));
    }
    mbLinked = false;
}

QStringList NMProcess::getInputNames()
{
    return mOtbProcess.IsNotNull() ? toQStringList(mOtbProcess->GetInputNames()) : QStringList();
}

QStringList NMProcess::getOutputNames()
{
    return mOtbProcess.IsNotNull() ? toQStringList(mOtbProcess->GetOutputNames()) : QStringList();
}

void NMProcess::setOutputNames(const QStringList& /*names*/)
{
}

itk::SmartPointer<otb::AttributeTable> NMProcess::getQueryTable(NMModelController& /*controller*/)
{
    return nullptr;
}

void NMProcess::abortExecution()
{
    // mended: sets the abort flag only, no lock taken — the running filter's abort flag is switched on too, under the lock that guards the pointer of a filter another thread may release: a filter that raises no event while it loops would never stop, and the stop request be lost
    mbAbortExecution = true;
    std::lock_guard<std::mutex> lock(mRunningMutex);
    if (mRunningFilter.IsNotNull())
    {
        // This merely raises the flag. The filter ends its run on its own thread, and stopRun
        // switches the flag off again.
        mRunningFilter->AbortGenerateDataOn();
    }
}

// The base ignores tables. linkInputs calls this for each input that brings one, after setNthInput
// if the input has an image as well.
void NMProcess::setRAT(unsigned int /*idx*/, QSharedPointer<NMItkDataObjectWrapper> /*imgWrapper*/)
{
}

void NMProcess::linkParameters(unsigned int /*step*/, const Repository& /*repo*/)
{
}

// Drops what linking and running built up. The type settings, the input list and the observer
// stay, so the process can be linked again without being configured anew.
void NMProcess::reset()
{
    mParamPos = 0;
    mbIsInitialised = false;
    mbLinked = false;
    mMTime = QDateTime::fromMSecsSinceEpoch(0);
    {
        std::lock_guard<std::mutex> lock(mRunningMutex);
        // Released under the lock, because abortExecution may be using the pointer on another
        // thread.
        mRunningFilter = nullptr;
    }
    mOtbProcess = nullptr;
    mStepIndex = 0;
    emit signalProgress(0);
}

// An object that already carries the observer is left as it is, whatever events are asked for now:
// the events of the first registration stay the ones it reports.
void NMProcess::addObserverOnce(itk::Object* obj, std::initializer_list<const itk::EventObject*> events)
{
    // ITK lists no observers; the command behind the tag of our first registration on the
    // object tells whether it is ours, also when a new object took the address of an old one.
    const auto tag = mObserverTags.constFind(obj);
    if (tag != mObserverTags.cend() && obj->GetCommand(tag.value()) == mObserver.GetPointer())
    {
        return;
    }

    bool first = true;
    for (const itk::EventObject* event : events)
    {
        // Each event gets a tag of its own. The first one stands for the whole group, as they are
        // added together; its entry in the hash replaces one left by an earlier object at the same
        // address.
        const unsigned long newTag = obj->AddObserver(*event, mObserver);
        if (first)
        {
            mObserverTags.insert(obj, newTag);
            first = false;
        }
    }
}

// A null object is accepted and ignored, so callers can pass on a table without testing it.
void NMProcess::observeLogEvents(itk::Object* obj)
{
    if (obj != nullptr)
    {
        const itk::NMLogEvent log;
        addObserverOnce(obj, {&log});
    }
}

// The step passed in is not used: the host tells the current one. The order matters: the filter
// has to exist before it is observed, the step has to be stored before parameters are evaluated,
// and the inputs come last.
void NMProcess::linkInPipeline(unsigned int /*step*/, const Repository& repo)
{
    auto* host = qobject_cast<NMIterableComponent*>(parent());
    if (host == nullptr)
    {
        throwProcessError(NMMfwException::NMProcess_UninitialisedProcessObject,
                          parent() != nullptr ? parent()->objectName() : QString(),
                          QStringLiteral("NMProcess Object not embedded in NMIterableComponent!"));
    }

    // A process that is reached again before its run is already linked; going on would apply the
    // parameters and connect the inputs a second time.
    if (mbLinked)
    {
        return;
    }
    if (!mbIsInitialised)
    {
        instantiateObject();
    }

    if (mOtbProcess.IsNotNull())
    {
        // ITK keeps its own copy of an event given to AddObserver, so these locals need not
        // outlive the call.
        const itk::ProgressEvent progress;
        const itk::StartEvent start;
        const itk::EndEvent end;
        const itk::AbortEvent abort;
        const itk::NMLogEvent log;
        addObserverOnce(mOtbProcess, {&progress, &start, &end, &abort, &log});
        // The flag lets ITK free the output's pixel data once a consumer has used it. It is set
        // for a sink that is asked to release its data and for no other process here.
        if (mIsSink && mbReleaseData)
        {
            mOtbProcess->ReleaseDataFlagOn();
        }
    }

    // A process whose aggregate is in its first iteration follows the iteration around it.
    unsigned int step = host->getIterationStep() - 1;
    // Iteration steps count from 1, the step handed on from 0. A host in its step 1 inside an
    // aggregate in step 4 gives 3; a host in its own step 2 gives 1, whatever lies around it.
    if (host->getIterationStep() == 1 && host->getHostComponent() != nullptr)
    {
        step = host->getHostComponent()->getIterationStep() - 1;
    }
    // Has to be set before linkParameters, since getParameter picks the entry of a per-step list
    // by it.
    mStepIndex = step;
    // before the parameters are applied, which may open the files; what its evaluations leave
    // behind is cleared below
    NMRefuseLogFile(this);
    // linkInputs appends to this list, so without clearing it the attributes of earlier steps
    // would pile up.
    mRuntimeParaProv.clear();
    mLastParameterError.clear();
    mLastParameterErrorProperty.clear();

    linkParameters(step, repo);
    if (!mLastParameterError.isEmpty())
    {
        // mended: a failed expression is left out — the step is refused, else it would run on the last step's values
        throwProcessError(NMMfwException::NMProcess_InvalidParameter, host->objectName(),
                          host->objectName() + QStringLiteral(": Parameter '") + mLastParameterErrorProperty
                              + QStringLiteral("' of step ") + QString::number(step + 1)
                              + QStringLiteral(" could not be evaluated: ") + mLastParameterError);
    }
    linkInputs(step, repo);
    // Set last: when anything above throws, the process stays unlinked and the next linking starts
    // from the beginning.
    mbLinked = true;
}

void NMProcess::linkInputs(unsigned int step, const Repository& repo)
{
    if (mInputComponents.isEmpty())
    {
        return;
    }
    const int listPos = mapHostIndexToPolicyIndex(static_cast<unsigned short>(step),
                                                  static_cast<unsigned short>(mInputComponents.size()));
    if (listPos >= mInputComponents.size() || mInputComponents.at(listPos).isEmpty())
    {
        return;
    }

    const QObject* owner = parent();
    const QString parentName = owner != nullptr ? owner->objectName() : QString();
    unsigned int parentStep = 1;
    if (const auto* parentAggr = qobject_cast<const NMIterableComponent*>(owner))
    {
        // The step for the provenance id is that of the aggregate around the parent, as hostStepOf
        // gives it for other components. A parent that nothing surrounds uses its own step
        // instead.
        parentStep = parentAggr->getHostComponent() != nullptr ? parentAggr->getHostComponent()->getIterationStep()
                                                                 : parentAggr->getIterationStep();
    }

    const QStringList specs = mInputComponents.at(listPos);
    for (int i = 0; i < specs.size(); ++i)
    {
        // "dem" asks for output 0, "dem:2" for output 2 and "dem:slope" for the output named
        // slope. Empty parts are skipped, so "dem:" reads like "dem"; with more than two parts it
        // stays at output 0.
        const QStringList parts = specs.at(i).split(QLatin1Char(':'), Qt::SkipEmptyParts);
        const QString compName = parts.value(0);
        int outIdx = 0;
        QString outName;
        if (parts.size() == 2)
        {
            bool isIndex = false;
            outIdx = parts.at(1).toInt(&isIndex, 10);
            if (!isIndex)
            {
                outName = parts.at(1);
                // The -1 sends the request below to the getOutput that takes a name.
                outIdx = -1;
            }
        }

        NMModelComponent* comp = repo.value(compName, nullptr);
        if (comp == nullptr)
        {
            throwProcessError(NMMfwException::NMProcess_InvalidInput, parentName,
                              parentName + QStringLiteral(": The specified ") + QStringLiteral("input component '")
                                  + compName + QStringLiteral("' couldn't be found! Check the property settings.\n"));
        }
        // An input chosen by position has no output name. It goes to setNthInput under the
        // component's UserID, or under its object name when that is empty too.
        if (outName.isEmpty())
        {
            outName = comp->getUserID();
        }

        if (auto* seq = qobject_cast<NMSequentialIterComponent*>(comp))
        {
            // A sequential aggregate without an iteration in this step is left out as an input and
            // is not even linked. The expression takes a step counted from 1, hence listPos + 1.
            // Inputs after a skipped one keep their positions, because i counts it as well.
            if (seq->getNumIterations() == 0 || seq->evalNumIterationsExpression(listPos + 1) == 0)
            {
                if (mLogger != nullptr)
                {
                    nmLogNow(mLogger, NMLogger::NM_LOG_DEBUG,
                             QStringLiteral("'") + compName + QStringLiteral("' skipped as input for this run!"));
                }
                continue;
            }
        }

        // The upstream component is linked before its output is asked for, since a filter, and
        // with it the output, may come into being only during linking.
        comp->linkComponents(step, repo);
        QSharedPointer<NMItkDataObjectWrapper> output = outIdx >= 0 ? comp->getOutput(static_cast<unsigned int>(outIdx))
                                                                    : comp->getOutput(outName);

        QString descr = comp->objectName() + QStringLiteral("::getOutput(") + QString::number(outIdx)
                        + QStringLiteral(") ");
        if (output.isNull())
        {
            throwProcessError(NMMfwException::NMProcess_UninitialisedDataObject, parentName,
                              descr + QStringLiteral("has not been initialised!\n"));
        }

        const QString imageAttr = QStringLiteral("nm:InputImage-%1=\"nm:%2\"").arg(i).arg(comp->objectName());
        const QString tableAttr = QStringLiteral("nm:InputTable-%1=\"nm:%2\"").arg(i).arg(comp->objectName());
        bool failed = false;
        if (output->getDataObject() != nullptr)
        {
            if (outName.isEmpty())
            {
                outName = comp->objectName();
            }
            setNthInput(static_cast<unsigned int>(i), output, outName);
            mRuntimeParaProv << imageAttr;
            if (output->getOTBTab().IsNotNull())
            {
                setRAT(static_cast<unsigned int>(i), output);
                mRuntimeParaProv << tableAttr;
            }
        }
        else if (output->getOTBTab().IsNotNull())
        {
            // An output with a table and no image is a valid input; it goes in through setRAT
            // alone, and setNthInput is not called for it.
            setRAT(static_cast<unsigned int>(i), output);
            mRuntimeParaProv << tableAttr;
        }
        else
        {
            descr += QStringLiteral(" yields an invalid DataObject") + QStringLiteral(" and an invalid AttributeTable!\n");
            // The exception is thrown further down, so that the provenance statement about the two
            // updates is still logged for a failed input.
            failed = true;
        }

        NMLogger* provLogger = mController != nullptr ? mController->getLogger() : nullptr;
        if (provLogger != nullptr)
        {
            QStringList noAttrs;
            // The activity that takes the data stands first, the one that gave it second, as PROV
            // orders a communication.
            provLogger->logProvN(NMLogger::NM_PROV_COMMUNICATION,
                                 {updateActivity(parentName, parentStep),
                                  updateActivity(comp->objectName(), hostStepOf(comp))},
                                 noAttrs);
        }

        if (failed)
        {
            throwProcessError(NMMfwException::NMProcess_UninitialisedDataObject, parentName, descr);
        }
    }
}

// Sorts events by caller and type. A caller that is no filter can merely log; a filter's events
// also drive the progress, the start and stop signals and the abort. A handled filter event clears
// the link mark at the end.
void NMProcess::UpdateProgressInfo(itk::Object* caller, const itk::EventObject& event)
{
    const QObject* owner = parent();
    const QString compName = owner != nullptr ? owner->objectName() : objectName();
    QString userName;
    if (const auto* comp = qobject_cast<const NMModelComponent*>(owner))
    {
        userName = comp->getUserID().isEmpty() ? comp->objectName() : comp->getUserID();
    }

    auto* filter = dynamic_cast<itk::ProcessObject*>(caller);
    if (filter == nullptr)
    {
        // Tables handed out by the aggregate report through their log events only; they
        // have no pipeline to stop.
        if (typeid(event) == typeid(itk::NMLogEvent) && mLogger != nullptr)
        {
            logEvent(static_cast<const itk::NMLogEvent&>(event), userName);
        }
        return;
    }

    // Passes the request on at every filter event, which also reaches a filter that was not yet
    // running when abortExecution was called.
    if (mbAbortExecution)
    {
        filter->AbortGenerateDataOn();
    }

    // typeid compares the exact type, so an event of a class derived from one of these matches no
    // branch.
    const std::type_info& type = typeid(event);
    if (type == typeid(itk::ProgressEvent))
    {
        // ITK counts progress from 0 to 1, the signal carries percent: 0.25 is sent as 25.
        emit signalProgress(static_cast<float>(filter->GetProgress() * 100.0));
    }
    else if (type == typeid(itk::StartEvent))
    {
        {
            std::lock_guard<std::mutex> lock(mRunningMutex);
            // From here on abortExecution can reach the filter directly. The smart pointer keeps
            // it alive until stopRun or reset lets go of it.
            mRunningFilter = filter;
        }
        emit signalExecutionStarted(compName);
    }
    else if (type == typeid(itk::EndEvent))
    {
        // A run that ended normally needs no pipeline reset. The table is taken after the stop,
        // when the output is complete.
        stopRun(filter, compName, false);
        takeAuxTable(filter);
    }
    else if (type == typeid(itk::AbortEvent))
    {
        // An aborted run can leave the pipeline in the middle of an update; the reset lets it be
        // updated again. No table is taken, as it may be unfinished.
        stopRun(filter, compName, true);
        if (mLogger != nullptr)
        {
            nmLogNow(mLogger, NMLogger::NM_LOG_INFO,
                     QStringLiteral("%1: %2").arg(userName, QStringLiteral("Process aborted!")));
        }
    }
    else if (type == typeid(itk::NMLogEvent) && mLogger != nullptr)
    {
        const auto& log = static_cast<const itk::NMLogEvent&>(event);
        logEvent(log, userName);
        // An error that a filter logs ends its run as an abort does, pipeline reset included, but
        // the table output is still taken.
        if (log.getLogType() == itk::NMLogEvent::NM_LOG_ERROR)
        {
            stopRun(filter, compName, true);
            takeAuxTable(filter);
        }
    }

    // the process is linked again before its next update
    mbLinked = false;
}

void NMProcess::stopRun(itk::ProcessObject* filter, const QString& compName, bool resetPipeline)
{
    // an event that the filter raises while it is being stopped (an error its reset logs) does
    // not stop it again; the stop and its events run on the thread that updates the pipeline
    thread_local QSet<const NMProcess*> stopping;
    if (stopping.contains(this))
    {
        return;
    }
    stopping.insert(this);
    // The guard takes the mark off on every way out, also when something called below throws; a
    // mark left behind would make this thread ignore every later stop of the process.
    const auto stopped = qScopeGuard([this] { stopping.remove(this); });
    {
        std::lock_guard<std::mutex> lock(mRunningMutex);
        mRunningFilter = nullptr;
    }
    emit signalExecutionStopped(compName);
    emit signalProgress(0);
    if (resetPipeline)
    {
        filter->ResetPipeline();
    }
    filter->AbortGenerateDataOff();
    // The request is used up with this run. Left on, it would be passed to the filter at the first
    // event of the next run.
    mbAbortExecution = false;
}

void NMProcess::takeAuxTable(itk::ProcessObject* filter)
{
    // The index is -1 while the process has no table output. The negative test comes first,
    // because the cast would turn -1 into a huge number.
    if (mAuxDataIdx < 0 || static_cast<unsigned int>(mAuxDataIdx) >= filter->GetNumberOfIndexedOutputs())
    {
        return;
    }
    // An output that is no attribute table gives null here, which also drops the table of an
    // earlier run.
    mAuxTab = dynamic_cast<otb::AttributeTable*>(filter->GetIndexedOutputs()[mAuxDataIdx].GetPointer());
    if (mAuxTab.IsNotNull())
    {
        // the table outlives the filter's next run or reset
        mAuxTab->DisconnectPipeline();
    }
}

// Uses mLogger without a test, so callers check it first, as UpdateProgressInfo does.
void NMProcess::logEvent(const itk::NMLogEvent& event, const QString& userName)
{
    if (event.getLogType() != itk::NMLogEvent::NM_LOG_PROVN)
    {
        // An ordinary message keeps the time that the event recorded, whereas a provenance
        // statement below gets the current time.
        mLogger->processLogMsg(QString::fromStdString(event.getLogTime()),
                               NMLogLevelOf(event.getLogType()),
                               QStringLiteral("%1: %2").arg(userName, QString::fromStdString(event.getLogMsg())));
        return;
    }

    const auto* comp = qobject_cast<const NMModelComponent*>(parent());
    // Built like the ids in linkInputs, so statements about a filter's data and about its upstream
    // components can refer to the same activity.
    const QString activity = updateActivity(hostName(), hostStepOf(comp));
    const QString timeFormat = mController != nullptr ? mController->getSetting(QStringLiteral("TimeFormat")).toString()
                                                      : QString();
    const QString time = QDateTime::currentDateTime().toString(timeFormat);

    const QStringList eventArgs = toQStringList(event.getProvNArgs());
    QStringList attrs = toQStringList(event.getProvNAttrs());
    QStringList args;
    switch (event.getProvNType())
    {
    // The event brings the entities; the activity and the time are added where PROV expects them.
    // A generation names the entity first, a usage the activity first.
    case itk::NMLogEvent::NM_PROV_GENERATION: args << eventArgs << activity << time; break;
    case itk::NMLogEvent::NM_PROV_USAGE: args << activity << eventArgs << time; break;
    case itk::NMLogEvent::NM_PROV_DERIVATION:
        // A "-" marks an argument that is left out in PROV-N; here these are the generation and
        // the usage behind the derivation.
        args << eventArgs << activity << QStringLiteral("-") << QStringLiteral("-");
        break;
    // Any other concept takes the event's arguments as they are, without an activity or time.
    default: args = eventArgs; break;
    }
    mLogger->logProvN(NMProvConceptOf(event.getProvNType()), args, attrs);
}
