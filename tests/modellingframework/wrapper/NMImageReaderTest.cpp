/*
 * Runs an NMImageReader on small rasters written for the purpose and checks what comes out: image
 * class, component type, band count, pixel values, attribute tables, error texts and provenance. A
 * test sets file names and options on the fixture's proc, links a step with run() or linkError(),
 * and then asks getOutput() for a wrapper. Pixels exist only once the wrapped image is updated,
 * which outputValues() does before it copies the buffer. Options have to be set before the step is
 * linked, and several tests link two steps on the same reader to see what carries over from one to
 * the next.
 */
#include <string>
#include <vector>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "NMFieldToolTestSupport.h"
#include "NMMfwException.h"
#include "NMReaderTestSupport.h"
#include "itkRGBPixel.h"
#include "otbAttributeTable.h"
#include "otbImage.h"
#include "otbVectorImage.h"

using nmtest::bufferValues;
using nmtest::makeTif;

namespace
{

class NMImageReaderTest : public nmtest::NMReaderFixture<NMImageReader>
{
protected:
    /** A 3 x 2 GeoTIFF, band b holding 1 to 6 plus 10 * (b - 1). */
    QString tif(const std::string& name, int bands, GDALDataType type,
                std::vector<double> values = {1, 2, 3, 4, 5, 6})
    {
        // With the default values, pixel 0 holds 1 in band 1, 11 in band 2 and 21 in band 3, so an
        // expected number tells both the pixel and the band it came from.
        return QString::fromStdString(makeTif(path(name), bands, type, values, 3, 2));
    }

    /** The description of the framework exception that linking step \a step throws. */
    std::string linkError(unsigned int step = 1)
    {
        try
        {
            run(step);
        }
        catch (const NMMfwException& e)
        {
            // An EXPECT is used because the ASSERT macros return without a value and so do not
            // compile in a function that returns a string.
            EXPECT_EQ(e.getType(), NMMfwException::NMProcess_InvalidParameter);
            return e.getDescription();
        }
        // An empty text stands for "nothing was thrown"; tests of a quiet link compare with it.
        // Exceptions of other classes are not caught here and fail the test.
        return std::string();
    }

