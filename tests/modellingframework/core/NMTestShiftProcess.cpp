/*
 * Runs a filter whose pixel type is known only at run time: dispatch() picks the typed helper for
 * the input type and output dimension and hands it to a generic lambda, which works on the shared
 * mOtbProcess. instantiateObject() has to come first, since images, outputs and parameters reach
 * the filter only once mbIsInitialised is set. Inputs and tables are recorded either way.
 */
#include "NMTestShiftProcess.h"

#include <utility>

#include "NMTestShiftProcess_Internal.h"
#include "nmPixelTypes.h"
#include "otbAttributeTable.h"

NMTestShiftProcess::NMTestShiftProcess(QObject* parent) : NMProcess(parent)
{
    setObjectName(QStringLiteral("NMTestShiftProcess"));
    mAuxDataIdx = 1;
}

template <class TFunc>
bool NMTestShiftProcess::dispatch(TFunc&& func)
{
    return NMDispatchPixelType<NMTestShiftProcess_Internal>(mInputComponentType, mOutputNumDimensions,
                                                            std::forward<TFunc>(func));
}

void NMTestShiftProcess::instantiateObject()
{
    if (mbIsInitialised)
    {
        return;
    }
    // Counts attempts: when dispatch() returns false, the process stays uninitialised and the next
    // call tries and counts again.
    ++instantiateCount;
    mbIsInitialised = dispatch([&](auto typed) { decltype(typed)::Type::createInstance(mOtbProcess, mInputNumBands); });
}

void NMTestShiftProcess::setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input, const QString& name)
{
    received << Received{QStringLiteral("image"), idx, name, input};
    if (!mbIsInitialised)
    {
        return;
    }
    dispatch([&](auto typed) {
        // The lambda's argument serves only as a type tag; decltype(typed)::Type is the helper
        // class for the chosen pixel type and dimension.
        decltype(typed)::Type::setNthInput(mOtbProcess, mInputNumBands, idx, input->getDataObject(), name);
    });
}

void NMTestShiftProcess::setRAT(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input)
{
    received << Received{QStringLiteral("table"), idx, QString(), input};
}

QSharedPointer<NMItkDataObjectWrapper> NMTestShiftProcess::getOutput(unsigned int idx)
{
    // Tested before the initialised check, so the table can be fetched without a filter. With the
    // default of 1, index 1 gives a wrapper that has a table but no image.
    if (static_cast<int>(idx) == mAuxDataIdx)
    {
        auto aux = QSharedPointer<NMItkDataObjectWrapper>::create(nullptr, nullptr, mOutputComponentType,
                                                                  mOutputNumDimensions, mOutputNumBands);
        aux->setOTBTab(mAuxTab);
        return aux;
    }
    if (!mbIsInitialised)
    {
        return QSharedPointer<NMItkDataObjectWrapper>();
    }
    itk::DataObject* img = nullptr;
    dispatch([&](auto typed) { img = decltype(typed)::Type::getOutput(mOtbProcess, mInputNumBands, idx); });
    return QSharedPointer<NMItkDataObjectWrapper>::create(nullptr, img, mOutputComponentType, mOutputNumDimensions,
                                                          mOutputNumBands);
}

QSharedPointer<NMItkDataObjectWrapper> NMTestShiftProcess::getOutput(const QString& name)
{
    requestedOutputNames << name;
    // The name is only recorded; whichever is asked for, the result is output 0.
    return getOutput(0u);
}

otb::AttributeTable* NMTestShiftProcess::auxTable() const
{
    return mAuxTab.GetPointer();
}

void NMTestShiftProcess::linkParameters(unsigned int /*step*/, const Repository& /*repo*/)
{
    if (!mbIsInitialised)
    {
        return;
    }
    const QVariant shift = getParameter(QStringLiteral("Shift"));
    // Without a value for Shift the filter keeps the shift it has, and no provenance entry is
    // added. A value of 5 is set as 5.0 and noted as nm:Shift="5".
    if (!shift.isValid() || shift.toString().isEmpty())
    {
        return;
    }
    dispatch([&](auto typed) { decltype(typed)::Type::setShift(mOtbProcess, shift.toDouble()); });
    addRunTimeParaProvN(QStringLiteral("nm:Shift=\"%1\"").arg(shift.toString()));
}
