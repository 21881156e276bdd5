/*
 * Holds the window, script, nodata and thread settings of a kernel process and turns them into
 * checked values for one step. The setters store the raw lists; the functions for radius, text and
 * nodata fetch the step's value by property name through getParameter, check or trim it, record it
 * in the provenance and fill the caller's variable. When getParameter gives an invalid variant
 * they return false and leave that variable as it was. The nodata check reads
 * mOutputComponentType, so the output pixel type has to be set before it runs.
 */
#include "NMKernelProcess.h"

#include <cmath>
#include <utility>

#include <QThread>

#include "NMEnumeratedValue.h"
#include "NMItkDataObjectWrapper.h"
#include "otbAttributeTable.h"
#include "nmNoData.h"

NMKernelProcess::NMKernelProcess(QObject* parent, const QString& name) : NMProcess(nullptr)
{
    setParent(parent);
    setObjectName(name);
    mParameterHandling = NM_USE_UP;
    mKernelShapeType = QStringLiteral("RECTANGULAR");
    mKernelShapeEnum = QStringList{QStringLiteral("RECTANGULAR"), QStringLiteral("CIRCULAR")};
    const int ideal = QThread::idealThreadCount();
    // A negative count becomes 1 before the cast, since -1 as a 32-bit unsigned number would ask
    // for 4294967295 threads.
    mNumThreads = ideal < 0 ? 1u : static_cast<unsigned int>(ideal);

    mAuxDataIdx = 1;
    mInputNumBands = mOutputNumBands = 1;
    mOutputNumDimensions = 2;
    mInputComponentType = mOutputComponentType = otb::ImageIOBase::FLOAT;

    // Pairs each property name with a second name, such as Radius with KernelRadius. The step
    // functions below look values up by the property name, so getParameter is called with Radius,
    // not KernelRadius.
    mUserProperties.clear();
    mUserProperties.insert(QStringLiteral("NMInputComponentType"), QStringLiteral("InputPixelType"));
    mUserProperties.insert(QStringLiteral("NMOutputComponentType"), QStringLiteral("OutputPixelType"));
    mUserProperties.insert(QStringLiteral("OutputNumDimensions"), QStringLiteral("NumDimensions"));
    mUserProperties.insert(QStringLiteral("Radius"), QStringLiteral("KernelRadius"));
    mUserProperties.insert(QStringLiteral("KernelShapeType"), QStringLiteral("KernelShape"));
    mUserProperties.insert(QStringLiteral("InitScript"), QStringLiteral("InitScript"));
    mUserProperties.insert(QStringLiteral("KernelScript"), QStringLiteral("KernelScript"));
    mUserProperties.insert(QStringLiteral("Nodata"), QStringLiteral("NodataValue"));
    mUserProperties.insert(QStringLiteral("NumThreads"), QStringLiteral("NumThreads"));
}

// specified: each setter stores the value and announces it, also when it is unchanged
void NMKernelProcess::setRadius(QList<QStringList> radius)
{
    mRadius = std::move(radius);
    emit nmChanged();
}

void NMKernelProcess::setKernelScript(QStringList script)
{
    mKernelScript = std::move(script);
    emit nmChanged();
}

void NMKernelProcess::setInitScript(QStringList script)
{
    mInitScript = std::move(script);
    emit nmChanged();
}

void NMKernelProcess::setKernelShapeType(QString shape)
{
    mKernelShapeType = std::move(shape);
    emit nmChanged();
}

void NMKernelProcess::setNodata(QStringList nodata)
{
    mNodata = std::move(nodata);
    emit nmChanged();
}

void NMKernelProcess::setNumThreads(unsigned int numThreads)
{
    mNumThreads = numThreads;
    emit nmChanged();
}

void NMKernelProcess::checkKernelShape()
{
    const QVariant shape = getParameter(QStringLiteral("KernelShapeType"));
    // An invalid variant means that this step has no shape to check, which is no error here; a
    // shape that is given must be in mKernelShapeEnum.
    if (shape.isValid())
    {
        NMCheckEnumerated(hostName(), QStringLiteral("KernelShapeType"), shape.toString(), mKernelShapeEnum);
    }
}

