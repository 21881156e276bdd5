/*
 * Evaluates a map expression over images and table columns, with one output image per
 * comma-separated part. Creating the filter, connecting inputs and fetching outputs go through
 * base class templates that work with the typed class for the current pixel type and dimension
 * count. linkParameters passes the step on to that typed class, and stepValues gathers the step's
 * output names, expression and inputs in one StepValues. Outputs are reached by number or by name,
 * and requests for the aux table are answered before the filter is asked.
 */
#include "NMRATBandMathImageFilterWrapper.h"

#include "NMModelController.h"
#include "NMProcess.txx"
#include "NMRATBandMathImageFilterWrapper_Internal.h"
#include "NMSequentialIterComponent.h"

NMRATBandMathImageFilterWrapper::NMRATBandMathImageFilterWrapper(QObject* parent)
    : NMProcess(nullptr), mUseTableColumnCache(false)
{
    setParent(parent);
    setObjectName(tr("NMRATBandMathImageFilterWrapper"));
    mInputComponentType = mOutputComponentType = otb::ImageIOBase::FLOAT;
    mInputNumBands = mOutputNumBands = 1;
    mInputNumDimensions = mOutputNumDimensions = 2;
    mParameterHandling = NM_USE_UP;

    // Only the input's pixel type and dimension count are listed, as PixelType and NumDimensions,
    // because the outputs take the input pixel type. NumExpressions has no entry, as stepValues
    // counts the parts of the expression itself.
    mUserProperties.clear();
    mUserProperties.insert(QStringLiteral("NMInputComponentType"), QStringLiteral("PixelType"));
    mUserProperties.insert(QStringLiteral("InputNumDimensions"), QStringLiteral("NumDimensions"));
    mUserProperties.insert(QStringLiteral("InputTables"), QStringLiteral("InputTables"));
    mUserProperties.insert(QStringLiteral("UserOutputNames"), QStringLiteral("OutputNames"));
    mUserProperties.insert(QStringLiteral("MapExpressions"), QStringLiteral("MapExpressions"));
    mUserProperties.insert(QStringLiteral("UseTableColumnCache"), QStringLiteral("UseTableColumnCache"));
}

NMRATBandMathImageFilterWrapper::~NMRATBandMathImageFilterWrapper() = default;

// An empty text gives 0 and "a,,b" gives 2; "a, " also gives 2, because the blank after the comma
// is a part.
unsigned int NMRATBandMathImageFilterWrapper::countExpressions(const QString& expression)
{
    // specified: every comma counts, those between a function's arguments too; parts of no
    // characters are dropped, parts of blanks are parts
    return static_cast<unsigned int>(expression.split(QLatin1Char(','), Qt::SkipEmptyParts).size());
}

void NMRATBandMathImageFilterWrapper::instantiateObject()
{
    instantiateTyped<NMRATBandMathImageFilterWrapper_Internal>();
}

void NMRATBandMathImageFilterWrapper::setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input,
                                                  const QString& name)
{
    setTypedInput<NMRATBandMathImageFilterWrapper_Internal>(idx, input, name, QStringLiteral("MapAlgebra"));
}

QSharedPointer<NMItkDataObjectWrapper> NMRATBandMathImageFilterWrapper::getOutput(unsigned int idx)
{
    if (static_cast<int>(idx) == mAuxDataIdx)
    {
        return wrapOutput(nullptr, mAuxTab);
    }
    return getTypedOutput<NMRATBandMathImageFilterWrapper_Internal>(idx);
}

QSharedPointer<NMItkDataObjectWrapper> NMRATBandMathImageFilterWrapper::getOutput(const QString& name)
{
    if (name == QLatin1String("AuxTab"))
    {
        return wrapOutput(nullptr, mAuxTab);
    }
    // Looking up a name needs the filter, so before it is initialised the result is a null
    // pointer; the aux table above does not depend on it.
    if (!mbIsInitialised)
    {
        return QSharedPointer<NMItkDataObjectWrapper>();
    }
    int idx = -1;
    // The typed class for the current pixel type and dimension count turns the name into a number,
    // and idx stays -1 unless it finds one. The number then goes straight to getTypedOutput, not
    // to getOutput(idx), so a named output whose number equals mAuxDataIdx still gives its image
    // and not the aux table.
    dispatchTyped<NMRATBandMathImageFilterWrapper_Internal>(
        [&](auto typed) { idx = decltype(typed)::Type::outputIndex(mOtbProcess, name); });
    // an unknown name gives a wrapper without image, as a number beyond the outputs does
    return getTypedOutput<NMRATBandMathImageFilterWrapper_Internal>(idx < 0 ? 4294967294u
                                                                             : static_cast<unsigned int>(idx));
}

void NMRATBandMathImageFilterWrapper::linkParameters(unsigned int step, const Repository& repo)
{
    linkTypedParameters<NMRATBandMathImageFilterWrapper_Internal>(this, step, repo);
}

