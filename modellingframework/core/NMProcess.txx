#ifndef NMPROCESS_TXX
#define NMPROCESS_TXX

#include "NMProcess.h"

#include <type_traits>
#include <utility>
#include <vector>

#include "nmParameterNumbers.h"
#include "nmPixelTypes.h"
#include "otbAttributeTable.h"

namespace nmprocess_detail
{
// whether typed operations carry the filter's tables
template <class TTyped, class = void>
struct NMGivesTables : std::false_type
{
};

template <class TTyped>
struct NMGivesTables<TTyped, std::void_t<decltype(&TTyped::getRAT)>> : std::true_type
{
};
} // namespace nmprocess_detail

template <class T>
bool NMProcess::stepNumbers(const char* property, std::vector<T>& values, QString& refusal)
{
    const QVariant value = getParameter(QLatin1String(property));
    if (!value.isValid())
    {
        return false;
    }
    std::vector<T> numbers;
    if (!NMParameterNumbers(value.toStringList(), false, numbers))
    {
        refusal = invalidValueText(QLatin1String(property));
        return false;
    }
    values = std::move(numbers);
    return true;
}

template <class T>
bool NMProcess::nextStepNumbers(const char* property, std::vector<T>& values, QString& refusal, int propertyLine,
                                int& line)
{
    if (!refusal.isEmpty())
    {
        return false;
    }
    if (stepNumbers(property, values, refusal))
    {
        return true;
    }
    if (!refusal.isEmpty())
    {
        line = propertyLine;
    }
    return false;
}

template <template <class, class, unsigned int> class TTyped, class TFunc>
bool NMProcess::dispatchPixelPair(TFunc&& func)
{
    return NMDispatchPixelTypePair<TTyped>(mInputComponentType, mOutputComponentType, pixelPairDimensions(),
                                           std::forward<TFunc>(func));
}

template <template <class, class, unsigned int> class TTyped>
void NMProcess::instantiatePixelPair()
{
    if (mbIsInitialised)
    {
        return;
    }
    mOtbProcess = nullptr;
    dispatchPixelPair<TTyped>(
        [&](auto typed) { decltype(typed)::Type::createInstance(mOtbProcess, mInputNumBands); });
    // specified: types without a filter raise nothing here; update() reports the missing filter
    mbIsInitialised = NMDispatchPixel(mInputComponentType, [](auto) {});
}

template <template <class, class, unsigned int> class TTyped>
void NMProcess::setPixelPairInput(unsigned int idx, const QSharedPointer<NMItkDataObjectWrapper>& input,
                                  const QString& name, const QString& taker, const QString& kind)
{
    setPixelPairInput<TTyped>(idx, idx, mInputComponentType, input, name, taker, kind);
}

template <template <class, class, unsigned int> class TTyped>
void NMProcess::setPixelPairInput(unsigned int idx, unsigned int slot, otb::ImageIOBase::IOComponentType type,
                                  const QSharedPointer<NMItkDataObjectWrapper>& input, const QString& name,
                                  const QString& taker, const QString& kind)
{
    if (!mbIsInitialised || mOtbProcess.IsNull())
    {
        return;
    }
    itk::DataObject* object = input.isNull() ? nullptr : input->getDataObject();
    bool connected = false;
    dispatchPixelPair<TTyped>([&](auto typed) {
        connected = decltype(typed)::Type::setNthInput(mOtbProcess, mInputNumBands, slot, object, name);
    });
    if (!connected)
    {
        // the filter would drop it or run without it and fail with ITK's words only
        throwInputRefused(idx, name, pixelPairInputDimensions(), type, taker, kind,
                          input.isNull() ? mInputNumBands : input->getNumBands());
    }
}

template <template <class, class, unsigned int> class TTyped>
QSharedPointer<NMItkDataObjectWrapper> NMProcess::getPixelPairOutput(unsigned int idx)
{
    if (!mbIsInitialised || (mOtbProcess.IsNotNull() && idx >= mOtbProcess->GetNumberOfIndexedOutputs()))
    {
        return QSharedPointer<NMItkDataObjectWrapper>();
    }
    itk::DataObject* image = nullptr;
    dispatchPixelPair<TTyped>(
        [&](auto typed) { image = decltype(typed)::Type::getOutput(mOtbProcess, mInputNumBands, idx); });
    return wrapOutput(image, nullptr);
}

template <template <class, class, unsigned int> class TTyped>
void NMProcess::setPixelPairTable(unsigned int idx, const QSharedPointer<NMItkDataObjectWrapper>& input)
{
    if (!mbIsInitialised)
    {
        return;
    }
    itk::SmartPointer<otb::AttributeTable> table = input.isNull() ? nullptr : input->getOTBTab();
    dispatchPixelPair<TTyped>(
        [&](auto typed) { decltype(typed)::Type::setRAT(mOtbProcess, mInputNumBands, idx, table); });
}

