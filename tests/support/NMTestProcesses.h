/*
 * Wraps small ITK filters on two-dimensional float images as processes, so that tests can run a
 * source, a filter and a sink with values worked out by hand. The base class keeps the counts and
 * hooks, while subclasses choose the filter in makeFilter() and may set it up in
 * applyParameters(). instantiateObject() has to come before linking inputs or parameters and
 * before updating, because those steps work on the filter it creates.
 */
#ifndef NMTESTPROCESSES_H
#define NMTESTPROCESSES_H

#include <functional>

#include <QStringList>

#include <muParser.h>

#include "itkImageToImageFilter.h"
#include "itkRandomImageSource.h"
#include "itkShiftScaleImageFilter.h"
#include "itkStatisticsImageFilter.h"
#include "otbImage.h"

#include "NMItkDataObjectWrapper.h"
#include "NMProcess.h"

using NMTestImage = otb::Image<float, 2>;

/*! A process over a tiny float image filter that counts what the aggregates do with it. */
class NMTestProcess : public NMProcess
{
public:
    explicit NMTestProcess(const QString& name)
    {
        setObjectName(name);
        mInputComponentType = otb::ImageIOBase::FLOAT;
        mOutputComponentType = otb::ImageIOBase::FLOAT;
    }

    int instantiateCount = 0;
    int updateCount = 0;
    QList<unsigned int> linkedSteps;
    /*! Runs while the process is linked, after its parameters are applied. */
    std::function<void()> onLink;
    std::function<void()> onUpdate;

    void instantiateObject() override
    {
        ++instantiateCount;
        /* A further call replaces the filter, so inputs and parameters set on the earlier one are
           not carried over. */
        mOtbProcess = makeFilter();
        mbIsInitialised = true;
    }

    void setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input, const QString&) override
    {
        /* The filter must be an image-to-image filter on NMTestImage. The image source in
           NMTestSource is not one, so that process takes no inputs. */
        auto* filter = dynamic_cast<itk::ImageToImageFilter<NMTestImage, NMTestImage>*>(mOtbProcess.GetPointer());
        filter->SetInput(idx, dynamic_cast<NMTestImage*>(input->getDataObject()));
    }

    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx) override
    {
        /* Before instantiation, or for an index past the last output, the caller gets a null
           pointer. With one output, index 0 passes and index 1 does not. */
        if (mOtbProcess.IsNull() || idx >= mOtbProcess->GetNumberOfIndexedOutputs())
        {
            return QSharedPointer<NMItkDataObjectWrapper>();
        }
        return QSharedPointer<NMItkDataObjectWrapper>(new NMItkDataObjectWrapper(
            nullptr, mOtbProcess->GetIndexedOutputs()[idx], otb::ImageIOBase::FLOAT, 2, 1));
    }

    void update() override
    {
        /* Counted before the run, so an update that throws still counts, while onUpdate is reached
           only if the base class returns normally. */
        ++updateCount;
        NMProcess::update();
        if (onUpdate)
        {
            onUpdate();
        }
    }

protected:
    virtual itk::ProcessObject::Pointer makeFilter() = 0;

    void linkParameters(unsigned int step, const Repository&) override
    {
        /* Recorded first, so the step stays in the list even if applying its parameters throws. */
        linkedSteps << step;
        applyParameters(step);
        if (onLink)
        {
            onLink();
        }
    }

    virtual void applyParameters(unsigned int) {}
};

/*! A 2 x 2 image whose pixels hold the value of the muParser formula in the dynamic property
 *  "Formula" (parameter expressions allowed), with "step" the step counted from 1. */
class NMTestSource : public NMTestProcess
{
public:
    explicit NMTestSource(const QString& name = QStringLiteral("NMTestSource")) : NMTestProcess(name)
    {
        setProperty("Formula", QStringLiteral("step"));
    }

protected:
    using SourceType = itk::RandomImageSource<NMTestImage>;

    itk::ProcessObject::Pointer makeFilter() override
    {
        SourceType::Pointer source = SourceType::New();
        NMTestImage::SizeValueType size[2] = {2, 2};
        source->SetSize(size);
        source->SetNumberOfThreads(1);
        return source.GetPointer();
    }

    void applyParameters(unsigned int step) override
    {
        /* Steps arrive counted from 0, so the formula "step * 10" gives 10 at step 0 and 20 at
           step 1. The parser keeps a pointer to this variable, which must therefore live until
           Eval() is done. */
        double stepValue = step + 1;
        mu::Parser parser;
        parser.DefineVar("step", &stepValue);
        parser.SetExpr(getParameter(QStringLiteral("Formula")).toString().toStdString());
        const double value = parser.Eval();
        auto* source = static_cast<SourceType*>(mOtbProcess.GetPointer());
        /* Equal bounds leave the random source no range to draw from, so every pixel gets exactly
           this value. */
        source->SetMin(value);
        source->SetMax(value);
        addRunTimeParaProvN(QStringLiteral("nm:Value=\"%1\"").arg(value));
    }
};

/*! Adds 1 to every pixel. */
class NMTestFilter : public NMTestProcess
{
public:
    explicit NMTestFilter(const QString& name = QStringLiteral("NMTestFilter")) : NMTestProcess(name) {}

protected:
    itk::ProcessObject::Pointer makeFilter() override
    {
        auto filter = itk::ShiftScaleImageFilter<NMTestImage, NMTestImage>::New();
        /* The scale keeps its default of 1, so a pixel of 3 becomes 4. */
        filter->SetShift(1.0);
        return filter.GetPointer();
    }
};

/*! A filter whose run fails with "the filter failed", as a script error does. */
class NMTestFailingFilter : public NMTestProcess
{
public:
    explicit NMTestFailingFilter(const QString& name = QStringLiteral("NMTestFailingFilter")) : NMTestProcess(name) {}

protected:
    class Filter : public itk::ImageToImageFilter<NMTestImage, NMTestImage>
    {
    public:
        using Pointer = itk::SmartPointer<Filter>;
        itkNewMacro(Filter);

    protected:
        /* The exception comes when the pipeline executes, so creating and linking this process
           still succeed. */
        void GenerateData() override
        {
            itk::ExceptionObject e(__FILE__, __LINE__);
            e.SetDescription("the filter failed");
            throw e;
        }
    };

    itk::ProcessObject::Pointer makeFilter() override { return Filter::New().GetPointer(); }
};

/*! Takes the mean of its input at every update. */
class NMTestSink : public NMTestProcess
{
public:
    explicit NMTestSink(const QString& name = QStringLiteral("NMTestSink")) : NMTestProcess(name) {}

    QList<double> means;

    void update() override
    {
        /* The mean exists only after the filter has run. The onUpdate hook fires inside this call,
           so it does not yet see the new entry in means, and an update that throws adds none. */
        NMTestProcess::update();
        means << static_cast<StatsType*>(mOtbProcess.GetPointer())->GetMean();
    }

protected:
    using StatsType = itk::StatisticsImageFilter<NMTestImage>;

    itk::ProcessObject::Pointer makeFilter() override { return StatsType::New().GetPointer(); }
};

#endif