// Works in a fixed order: output names, expression, then the inputs, since the choice of table
// columns needs the expression text. Provenance entries are added along the way, so a step that
// throws at a later input has already recorded the earlier values.
bool NMRATBandMathImageFilterWrapper::stepValues(unsigned int step, const Repository& repo, StepValues& values)
{
    const QVariant outputNames = getParameter(QStringLiteral("UserOutputNames"));
    if (!outputNames.isValid())
    {
        return false;
    }
    const QStringList names = outputNames.toStringList();
    for (const QString& name : names)
    {
        values.outputNames.push_back(name.toStdString());
    }
    addRunTimeParaProvN(QStringLiteral("nm:UserOutputNames=\"%1\"").arg(names.join(QLatin1Char(' '))));

    const QVariant expressionValue = getParameter(QStringLiteral("MapExpressions"));
    // Unlike missing output names, which make the function return false, a missing expression
    // fails the step, as there would be nothing to compute.
    if (!expressionValue.isValid())
    {
        throwError(NMMfwException::NMProcess_MissingParameter,
                   QStringLiteral("NMRATBandMathImageWrapper: No map expression specified!"));
    }
    const QString expression = expressionValue.toString();
    values.expression = expression.toStdString();
    addRunTimeParaProvN(QStringLiteral("nm:MapExpression=\"%1\"").arg(expression));
    // The count comes from this step's expression and not from the NumExpressions property, so the
    // number of outputs follows the text that is evaluated.
    values.numExpressions = countExpressions(expression);
    addRunTimeParaProvN(QStringLiteral("nm:NumExpressions=\"%1\"").arg(values.numExpressions));
    addRunTimeParaProvN(QStringLiteral("nm:UseTableColumnCache=\"%1\"")
                            .arg(mUseTableColumnCache ? QStringLiteral("yes") : QStringLiteral("no")));

    NMModelController* ctrl = getModelController();
    if (ctrl == nullptr)
    {
        throwError(NMMfwException::NMModelController_UnregisteredModelComponent,
                   QStringLiteral("no ModelController available!\n"));
    }
    const int listIdx = mapHostIndexToPolicyIndex(static_cast<unsigned short>(step),
                                                  static_cast<unsigned short>(mInputComponents.size()));
    // Guards the access to the list below. With no input lists at all the size is 0 and the
    // function returns here, with names and expression filled in and no inputs.
    if (listIdx >= mInputComponents.size())
    {
        return true;
    }

    // every specification keeps its place, as the images do when the inputs are linked, so
    // that names and tables stay with their images also when an input is skipped
    const QStringList specs = mInputComponents.at(listIdx);
    for (int pos = 0; pos < specs.size(); ++pos)
    {
        const QString compName = ctrl->getComponentNameFromInputSpec(specs.at(pos));
        NMModelComponent* comp = ctrl->getComponent(compName);
        if (comp == nullptr)
        {
            throwError(NMMfwException::NMModelController_UnregisteredModelComponent,
                       QStringLiteral("couldn't find ") + compName + QStringLiteral("'!\n"));
        }
        auto* seq = qobject_cast<NMSequentialIterComponent*>(comp);
        // The iteration count is asked for with a number starting at 1, so list 0 asks for 1. An
        // iterating component with no iterations is passed over before it is linked; for other
        // components the cast gives null and they go on.
        if (seq != nullptr && seq->evalNumIterationsExpression(static_cast<unsigned int>(listIdx) + 1) == 0)
        {
            continue;
        }
        // Linking must come before the output is fetched, so that the table read below is the one
        // the component provides for this step.
        comp->linkComponents(step, repo);
        const QSharedPointer<NMItkDataObjectWrapper> output = ctrl->getOutputFromSource(specs.at(pos));
        // An input without output is left out entirely, so its UserID is not demanded either.
        if (output.isNull())
        {
            continue;
        }

        // Stores the place in the specification list, not in values.inputs: if the second of three
        // inputs is skipped, the entries carry positions 0 and 2. The table may be null for an
        // image without one; the input is still kept for its name, with no columns.
        StepInput input{static_cast<unsigned int>(pos), output->getOTBTab(), {}, {}};
        if (input.table.IsNotNull())
        {
            QStringList used;
            for (int c = 0; c < input.table->GetNumCols(); ++c)
            {
                const QString column = QString::fromStdString(input.table->GetColumnName(c));
                // This is a plain substring test that ignores letter case: for the expression
                // "lu__Area * 2" both a column "area" and a column "are" are picked. The list can
                // thus hold columns the formula does not use, but it misses none that it mentions.
                if (expression.contains(column, Qt::CaseInsensitive))
                {
                    input.columns.push_back(column.toStdString());
                    used << column;
                }
            }
            if (!used.isEmpty())
            {
                addRunTimeParaProvN(
                    QStringLiteral("nm:TableColumns-%1=\"%2\"").arg(pos).arg(used.join(QLatin1Char(' '))));
            }
        }
        const QString userID = comp->getUserID();
        // Checked only for inputs that are kept. The expression refers to pixels and columns by
        // this ID, so an input without one could not be addressed.
        if (userID.isEmpty())
        {
            throwError(NMMfwException::NMProcess_InvalidParameter,
                       QStringLiteral("'") + compName + QStringLiteral("'") + QStringLiteral(" Missing UserID!"));
        }
        input.name = userID.toStdString();
        addRunTimeParaProvN(QStringLiteral("nm:InputUserID-%1=\"%2\"").arg(pos).arg(userID));
        values.inputs.push_back(std::move(input));
    }
    return true;
}