template <template <class, class, unsigned int> class TTyped>
QSharedPointer<NMItkDataObjectWrapper> NMProcess::getPixelPairOutputWithTable(unsigned int idx)
{
    QSharedPointer<NMItkDataObjectWrapper> out = getPixelPairOutput<TTyped>(idx);
    // without a filter the output holds neither image nor table
    const QSharedPointer<NMItkDataObjectWrapper> table = getPixelPairTable<TTyped>(idx);
    if (!out.isNull() && !table.isNull())
    {
        out->setOTBTab(table->getOTBTab());
    }
    return out;
}

template <template <class, class, unsigned int> class TTyped>
QSharedPointer<NMItkDataObjectWrapper> NMProcess::getPixelPairTable(unsigned int idx)
{
    if (!mbIsInitialised || mOtbProcess.IsNull())
    {
        return QSharedPointer<NMItkDataObjectWrapper>();
    }
    itk::SmartPointer<otb::AttributeTable> table;
    dispatchPixelPair<TTyped>(
        [&](auto typed) { table = decltype(typed)::Type::getRAT(mOtbProcess, mInputNumBands, idx); });
    return wrapOutput(nullptr, table);
}

template <template <class, class, unsigned int> class TTyped, class TProcess>
void NMProcess::linkPixelPairParameters(TProcess* proc, unsigned int step, const Repository& repo)
{
    if (!mbIsInitialised)
    {
        return;
    }
    dispatchPixelPair<TTyped>([&](auto typed) {
        decltype(typed)::Type::internalLinkParameters(mOtbProcess, mInputNumBands, proc, step, repo);
    });
}

template <template <class, unsigned int> class TTyped, class TFunc>
bool NMProcess::dispatchTyped(TFunc&& func)
{
    return NMDispatchPixelType<TTyped>(typedComponentType(), typedDimensions(), std::forward<TFunc>(func));
}

template <template <class, unsigned int> class TTyped>
void NMProcess::instantiateTyped()
{
    if (mbIsInitialised)
    {
        return;
    }
    mOtbProcess = nullptr;
    dispatchTyped<TTyped>([&](auto typed) { decltype(typed)::Type::createInstance(mOtbProcess); });
    // specified: types without a filter raise nothing here; update() reports the missing filter
    mbIsInitialised = NMDispatchPixel(typedComponentType(), [](auto) {});
}

template <template <class, unsigned int> class TTyped>
void NMProcess::setTypedInput(unsigned int idx, const QSharedPointer<NMItkDataObjectWrapper>& input,
                              const QString& name, const QString& alias, const QString& kind)
{
    if (!mbIsInitialised || mOtbProcess.IsNull())
    {
        return;
    }
    itk::DataObject* object = input.isNull() ? nullptr : input->getDataObject();
    bool connected = false;
    dispatchTyped<TTyped>(
        [&](auto typed) { connected = decltype(typed)::Type::setNthInput(mOtbProcess, idx, object); });
    if (!connected)
    {
        throwInputRefused(idx, name, typedDimensions(), typedComponentType(), alias, kind);
    }
}

template <template <class, unsigned int> class TTyped>
void NMProcess::setTypedRAT(unsigned int idx, const QSharedPointer<NMItkDataObjectWrapper>& input)
{
    if (!mbIsInitialised)
    {
        return;
    }
    itk::SmartPointer<otb::AttributeTable> table = input.isNull() ? nullptr : input->getOTBTab();
    dispatchTyped<TTyped>([&](auto typed) { decltype(typed)::Type::setRAT(mOtbProcess, idx, table); });
}

template <template <class, unsigned int> class TTyped>
QSharedPointer<NMItkDataObjectWrapper> NMProcess::getTypedRAT(unsigned int idx)
{
    if (!mbIsInitialised)
    {
        return QSharedPointer<NMItkDataObjectWrapper>();
    }
    itk::SmartPointer<otb::AttributeTable> table;
    dispatchTyped<TTyped>([&](auto typed) { table = decltype(typed)::Type::getRAT(mOtbProcess, idx); });
    return wrapOutput(nullptr, table);
}

template <template <class, unsigned int> class TTyped>
QSharedPointer<NMItkDataObjectWrapper> NMProcess::getTypedOutput(unsigned int idx)
{
    if (!mbIsInitialised)
    {
        return QSharedPointer<NMItkDataObjectWrapper>();
    }
    itk::DataObject* image = nullptr;
    itk::SmartPointer<otb::AttributeTable> table;
    dispatchTyped<TTyped>([&](auto typed) {
        using Typed = typename decltype(typed)::Type;
        image = Typed::getOutput(mOtbProcess, idx);
        if constexpr (nmprocess_detail::NMGivesTables<Typed>::value)
        {
            table = Typed::getRAT(mOtbProcess, idx);
        }
    });
    return wrapTyped(image, table);
}

template <template <class, unsigned int> class TTyped, class TProcess>
void NMProcess::linkTypedParameters(TProcess* proc, unsigned int step, const Repository& repo)
{
    if (!mbIsInitialised)
    {
        return;
    }
    dispatchTyped<TTyped>(
        [&](auto typed) { decltype(typed)::Type::internalLinkParameters(mOtbProcess, proc, step, repo); });
}

#endif
