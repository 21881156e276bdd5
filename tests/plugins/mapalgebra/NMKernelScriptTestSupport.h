#ifndef NMKERNELSCRIPTTESTSUPPORT_H
#define NMKERNELSCRIPTTESTSUPPORT_H

#include <string>

#include <QDir>

#include "NMDataComponent.h"
#include "NMPluginTestSupport.h"
#include "NMScriptableKernelFilter2Wrapper.h"
#include "NMTestSourceProcess.h"
#include "NMTypedImageSupport.h"

namespace nmkerneltest
{
using nmplugintest::PixelFunc;
using nmplugintest::Raster;
using nmplugintest::raster;
using nmplugintest::typedImage;
using nmplugintest::values;

/** A model in a fresh workspace folder: the aggregate "root" with the components a test adds,
 *  the kernel script process from the plug-in. */
class NMKernelScriptModel : public nmplugintest::NMWriterModelTest
{
protected:
    void SetUp() override
    {
        NMWriterModelTest::SetUp();
        ctrl.updateSettings(QStringLiteral("Workspace"), QString::fromStdString(path("")));
    }

    NMScriptableKernelFilter2Wrapper* addKernel(const QString& name, const QStringList& inputs,
                                                const QString& script, unsigned int threads = 1)
    {
        auto* kernel = qobject_cast<NMScriptableKernelFilter2Wrapper*>(
            nmplugintest::processFactory().createProcess(QStringLiteral("NMScriptableKernelFilter2Wrapper")));
        EXPECT_NE(kernel, nullptr);
        kernel->setKernelScript({script});
        kernel->setOutputVarName({QStringLiteral("out")});
        kernel->setNumThreads(threads);
        kernel->setNodata({QStringLiteral("0")});
        addProcess(name, kernel, inputs);
        return kernel;
    }

    /** A reader of the float GeoTIFF \a file whose component has the UserID \a userID. */
    void addReader(const QString& name, const std::string& file, const QString& userID)
    {
        auto* reader = new NMTestSourceProcess();
        reader->mFileName = QString::fromStdString(file);
        addProcess(name, reader);
        ctrl.getComponent(name)->setUserID(userID);
    }

    /** A float GeoTIFF on the test grid with band table (Value, Class, Share) and the pixel
     *  values \a value gives. */
    Raster makeImage(const std::string& file, int cols, int rows, const PixelFunc& value)
    {
        nmplugintest::makeGeoTIFF(file, cols, rows, "water");
        const Raster r = raster(cols, rows, value);
        nmtest::DatasetPtr ds = nmtest::open(file, true);
        nmtest::fill(ds.get(), 1, r);
        return r;
    }

    /** A data component "name" holding \a data, with the UserID \a userID. */
    void addData(const QString& name, QSharedPointer<NMItkDataObjectWrapper> data, const QString& userID)
    {
        auto* comp = new NMDataComponent();
        comp->setObjectName(name);
        comp->setUserID(userID);
        comp->setNthInput(0, data, name);
        EXPECT_EQ(ctrl.addComponent(comp, root), name);
    }

    Raster written(const std::string& file) const
    {
        nmtest::DatasetPtr ds = nmtest::open(file);
        EXPECT_NE(ds, nullptr) << file;
        return ds != nullptr ? nmtest::pixels(ds.get(), 1) : Raster();
    }

    /** The aux table files of the workspace. */
    QStringList auxFiles() const
    {
        return QDir(QString::fromStdString(path(""))).entryList({QStringLiteral("aux_*.ovd")}, QDir::Files);
    }
};

} // namespace nmkerneltest

#endif
