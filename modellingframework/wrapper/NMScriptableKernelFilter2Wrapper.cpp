/*
 * Runs a kernel script over images through a typed filter chosen by input and output pixel type.
 * Construction and the kernel checks come from NMKernelProcess, and the pixel pair helpers forward
 * the rest to the typed class. One output index, mAuxDataIdx, is answered by this object itself
 * with a table.
 */
#include "NMScriptableKernelFilter2Wrapper.h"

#include <utility>

#include "otbAttributeTable.h"

#include "NMProcess.txx"
#include "NMScriptableKernelFilter2Wrapper_Internal.h"

NMScriptableKernelFilter2Wrapper::NMScriptableKernelFilter2Wrapper(QObject* parent)
    : NMKernelProcess(parent, QStringLiteral("NMScriptableKernelFilter2Wrapper"))
{
}

NMScriptableKernelFilter2Wrapper::~NMScriptableKernelFilter2Wrapper() = default;

// specified: each setter stores the value and announces it, also when it is unchanged
void NMScriptableKernelFilter2Wrapper::setOutputVarName(QStringList name)
{
    mOutputVarName = std::move(name);
    emit nmChanged();
}

void NMScriptableKernelFilter2Wrapper::instantiateObject()
{
    instantiatePixelPair<NMScriptableKernelFilter2Wrapper_Internal>();
}

void NMScriptableKernelFilter2Wrapper::setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input,
                                                   const QString& name)
{
    // the filter would drop it, and the script would then miss the name without a hint
    setPixelPairInput<NMScriptableKernelFilter2Wrapper_Internal>(idx, input, name, QStringLiteral("the kernel script"));
}

QSharedPointer<NMItkDataObjectWrapper> NMScriptableKernelFilter2Wrapper::getOutput(unsigned int idx)
{
    // This index has to be tested first, because its table is held in mAuxTab and is returned
    // without an image.
    if (static_cast<int>(idx) == mAuxDataIdx)
    {
        return wrapOutput(nullptr, mAuxTab);
    }
    return getPixelPairOutput<NMScriptableKernelFilter2Wrapper_Internal>(idx);
}

void NMScriptableKernelFilter2Wrapper::setRAT(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input)
{
    // Comes before the table is handed to the filter, so that a refused one never gets there.
    refuseUnreadTable(idx, input);
    setPixelPairTable<NMScriptableKernelFilter2Wrapper_Internal>(idx, input);
}

void NMScriptableKernelFilter2Wrapper::linkParameters(unsigned int step, const Repository& repo)
{
    // No result is used here, so only an exception from this check can stop the linking below.
    checkKernelShape();
    linkPixelPairParameters<NMScriptableKernelFilter2Wrapper_Internal>(this, step, repo);
}
