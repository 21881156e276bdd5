/*
 * Buffers one data object, image or table, and hands the same shared wrapper to whoever asks for
 * an output. When no link stands, update() resolves the configured input with linkComponents();
 * fetchData() then takes the source's output and passes it to setNthInput(), which swaps the
 * wrapper, the log observer and, for a table, the key range. Callers can also fill the buffer
 * through setNthInput() directly, and then no input spec is needed. Parameter requests read the
 * buffered table and run update() first when there is none.
 */
#include "NMDataComponent.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <QDateTime>
#include <QTime>

#include "itkCommand.h"
#include "itkDataObject.h"
#include "itkNMLogEvent.h"
#include "otbAttributeTable.h"

#include "NMIterableComponent.h"
#include "NMItkDataObjectWrapper.h"
#include "NMMfwException.h"
#include "NMModelController.h"
#include "NMProcess.h"

namespace
{
// Names the component as the error's source. Callers rely on this not returning: the code after
// their checks assumes that the check passed.
[[noreturn]] void throwDataComponentError(const QObject* comp, NMMfwException::ExceptionType type,
                                          const QString& descr)
{
    NMMfwException e(type);
    e.setSource(comp->objectName().toStdString());
    e.setDescription(descr.toStdString());
    throw e;
}

[[noreturn]] void throwInvalidParameter(const QObject* comp, const QString& descr)
{
    throwDataComponentError(comp, NMMfwException::NMDataComponent_InvalidParameter, descr);
}
} // namespace

NMDataComponent::NMDataComponent(QObject* parent) : NMModelComponent(parent)
{
    NMDataComponent::initAttributes();
}

NMDataComponent::~NMDataComponent()
{
    // Detaches the observer, which keeps a plain pointer to this object and would dangle if the
    // image lived on.
    NMDataComponent::reset();
}

void NMDataComponent::initAttributes()
{
    NMModelComponent::initAttributes();
    // Goes through releaseData() so that a component that already holds data gives up its observer
    // as well.
    releaseData();
    mIsStreamable = false;
    // an empty key range: no row number is valid before a table arrives
    mTabMinPK = std::numeric_limits<qlonglong>::max();
    mTabMaxPK = std::numeric_limits<qlonglong>::min();
    mbLinked = false;
    mInputCompName.clear();
    mInputOutputIdx = 0;
}

// specified: each setter stores the value and announces it, also when it is unchanged
void NMDataComponent::setIsStreamable(bool streamable)
{
    mIsStreamable = streamable;
    emit nmChanged();
}

// Undoes what setNthInput() attached. The tag belongs to the object in mObservedData, so the
// observer is removed before that pointer is cleared.
void NMDataComponent::releaseData()
{
    if (mObservedData.IsNotNull())
    {
        // the image may outlive this buffer in other holders; its events must not reach us then
        mObservedData->RemoveObserver(mObserverTag);
    }
    mObservedData = nullptr;
    mObserver = nullptr;
    mObserverTag = 0;
    mDataWrapper.reset();
}

// Replaces the buffered object; a null input empties the buffer. Index and name are ignored, as
// there is one slot. Replacing existing data signals twice: from reset() with the buffer empty,
// and again at the end.
void NMDataComponent::setNthInput(unsigned int /*idx*/, QSharedPointer<NMItkDataObjectWrapper> inputImg,
                                  const QString& /*name*/)
{
    if (!mDataWrapper.isNull())
    {
        // Also clears the link, so the next update() after a replacement resolves the input again.
        this->reset();
    }

    mDataWrapper = inputImg;
    if (!mDataWrapper.isNull())
    {
        if (mIsStreamable)
        {
            mDataWrapper->setIsStreaming(true);
        }

        if (itk::DataObject* img = mDataWrapper->getDataObject())
        {
            mObserver = itk::MemberCommand<NMModelComponent>::New();
            mObserver->SetCallbackFunction(this, &NMModelComponent::ProcessLogEvent);
            // Tag and object are both kept, since ITK removes an observer by its tag on the object
            // that issued it.
            mObserverTag = img->AddObserver(itk::NMLogEvent(), mObserver);
            mObservedData = img;
        }

        if (otb::AttributeTable::Pointer tab = mDataWrapper->getOTBTab())
        {
            // findRowOfValue() and tableParameter() translate between keys and row numbers with
            // this cached range.
            mTabMinPK = tab->GetMinPKValue();
            mTabMaxPK = tab->GetMaxPKValue();
        }
    }
    emit NMDataComponentChanged();
}

