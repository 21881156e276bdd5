/*
 * Provides a controller, an aggregate and a shift process that are already connected, plus a
 * source component that serves prepared outputs without computing anything. A test adds sources,
 * names them as inputs of the process and links it with the controller's repository, where the
 * sources are found by name. The logger's signals are recorded from construction on, and helpers
 * turn them into lists of text.
 */
#ifndef NMPROCESSTESTFIXTURE_H
#define NMPROCESSTESTFIXTURE_H

#include <QMap>
#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include "NMItkDataObjectWrapper.h"
#include "NMModelController.h"
#include "NMTestComponents.h"
#include "NMTestShiftProcess.h"
#include "otbImage.h"
#include "otbRAMTable.h"

using NMTestImage = otb::Image<float, 2>;

/*! An upstream component with prepared outputs by index and by name; it records how it is
 *  linked and asked. */
class NMTestSourceComponent : public NMModelComponent
{
public:
    explicit NMTestSourceComponent(const QString& name) : NMModelComponent(nullptr) { setObjectName(name); }

    QMap<unsigned int, QSharedPointer<NMItkDataObjectWrapper>> outputs;
    QMap<QString, QSharedPointer<NMItkDataObjectWrapper>> namedOutputs;
    /* These three lists keep the calls in order and with repeats, so a test can check how often
       and in which order the source was used. */
    QList<unsigned int> linkedSteps;
    QList<unsigned int> requestedIndices;
    QStringList requestedNames;

    void setNthInput(unsigned int, QSharedPointer<NMItkDataObjectWrapper>, const QString&) override {}
    void linkComponents(unsigned int step, const Repository&) override { linkedSteps << step; }
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx) override
    {
        /* Recorded before the lookup, so a request for an index that was not prepared is seen as
           well; it gets a null pointer. */
        requestedIndices << idx;
        return outputs.value(idx);
    }
    QSharedPointer<NMItkDataObjectWrapper> getOutput(const QString& name) override
    {
        requestedNames << name;
        return namedOutputs.value(name);
    }
    void update(const Repository&) override {}
};

/*! A controller holding the aggregate "AggrComp" with a shift process for float images in two
 *  dimensions, and spies on the controller's logger. */
class NMProcessFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        aggr = new NMTestAggregate(QStringLiteral("AggrComp"));
        ctrl.addComponent(aggr);
        proc = new NMTestShiftProcess();
        /* Both pixel types are set before any link, so the first filter is created for float
           images. */
        proc->setInputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
        proc->setOutputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
        aggr->setProcess(proc);
        /* Lets lesser messages through as well, so that logLines() can find them. */
        ctrl.getLogger()->setLogLevel(NMLogger::NM_LOG_DEBUG);
    }

    /*! A wrapped 4 x 4 float image filled with \a value. */
    static QSharedPointer<NMItkDataObjectWrapper> makeImage(float value)
    {
        NMTestImage::Pointer img = NMTestImage::New();
        NMTestImage::SizeType size;
        size.Fill(4);
        img->SetRegions(NMTestImage::RegionType(size));
        img->Allocate();
        /* Allocate() leaves the pixels uninitialised, so each one is set here. */
        img->FillBuffer(value);
        return QSharedPointer<NMItkDataObjectWrapper>::create(nullptr, img.GetPointer(), otb::ImageIOBase::FLOAT, 2, 1);
    }

    static QSharedPointer<NMItkDataObjectWrapper> makeTable()
    {
        auto w = QSharedPointer<NMItkDataObjectWrapper>::create(nullptr);
        w->setOTBTab(otb::RAMTable::New().GetPointer());
        return w;
    }

    /*! Registers a source component named \a name whose output 0 is \a output. */
    NMTestSourceComponent* addSource(const QString& name, QSharedPointer<NMItkDataObjectWrapper> output)
    {
        /* The name must equal the entry in the input components of the process. Further outputs
           can be added through the returned pointer. */
        auto* src = new NMTestSourceComponent(name);
        src->outputs.insert(0, output);
        ctrl.addComponent(src);
        return src;
    }

    /*! The log lines the logger sent that contain \a text. */
    QStringList logLines(const QString& text) const
    {
        QStringList lines;
        for (const QList<QVariant>& args : logSpy)
        {
            /* Looks for a part of the line, case-sensitively, because time and level stand before
               the message. */
            if (args.at(0).toString().contains(text))
            {
                lines << args.at(0).toString();
            }
        }
        return lines;
    }

    /* In sending order, starting from the last time provSpy was cleared. */
    QStringList provStatements() const
    {
        QStringList stmts;
        for (const QList<QVariant>& args : provSpy)
        {
            stmts << args.at(0).toString();
        }
        return stmts;
    }

    const NMModelController::Repository& repo() const { return ctrl.getRepository(); }

    /* Must stay above the spies: members are initialised in the order of declaration, and both
       spies ask the controller for its logger. */
    NMModelController ctrl;
    NMTestAggregate* aggr = nullptr;
    NMTestShiftProcess* proc = nullptr;
    QSignalSpy logSpy{ctrl.getLogger(), &NMLogger::sendLogMsg};
    QSignalSpy provSpy{ctrl.getLogger(), &NMLogger::sendProvN};
};

#endif
