/*
 * Binds the shared kernel process to the JavaScript kernel filter: filter creation, inputs, the
 * image output, tables and parameters go through base class templates that are given
 * NMJSKernelFilterWrapper_Internal as the typed class. The code here adds the checks that run
 * ahead of a table or the parameters, and the choice between image and aux table.
 */
#include "NMJSKernelFilterWrapper.h"

#include "otbAttributeTable.h"

#include "NMJSKernelFilterWrapper_Internal.h"
#include "NMProcess.txx"

NMJSKernelFilterWrapper::NMJSKernelFilterWrapper(QObject* parent)
    : NMKernelProcess(parent, QStringLiteral("NMJSKernelFilterWrapper"))
{
}

NMJSKernelFilterWrapper::~NMJSKernelFilterWrapper() = default;

void NMJSKernelFilterWrapper::instantiateObject()
{
    instantiatePixelPair<NMJSKernelFilterWrapper_Internal>();
}

void NMJSKernelFilterWrapper::setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input,
                                          const QString& name)
{
    // the filter would drop it, and the script would then miss the name without a hint
    setPixelPairInput<NMJSKernelFilterWrapper_Internal>(idx, input, name, QStringLiteral("the JavaScript kernel"));
}

QSharedPointer<NMItkDataObjectWrapper> NMJSKernelFilterWrapper::getOutput(unsigned int idx)
{
    if (static_cast<int>(idx) == mAuxDataIdx)
    {
        return wrapOutput(nullptr, mAuxTab);
    }
    // With mAuxDataIdx at 1, index 0 gives the image, 1 the table wrapper above, and 2 a null
    // pointer without asking the filter.
    return idx == 0 ? getPixelPairOutput<NMJSKernelFilterWrapper_Internal>(idx)
                    : QSharedPointer<NMItkDataObjectWrapper>();
}

void NMJSKernelFilterWrapper::setRAT(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input)
{
    refuseUnreadTable(idx, input);
    setPixelPairTable<NMJSKernelFilterWrapper_Internal>(idx, input);
}

void NMJSKernelFilterWrapper::linkParameters(unsigned int step, const Repository& repo)
{
    // Throws for an unknown shape before the parameters are applied to the filter.
    checkKernelShape();
    linkPixelPairParameters<NMJSKernelFilterWrapper_Internal>(this, step, repo);
}