    /** The image of output 0, updated, as values of component type T. */
    template <class T, class TImage>
    std::vector<double> outputValues(NMItkDataObjectWrapper* wrapper)
    {
        // The cast succeeds only for the image class asked for, so it also checks which class the
        // reader chose. The wrapper keeps owning the image.
        auto* img = dynamic_cast<TImage*>(wrapper->getDataObject());
        if (img == nullptr)
        {
            ADD_FAILURE() << "the output is not of the expected image class";
            return {};
        }
        // Linking a step does not fill the pixel buffer; without this update there would be no
        // values to copy.
        img->Update();
        return bufferValues<T>(img);
    }
};

// ------------------------------------------------------------------ pixel types and reader variants

enum Variant
{
    // A value stands for a component type and an image class together. RGB images have a fixed
    // pixel of three components, while vector images take their length at run time, so three bands
    // can end up in either.
    UCHAR_SCALAR,
    UCHAR_RGB,
    UCHAR_VECTOR,
    FLOAT_SCALAR,
    FLOAT_VECTOR
};

struct VariantCase
{
    // Also the suffix of the generated test name, so it has to be unique in the list and made of
    // letters, digits or underscores.
    const char* name;
    GDALDataType fileType;
    int bands;
    bool rgb;
    NMItkDataObjectWrapper::NMComponentType userType; // NM_UNKNOWN: the file's type
    Variant variant;
    // Differs from bands for complex files with several bands: 2 complex bands come out as 4 real
    // ones.
    unsigned int outBands;
    std::vector<double> expected; // the first pixel's components
};

// GoogleTest finds this overload through the namespace of VariantCase and prints the name in
// failure messages instead of the raw bytes of the struct.
void PrintTo(const VariantCase& c, std::ostream* os)
{
    *os << c.name;
}

class NMImageReaderVariants : public NMImageReaderTest, public ::testing::WithParamInterface<VariantCase>
{
};

TEST_P(NMImageReaderVariants, ReadsIntoTheImageClassOfTheBandLayout)
{
    const VariantCase& c = GetParam();
    // complex pixels are (real, imaginary) pairs
    std::vector<double> band1{3, 4, 6, 8, 1, 2};
    if (GDALDataTypeIsComplex(c.fileType))
    {
        band1.insert(band1.end(), band1.begin(), band1.end());
    }
    proc->setFileNames({tif("in.tif", c.bands, c.fileType, band1)});
    proc->setRGBMode(c.rgb);
    proc->setOutputNMComponentType(c.userType);
    run();

    ASSERT_TRUE(proc->isInitialised());
    QSharedPointer<NMItkDataObjectWrapper> out = proc->getOutput(0);
    EXPECT_EQ(out->getNumBands(), c.outBands);
    EXPECT_EQ(out->getNumDimensions(), 2u);
    EXPECT_EQ(out->getIsRGBImage(), c.variant == UCHAR_RGB);
    // The input count stays that of the file, even where the output has another one: ComplexParts
    // reports 2 here and 4 on the output.
    EXPECT_EQ(proc->getInputNumBands(), static_cast<unsigned int>(c.bands));

    std::vector<double> values;
    // The image class is a template argument and must be known at compile time, so the run-time
    // variant is turned into one of five instantiations here.
    switch (c.variant)
    {
    case UCHAR_SCALAR: values = outputValues<unsigned char, otb::Image<unsigned char, 2>>(out.data()); break;
    case UCHAR_RGB:
        values = outputValues<unsigned char, otb::Image<itk::RGBPixel<unsigned char>, 2>>(out.data());
        break;
    case UCHAR_VECTOR: values = outputValues<unsigned char, otb::VectorImage<unsigned char, 2>>(out.data()); break;
    case FLOAT_SCALAR: values = outputValues<float, otb::Image<float, 2>>(out.data()); break;
    case FLOAT_VECTOR: values = outputValues<float, otb::VectorImage<float, 2>>(out.data()); break;
    }
    const bool isFloat = c.variant == FLOAT_SCALAR || c.variant == FLOAT_VECTOR;
    EXPECT_EQ(out->getNMComponentType(), isFloat ? NMItkDataObjectWrapper::NM_FLOAT : NMItkDataObjectWrapper::NM_UCHAR);
    // The image has 3 x 2 = 6 pixels, so ComplexParts gives 24 values. This has to be an ASSERT:
    // after a failed cast the vector is empty, and the next line would read past its end.
    ASSERT_EQ(values.size(), 6 * c.outBands);
    // Values are interleaved by pixel, so the first outBands entries are the components of pixel
    // 0.
    EXPECT_EQ(std::vector<double>(values.begin(), values.begin() + c.outBands), c.expected);
}

// Band 1 starts with 3 and later bands add 10, hence 3, 13, 23. In the complex cases the first
// pixel is (3, 4): one band gives the magnitude, sqrt(9 + 16) = 5, and two bands give 3, 4 and
// then 13, 14, the offset being added to both parts.
INSTANTIATE_TEST_SUITE_P(
    Layouts, NMImageReaderVariants,
    ::testing::Values(
        VariantCase{"OneBandScalar", GDT_Byte, 1, false, NMItkDataObjectWrapper::NM_UNKNOWN, UCHAR_SCALAR, 1, {3}},
        VariantCase{"ThreeBandsRGB", GDT_Byte, 3, true, NMItkDataObjectWrapper::NM_UNKNOWN, UCHAR_RGB, 3, {3, 13, 23}},
        VariantCase{"ThreeBandsVector", GDT_Byte, 3, false, NMItkDataObjectWrapper::NM_UNKNOWN, UCHAR_VECTOR, 3,
                    {3, 13, 23}},
        VariantCase{"FourBandsIntoFloat", GDT_Byte, 4, false, NMItkDataObjectWrapper::NM_FLOAT, FLOAT_VECTOR, 4,
                    {3, 13, 23, 33}},
        VariantCase{"FloatIntoUChar", GDT_Float32, 1, false, NMItkDataObjectWrapper::NM_UCHAR, UCHAR_SCALAR, 1, {3}},
        // complex files: magnitudes for one band, real and imaginary parts for several
        VariantCase{"ComplexMagnitude", GDT_CFloat32, 1, false, NMItkDataObjectWrapper::NM_UNKNOWN, FLOAT_SCALAR, 1,
                    {5}},
        VariantCase{"ComplexParts", GDT_CFloat32, 2, false, NMItkDataObjectWrapper::NM_UNKNOWN, FLOAT_VECTOR, 4,
                    {3, 4, 13, 14}}),
    [](const ::testing::TestParamInfo<VariantCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ steps

TEST_F(NMImageReaderTest, PixelTypeFollowsEachStepsFile)
{
    // a float image after a uchar one keeps its fractions
    proc->setFileNames({tif("u8.tif", 1, GDT_Byte), tif("f32.tif", 3, GDT_Float32, {0.5, 1.5, 2.5, 3.5, 4.5, 5.5})});
    run(1);
    EXPECT_EQ(proc->getOutputNMComponentType(), NMItkDataObjectWrapper::NM_UCHAR);
    // The same reader goes on to step 2 without a reset, so component type and band count must
    // both be taken anew from the second file.
    run(2);
    QSharedPointer<NMItkDataObjectWrapper> out = proc->getOutput(0);
    EXPECT_EQ(out->getNMComponentType(), NMItkDataObjectWrapper::NM_FLOAT);
    EXPECT_EQ(out->getNumBands(), 3u);
    const std::vector<double> values = outputValues<float, otb::VectorImage<float, 2>>(out.data());
    ASSERT_EQ(values.size(), 18u);
    // Pixel 0 is 0.5 in band 1 and 0.5 + 10 in band 2. Had the uchar type of step 1 been kept, the
    // fractions would be lost.
    EXPECT_EQ(values[0], 0.5);
    EXPECT_EQ(values[1], 10.5);
}

TEST_F(NMImageReaderTest, PixelTypeChosenByTheUserStays)
{
    // Set once before the first step; it must hold for a uchar and for a float file.
    proc->setOutputNMComponentType(NMItkDataObjectWrapper::NM_DOUBLE);
    proc->setFileNames({tif("u8.tif", 1, GDT_Byte), tif("f32.tif", 1, GDT_Float32)});
    run(1);
    run(2);
    EXPECT_EQ(proc->getOutput(0)->getNMComponentType(), NMItkDataObjectWrapper::NM_DOUBLE);
    // Input and output types are separate: the input type still tells what the file of the last
    // linked step holds.
    EXPECT_EQ(proc->getInputNMComponentType(), NMItkDataObjectWrapper::NM_FLOAT);

    // back to the file's type
    proc->setOutputNMComponentType(NMItkDataObjectWrapper::NM_UNKNOWN);
    // Step 1 reads the uchar file again, so NM_UCHAR shows that neither the double chosen earlier
    // nor the float of step 2 is left over.
    run(1);
    EXPECT_EQ(proc->getOutput(0)->getNMComponentType(), NMItkDataObjectWrapper::NM_UCHAR);
}

TEST_F(NMImageReaderTest, MissingFileFailsTheStep)
{
    // This file is never written. The message expected for it has no second sentence about a
    // folder, unlike the one for a relative name.
    const QString missing = file("missing.tif");
    proc->setFileNames({tif("a.tif", 1, GDT_Byte), missing});
    const std::string expected = "File " + missing.toStdString() + " does not exist or is not readable!";
    // a reader made for the step and one that read a file before
    EXPECT_EQ(linkError(2), expected);
    // The first attempt links step 2 straight away. After the reset, step 1 is read first, so the
    // second attempt meets a reader that already holds a good file and must not fall back on it.
    proc->reset();
    run(1);
    EXPECT_EQ(linkError(2), expected);
}

TEST_F(NMImageReaderTest, AMissingRelativeNameSaysInWhichFolderItWasLookedFor)
{
    // The bare name has no folder, so the message has to add the one it was resolved against,
    // which is the working directory of the test process.
    proc->setFileNames({QStringLiteral("no_such_dem.tif")});
    EXPECT_EQ(linkError(), "File no_such_dem.tif does not exist or is not readable!\nA relative name is taken from "
                           "the current folder, "
                               + QDir::currentPath().toStdString() + ".");
}

// A file that exists but that the IO does not read (no image, or a format read only after
// gdal_translate made a GeoTIFF of it) links quietly; the step fails where its image is asked for.
TEST_F(NMImageReaderTest, AFileTheIOCannotReadLeavesTheReaderUninitialisedUntilItsOutputIsAskedFor)
{
    QFile text(file("text.tif"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not an image\n");
    // Closing flushes the text to disk, so that the reader meets the full content and not an empty
    // file.
    text.close();
    QFile empty(file("empty.tif"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    // A VRT made by gdal_translate refers to its source instead of holding the pixels, so this
    // file has to stay in place while the loop below runs.
    const QString dem = tif("dem.tif", 1, GDT_Float32);
    for (const char* format : {"VRT", "AAIGrid"})
    {
        const QString name = file(format == std::string("VRT") ? "dem.vrt" : "dem.asc");
        ASSERT_TRUE(
            nmdesktoptest::runTool(QStringLiteral("gdal_translate"),
                                   {QStringLiteral("-q"), QStringLiteral("-of"), QLatin1String(format), dem, name}))
            << format;
    }
    for (const QString& name : {file("text.tif"), file("empty.tif"), file("dem.vrt"), file("dem.asc")})
    {
        proc->setFileNames({name});
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(linkError(), std::string()) << name.toStdString();
        // Fetching the text also ends the capture, which must happen before the next round starts
        // a new one.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string()) << name.toStdString();
        EXPECT_FALSE(proc->isInitialised()) << name.toStdString();
        try
        {
            proc->getOutput(0);
            ADD_FAILURE() << "no exception for " << name.toStdString();
        }
        catch (const NMMfwException& e)
        {
            EXPECT_EQ(e.getType(), NMMfwException::NMProcess_UninitialisedProcessObject);
            // Only part of the text is compared, since the description starts with the name of the
            // process object.
            EXPECT_NE(e.getDescription().find("NMImageReader::getOutput(0) failed - Object not initialised!"),
                      std::string::npos)
                << e.getDescription();
        }
        // Puts the reader back before the next name, so that one file's outcome cannot colour the
        // next one's.
        proc->reset();
    }
}

TEST_F(NMImageReaderTest, StepWithAFailedExpressionIsNotReadFromThePreviousFile)
{
    // The second entry is an expression naming a component that is not there. Step 1 is linked
    // first so that there is a previous file the reader could wrongly use again.
    proc->setFileNames({tif("a.tif", 1, GDT_Byte), QStringLiteral("$[NoSuchComponent:FileName]$")});
    run(1);
    const std::string error = linkError(2);
    EXPECT_NE(error.find("'FileNames'"), std::string::npos) << error;
    EXPECT_NE(error.find("ERROR"), std::string::npos) << error;
}

TEST_F(NMImageReaderTest, NetCDFVariableNamesAreNotCheckedAsFiles)
{
    // The part after ".nc:" names a variable inside the file, so the whole text is no path on disk
    // and linking passes although none.nc is missing. The failure shows up only at getOutput().
    proc->setFileNames({file("none.nc") + QStringLiteral(":/group/var")});
    EXPECT_EQ(linkError(), std::string());
    EXPECT_FALSE(proc->isInitialised());
    EXPECT_THROW(proc->getOutput(0), NMMfwException);

    // Without a variable part the same name is checked like other files and the link fails.
    proc->setFileNames({file("none.nc")});
    EXPECT_NE(linkError().find("does not exist or is not readable!"), std::string::npos);
}

// ------------------------------------------------------------------ band maps

TEST_F(NMImageReaderTest, BandListSelectsBandsAndWarnsAboutBadEntries)
{
    proc->setFileNames({tif("three.tif", 3, GDT_Byte)});
    // The entries count from 1 and their order matters. "x" is no number: it is skipped with a
    // warning while "3" and "1" still take effect.
    proc->setBandList({{QStringLiteral("3"), QStringLiteral("x"), QStringLiteral("1")}});
    ::testing::internal::CaptureStderr();
    run();
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_NE(err.find("WARNING - NMImageReader::linkParameters, l. "), std::string::npos) << err;
    EXPECT_NE(err.find(": Not all bands of the band map were identified correctly!\n"), std::string::npos) << err;
    // The second search starts one character after the first hit, so finding nothing means there
    // was a single warning for the single bad entry.
    EXPECT_EQ(err.find("WARNING", err.find("WARNING") + 1), std::string::npos) << "one line per bad entry: " << err;
    // Provenance keeps the list as the user wrote it, with the entry that was skipped.
    EXPECT_TRUE(proc->getRunTimeParaProvN().contains(QStringLiteral("nm:BandList=\"3 x 1\"")));

    QSharedPointer<NMItkDataObjectWrapper> out = proc->getOutput(0);
    EXPECT_EQ(out->getNumBands(), 2u);
    EXPECT_EQ(proc->getInputNumBands(), 3u);
    const std::vector<double> values = outputValues<unsigned char, otb::VectorImage<unsigned char, 2>>(out.data());
    ASSERT_EQ(values.size(), 12u);
    // Pixel 0 is 21 in band 3 and 1 in band 1, so the output follows the order of the list, not
    // that of the file.
    EXPECT_EQ(values[0], 21);
    EXPECT_EQ(values[1], 1);
}

// a band map left from elsewhere (a map layer's, an earlier run's) does not outlive an empty list
TEST_F(NMImageReaderTest, EmptyBandListReadsEveryBandAndIsRecorded)
{
    proc->setFileNames({tif("three.tif", 3, GDT_Byte)});
    // Sets the map directly, past the band list, which stays empty. If linking left the map alone,
    // the output would have one band instead of three.
    proc->setBandMap({2});
    run();
    EXPECT_TRUE(proc->getRunTimeParaProvN().contains(QStringLiteral("nm:BandList=\"\"")))
        << proc->getRunTimeParaProvN().join(' ').toStdString();
    QSharedPointer<NMItkDataObjectWrapper> out = proc->getOutput(0);
    EXPECT_EQ(out->getNumBands(), 3u);
    const std::vector<double> values = outputValues<unsigned char, otb::VectorImage<unsigned char, 2>>(out.data());
    ASSERT_EQ(values.size(), 18u);
    EXPECT_EQ((std::vector<double>(values.begin(), values.begin() + 3)), (std::vector<double>{1, 11, 21}));
}

// ------------------------------------------------------------------ attribute tables

struct TableCase
{
    const char* ratType;
    otb::AttributeTable::TableType expected;
    // the warning a text outside the enumeration gives, or nullptr for none
    const char* warning;
};

class NMImageReaderTables : public NMImageReaderTest, public ::testing::WithParamInterface<TableCase>
{
};

TEST_P(NMImageReaderTables, OutputCarriesTheTableOfBandOne)
{
    const std::string f = path("classes.tif");
    {
        // The inner block limits the life of the dataset. GDAL may hold back pixels and table
        // until the dataset is closed, so it must be gone before the reader opens the file.
        nmtest::DatasetPtr ds = nmtest::create(f, "GTiff", 2, 2, 1, GDT_Byte);
        nmtest::fill(ds.get(), 1, {0, 1, 2, 1});
        GDALDefaultRasterAttributeTable rat;
        rat.CreateColumn("Value", GFT_Integer, GFU_MinMax);
        rat.CreateColumn("Name", GFT_String, GFU_Name);
        for (int r = 0; r < 3; ++r)
        {
            // Row r describes pixel value r, which gives three rows for the values 0, 1 and 2
            // found in the raster.
            rat.SetValue(r, 0, r);
            rat.SetValue(r, 1, ("class " + std::to_string(r)).c_str());
        }
        ASSERT_EQ(ds->GetRasterBand(1)->SetDefaultRAT(&rat), CE_None);
    }
    proc->setRATType(QString::fromLatin1(GetParam().ratType));
    proc->setFileNames({QString::fromStdString(f)});
    run();

    QSharedPointer<NMItkDataObjectWrapper> out = proc->getOutput(0);
    ASSERT_TRUE(out->getOTBTab().IsNotNull());
    EXPECT_EQ(out->getOTBTab()->GetTableType(), GetParam().expected);
    EXPECT_EQ(out->getOTBTab()->GetNumRows(), 3);
    // ColumnExists() gives a column index, so 0 is a hit and a negative number means the column is
    // absent.
    EXPECT_GE(out->getOTBTab()->ColumnExists("Name"), 0);

    // output 1 is the table itself; other outputs hold the table only
    QSharedPointer<NMItkDataObjectWrapper> tableOut = proc->getOutput(1);
    // Pointers are compared, not contents: output 1 has to be the very table that output 0
    // carries.
    EXPECT_EQ(tableOut->getDataObject(), out->getOTBTab().GetPointer());
    QSharedPointer<NMItkDataObjectWrapper> other = proc->getOutput(2);
    EXPECT_EQ(other->getDataObject(), nullptr);
    EXPECT_EQ(other->getOTBTab().GetPointer(), out->getOTBTab().GetPointer());
    // Bands count from 1 and the file has one band, so 0 and 2 lie just outside on either side and
    // give a null pointer, not an exception.
    EXPECT_TRUE(proc->getRasterAttributeTable(0).IsNull());
    EXPECT_TRUE(proc->getRasterAttributeTable(2).IsNull());

    const QStringList warnings = spied(logSpy, QStringLiteral("is none of"));
    if (GetParam().warning == nullptr)
    {
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    }
    else
    {
        ASSERT_EQ(warnings.size(), 1) << warnings.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(warnings.first().contains(QStringLiteral("WARNING: ") + QLatin1String(GetParam().warning)))
            << warnings.first().toStdString();
    }
}

// any text but ATTABLE_TYPE_RAM gives SQLite tables, which hold the same rows; the log names
// the type taken for a text outside the enumeration
INSTANTIATE_TEST_SUITE_P(
    Kinds, NMImageReaderTables,
    ::testing::Values(TableCase{"ATTABLE_TYPE_RAM", otb::AttributeTable::ATTABLE_TYPE_RAM, nullptr},
                      TableCase{"ATTABLE_TYPE_SQLITE", otb::AttributeTable::ATTABLE_TYPE_SQLITE, nullptr},
                      TableCase{"attable_type_ram", otb::AttributeTable::ATTABLE_TYPE_SQLITE,
                                "ImageReader1: RATType 'attable_type_ram' is none of ATTABLE_TYPE_RAM, "
                                "ATTABLE_TYPE_SQLITE; ATTABLE_TYPE_SQLITE is used."},
                      TableCase{"SQLite", otb::AttributeTable::ATTABLE_TYPE_SQLITE,
                                "ImageReader1: RATType 'SQLite' is none of ATTABLE_TYPE_RAM, ATTABLE_TYPE_SQLITE; "
                                "ATTABLE_TYPE_SQLITE is used."},
                      TableCase{"", otb::AttributeTable::ATTABLE_TYPE_SQLITE,
                                "ImageReader1: RATType '' is none of ATTABLE_TYPE_RAM, ATTABLE_TYPE_SQLITE; "
                                "ATTABLE_TYPE_SQLITE is used."}));

TEST_F(NMImageReaderTest, GetOutputBeforeInitialisationThrows)
{
    try
    {
        // No step was linked before this call. The index 3 has to turn up again in the message.
        proc->getOutput(3);
        FAIL() << "no exception";
    }
    catch (const NMMfwException& e)
    {
        EXPECT_EQ(e.getType(), NMMfwException::NMProcess_UninitialisedProcessObject);
        EXPECT_EQ(e.getSource(), "NMImageReader");
        EXPECT_EQ(e.getDescription(), "ImageReader1: NMImageReader::getOutput(3) failed - Object not initialised!");
    }
}

// ------------------------------------------------------------------ provenance

TEST_F(NMImageReaderTest, ReadingRecordsEntityAndUsage)
{
    const QString f = tif("landuse.tif", 1, GDT_Byte);
    proc->setFileNames({f});
    run();
    // The usage record names an Update activity, so the image is updated before the spy is
    // searched.
    proc->getOutput(0)->getDataObject()->Update();

    // The lists are compared whole, so an extra, missing or reordered entry fails. An empty band
    // list is recorded too.
    EXPECT_EQ(proc->getRunTimeParaProvN(),
              (QStringList{QStringLiteral("nm:FileNames=\"%1\"").arg(f), QStringLiteral("nm:BandList=\"\"")}));
    const QString entity = QStringLiteral("entity(img:landuse.tif,[nm:FileName=\"%1\",nm:Format=\"tif\"])").arg(f);
    EXPECT_FALSE(spied(provSpy, entity).isEmpty()) << provSpy.count();
    // The text stops at the comma, which leaves the remaining arguments of the record open.
    const QStringList used = spied(provSpy, QStringLiteral("used(nm:ImageReader1_Update-1,img:landuse.tif,"));
    EXPECT_FALSE(used.isEmpty());
}

} // namespace
