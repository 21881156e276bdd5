/*
 * Keeps a model's components in a registry, runs one at a time and records the run's provenance.
 * addComponent gives a component a unique object name, its key in mComponentMap; mUserIdMap leads
 * from user identifiers to those names and follows changes by signal. executeModel claims the run
 * flag, opens the provenance file, resets the component and calls its update with the registry,
 * then clears the flag and carries out deletions put off meanwhile. During the run the logger's
 * sendProvN signal feeds writeProv, which numbers the revisions of an identifier, and abortModel
 * finds the running process through mExecutionStack.
 */
#include "NMModelController.h"

#include <iostream>
#include <new>

#include <QDir>
#include <QFile>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QThread>
#include <QTime>

#include <muParserError.h>

#include "NMIterableComponent.h"
#include "NMMfwException.h"
#include "NMModelComponent.h"
#include "NMProcess.h"
#include "nmRunDuration.h"

const std::string NMModelController::ctx = "NMModelController";

namespace
{
const QString kWorkspace = QStringLiteral("Workspace");
const QString kUserModels = QStringLiteral("UserModels");
const QString kOrvanePath = QStringLiteral("ORVANEPath");
const QString kTimeFormat = QStringLiteral("TimeFormat");
const QString kOutOfMemory = QStringLiteral("Model Controller: The model run needs more memory than the process may have!");
} // namespace

NMModelController::NMModelController(QObject* parent)
    : QObject(parent), mModelStarted(QDateTime::currentDateTime()), mModelStopped(mModelStarted)
{
    mLogger = new NMLogger(this);
}

// Registered components are children of the controller: QObject's destructor deletes them after
// this class's members are gone, so a component's destructor must not call back into the registry.
NMModelController::~NMModelController() = default;

void NMModelController::setLogger(NMLogger* logger)
{
    // Without this return, setting the current logger again would delete it and keep the dead
    // pointer.
    if (logger == mLogger)
    {
        return;
    }
    if (mbOwnsLogger)
    {
        delete mLogger;
    }
    mLogger = logger;
    mbOwnsLogger = false;
}

void NMModelController::log(NMLogger::LogEventType type, const QString& msg) const
{
    // setLogger accepts null; messages are then dropped.
    if (mLogger != nullptr)
    {
        nmLogNow(mLogger, type, msg);
    }
}

// ------------------------------------------------------------------ registry

QString NMModelController::uniqueComponentName(const QString& objectName) const
{
    // Matches at most four digits: for "A12345" it finds "2345", so the base becomes "A1" and the
    // next candidate "A12346".
    static const QRegularExpression trailingDigits(QStringLiteral("[0-9]{0,4}$"));

    // If "Comp12" is taken, the base shrinks to "Comp" and "Comp13" is tried next. A taken "Comp"
    // leads to "Comp1", then "Comp2". A name of digits only, such as "7", keeps its base and gives
    // "71", then "72".
    QString base = objectName;
    QString candidate = objectName;
    // The counter only grows, so the search ends also for names made of digits only, or
    // empty names, whose trailing digits cannot advance it.
    qint64 counter = 0;
    while (mComponentMap.contains(candidate))
    {
        const QRegularExpressionMatch match = trailingDigits.match(candidate);
        const QString digits = match.captured(0);
        bool isNumber = false;
        const qint64 n = digits.toLongLong(&isNumber);
        if (match.capturedStart(0) > 0 && isNumber)
        {
            if (base.endsWith(digits))
            {
                base.chop(digits.length());
            }
            counter = std::max(counter + 1, n + 1);
        }
        else
        {
            counter = counter + 1;
        }
        candidate = base + QString::number(counter);
    }
    return candidate;
}