bool NMKernelProcess::stepRadius(unsigned int numDims, std::vector<int>& radius)
{
    const QVariant value = getParameter(QStringLiteral("Radius"));
    if (!value.isValid())
    {
        return false;
    }
    const QStringList elements = value.toStringList();
    // Starting from zeros turns an empty list into radius 0 in each dimension: in two dimensions
    // {0, 0}, a window of the pixel alone.
    radius.assign(numDims, 0);
    for (int i = 0; i < elements.size(); ++i)
    {
        bool ok = false;
        const int r = elements.at(i).toInt(&ok, 10);
        // a negative radius would wrap round to a window of astronomic size
        if (!ok || r < 0)
        {
            refuseValue(QStringLiteral("Radius"));
        }
        // Surplus elements are checked like the others but not stored: in two dimensions the list
        // 3, 4, 5 gives {3, 4}, while 3, 4, x is refused.
        if (static_cast<unsigned int>(i) < numDims)
        {
            radius[static_cast<std::size_t>(i)] = r;
        }
    }
    // no radius means no neighbourhood; a partial one is a mistake, not a shape
    if (!elements.isEmpty() && static_cast<unsigned int>(elements.size()) < numDims)
    {
        throwError(NMMfwException::NMProcess_InvalidParameter,
                   invalidValueText(QStringLiteral("Radius"))
                       + QStringLiteral(" It needs %1 values, one per dimension, but has %2.")
                             .arg(numDims)
                             .arg(elements.size()));
    }
    // Comes after the checks, so a refused radius is not recorded; surplus elements do appear in
    // the record.
    addRunTimeParaProvN(QStringLiteral("nm:Radius=\"%1\"").arg(elements.join(QLatin1Char(' '))));
    return true;
}

bool NMKernelProcess::stepText(const char* property, TextForm form, std::string& text)
{
    const QVariant value = getParameter(QLatin1String(property));
    if (!value.isValid())
    {
        return false;
    }
    // For the text "a = 1;", a line break and "  b = 2; ", Simplified gives one line with single
    // blanks, "a = 1; b = 2;", while Trimmed removes only the last blank and keeps the line break.
    // A script with line comments therefore needs Trimmed or AsIs. The provenance records the text
    // in the chosen form, just as the caller gets it.
    const QString stepValue = form == TextForm::Simplified ? value.toString().simplified()
                              : form == TextForm::Trimmed  ? value.toString().trimmed()
                                                           : value.toString();
    addRunTimeParaProvN(QStringLiteral("nm:%1=\"%2\"").arg(QLatin1String(property), stepValue));
    text = stepValue.toStdString();
    return true;
}

// The caller's nodata is overwritten by the parsing, before the range check, so its content counts
// only when the function returns true.
bool NMKernelProcess::stepNodata(double& nodata)
{
    const QVariant value = getParameter(QStringLiteral("Nodata"));
    if (!value.isValid())
    {
        return false;
    }
    const QString text = value.toString().trimmed();
    bool ok = false;
    nodata = text.toDouble(&ok);
    // specified: a text that is no number, the empty one of an empty list included
    if (!ok)
    {
        refuseValue(QStringLiteral("Nodata"));
    }
    // specified: the value is converted to the output pixel type, an integer type dropping its
    // fraction; a value beyond the type's range would be written as another one, which then
    // means nodata
    if (!NMPixelTypeHolds(mOutputComponentType, std::trunc(nodata)))
    {
        // Only the whole part was tested: with an 8-bit unsigned output type, 255.7 passes as 255,
        // while 256 ends here.
        throwError(NMMfwException::NMProcess_InvalidParameter,
                   invalidValueText(QStringLiteral("Nodata"))
                       + QStringLiteral(" The output pixel type %1 cannot hold %2.")
                             .arg(NMItkDataObjectWrapper::getComponentTypeString(getOutputNMComponentType()), text));
    }
    addRunTimeParaProvN(QStringLiteral("nm:Nodata=\"%1\"").arg(value.toString()));
    return true;
}

// Keeps the order of getInputUserIDs, so a name's position is its input's index; refuseUnreadTable
// looks names up in the same way.
std::vector<std::string> NMKernelProcess::stepInputNames(unsigned int step)
{
    const QStringList names = getInputUserIDs(step);
    addRunTimeParaProvN(QStringLiteral("nm:InputNames=\"%1\"").arg(names.join(QLatin1Char(' '))));

    std::vector<std::string> result;
    for (const QString& name : names)
    {
        result.push_back(name.toStdString());
    }
    return result;
}

void NMKernelProcess::refuseUnreadTable(unsigned int idx, const QSharedPointer<NMItkDataObjectWrapper>& input)
{
    // Lets everything pass but a table alone without columns: a null input, one with a data
    // object, one without a table and a table with at least one column all return. The order of
    // the tests matters, as the null tests guard the pointers that later ones follow.
    if (input.isNull() || input->getDataObject() != nullptr || input->getOTBTab().IsNull() ||
        input->getOTBTab()->GetNumCols() > 0)
    {
        return;
    }
    // The step is not passed in, so mStepIndex must already be that of the step being linked, or
    // the message would name another step's input.
    const QStringList names = getInputUserIDs(mStepIndex);
    // An index beyond the names falls back to its number: with two names, input 2 is called L2.
    const QString name = static_cast<int>(idx) < names.size() ? names.at(static_cast<int>(idx))
                                                              : QStringLiteral("L%1").arg(idx);
    throwError(NMMfwException::NMProcess_InvalidInput,
               QStringLiteral("The table '%1' holds no columns: it has not been read! A TableReader's table reaches "
                              "a kernel script through a DataBuffer that reads it before the script runs.")
                   .arg(name));
}
