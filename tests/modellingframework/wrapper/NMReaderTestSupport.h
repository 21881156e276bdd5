#ifndef NMREADERTESTSUPPORT_H
#define NMREADERTESTSUPPORT_H

// Shared by the reader process tests: a controller with an aggregate holding the process,
// fixture images made with GDAL in a fresh folder, and the values of a read image.

#include <string>
#include <vector>

#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include "NMImageReader.h"
#include "NMLogger.h"
#include "NMModelController.h"
#include "NMSequentialIterComponent.h"
#include "nmGDALTestSupport.h"

namespace nmtest
{

/** A GeoTIFF of \a cols x \a rows whose band b (from 1) holds \a values plus 10 * (b - 1);
 *  complex bands take the values as (real, imaginary) pairs. North up, upper-left corner
 *  (100, 201), pixels of 1 x 1. */
inline std::string makeTif(const std::string& file, int bands, GDALDataType type, std::vector<double> values,
                           int cols, int rows)
{
    DatasetPtr ds = create(file, "GTiff", cols, rows, bands, type);
    double transform[6] = {100.0, 1.0, 0.0, 201.0, 0.0, -1.0};
    ds->SetGeoTransform(transform);
    for (int b = 1; b <= bands; ++b)
    {
        std::vector<double> shifted = values;
        for (double& v : shifted)
        {
            v += 10.0 * (b - 1);
        }
        GDALRasterBand* band = ds->GetRasterBand(b);
        EXPECT_EQ(band->RasterIO(GF_Write, 0, 0, cols, rows, shifted.data(), cols, rows,
                                 GDALDataTypeIsComplex(type) ? GDT_CFloat64 : GDT_Float64, 0, 0),
                  CE_None);
    }
    return file;
}

/** Every component of every buffered pixel of \a image, an otb::Image or otb::VectorImage
 *  of component type \a T, as doubles. */
template <class T, class TImage>
std::vector<double> bufferValues(TImage* image)
{
    const auto* data = reinterpret_cast<const T*>(image->GetBufferPointer());
    const std::size_t n = image->GetBufferedRegion().GetNumberOfPixels() * image->GetNumberOfComponentsPerPixel();
    return std::vector<double>(data, data + n);
}

/** A controller whose aggregate "ImageReader1" holds the process \a TProcess, in a fresh
 *  folder; spies on the controller's log lines and provenance statements. */
template <class TProcess>
class NMReaderFixture : public NMGDALTest
{
protected:
    void SetUp() override
    {
        NMGDALTest::SetUp();
        aggr = new NMSequentialIterComponent();
        aggr->setObjectName(hostName());
        proc = new TProcess();
        aggr->setProcess(proc);
        ctrl.addComponent(aggr);
        ctrl.getLogger()->setLogLevel(NMLogger::NM_LOG_DEBUG);
    }

    virtual QString hostName() const { return QStringLiteral("ImageReader1"); }

    /** Links the process for iteration step \a step (from 1) and updates it. */
    void run(unsigned int step = 1)
    {
        aggr->setIterationStep(step);
        proc->linkInPipeline(step - 1, ctrl.getRepository());
        proc->update();
    }

    QString file(const std::string& name) const { return QString::fromStdString(path(name)); }

    QStringList spied(const QSignalSpy& spy, const QString& text) const
    {
        QStringList found;
        for (const QList<QVariant>& args : spy)
        {
            if (args.at(0).toString().contains(text))
            {
                found << args.at(0).toString();
            }
        }
        return found;
    }

    NMModelController ctrl;
    NMSequentialIterComponent* aggr = nullptr;
    TProcess* proc = nullptr;
    QSignalSpy logSpy{ctrl.getLogger(), &NMLogger::sendLogMsg};
    QSignalSpy provSpy{ctrl.getLogger(), &NMLogger::sendProvN};
};

} // namespace nmtest

#endif