QString NMModelController::addComponent(NMModelComponent* comp, NMModelComponent* host)
{
    if (comp == nullptr)
    {
        log(NMLogger::NM_LOG_ERROR, QString::fromStdString(ctx) + QStringLiteral(": cannot add NULL component to model!"));
        return QStringLiteral("failed");
    }
    // The search goes by pointer, not by name: registering a component twice would rename it and
    // leave its old key pointing at it.
    for (const NMModelComponent* registered : qAsConst(mComponentMap))
    {
        if (registered == comp)
        {
            log(NMLogger::NM_LOG_ERROR,
                QString::fromStdString(ctx) + QStringLiteral(": model component already present in repository!"));
            return QStringLiteral("failed");
        }
    }

    const QString name = uniqueComponentName(comp->objectName());

    // Qt moves only objects without a parent to another thread, and parent and child must live in
    // the same one. Hence the order: drop the parent, move, adopt. moveToThread has to be called
    // from the thread the component lives in.
    comp->setParent(nullptr);
    comp->moveToThread(thread());
    comp->setObjectName(name);
    comp->setParent(this);
    comp->setLogger(mLogger);
    comp->setModelController(this);

    // From here on the key equals the object name. setUserId and the host check below rely on
    // that, so a registered component must not be renamed.
    mComponentMap.insert(name, comp);
    mUserIdMap.insert(comp->getUserID(), name);
    connect(comp, &NMModelComponent::ComponentUserIDChanged, this, &NMModelController::setUserId);

    auto* hostAggr = qobject_cast<NMIterableComponent*>(host);
    // A host counts only if it is an aggregate registered here under its own name; otherwise the
    // component is registered but put into no aggregate.
    if (hostAggr != nullptr && mComponentMap.value(hostAggr->objectName()) == hostAggr)
    {
        hostAggr->addModelComponent(comp);
    }
    return name;
}

// False means that nothing was removed: the name is unknown or the component has no host.
// Otherwise the component leaves its host and the identifier map while it is still alive, an
// aggregate then destroys its members, and the component itself is deleted last. componentRemoved
// follows after that, so receivers get a name they can no longer look up.
bool NMModelController::removeComponent(const QString& name)
{
    NMModelComponent* comp = mComponentMap.value(name, nullptr);
    if (comp == nullptr)
    {
        return false;
    }
    NMIterableComponent* host = comp->getHostComponent();
    if (host == nullptr)
    {
        // stored text, kept as it is although misspelt
        log(NMLogger::NM_LOG_ERROR, QStringLiteral("You cannot remove the root model componet!"));
        return false;
    }

    host->removeModelComponent(name);
    if (!comp->getUserID().isNull())
    {
        mUserIdMap.remove(comp->getUserID(), name);
    }
    if (auto* aggr = qobject_cast<NMIterableComponent*>(comp))
    {
        aggr->destroySubComponents(mComponentMap);
    }
    mComponentMap.remove(name);
    delete comp;
    emit componentRemoved(name);
    return true;
}

// Hides QObject::deleteLater, which takes no argument. During a run the names are only collected,
// because update may still be using the components; executeModel removes them when the run is
// over.
void NMModelController::deleteLater(QStringList names)
{
    if (mbModelIsRunning)
    {
        mToBeDeleted << names;
        return;
    }
    for (const QString& name : qAsConst(names))
    {
        removeComponent(name);
    }
}

// Works as a slot only: the component comes from sender(), so a plain call outside signal delivery
// changes nothing. The old entry is removed by identifier and name together, since other
// components may share the identifier.
void NMModelController::setUserId(const QString& oldId, const QString& newId)
{
    auto* comp = qobject_cast<NMModelComponent*>(sender());
    if (comp == nullptr)
    {
        return;
    }
    const QString name = comp->objectName();
    if (!oldId.isNull())
    {
        mUserIdMap.remove(oldId, name);
    }
    mUserIdMap.insert(newId, name);
}