// Null until data arrives. The index is ignored, so any index yields the one wrapper.
QSharedPointer<NMItkDataObjectWrapper> NMDataComponent::getOutput(unsigned int /*idx*/)
{
    return mDataWrapper;
}

QSharedPointer<NMItkDataObjectWrapper> NMDataComponent::getOutput(const QString& /*name*/)
{
    return mDataWrapper;
}

// Turns the input spec for this step into a component name and an output index, and checks that
// the component exists. A standing link is left alone, so the spec of another step takes effect
// only once the link has been dropped.
void NMDataComponent::linkComponents(unsigned int step, const Repository& /*repo*/)
{
    processUserID();
    if (mbLinked)
    {
        return;
    }

    if (mInputs.isEmpty())
    {
        if (mDataWrapper.isNull())
        {
            throwInvalidParameter(this, QStringLiteral("List of input specs is empty!"));
        }
        // a buffer filled directly keeps its data
        mbLinked = true;
        return;
    }

    // Steps past the end reuse the last spec: with three entries, steps 0, 1, 2 and 7 pick entries
    // 0, 1, 2 and 2.
    const int listIdx = static_cast<int>(std::min<unsigned int>(step, static_cast<unsigned int>(mInputs.size() - 1)));
    const QStringList& inputs = mInputs.at(listIdx);
    // value(0) yields an empty string for an empty entry, so a missing and a blank name end in the
    // same error.
    const QString source = inputs.value(0);
    if (source.isEmpty())
    {
        throwInvalidParameter(this, QStringLiteral("No input component defined!"));
    }

    if (source.contains(QLatin1Char(':')))
    {
        // 'abc:2' gives the name abc and index 2. 'abc:' leaves a single part, and the index keeps
        // its earlier value, 0 after initAttributes() or reset().
        const QStringList parts = source.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        mInputCompName = parts.value(0);
        if (parts.size() == 2)
        {
            bool ok = false;
            const unsigned int idx = parts.at(1).toUInt(&ok, 10);
            // Specs such as 'abc:x' or 'abc:-1' end here, as neither suffix is an unsigned number.
            if (!ok)
            {
                throwInvalidParameter(this, QStringLiteral("Failed to interpret input source parameter '%1'").arg(source));
            }
            mInputOutputIdx = idx;
        }
    }
    else
    {
        mInputCompName = source;
        mInputOutputIdx = 0;
    }

    if (mController == nullptr || mController->getComponent(mInputCompName) == nullptr)
    {
        throwInvalidParameter(this, QStringLiteral("The specified input component '%1' couldn't be found!").arg(mInputCompName));
    }
    mbLinked = true;
}

