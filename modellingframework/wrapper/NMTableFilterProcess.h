#ifndef NMTABLEFILTERPROCESS_H
#define NMTABLEFILTERPROCESS_H

#include <utility>

#include <QSharedPointer>
#include <QString>

#include "itkProcessObject.h"
#include "otbAttributeTable.h"

#include "NMItkDataObjectWrapper.h"
#include "NMProcess.h"
#include "nmPixelTypes.h"

/*! \brief The typed operations shared by processes whose filter takes images of one pixel type
 *  and dimension and SQLite tables (setRAT, getRAT): made and reached for TFilter.
 *
 *  Declarations only: NMTableFilterTyped.txx defines them for the units that are generated
 *  per pixel type, so that a process's own unit compiles none of the 30 filters.
 */
template <class TFilter>
struct NMTableFilterTyped
{
    using FilterPointer = itk::SmartPointer<itk::ProcessObject>;

    static void createInstance(FilterPointer& filter);
    /*! False, connecting nothing, when \a dataObj is no image of the filter's type. */
    static bool setNthInput(FilterPointer& filter, unsigned int idx, itk::DataObject* dataObj);
    static itk::DataObject* getOutput(FilterPointer& filter, unsigned int idx);
    static void setRAT(FilterPointer& filter, unsigned int idx, otb::AttributeTable* table);
    static otb::AttributeTable* getRAT(FilterPointer& filter, unsigned int idx);
};

/*! \brief Base of the processes over such a filter: dispatches on the input pixel type and the
 *  input dimension count to TTyped<T, D> (derived from NMTableFilterTyped), fails a step for
 *  types without a filter and for inputs of another type, and carries the filter's tables.
 */
class NMTableFilterProcess : public NMProcess
{
public:
    using NMProcess::NMProcess;

protected:
    template <template <class, unsigned int> class TTyped, class TFunc>
    bool dispatchTyped(TFunc&& func)
    {
        return NMDispatchPixelType<TTyped>(mInputComponentType, mInputNumDimensions, std::forward<TFunc>(func));
    }

    /*! Makes the filter; types without one throw NMProcess_UninitialisedProcessObject. */
    template <template <class, unsigned int> class TTyped>
    void instantiateTyped(const QString& alias)
    {
        if (mbIsInitialised)
        {
            return;
        }
        mOtbProcess = nullptr;
        if (!dispatchTyped<TTyped>([&](auto typed) { decltype(typed)::Type::createInstance(mOtbProcess); }))
        {
            throwError(NMMfwException::NMProcess_UninitialisedProcessObject,
                       QStringLiteral("%1 has no filter for %2 pixels and %3 dimension(s)!")
                           .arg(alias, NMItkDataObjectWrapper::getComponentTypeString(getInputNMComponentType()))
                           .arg(mInputNumDimensions));
        }
        mbIsInitialised = true;
    }

    /*! Connects input \a idx's image; any other image throws NMProcess_InvalidInput, since the
     *  filter would otherwise run on an empty input. */
    template <template <class, unsigned int> class TTyped>
    void setTypedInput(unsigned int idx, const QSharedPointer<NMItkDataObjectWrapper>& input, const QString& name,
                       const QString& alias)
    {
        if (!mbIsInitialised)
        {
            return;
        }
        itk::DataObject* object = input.isNull() ? nullptr : input->getDataObject();
        bool connected = false;
        dispatchTyped<TTyped>(
            [&](auto typed) { connected = decltype(typed)::Type::setNthInput(mOtbProcess, idx, object); });
        if (!connected)
        {
            throwError(NMMfwException::NMProcess_InvalidInput,
                       QStringLiteral("Input %1 ('%2') is no %3-dimensional image of %4 pixels, which %5 takes!")
                           .arg(idx)
                           .arg(name)
                           .arg(mInputNumDimensions)
                           .arg(NMItkDataObjectWrapper::getComponentTypeString(getInputNMComponentType()), alias));
        }
    }

    template <template <class, unsigned int> class TTyped>
    void setTypedRAT(unsigned int idx, const QSharedPointer<NMItkDataObjectWrapper>& input)
    {
        if (!mbIsInitialised)
        {
            return;
        }
        otb::AttributeTable* table = input.isNull() ? nullptr : input->getOTBTab().GetPointer();
        dispatchTyped<TTyped>([&](auto typed) { decltype(typed)::Type::setRAT(mOtbProcess, idx, table); });
    }

    /*! The filter's table \a idx without image, with the output's type and counts; empty
     *  before the filter is made. */
    template <template <class, unsigned int> class TTyped>
    QSharedPointer<NMItkDataObjectWrapper> getTypedRAT(unsigned int idx)
    {
        if (!mbIsInitialised)
        {
            return QSharedPointer<NMItkDataObjectWrapper>();
        }
        otb::AttributeTable* table = nullptr;
        dispatchTyped<TTyped>([&](auto typed) { table = decltype(typed)::Type::getRAT(mOtbProcess, idx); });
        auto wrapper = QSharedPointer<NMItkDataObjectWrapper>::create(nullptr, nullptr, mOutputComponentType,
                                                                      mOutputNumDimensions, mOutputNumBands);
        wrapper->setOTBTab(table);
        return wrapper;
    }

    /*! The filter's image \a idx with the input's type and counts and the filter's table
     *  \a idx; empty before the filter is made. */
    template <template <class, unsigned int> class TTyped>
    QSharedPointer<NMItkDataObjectWrapper> getTypedOutput(unsigned int idx)
    {
        if (!mbIsInitialised)
        {
            return QSharedPointer<NMItkDataObjectWrapper>();
        }
        itk::DataObject* image = nullptr;
        dispatchTyped<TTyped>([&](auto typed) { image = decltype(typed)::Type::getOutput(mOtbProcess, idx); });
        auto wrapper = QSharedPointer<NMItkDataObjectWrapper>::create(nullptr, image, mInputComponentType,
                                                                      mInputNumDimensions, mInputNumBands);
        wrapper->setOTBTab(getTypedRAT<TTyped>(idx)->getOTBTab());
        return wrapper;
    }

    template <template <class, unsigned int> class TTyped, class TProcess>
    void linkTypedParameters(TProcess* proc, unsigned int step, const Repository& repo)
    {
        if (!mbIsInitialised)
        {
            return;
        }
        dispatchTyped<TTyped>(
            [&](auto typed) { decltype(typed)::Type::internalLinkParameters(mOtbProcess, proc, step, repo); });
    }
};

#endif