QList<NMModelComponent*> NMModelController::getComponents(const QString& userId) const
{
    QList<NMModelComponent*> comps;
    // Equal keys lie next to each other, so the walk ends at the first different key. Names that
    // the registry no longer holds are skipped.
    for (auto it = mUserIdMap.constFind(userId); it != mUserIdMap.cend() && it.key() == userId; ++it)
    {
        if (NMModelComponent* comp = mComponentMap.value(it.value(), nullptr))
        {
            comps << comp;
        }
    }
    return comps;
}

NMIterableComponent* NMModelController::identifyRootComponent()
{
    mRootComponent = nullptr;
    // The map is ordered by name, so among several components without a host the first name
    // decides; if that one is no aggregate, the root is null.
    for (NMModelComponent* comp : qAsConst(mComponentMap))
    {
        if (comp->getHostComponent() == nullptr)
        {
            mRootComponent = qobject_cast<NMIterableComponent*>(comp);
            break;
        }
    }
    return mRootComponent;
}

QString NMModelController::getComponentNameFromInputSpec(const QString& spec) const
{
    return spec.section(QLatin1Char(':'), 0, 0);
}

QSharedPointer<NMItkDataObjectWrapper> NMModelController::getOutputFromSource(const QString& spec)
{
    // "Comp:1" asks Comp for output 1 and "Comp" for output 0. Empty parts are dropped, so "Comp:"
    // equals "Comp". In a specification of two parts the second must be an unsigned number;
    // anything else is logged and answered with a null pointer.
    const QStringList parts = spec.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
    {
        return QSharedPointer<NMItkDataObjectWrapper>();
    }
    NMModelComponent* comp = mComponentMap.value(parts.first(), nullptr);
    if (comp == nullptr)
    {
        return QSharedPointer<NMItkDataObjectWrapper>();
    }

    unsigned int idx = 0;
    if (parts.size() == 2)
    {
        bool ok = false;
        idx = parts.at(1).toUInt(&ok);
        if (!ok)
        {
            log(NMLogger::NM_LOG_ERROR, QString::fromStdString(ctx)
                                            + QStringLiteral(": failed to interpret input source parameter'")
                                            + spec + QStringLiteral("'"));
            return QSharedPointer<NMItkDataObjectWrapper>();
        }
    }
    return comp->getOutput(idx);
}

QStringList NMModelController::getPropertyList(const QObject* obj) const
{
    QStringList names;
    if (obj == nullptr)
    {
        return names;
    }
    // propertyCount includes the base classes, so the list begins with QObject's objectName.
    const QMetaObject* meta = obj->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i)
    {
        names << QString::fromLatin1(meta->property(i).name());
    }
    return names;
}

// ------------------------------------------------------------------ execution

QString NMModelController::formatRunDuration(qint64 msec)
{
    return nmRunDuration(msec);
}

QString NMModelController::provFileNameFor(const QString& title) const
{
    // The title comes from the model; it must neither leave the workspace nor name a
    // hidden path, so only a plain file-name alphabet survives.
    QString safeTitle;
    safeTitle.reserve(title.size());
    for (const QChar c : title)
    {
        const bool keep = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                          || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_')
                          || c == QLatin1Char('-') || c == QLatin1Char('.');
        safeTitle += keep ? c : QLatin1Char('_');
    }
    // The title "../Flood model" has become ".._Flood_model" by now, as slash and blank are not
    // kept, and turns into "__Flood_model" here.
    while (safeTitle.contains(QStringLiteral("..")))
    {
        safeTitle.replace(QStringLiteral(".."), QStringLiteral("_"));
    }

    QString stamp = QDateTime::currentDateTime().toString(Qt::ISODate);
    // Windows does not allow a colon in file names.
    stamp.remove(QLatin1Char(':'));
    stamp.remove(QLatin1Char('-'));
    const QDir workspace(getSetting(kWorkspace).toString());
    const QString base = QStringLiteral("%1_%2").arg(safeTitle, stamp);
    // runs within one second, also of other processes, each keep their record: the name is
    // taken by creating the file, and a taken one gets a counting suffix
    QString name = workspace.filePath(base + QStringLiteral(".provn"));
    for (int n = 2; n < 1000; ++n)
    {
        // NewOnly fails for an existing file, so creating the file is the claim; it stays behind
        // empty until startProv truncates it. If opening fails although no such file exists, as
        // with a missing folder, another number would not help, and the loop ends. A second run
        // within the same second gets the suffix "_2".
        QFile claim(name);
        if (claim.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !claim.exists())
        {
            break;
        }
        name = workspace.filePath(QStringLiteral("%1_%2.provn").arg(base).arg(n));
    }
    return name;
}