// Brings the source up to date where needed, takes its output and stores it. A source that is
// neither a buffer nor an aggregate with a process is not run; its current output is taken as it
// stands.
void NMDataComponent::fetchData(NMModelComponent* comp)
{
    if (comp == nullptr)
    {
        throwInvalidParameter(this, QStringLiteral("Retrieved input component '%1' is NULL!").arg(mInputCompName));
    }

    const Repository repo = mController != nullptr ? mController->getRepository() : Repository();
    if (qobject_cast<NMDataComponent*>(comp) != nullptr)
    {
        // a buffer fed by a buffer: the upstream one is no end of the pipe and is not run otherwise
        comp->update(repo);
    }
    else if (auto* aggr = qobject_cast<NMIterableComponent*>(comp))
    {
        // asking for the auxiliary table must not run the process again
        NMProcess* proc = aggr->getProcess();
        // If the auxiliary index is 1, the input 'abc:1' reads the table as it stands, while
        // 'abc:0' updates the aggregate first.
        if (proc != nullptr && static_cast<int>(mInputOutputIdx) != proc->getAuxDataIdx())
        {
            aggr->update(repo);
        }
    }

    QSharedPointer<NMItkDataObjectWrapper> data = comp->getOutput(mInputOutputIdx);
    if (data.isNull())
    {
        throwDataComponentError(this, NMMfwException::NMProcess_UninitialisedDataObject,
                                QStringLiteral("Input NMItkDataObjectWrapper is NULL!"));
    }

    if (itk::DataObject* img = data->getDataObject())
    {
        // the producing pipeline makes a new output on its next run; this one stays ours
        img->DisconnectPipeline();
    }
    // Comes last because it may call reset(), which clears the input name and index used above.
    this->setNthInput(0, data, QString());
}

// Records the start or end of an update as a provenance entry; without a controller or logger it
// does nothing.
void NMDataComponent::logUpdateProv(NMLogger::NMProvConcept concept)
{
    if (mController == nullptr || mController->getLogger() == nullptr)
    {
        return;
    }

    const QString hostStep = QString::number(mHostComponent != nullptr ? mHostComponent->getIterationStep() : 1u);
    const QString activityFormat = QStringLiteral("nm:%1_Update-%2");
    const QString hostActivity =
        mHostComponent != nullptr ? activityFormat.arg(mHostComponent->objectName(), hostStep) : QStringLiteral("-");
    const QString timeFormat = mController->getSetting(QStringLiteral("TimeFormat")).toString();

    // For a buffer buf in a host agg at step 3 the entry names nm:buf_Update-3, a dash,
    // nm:agg_Update-3 and the time. Without a host the step is 1 and the third item is a dash too.
    const QStringList args{activityFormat.arg(objectName(), hostStep), QStringLiteral("-"), hostActivity,
                           QDateTime::currentDateTime().toString(timeFormat)};
    QStringList attrs = mController->getProvNAttributes(this);
    mController->getLogger()->logProvN(concept, args, attrs);
}

void NMDataComponent::update(const Repository& /*repo*/)
{
    // Catches buffers that feed each other in a circle. The exception object only supplies the
    // text of the warning and is not thrown; the flag stays set for the outer call, which is still
    // working.
    if (mIsUpdating)
    {
        NMMfwException e(NMMfwException::NMModelComponent_RecursiveUpdate);
        e.setSource(objectName().toStdString());
        e.setDescription((objectName() + QStringLiteral(" is already updating itself!")).toStdString());
        if (mLogger != nullptr)
        {
            nmLogNow(mLogger, NMLogger::NM_LOG_WARN,
                     QStringLiteral("%1: %2").arg(QString::fromStdString(e.getSource()),
                                                  QString::fromStdString(e.getDescription())),
                     true);
        }
        return;
    }
    mIsUpdating = true;

    if (!mbLinked)
    {
        // The host's first step is 1, while the input specs are indexed from 0.
        const unsigned int step = mHostComponent != nullptr ? mHostComponent->getIterationStep() - 1 : 0;
        this->linkComponents(step, mController != nullptr ? mController->getRepository() : Repository());
    }

    NMModelComponent* inputComp = mController != nullptr ? mController->getComponent(mInputCompName) : nullptr;
    // Without a controller or a component of the linked name, the update ends quietly and the
    // buffer keeps what it holds.
    if (inputComp == nullptr)
    {
        // Otherwise the next update() would be refused as recursive.
        mIsUpdating = false;
        return;
    }

    logUpdateProv(NMLogger::NM_PROV_START);
    fetchData(inputComp);
    logUpdateProv(NMLogger::NM_PROV_END);
    mIsUpdating = false;
}

