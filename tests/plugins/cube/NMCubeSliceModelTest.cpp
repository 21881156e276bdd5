/*
 * Runs whole models from input file to output file and compares the result with a reference read
 * separately. Each test builds its chain through the fixture's helpers, which connect reader,
 * slicer and writer by process name, then calls run() and reads the written GeoTIFFs back. One
 * test sends a GeoTIFF through a slice of a cube and out again; the other cuts one time slice per
 * iteration out of a netCDF cube. The second test needs ncgen and ncdump, whose text dump is its
 * reference.
 */
#include <fstream>
#include <string>
#include <vector>

#include <QRegularExpression>

#include <gtest/gtest.h>

#include "NMCubeSliceToImage2DFilterWrapper.h"
#include "NMImage2DToCubeSliceFilterWrapper.h"
#include "NMImageReader.h"
#include "NMPluginTestSupport.h"

namespace
{
using nmplugintest::expectSameGrid;
using nmplugintest::geoTransform;
using nmplugintest::readGrid;

template <class TProcess>
TProcess* made(const char* className)
{
    // The cast gives null both when the factory makes nothing for the name and when it makes
    // another class, so one check covers both.
    auto* proc = qobject_cast<TProcess*>(nmplugintest::processFactory().createProcess(QLatin1String(className)));
    EXPECT_NE(proc, nullptr) << className;
    return proc;
}

/** Models of an image reader, the cube and slice processes and an image writer, for Int16 images. */
class NMCubeSliceModel : public nmplugintest::NMWriterModelTest
{
protected:
    // The later processes refer to the reader as "ImageReader1". dims is 2 for a plain image and 3
    // for a netCDF cube.
    NMImageReader* addReader(const QString& file, unsigned int dims)
    {
        auto* reader = addProcess(QStringLiteral("ImageReader1"), new NMImageReader());
        reader->setFileNames({file});
        reader->setOutputNMComponentType(NMItkDataObjectWrapper::NM_SHORT);
        reader->setOutputNumDimensions(dims);
        return reader;
    }

    // input is the name of the process that delivers the cube: the reader itself, or the process
    // that has just placed an image into a cube.
    NMCubeSliceToImage2DFilterWrapper* addSlicer(const QString& input)
    {
        auto* slicer = made<NMCubeSliceToImage2DFilterWrapper>("NMCubeSliceToImage2DFilterWrapper");
        slicer->setInputNMComponentType(NMItkDataObjectWrapper::NM_SHORT);
        slicer->setOutputNMComponentType(NMItkDataObjectWrapper::NM_SHORT);
        addProcess(QStringLiteral("CubeSliceToImage2D1"), slicer, {input});
        return slicer;
    }

    void addShortWriter(const QStringList& files)
    {
        // The input name is the one addSlicer() gives its process, so the two strings must change
        // together.
        NMStreamingImageFileWriterWrapper* writer =
            addWriter(QStringLiteral("ImageWriter1"), {QStringLiteral("CubeSliceToImage2D1")});
        writer->setInputNMComponentType(NMItkDataObjectWrapper::NM_SHORT);
        writer->setOutputNMComponentType(NMItkDataObjectWrapper::NM_SHORT);
        writer->setFileNames(files);
    }
};

TEST_F(NMCubeSliceModel, AGeoTIFFPlacedIntoACubeAndTakenOutAgainIsUnchanged)
{
    constexpr int cols = 12;
    constexpr int rows = 7;
    nmtest::DatasetPtr ds = nmtest::create(path("in.tif"), "GTiff", cols, rows, 1, GDT_Int16);
    std::vector<double> values;
    for (int i = 0; i < cols * rows; ++i)
    {
        // The values run from -500 to 499 and fit Int16. Since 37 and 1000 share no factor, all 84
        // cells differ (i = 28 gives 1036 % 1000 - 500 = -464), so that a shifted or transposed
        // grid can't pass.
        values.push_back((i * 37) % 1000 - 500);
    }
    nmtest::fill(ds.get(), 1, values);
    ds->SetGeoTransform(const_cast<double*>(geoTransform));
    // Closes the dataset, so that its pixels are on disk before the reader opens the file.
    ds.reset();

    addReader(qpath("in.tif"), 2);
    auto* toCube = made<NMImage2DToCubeSliceFilterWrapper>("NMImage2DToCubeSliceFilterWrapper");
    toCube->setInputNMComponentType(NMItkDataObjectWrapper::NM_SHORT);
    toCube->setOutputNMComponentType(NMItkDataObjectWrapper::NM_SHORT);
    toCube->setDimMapping({{"1", "2"}});
    // the reader's grid: pixel centres; the cube's direction makes the rows run south
    toCube->setOutputOrigin({{"350015", "5799985", "1990"}});
    toCube->setOutputSpacing({{"30", "30", "1"}});
    toCube->setOutputSize({{"12 7 1"}});
    // The slice lies at index 4 of the third dimension; the slicer below must ask for the same
    // index to get the values back.
    toCube->setOutputIndex({{"0 0 4"}});
    addProcess(QStringLiteral("Image2DtoCubeSlice1"), toCube, {QStringLiteral("ImageReader1")});
    NMCubeSliceToImage2DFilterWrapper* slicer = addSlicer(QStringLiteral("Image2DtoCubeSlice1"));
    slicer->setDimMapping({{"1 2"}});
    slicer->setInputOrigin({{"350015 5799985 1990"}});
    slicer->setInputSize({{"12 7 1"}});
    slicer->setInputIndex({{"0 0 4"}});
    addShortWriter({qpath("out.tif")});

    ::testing::internal::CaptureStderr();
    // The captured error stream is dropped; failures are judged by the list run() returns.
    const QStringList errors = run();
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    expectSameGrid(readGrid(path("out.tif")), readGrid(path("in.tif")));
}

/** The values of variable \a var as ncdump prints them, in its order (last dimension fastest). */
std::vector<double> ncdumpValues(const std::string& file, const std::string& var)
{
    const QString text = QString::fromStdString(nmtest::run("ncdump -v " + var + " '" + file + "'"));
    // The pattern wants " =" right after the name at the start of a line, which skips the header's
    // declaration "short temp(time, y, x) ;" and finds the data section. The values end at the
    // next semicolon.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("\\n\\s*%1 =([^;]*);").arg(QString::fromStdString(var))).match(text);
    EXPECT_TRUE(m.hasMatch()) << text.toStdString();
    std::vector<double> values;
    // Without a match the captured text is empty and so is the result, which the caller's size
    // check then reports.
    for (const QString& v : m.captured(1).split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts))
    {
        values.push_back(v.toDouble());
    }
    return values;
}