// Runs the model in the calling thread and returns when the run is over, so a call of abortModel
// has to come from another thread or from code that the run itself calls.
void NMModelController::executeModel(const QString& compName)
{
    NMModelComponent* comp = mComponentMap.value(compName, nullptr);
    if (comp == nullptr)
    {
        log(NMLogger::NM_LOG_ERROR, QString::fromStdString(ctx) + QStringLiteral(": couldn't find '") + compName
                                        + QStringLiteral("'!"));
        return;
    }

    const QString title = comp->getUserID().isEmpty() ? comp->objectName() : comp->getUserID();

    // test-and-set: of two runs started from two threads only one passes
    bool expected = false;
    if (!mbModelIsRunning.compare_exchange_strong(expected, true))
    {
        log(NMLogger::NM_LOG_INFO,
            QStringLiteral("Model Controller: Cannot execute %1! There is already a model running!").arg(title));
        return;
    }
    mbAbortionRequested = false;

    if (mbLogProv)
    {
        // QDir takes an empty path for the working directory, so without a workspace no record is
        // started; the run itself goes on.
        if (getSetting(kWorkspace).toString().isEmpty())
        {
            log(NMLogger::NM_LOG_ERROR,
                QStringLiteral("Model Controller: Failed creating provenance record: the setting Workspace is empty!"));
        }
        else
        {
            startProv(provFileNameFor(title), comp->objectName());
        }
    }

    // resetComponent would refuse here, because the run flag is already set.
    doResetComponent(compName);
    log(NMLogger::NM_LOG_INFO, QStringLiteral("Model Controller: Executing model %1 ...").arg(title));

    mModelStarted = QDateTime::currentDateTime();
    emit signalModelStarted();

    // no exception leaves a run: the controller is idle again afterwards, whatever happened
    try
    {
        comp->update(mComponentMap);
    }
    catch (const NMMfwException& e)
    {
        log(NMLogger::NM_LOG_ERROR, QStringLiteral("Model Controller: ") + QString::fromStdString(e.what()));
    }
    catch (const mu::ParserError& e)
    {
        log(NMLogger::NM_LOG_ERROR, QStringLiteral("Model Controller: ") + QString::fromStdString(e.GetMsg()));
    }
    catch (const std::bad_alloc&)
    {
        // bad_alloc derives from std::exception, so its handler has to stand before that one. The
        // text is a literal and needs no new memory at this point.
        log(NMLogger::NM_LOG_ERROR, kOutOfMemory);
    }
    catch (const std::exception& e)
    {
        log(NMLogger::NM_LOG_ERROR, QStringLiteral("Model Controller: ") + QString::fromStdString(e.what()));
    }
    catch (...)
    {
        log(NMLogger::NM_LOG_ERROR, QStringLiteral("Model Controller: The model run failed with an unknown error!"));
    }

    // The stop time is taken after this signal, so time spent in directly connected slots counts
    // towards the duration, as it does for signalModelStarted.
    emit signalModelStopped();
    mModelStopped = QDateTime::currentDateTime();

    const QString duration = formatRunDuration(mModelStarted.msecsTo(mModelStopped));
    // specified output: kept on standard output
    std::cout << "Model run took (min:sec): " << duration.toStdString() << std::endl << std::endl;
    log(NMLogger::NM_LOG_INFO, QStringLiteral("Model Controller: Model completed in (min:sec): ") + duration);

    mbAbortionRequested = false;
    mbModelIsRunning = false;
    emit signalIsControllerBusy(false);

    if (mbLogProv)
    {
        endProv();
    }

    // Names still on the stack have not reported their end, for instance because an exception cut
    // the run short. They are announced newest first and only after the lock is released: a
    // directly connected slot that calls reportExecutionStopped would otherwise block on the same
    // mutex.
    QStringList stopped;
    {
        std::lock_guard<std::mutex> lock(mExecutionStackMutex);
        while (!mExecutionStack.isEmpty())
        {
            stopped << mExecutionStack.takeLast();
        }
    }
    for (const QString& name : qAsConst(stopped))
    {
        emit signalExecutionStopped(name);
    }

    // Working on a copy lets receivers of componentRemoved change mToBeDeleted without disturbing
    // the loop.
    const QStringList toBeDeleted = mToBeDeleted;
    mToBeDeleted.clear();
    for (const QString& name : toBeDeleted)
    {
        removeComponent(name);
    }
}