// Drops data and link but keeps the input specs, so a later update() can link and fetch again. It
// signals even when nothing was held.
void NMDataComponent::reset()
{
    releaseData();
    mbLinked = false;
    mIsUpdating = false;
    mInputCompName.clear();
    mInputOutputIdx = 0;
    emit NMDataComponentChanged();
}

// Finds the row whose cell in the column equals the value; on false, row is left unchanged. The
// buffer must hold a table, which tableParameter() has checked by then.
bool NMDataComponent::findRowOfValue(int column, const QString& value, qlonglong& row)
{
    otb::AttributeTable::Pointer tab = mDataWrapper->getOTBTab();
    // Row numbers start at 1 for tables whose keys start at 0, so key 0 is row 1. In other tables
    // key and row are the same.
    const auto keyToRow = [this](qlonglong key) { return mTabMinPK == 0 ? key + 1 : key; };

    if (tab->GetTableType() == otb::AttributeTable::ATTABLE_TYPE_SQLITE)
    {
        // the table binds the value and quotes the column name itself
        const std::string colName = tab->GetColumnName(column);
        // The integer nodata value doubles as the mark for 'no such row' in the check after the
        // switch.
        long long key = tab->GetIntNodata();
        switch (tab->GetColumnType(column))
        {
        case otb::AttributeTable::ATTYPE_STRING:
        {
            std::string text = value.toStdString();
            key = tab->GetRowIdx(colName, &text);
            break;
        }
        case otb::AttributeTable::ATTYPE_INT:
        {
            bool ok = false;
            const double number = value.toDouble(&ok);
            // a value with a fraction cannot equal an integer cell
            if (!ok || std::trunc(number) != number)
            {
                return false;
            }
            // '5.0' thus finds the integer 5 here, whereas the text comparison further down needs
            // the cell's exact text.
            long long intValue = static_cast<long long>(number);
            key = tab->GetRowIdx(colName, &intValue);
            break;
        }
        case otb::AttributeTable::ATTYPE_DOUBLE:
        {
            bool ok = false;
            double number = value.toDouble(&ok);
            if (!ok)
            {
                return false;
            }
            key = tab->GetRowIdx(colName, &number);
            break;
        }
        default:
            return false;
        }
        if (key == tab->GetIntNodata())
        {
            return false;
        }
        row = keyToRow(key);
        return true;
    }

    const std::string text = value.toStdString();
    // Other table types are scanned in key order, so the first match wins. The initial range, with
    // its minimum above its maximum, gives no pass at all.
    for (qlonglong key = mTabMinPK; key <= mTabMaxPK; ++key)
    {
        if (tab->GetStrValue(column, key) == text)
        {
            row = keyToRow(key);
            return true;
        }
        // Incrementing the largest key would overflow, and the loop condition could not stop it.
        if (key == std::numeric_limits<qlonglong>::max())
        {
            break;
        }
    }
    return false;
}

QVariant NMDataComponent::getModelParameter(const QString& paramSpec)
{
    return tableParameter(paramSpec, this, true);
}

