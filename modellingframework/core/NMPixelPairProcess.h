#ifndef NMPIXELPAIRPROCESS_H
#define NMPIXELPAIRPROCESS_H

#include <utility>
#include <vector>

#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include "otbAttributeTable.h"

#include "NMItkDataObjectWrapper.h"
#include "NMMfwException.h"
#include "NMProcess.h"
#include "nmParameterNumbers.h"
#include "nmPixelTypes.h"

/*! \brief The part of a process whose filter has an input and an output pixel type of its own
 *  that does not depend on the filter: it makes, connects and hands on the filter instance that
 *  the input pixel type, the output pixel type and the dimension count select, through the
 *  typed operations of TTyped<TIn, TOut, D> (NMDispatchPixelTypePair: 300 instances, compiled
 *  per input pixel type).
 *
 *  TTyped provides the static operations createInstance, setNthInput (false when the data
 *  object is no image of its type), getOutput and internalLinkParameters, the last one taking
 *  a TDerived*. A pixel type or dimension count without a filter, and an input of another
 *  type, fail the step with an NMMfwException that names the process (its alias) and the
 *  types, instead of a missing-input error at the update.
 *
 *  The derived process names the dimension count that selects the filter (typedDimensions:
 *  the output's unless overridden) and the one its input image has (inputDimensions). Its
 *  header includes TTyped's declarations, since Qt's moc unit emits the derived class's
 *  virtual table and with it these operations.
 */
template <class TDerived, template <class, class, unsigned int> class TTyped>
class NMPixelPairProcess : public NMProcess
{
public:
    void instantiateObject() override
    {
        if (mbIsInitialised)
        {
            return;
        }
        // a step without a filter would only log at its update and hand on no image
        mOtbProcess = nullptr;
        if (!dispatch([&](auto typed) { decltype(typed)::Type::createInstance(mOtbProcess, mInputNumBands); }))
        {
            throwError(NMMfwException::NMProcess_UninitialisedProcessObject,
                       QStringLiteral("%1 has no filter for %2 input pixels, %3 output pixels and %4 dimension(s)!")
                           .arg(QLatin1String(mAlias), typeText(mInputComponentType), typeText(mOutputComponentType))
                           .arg(typedDimensions()));
        }
        mbIsInitialised = true;
    }

    void setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input, const QString& name) override
    {
        if (!mbIsInitialised)
        {
            return;
        }
        itk::DataObject* object = input.isNull() ? nullptr : input->getDataObject();
        bool connected = false;
        dispatch([&](auto typed)
                 { connected = decltype(typed)::Type::setNthInput(mOtbProcess, mInputNumBands, idx, object, name); });
        if (!connected)
        {
            // the filter would run without input and fail with the toolkit's less telling message
            throwError(NMMfwException::NMProcess_InvalidInput,
                       QStringLiteral("Input %1 ('%2') is no %3-dimensional %4 image of %5 pixels, which %6 takes!")
                           .arg(idx)
                           .arg(name)
                           .arg(inputDimensions())
                           .arg(QLatin1String(mInputKind), typeText(mInputComponentType), QLatin1String(mAlias)));
        }
    }

    /*! The filter's output \a idx with the output's type, dimension and band counts: null before
     *  the filter is made and beyond its outputs; the auxiliary data index gives a wrapper
     *  without image that carries the auxiliary table, if any. */
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx) override
    {
        if (static_cast<int>(idx) == mAuxDataIdx)
        {
            auto aux = QSharedPointer<NMItkDataObjectWrapper>::create(nullptr, nullptr, mOutputComponentType,
                                                                      mOutputNumDimensions, mOutputNumBands);
            aux->setOTBTab(mAuxTab);
            return aux;
        }
        if (!mbIsInitialised || (mOtbProcess.IsNotNull() && idx >= mOtbProcess->GetNumberOfIndexedOutputs()))
        {
            return QSharedPointer<NMItkDataObjectWrapper>();
        }
        itk::DataObject* image = nullptr;
        dispatch([&](auto typed) { image = decltype(typed)::Type::getOutput(mOtbProcess, mInputNumBands, idx); });
        return QSharedPointer<NMItkDataObjectWrapper>::create(nullptr, image, mOutputComponentType,
                                                              mOutputNumDimensions, mOutputNumBands);
    }

    /*! Throws an NMMfwException of \a type with \a description, its source the host component. */
    [[noreturn]] void throwError(NMMfwException::ExceptionType type, const QString& description) const
    {
        NMMfwException e(type);
        e.setSource((parent() != nullptr ? parent()->objectName() : objectName()).toStdString());
        e.setDescription(description.toStdString());
        throw e;
    }

    /*! \a filter as a TFilter, the filter the step's parameters go to; throws NMMfwException
     *  (NMProcess_UninitialisedProcessObject) when it is none, say one made for another dimension
     *  count that was set after the filter was made. */
    template <class TFilter>
    TFilter* filterToLink(itk::ProcessObject* filter) const
    {
        auto* f = dynamic_cast<TFilter*>(filter);
        if (f == nullptr)
        {
            throwError(NMMfwException::NMProcess_UninitialisedProcessObject,
                       QStringLiteral("We're trying to link, but the filter doesn't seem to be initialised properly!"));
        }
        return f;
    }

    /*! This step's numbers of the list property \a property (NMParameterNumber, as many as the
     *  list holds): false, leaving \a values alone, when an expression failed; false with
     *  \a refusal set to "Invalid value for '<property>'!" when an entry is no such number. */
    template <class T>
    bool stepNumbers(const char* property, std::vector<T>& values, QString& refusal)
    {
        const QVariant value = getParameter(QLatin1String(property));
        if (!value.isValid())
        {
            return false;
        }
        std::vector<T> numbers;
        if (!NMParameterNumbers(value.toStringList(), false, numbers))
        {
            refusal = QStringLiteral("Invalid value for '%1'!").arg(QLatin1String(property));
            return false;
        }
        values = std::move(numbers);
        return true;
    }

    /*! The text users see for the pixel type of an IO component code ("uchar", ..., "double"). */
    static QString typeText(otb::ImageIOBase::IOComponentType type)
    {
        return NMItkDataObjectWrapper::getComponentTypeString(NMItkDataObjectWrapper::mapItkToNMComponentType(type));
    }

protected:
    /*! \a alias names the process in messages, \a inputKind its input images ("single-band",
     *  "multi-band"). */
    NMPixelPairProcess(QObject* parent, const char* alias, const char* inputKind)
        : NMProcess(parent), mAlias(alias), mInputKind(inputKind)
    {
    }

    /*! The dimension count that selects the filter. */
    virtual unsigned int typedDimensions() const { return mOutputNumDimensions; }
    /*! The dimension count of the input images. */
    virtual unsigned int inputDimensions() const { return typedDimensions(); }

    void linkParameters(unsigned int step, const Repository& repo) override
    {
        if (!mbIsInitialised)
        {
            return;
        }
        dispatch(
            [&](auto typed)
            {
                decltype(typed)::Type::internalLinkParameters(mOtbProcess, mInputNumBands, static_cast<TDerived*>(this),
                                                              step, repo);
            });
    }

private:
    template <class TFunc>
    bool dispatch(TFunc&& func)
    {
        return NMDispatchPixelTypePair<TTyped>(mInputComponentType, mOutputComponentType, typedDimensions(),
                                               std::forward<TFunc>(func));
    }

    const char* mAlias;
    const char* mInputKind;
};

#endif