void NMModelController::resetComponent(const QString& compName)
{
    if (mbModelIsRunning)
    {
        log(NMLogger::NM_LOG_ERROR, QStringLiteral("ModelController: Cannot reset '") + compName
                                        + QStringLiteral("' while a model is running!"));
        return;
    }
    doResetComponent(compName);
}

void NMModelController::doResetComponent(const QString& compName)
{
    NMModelComponent* comp = mComponentMap.value(compName, nullptr);
    if (comp == nullptr)
    {
        log(NMLogger::NM_LOG_ERROR, QString::fromStdString(ctx) + QStringLiteral(": couldn't find '") + compName
                                        + QStringLiteral("'!"));
        return;
    }
    log(NMLogger::NM_LOG_INFO, QStringLiteral("ModelController: Resetting component '") + compName + QStringLiteral("'"));
    comp->reset();
}

void NMModelController::abortModel()
{
    if (!mbModelIsRunning)
    {
        return;
    }
    // The last name on the stack is the component that started most recently. The lock ends before
    // abortExecution is called, so the run can go on reporting starts and stops meanwhile.
    QString running;
    {
        std::lock_guard<std::mutex> lock(mExecutionStackMutex);
        if (!mExecutionStack.isEmpty())
        {
            running = mExecutionStack.takeLast();
        }
    }
    // the filter picks the request up at its next event
    auto* aggr = qobject_cast<NMIterableComponent*>(getComponent(running));
    if (aggr != nullptr && aggr->getProcess() != nullptr)
    {
        aggr->getProcess()->abortExecution();
    }
    // The request also stands when no aggregate with a process was found; executeModel clears it
    // at the start and at the end of a run.
    mbAbortionRequested = true;
}

void NMModelController::reportExecutionStarted(const QString& name)
{
    std::lock_guard<std::mutex> lock(mExecutionStackMutex);
    mExecutionStack.append(name);
}

void NMModelController::reportExecutionStopped(const QString& name)
{
    std::lock_guard<std::mutex> lock(mExecutionStackMutex);
    // Does nothing if the name is gone, as it is once abortModel has taken it.
    mExecutionStack.removeOne(name);
}

// ------------------------------------------------------------------ settings

bool NMModelController::isReservedSetting(const QString& key)
{
    // getModelSettingsList leaves these keys out, and so they survive clearModelSettings.
    return key == kUserModels || key == kWorkspace || key == kOrvanePath || key == kTimeFormat;
}

void NMModelController::updateSettings(const QString& key, QVariant value)
{
    // An invalid value asks for removal. The three keys named below keep their old value in that
    // case; TimeFormat is removed like an ordinary setting.
    if (value.isValid())
    {
        mSettings.insert(key, value);
    }
    else if (key != kUserModels && key != kWorkspace && key != kOrvanePath)
    {
        mSettings.remove(key);
    }
    emit settingsUpdated(key, value);
}