TEST_F(NMCubeSliceModel, EachStepTakesItsTimeSliceOutOfANetCDFCubeAsNcdumpReadsIt)
{
    // three time steps of a 5 x 4 grid, netCDF-4 with coordinate variables, as ncgen makes them
    const std::string nc = path("series.nc");
    std::string cdl = "netcdf series {\ndimensions:\n  time = UNLIMITED ;\n  y = 4 ;\n  x = 5 ;\nvariables:\n"
                      "  double time(time) ;\n  double y(y) ;\n  double x(x) ;\n  short temp(time, y, x) ;\n"
                      "data:\n  time = 0, 1, 2 ;\n  y = 5799985, 5799955, 5799925, 5799895 ;\n"
                      "  x = 350015, 350045, 350075, 350105, 350135 ;\n  temp = ";
    // 211 is prime, so the 60 values differ, from -100 to at most 110 (i = 4 gives 212 % 211 - 100
    // = -99). The last one also closes the data section and the CDL text.
    for (int i = 0; i < 60; ++i)
    {
        cdl += std::to_string((i * 53) % 211 - 100) + (i < 59 ? ", " : " ;\n}\n");
    }
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // ncgen reads it.
    std::ofstream(nc + ".cdl") << cdl;
    nmtest::run("ncgen -k nc4 -o '" + nc + "' '" + nc + ".cdl'");

    // a fourth step keeps the last slice's values
    root->setNumIterations(4);
    addReader(QString::fromStdString(nc + ":/temp"), 3);
    NMCubeSliceToImage2DFilterWrapper* slicer = addSlicer(QStringLiteral("ImageReader1"));
    slicer->setDimMapping({{"1", "2"}});
    slicer->setInputOrigin({{"350015", "5799985", "0"}});
    slicer->setInputSize({{"5", "4", "1"}});
    // One entry per time step, whereas the origin and size have a single entry that serves all
    // four steps.
    slicer->setInputIndex({{"0 0 0"}, {"0 0 1"}, {"0 0 2"}});
    addShortWriter({qpath("t0.tif"), qpath("t1.tif"), qpath("t2.tif"), qpath("t3.tif")});

    ::testing::internal::CaptureStderr();
    const QStringList errors = run();
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();

    const std::vector<double> dumped = ncdumpValues(nc, "temp");
    // 3 x 4 x 5 values. This must stop the test, as the iterator ranges below rely on the size.
    ASSERT_EQ(dumped.size(), 60u);
    for (int t = 0; t < 3; ++t)
    {
        const nmplugintest::Grid slice = readGrid(path("t" + std::to_string(t) + ".tif"));
        // The corner lies half a pixel outside the first pixel's centre: 350015 - 15 = 350000, and
        // 5799985 + 15 = 5800000 to the north.
        EXPECT_EQ(slice.gt[0], 350000.0);
        EXPECT_EQ(slice.gt[3], 5800000.0);
        EXPECT_EQ(slice.gt[5], -30.0);
        EXPECT_EQ(slice.cols, 5);
        EXPECT_EQ(slice.rows, 4);
        // Time is the slowest dimension, so each step is a run of 20 values in ncdump's order: t =
        // 1 takes numbers 20 to 39.
        EXPECT_EQ(slice.values, std::vector<double>(dumped.begin() + 20 * t, dumped.begin() + 20 * (t + 1)))
            << "time step " << t;
    }
    EXPECT_EQ(readGrid(path("t3.tif")).values, readGrid(path("t2.tif")).values);
}

} // namespace