// Answers 'column', 'column:row' or 'column:text' from the table of source, which may be another
// component or null. The first two give a cell, the third the number of the row holding that text.
// Failures come back as a string starting with ERROR.
QVariant NMDataComponent::tableParameter(const QString& paramSpec, NMDataComponent* source, bool withCounts)
{
    const QString errorFormat = QStringLiteral("ERROR - %1::getModelParameter(%2) - %3!");
    if (paramSpec.isEmpty())
    {
        return errorFormat.arg(objectName(), paramSpec, QStringLiteral("invalid parameter specification!"));
    }

    const QStringList parts = paramSpec.split(QLatin1Char(':'), Qt::SkipEmptyParts);

    QString reason;
    // Evaluated twice, because the update in between may bring in a table.
    const auto sourceTable = [source]() -> otb::AttributeTable::Pointer {
        return source == nullptr || source->mDataWrapper.isNull() ? nullptr : source->mDataWrapper->getOTBTab();
    };
    otb::AttributeTable::Pointer tab = sourceTable();
    if (tab.IsNull())
    {
        try
        {
            this->update(mController != nullptr ? mController->getRepository() : Repository());
        }
        catch (const NMMfwException& e)
        {
            // parameter requests answer, they never throw
            if (mLogger != nullptr)
            {
                nmLogNow(mLogger, NMLogger::NM_LOG_ERROR, QString::fromLatin1(e.what()));
            }
        }
        tab = sourceTable();
        if (tab.IsNull())
        {
            reason = QStringLiteral("ERROR - no parameter table found!");
        }
    }

    const QString first = parts.value(0);
    // Tested before the column lookup, so with counts enabled these words win over a column of the
    // same name. A missing table counts as 0 instead of giving an error.
    if (withCounts && first.compare(QLatin1String("rowcount"), Qt::CaseInsensitive) == 0)
    {
        return QVariant(static_cast<qlonglong>(tab.IsNull() ? 0 : tab->GetNumRows()));
    }
    if (withCounts && first.compare(QLatin1String("columncount"), Qt::CaseInsensitive) == 0)
    {
        return QVariant(tab.IsNull() ? 0 : tab->GetNumCols());
    }

    const int column = tab.IsNull() ? -1 : tab->ColumnExists(first.toStdString());
    if (column < 0)
    {
        if (reason.isEmpty())
        {
            reason = QStringLiteral("couldn't find column '%1'!").arg(first);
        }
        // What is no column may still be a property the base class knows. If that fails too, its
        // error is replaced by one that tells whether the table or the column was missing.
        const QVariant prop = NMModelComponent::getModelParameter(paramSpec);
        if (!prop.isValid() || (prop.type() == QVariant::String && prop.toString().startsWith(QLatin1String("ERROR"))))
        {
            return errorFormat.arg(objectName(), paramSpec, reason);
        }
        return prop;
    }

    qlonglong row = 1;
    const QString rowText = parts.size() == 2 ? parts.at(1) : QString::number(row);
    bool isNumber = true;
    if (parts.size() == 2)
    {
        row = rowText.toLongLong(&isNumber, 10);
    }

    const QString invalidRow = QStringLiteral("ERROR - %1::getModelParameter(%2): invalid row number: %3")
                                   .arg(objectName(), paramSpec, rowText);
    // Text that is no whole number is searched for in the column, and the answer is the row
    // number, not a cell.
    if (!isNumber)
    {
        if (!source->findRowOfValue(column, rowText, row))
        {
            return invalidRow;
        }
        return QVariant(row);
    }

    // Reverses the shift in findRowOfValue(): with keys 0 to 9, row 1 reads key 0 and row 10 key
    // 9, while rows 0 and 11 are refused. The range is that of source, whose table is read, not
    // this component's.
    const qlonglong key = source->mTabMinPK == 0 ? row - 1 : row;
    if (key < source->mTabMinPK || key > source->mTabMaxPK)
    {
        return invalidRow;
    }
    switch (tab->GetColumnType(column))
    {
    case otb::AttributeTable::ATTYPE_INT:
        return QVariant(static_cast<qlonglong>(tab->GetIntValue(column, key)));
    case otb::AttributeTable::ATTYPE_DOUBLE:
        return QVariant(tab->GetDblValue(column, key));
    case otb::AttributeTable::ATTYPE_STRING:
        return QVariant(QString::fromStdString(tab->GetStrValue(column, key)));
    // A column of another type gives an invalid QVariant, not an error text.
    default:
        return QVariant();
    }
}