QStringList NMModelController::getModelSettingsList() const
{
    QStringList keys;
    for (auto it = mSettings.cbegin(); it != mSettings.cend(); ++it)
    {
        if (!isReservedSetting(it.key()))
        {
            keys << it.key();
        }
    }
    return keys;
}

void NMModelController::clearModelSettings()
{
    // The keys are collected first, because removing entries during a walk over the map would
    // invalidate its iterator. Receivers of settingsUpdated can tell a removal by the invalid
    // value.
    const QStringList keys = getModelSettingsList();
    for (const QString& key : keys)
    {
        mSettings.remove(key);
        emit settingsUpdated(key, QVariant());
    }
}

// ------------------------------------------------------------------ provenance

void NMModelController::startProv(const QString& fileName, const QString& /*compName*/)
{
    if (!mbLogProv)
    {
        return;
    }
    // A record that is still open is finished first, so that it gets its closing line.
    if (mProvFile.isOpen())
    {
        endProv();
    }

    mProvFileName = fileName;
    mProvFile.setFileName(fileName);
    // a new record replaces any earlier file of that name as a whole
    if (!mProvFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
    {
        log(NMLogger::NM_LOG_ERROR,
            QStringLiteral("Model Controller: Failed creating provenance record: ") + mProvFile.errorString());
        return;
    }

    if (mLogger != nullptr)
    {
        // UniqueConnection keeps a repeated start from having statements written twice. The
        // connection is made only once the file is open, so a failed start leaves writeProv
        // unconnected.
        connect(mLogger, &NMLogger::sendProvN, this, &NMModelController::writeProv, Qt::UniqueConnection);
    }
    // Revision numbers count within one document.
    mMapProvIdConRev.clear();
    mProvFile.write("document\n"
                    "\tprefix nm <urn:orvane:model#>\n"
                    "\tprefix img <urn:orvane:imagereader#>\n"
                    "\tprefix db <urn:orvane:tablereader#>\n");
}

void NMModelController::endProv()
{
    // With no open file, as after a failed start, only the disconnect below remains to be done.
    if (mProvFile.isOpen())
    {
        mProvFile.write("endDocument");
        mProvFile.flush();
        mProvFile.close();
    }
    if (mLogger != nullptr)
    {
        disconnect(mLogger, &NMLogger::sendProvN, this, &NMModelController::writeProv);
    }
}

void NMModelController::writeProv(const QString& provLog)
{
    if (!mbLogProv)
    {
        return;
    }
    if (!mProvFile.isOpen())
    {
        log(NMLogger::NM_LOG_ERROR,
            QStringLiteral("Model Controller: Failed writing provenance entry - provenance file is closed!"));
        return;
    }

    // statement parts, each taken up to the first separator of its kind
    const int open = provLog.indexOf(QLatin1Char('('));
    // For "used(run1,nm:A,-)" the keyword is "used", id is "run1", second is "nm:A" and third is
    // "-". The parts are not trimmed: a blank after a comma would belong to the identifier, which
    // then misses its entry in the revision map.
    const QString keyword = open < 0 ? provLog : provLog.left(open);
    QString id;
    QString second = QStringLiteral("-");
    QString third = QStringLiteral("-");
    const int c1 = provLog.indexOf(QLatin1Char(','), open + 1);
    if (c1 < 0)
    {
        const int close = provLog.indexOf(QLatin1Char(')'), open + 1);
        // A length of -1 takes the rest of the text, so a statement without a closing bracket
        // still yields an identifier.
        id = provLog.mid(open + 1, close < 0 ? -1 : close - open - 1);
    }
    else
    {
        id = provLog.mid(open + 1, c1 - open - 1);
        const int c2 = provLog.indexOf(QLatin1Char(','), c1 + 1);
        if (c2 >= 0)
        {
            second = provLog.mid(c1 + 1, c2 - c1 - 1);
            const int c3 = provLog.indexOf(QLatin1Char(','), c2 + 1);
            const int end = c3 >= 0 ? c3 : provLog.indexOf(QLatin1Char(')'), c2 + 1);
            if (end >= 0)
            {
                third = provLog.mid(c2 + 1, end - c2 - 1);
            }
        }
    }
    QString attrs;
    const int ob = provLog.indexOf(QLatin1Char('['));
    if (ob >= 0)
    {
        const int cb = provLog.indexOf(QLatin1Char(']'), ob + 1);
        attrs = provLog.mid(ob + 1, cb < 0 ? -1 : cb - ob - 1);
    }
    // Closes the rebuilt used and wasDerivedFrom statements and carries their attributes over. It
    // is appended after arg() has run, so a "%1" inside an attribute is not taken for a
    // placeholder.
    const QString tail = attrs.isEmpty() ? QStringLiteral(")") : QStringLiteral(", [%1])").arg(attrs);

    const QString kEntity = QStringLiteral("entity");
    const QString kDerived = QStringLiteral("wasDerivedFrom");
    // mMapProvIdConRev holds the latest revision per identifier and keyword: 0 stands for the bare
    // identifier, 2 for the suffix "_r2". idRec is a copy, so the branches below write their
    // changes to the map itself.
    const bool idKnown = mMapProvIdConRev.contains(id);
    const QMap<QString, int> idRec = mMapProvIdConRev.value(id);

    // the next revision of the identifier, derived from revision rev by the activity
    const auto derivation = [&id, &tail](int rev, const QString& activity) {
        // For "nm:A" and the activity "act", revision 0 gives "wasDerivedFrom(nm:A_r1, nm:A, act,
        // -, -" plus the tail; revision 2 derives nm:A_r3 from nm:A_r2.
        const QString source = rev == 0 ? id : QStringLiteral("%1_r%2").arg(id, QString::number(rev));
        return QStringLiteral("wasDerivedFrom(%1_r%2, %3, %4, -, -").arg(id, QString::number(rev + 1), source, activity) + tail;
    };

    QString stmt = provLog;
    QString extraLine;
    bool refused = false;

    if (keyword == QLatin1String("agent"))
    {
        if (idRec.contains(keyword))
        {
            refused = true;
        }
        else
        {
            mMapProvIdConRev[id][keyword] = 0;
        }
    }
    else if (keyword == kEntity)
    {
        // Traced for nm:A: the first entity statement passes unchanged as revision 0. A
        // wasGeneratedBy then sets the derived revision to 1, so the next entity statement is
        // written as "entity(nm:A_r1)". A further one is refused, since 1 is not greater than 1.
        if (!idRec.contains(kEntity))
        {
            mMapProvIdConRev[id][kEntity] = 0;
        }
        else if (idRec.contains(kDerived) && idRec.value(kDerived) > idRec.value(kEntity))
        {
            const int d = idRec.value(kDerived);
            stmt = QStringLiteral("entity(%1_r%2)").arg(id, QString::number(d));
            mMapProvIdConRev[id][kEntity] = d;
        }
        else
        {
            refused = true;
        }
    }
    else if (keyword == QLatin1String("used"))
    {
        // The entity is the second argument here and is named by its current revision: if nm:A
        // stands at 2, "used(run1,nm:A,-)" becomes "used(run1, nm:A_r2, -)". An identifier that is
        // known but not yet declared as an entity passes unchanged.
        if (!mMapProvIdConRev.contains(second))
        {
            mMapProvIdConRev[second][keyword] = 0;
        }
        else if (mMapProvIdConRev.value(second).contains(kEntity))
        {
            const int e = mMapProvIdConRev.value(second).value(kEntity);
            if (e == 0)
            {
                stmt = QStringLiteral("used(%1, %2, %3").arg(id, second, third) + tail;
            }
            else
            {
                stmt = QStringLiteral("used(%1, %2_r%3, %4").arg(id, second, QString::number(e), third) + tail;
            }
            mMapProvIdConRev[second][keyword] = e;
        }
    }
    else if (keyword == QLatin1String("wasGeneratedBy"))
    {
        // The first generation of an unknown identifier passes unchanged. Once it is declared as
        // an entity, a generation is written as a derivation of the next revision instead. Only
        // the derived revision rises here; the entity revision follows with the next entity
        // statement.
        if (!idKnown)
        {
            mMapProvIdConRev[id][keyword] = 0;
        }
        else if (idRec.contains(kEntity))
        {
            const int e = idRec.value(kEntity);
            stmt = derivation(e, second);
            mMapProvIdConRev[id][kDerived] = e + 1;
        }
    }
    else if (keyword == kDerived)
    {
        // the source is always the earlier revision of the same identifier
        const int d = idRec.value(kDerived, 0);
        // Unlike wasGeneratedBy, this branch writes the entity line itself and raises both
        // revisions together, so an entity statement that follows for the same identifier is
        // refused. The first call for nm:A gives nm:A_r1 from nm:A, the second nm:A_r2 from
        // nm:A_r1.
        stmt = derivation(d, third);
        extraLine = QStringLiteral("entity(%1_r%2)").arg(id, QString::number(d + 1));
        mMapProvIdConRev[id][kDerived] = d + 1;
        mMapProvIdConRev[id][kEntity] = d + 1;
    }

    // Only repeated agent and entity statements end here; a keyword without a branch above is
    // written as it came.
    if (refused)
    {
        log(NMLogger::NM_LOG_DEBUG, QStringLiteral("Model Controller: PROV-N issue: '") + keyword
                                        + QStringLiteral("' has already been logged for '") + id + QStringLiteral("'!"));
        return;
    }

    QString out = QStringLiteral("\t") + stmt;
    if (!out.endsWith(QLatin1Char('\n')))
    {
        out += QLatin1Char('\n');
    }
    if (!extraLine.isEmpty())
    {
        out += QStringLiteral("\t") + extraLine + QLatin1Char('\n');
    }
    mProvFile.write(out.toUtf8());
}

QStringList NMModelController::getProvNAttributes(const QObject* obj) const
{
    QStringList attrs;
    const QStringList props = getPropertyList(obj);
    // For a null object the list is empty, so obj is not dereferenced.
    for (const QString& prop : props)
    {
        const QVariant value = obj->property(prop.toLatin1().constData());
        // Types are told apart by the exact spelling of the name Qt reports, including the blank
        // in "> >". A type without a branch falls back to toString(), which is empty where
        // QVariant has no conversion.
        const QString typeName = QString::fromLatin1(value.typeName());
        QString text;
        if (typeName == QLatin1String("QString"))
        {
            text = value.toString();
        }
        else if (typeName == QLatin1String("QStringList"))
        {
            text = value.toStringList().join(QLatin1Char(','));
        }
        else if (typeName == QLatin1String("QList<QStringList>"))
        {
            QStringList lists;
            for (const QStringList& l : value.value<QList<QStringList>>())
            {
                lists << l.join(QLatin1Char(','));
            }
            text = lists.join(QStringLiteral(", "));
        }
        else if (typeName == QLatin1String("QList<QList<QStringList> >"))
        {
            QStringList lists;
            for (const QList<QStringList>& outer : value.value<QList<QList<QStringList>>>())
            {
                // The nesting is flattened: the lists {{a,b},{c}} and {{d}} become "a,b, c, d".
                for (const QStringList& l : outer)
                {
                    lists << l.join(QLatin1Char(','));
                }
            }
            text = lists.join(QStringLiteral(", "));
        }
        else
        {
            text = value.toString();
        }
        // A quote inside the text would end the quoted value early. The nm prefix put before the
        // name is one that startProv declares in the document head.
        text.remove(QLatin1Char('"'));
        attrs << QStringLiteral("nm:%1=\"%2\"").arg(prop, text);
    }
    return attrs;
}
