/*
 * Tests the image writer's wrapper below the level of a whole model run: loading as a plug-in,
 * defaults, creation of the typed filter, connection of inputs, the writeability test and linking.
 * The tests on inputs set type, bands and RGB mode, call instantiateObject() and only then connect
 * images. The linking tests share a fixture with a model holding the source "src"; they call
 * linkInPipeline() against the controller's repository and inspect the provenance attributes the
 * writer recorded. Failures are expected as NMMfwException, whose type or description is compared.
 */
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <type_traits>

#include <sys/stat.h>

#include <QLibrary>

#include <gtest/gtest.h>

#include "itkRGBPixel.h"
#include "otbImage.h"
#include "otbRAMTable.h"
#include "otbStreamingRATImageFileWriter.h"
#include "otbVectorImage.h"

#include "NMMfwException.h"
#include "NMModelComponent.h"
#include "NMPluginTestSupport.h"
#include "NMStreamingImageFileWriterWrapperFactory.h"
#include "NMStreamingImageFileWriterWrapper_Internal.h"
#include "NMTestSourceProcess.h"

namespace
{
using nmplugintest::NMWriterModelTest;

/*! Opens the writeability test to the tests. */
class NMProbedWriter : public NMStreamingImageFileWriterWrapper
{
public:
    using NMStreamingImageFileWriterWrapper::isOutputFileNameWriteable;
};

// ------------------------------------------------------------------ plug-in

TEST(NMImageWriterPlugin, IsLoadedFromTheLibFolderAsTheSinkImageWriter)
{
    NMProcessFactory& factory = nmplugintest::processFactory();
    EXPECT_TRUE(factory.getRegisteredComponents().contains(QStringLiteral("ImageWriter")));
    EXPECT_EQ(factory.procNameFromAlias(QStringLiteral("ImageWriter")),
              QStringLiteral("NMStreamingImageFileWriterWrapper"));
    // A component name with a number appended must still be recognised as the alias ImageWriter,
    // since models can hold several writers.
    EXPECT_TRUE(factory.isSink(QStringLiteral("ImageWriter3")));

    NMProcess* proc = factory.createProcess(QStringLiteral("NMStreamingImageFileWriterWrapper"));
    // qobject_cast compares meta-objects, so it succeeds only if the test and the plug-in share
    // the same definition of the class.
    ASSERT_NE(qobject_cast<NMStreamingImageFileWriterWrapper*>(proc), nullptr);
    EXPECT_TRUE(proc->isSink());
    delete proc;
}

TEST(NMImageWriterPlugin, EntryPointReturnsANewFactoryOfTheWriter)
{
    // The folder macro must expand to a string literal, because it is joined with the file name at
    // compile time.
    QLibrary lib(QStringLiteral(NM_PLUGIN_LIB_DIR "/libimagewriterplugin.so"));
    // resolve() loads the library when needed and looks the symbol up by its plain name, so the
    // entry point must be exported with C linkage. The cast is unchecked: the alias has to match
    // the function's real signature.
    const auto create = reinterpret_cast<NM_CREATE_FACTORY_FUNC>(lib.resolve("createWrapperFactory"));
    ASSERT_NE(create, nullptr) << lib.errorString().toStdString();
    NMWrapperFactory* factory = create();
    ASSERT_NE(qobject_cast<NMStreamingImageFileWriterWrapperFactory*>(factory), nullptr);
    // Neither the factory nor the wrapper has a parent, so the caller owns both and deletes them
    // below.
    EXPECT_EQ(factory->parent(), nullptr);
    EXPECT_EQ(factory->getWrapperClassName(), QStringLiteral("NMStreamingImageFileWriterWrapper"));
    EXPECT_EQ(factory->getComponentAlias(), QStringLiteral("ImageWriter"));
    EXPECT_TRUE(factory->isSinkProcess());
    EXPECT_TRUE(factory->getComponentInfo().isEmpty());
    NMProcess* proc = factory->createWrapper();
    EXPECT_EQ(proc->objectName(), QStringLiteral("NMStreamingImageFileWriterWrapper"));
    EXPECT_EQ(proc->parent(), nullptr);
    delete proc;
    delete factory;
}

// ------------------------------------------------------------------ construction

TEST(NMImageWriterWrapper, FreshComponentHasTheDefaults)
{
    // Nothing is set or instantiated here, so the checks see what the constructor alone leaves
    // behind.
    NMStreamingImageFileWriterWrapper w;
    EXPECT_EQ(w.getOutputComponentType(), otb::ImageIOBase::FLOAT);
    EXPECT_EQ(w.getInputComponentType(), otb::ImageIOBase::FLOAT);
    EXPECT_EQ(w.getOutputNumDimensions(), 2u);
    EXPECT_EQ(w.getOutputNumBands(), 1u);
    EXPECT_FALSE(w.isInitialised());
    EXPECT_EQ(w.property("StreamingMethodType").toString(), QStringLiteral("STRIPPED"));
    EXPECT_EQ(w.property("StreamingSize").toInt(), 512);
    EXPECT_EQ(w.property("PyramidResamplingType").toString(), QStringLiteral("NEAREST"));
    EXPECT_EQ(w.property("PyramidResamplingEnum").toStringList(),
              (QStringList{"NONE", "NEAREST", "BILINEAR", "CUBIC", "CUBICSPLINE", "LANCZOS", "AVERAGE", "RMS",
                           "AVERAGE_MAGPHASE", "AVERAGE_MP", "GAUSS", "MODE"}));
    EXPECT_EQ(w.property("StreamingMethodEnum").toStringList(), (QStringList{"STRIPPED", "TILED", "NO_STREAMING"}));
    EXPECT_TRUE(w.property("WriteImage").toBool());
    EXPECT_TRUE(w.property("WriteTable").toBool());
    EXPECT_FALSE(w.property("UpdateMode").toBool());
    EXPECT_FALSE(w.property("RGBMode").toBool());

    const QStringList shown{"PixelType",   "NumDimensions", "NumBands",   "FileNames",
                            "InputTables", "RGBMode",       "WriteImage", "WriteTable",
                            "StreamingMethod", "PipelineMemoryFootprint", "PyramidResampling"};
    // Entry i of this list belongs to entry i of the one above; for example StreamingSize is shown
    // as PipelineMemoryFootprint. Both lists must keep the same order and length, as the loop
    // indexes them together.
    const QStringList props{"NMOutputComponentType", "OutputNumDimensions", "OutputNumBands", "FileNames",
                            "InputTables",           "RGBMode",             "WriteImage",     "WriteTable",
                            "StreamingMethodType",   "StreamingSize",       "PyramidResamplingType"};
    for (int i = 0; i < props.size(); ++i)
    {
        EXPECT_EQ(w.getUserProperty(props[i]), shown[i]);
        // The mapping is checked in both directions, because a display name has to lead back to
        // the property it stands for.
        EXPECT_EQ(w.mapDisplayToPropertyName(shown[i]), props[i]);
    }
    // Properties that are not offered to the user have an empty display name.
    EXPECT_TRUE(w.getUserProperty(QStringLiteral("UpdateMode")).isEmpty());
    EXPECT_TRUE(w.getUserProperty(QStringLiteral("NMInputComponentType")).isEmpty());
    for (unsigned int idx = 0; idx < 3; ++idx)
    {
        // The writer is a sink, so it has no output to hand on, whatever index is asked for.
        EXPECT_TRUE(w.getOutput(idx).isNull());
    }
}

TEST(NMImageWriterWrapper, DeclaresTheFileNamesSignalThatNoPropertyNames)
{
    NMStreamingImageFileWriterWrapper w;
    const QMetaObject* meta = w.metaObject();
    const int signal = meta->indexOfSignal("FileNamesChanged(QStringList)");
    // An index at or above methodOffset() means the signal is declared by this class and not
    // inherited. A missing signal gives -1 and fails here too.
    ASSERT_GE(signal, meta->methodOffset());
    // its own properties announce through the base's nmChanged and name no notify signal
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
    {
        EXPECT_FALSE(meta->property(i).hasNotifySignal()) << meta->property(i).name();
    }
    // the writer never emits it itself
    QSignalSpy fileNames(&w, SIGNAL(FileNamesChanged(QStringList)));
    w.setFileNames({QStringLiteral("a.tif")});
    EXPECT_EQ(fileNames.count(), 0);
}

// One combination of component type and dimension, with the state expected after
// instantiateObject().
struct InstantiateCase
{
    // Kept as a plain number so that values the wrapper must refuse can be passed as well; the
    // test casts it to the enumeration.
    int code;
    unsigned int dims;
    bool initialised;
    bool filter;
};

class NMImageWriterInstantiate : public ::testing::TestWithParam<InstantiateCase>
{
};

TEST_P(NMImageWriterInstantiate, CreatesTheFilterForSupportedTypesOnly)
{
    const InstantiateCase c = GetParam();
    NMStreamingImageFileWriterWrapper w(nullptr, static_cast<otb::ImageIOBase::IOComponentType>(c.code), c.dims, 1);
    w.instantiateObject();
    EXPECT_EQ(w.isInitialised(), c.initialised);
    EXPECT_EQ(w.getInternalProc() != nullptr, c.filter);
    // The filter is null in the other cases, so its class name may be asked for only here.
    if (c.filter)
    {
        EXPECT_STREQ(w.getInternalProc()->GetNameOfClass(), "StreamingRATImageFileWriter");
    }
}

// Being initialised does not imply a filter: the case with code 10 and 4 dimensions reports true
// but leaves the filter null, so callers need to check the pointer itself.
INSTANTIATE_TEST_SUITE_P(Codes, NMImageWriterInstantiate,
                         ::testing::Values(InstantiateCase{0, 2, false, false}, InstantiateCase{11, 2, false, false},
                                           InstantiateCase{10, 4, true, false}, InstantiateCase{9, 2, true, true},
                                           InstantiateCase{1, 1, true, true}, InstantiateCase{8, 3, true, true}));

// ------------------------------------------------------------------ inputs

using ByteImage = otb::Image<unsigned char, 2>;
using ByteRGBImage = otb::Image<itk::RGBPixel<unsigned char>, 2>;
using ByteVectorImage = otb::VectorImage<unsigned char, 2>;

// The values serve as indices into filterKinds and images in the test below, so they must start at
// 0 and keep the order of those arrays.
enum NMTestKind
{
    SCALAR,
    RGB,
    VECTOR
};

// Type, dimension and band count are stated by the caller and not read from the image, so they
// must agree with it. The image may be null, which one mismatch case relies on.
QSharedPointer<NMItkDataObjectWrapper> wrapped(itk::DataObject* img, otb::ImageIOBase::IOComponentType type,
                                               unsigned int dims, unsigned int bands)
{
    return QSharedPointer<NMItkDataObjectWrapper>::create(nullptr, img, type, dims, bands);
}

// A band count and RGB setting, with the one kind of image the writer should then accept.
struct KindCase
{
    unsigned int bands;
    bool rgb;
    NMTestKind accepted;
};

class NMImageWriterKinds : public ::testing::TestWithParam<KindCase>
{
};

TEST_P(NMImageWriterKinds, ConnectsOnlyImagesOfTheSelectedKind)
{
    const KindCase c = GetParam();
    // Bands and RGB mode must be set before instantiateObject(), which picks the kind of filter
    // from them.
    NMStreamingImageFileWriterWrapper w(nullptr, otb::ImageIOBase::UCHAR, 2, c.bands);
    w.setRGBMode(c.rgb);
    w.instantiateObject();

    // the typed operations name the writer of each kind
    using Typed = NMStreamingImageFileWriterWrapper_Internal<unsigned char, unsigned char, 2>;
    // Checked at compile time: if the writer's image types changed, the images built below would
    // no longer test its real inputs.
    static_assert(std::is_same<Typed::ImgType, ByteImage>::value && std::is_same<Typed::RGBImgType, ByteRGBImage>::value &&
                      std::is_same<Typed::VecImgType, ByteVectorImage>::value,
                  "the image kinds");
    itk::ProcessObject* filter = w.getInternalProc();
    // A dynamic_cast to a kind the filter is not gives null, so exactly one entry should be true,
    // the one at index c.accepted.
    const bool filterKinds[] = {dynamic_cast<Typed::FilterType*>(filter) != nullptr,
                                dynamic_cast<Typed::RGBFilterType*>(filter) != nullptr,
                                dynamic_cast<Typed::VecFilterType*>(filter) != nullptr};
    for (int kind = SCALAR; kind <= VECTOR; ++kind)
    {
        EXPECT_EQ(filterKinds[kind], kind == c.accepted) << "writer kind " << kind;
    }

    ByteImage::Pointer scalar = ByteImage::New();
    ByteRGBImage::Pointer rgb = ByteRGBImage::New();
    ByteVectorImage::Pointer vector = ByteVectorImage::New();
    // The array holds raw pointers; the smart pointers above keep the images alive during the
    // loop.
    itk::DataObject* images[] = {scalar.GetPointer(), rgb.GetPointer(), vector.GetPointer()};
    for (int kind = SCALAR; kind <= VECTOR; ++kind)
    {
        const auto input = wrapped(images[kind], otb::ImageIOBase::UCHAR, 2, c.bands);
        if (kind == c.accepted)
        {
            w.setNthInput(0, input, QStringLiteral("src"));
            // For RGB and VECTOR the refused kinds come first in the loop, so a count of 1 also
            // shows that a refused image left nothing connected.
            ASSERT_EQ(w.getInternalProc()->GetNumberOfIndexedInputs(), 1u);
            EXPECT_EQ(w.getInternalProc()->GetIndexedInputs()[0].GetPointer(), images[kind]);
            continue;
        }
        try
        {
            w.setNthInput(0, input, QStringLiteral("src"));
            // Reached only when the call did not throw. The failure is recorded without leaving
            // the test, so the remaining kinds are still tried.
            ADD_FAILURE() << "image kind " << kind << " was connected";
        }
        catch (const NMMfwException& e)
        {
            EXPECT_EQ(e.getType(), NMMfwException::NMProcess_InvalidInput);
            EXPECT_NE(e.getDescription().find("Input 0 ('src')"), std::string::npos) << e.getDescription();
        }
    }
}

// RGB needs both the RGB mode and three bands. With one band the mode has no effect and the image
// stays scalar; with two bands it is written as a vector image.
INSTANTIATE_TEST_SUITE_P(BandsAndRGB, NMImageWriterKinds,
                         ::testing::Values(KindCase{1, false, SCALAR}, KindCase{1, true, SCALAR},
                                           KindCase{3, true, RGB}, KindCase{3, false, VECTOR},
                                           KindCase{2, true, VECTOR}, KindCase{4, false, VECTOR}));

// An input that does not fit a writer of 2-dimensional single-band 'uchar' images, and how the
// message should describe it.
struct MismatchCase
{
    const char* label;
    // A function pointer, which lambdas without captures convert to, so the image is created when
    // the test runs. With nullptr the wrapper is handed no image.
    itk::DataObject::Pointer (*make)();
    otb::ImageIOBase::IOComponentType type;
    unsigned int dims;
    const char* holds;
};

class NMImageWriterMismatch : public ::testing::TestWithParam<MismatchCase>
{
};

// The writer would otherwise hold an empty input and fail inside the update without naming it.
TEST_P(NMImageWriterMismatch, InputOfAnotherTypeFailsNamingInputAndExpectation)
{
    const MismatchCase c = GetParam();
    NMStreamingImageFileWriterWrapper w(nullptr, otb::ImageIOBase::UCHAR, 2, 1);
    w.instantiateObject();
    itk::DataObject::Pointer img = c.make != nullptr ? c.make() : nullptr;
    try
    {
        // Index 1 and the name "land" are used so that the message has to repeat what was passed
        // here and cannot get by with a fixed index 0.
        w.setNthInput(1, wrapped(img, c.type, c.dims, 1), QStringLiteral("land"));
        FAIL() << "no exception";
    }
    catch (const NMMfwException& e)
    {
        // The whole description is compared, so a change of wording in the writer has to be
        // repeated here and in the case list.
        EXPECT_EQ(e.getDescription(), std::string("Input 1 ('land') holds ") + c.holds
                                          + ", but the writer takes a 2-dimensional single-band image of 'uchar' pixels!");
    }
    // A refused input must not stay behind in the filter.
    EXPECT_EQ(w.getInternalProc()->GetNumberOfIndexedInputs(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, NMImageWriterMismatch,
    ::testing::Values(
        MismatchCase{"PixelType", [] { return itk::DataObject::Pointer(otb::Image<float, 2>::New().GetPointer()); },
                     otb::ImageIOBase::FLOAT, 2, "a 2-dimensional image of 'float' pixels with 1 band(s)"},
        MismatchCase{"Dimension",
                     [] { return itk::DataObject::Pointer(otb::Image<unsigned char, 3>::New().GetPointer()); },
                     otb::ImageIOBase::UCHAR, 3, "a 3-dimensional image of 'uchar' pixels with 1 band(s)"},
        MismatchCase{"NoImage", nullptr, otb::ImageIOBase::UCHAR, 2, "no image"}),
    [](const ::testing::TestParamInfo<MismatchCase>& info) { return std::string(info.param.label); });

// ------------------------------------------------------------------ writeability

class NMImageWriterWriteable : public nmtest::TempDirTest
{
protected:
    NMProbedWriter w;
};

TEST_F(NMImageWriterWriteable, MissingFileInAWritableFolderPassesAndIsNotCreated)
{
    EXPECT_TRUE(w.isOutputFileNameWriteable(QString::fromStdString(path("new.tif"))));
    struct stat st;
    // A non-zero result means the file does not exist: testing a name must not leave an empty file
    // behind.
    EXPECT_NE(stat(path("new.tif").c_str(), &st), 0);
    // Three names that must fail: one in a folder that does not exist, an empty one and the folder
    // itself.
    EXPECT_FALSE(w.isOutputFileNameWriteable(QString::fromStdString(path("missing/new.tif"))));
    EXPECT_FALSE(w.isOutputFileNameWriteable(QString()));
    EXPECT_FALSE(w.isOutputFileNameWriteable(QString::fromStdString(mDir)));
}

TEST_F(NMImageWriterWriteable, ExistingFileIsLeftAsItWas)
{
    const std::string file = path("old.tif");
    // The temporary stream is destroyed at the end of the statement, which writes and closes the
    // file before the test of the name.
    std::ofstream(file) << "contents";
    EXPECT_TRUE(w.isOutputFileNameWriteable(QString::fromStdString(file)));
    std::ifstream in(file);
    // The content would be gone if the test had opened the file with truncation.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "contents");
}

TEST_F(NMImageWriterWriteable, VariablePartAfterALateColonIsNotPartOfTheFile)
{
    // cut at the colon of a NetCDF name: the folder of "<dir>/missing.nc" exists
    EXPECT_TRUE(w.isOutputFileNameWriteable(QString::fromStdString(path("missing.nc:/group/var"))));
    // other names keep their colons, as the file GDAL would create does: the folders
    // "<dir>/missing:" and "x:<dir>" do not exist
    EXPECT_FALSE(w.isOutputFileNameWriteable(QString::fromStdString(path("missing:/group/var"))));
    EXPECT_FALSE(w.isOutputFileNameWriteable(QString::fromStdString("x:" + path("new.tif"))));
}

// ------------------------------------------------------------------ linking

/*! A component whose outputs carry tables; it records the output indices asked for. */
class NMTableComponent : public NMModelComponent
{
public:
    explicit NMTableComponent(const QString& name) : NMModelComponent(nullptr) { setObjectName(name); }

    // Requests are appended in the order they arrive and repeats are kept, so a test can see how
    // often an output was asked for as well as which one.
    QList<unsigned int> requested;

    void setNthInput(unsigned int, QSharedPointer<NMItkDataObjectWrapper>, const QString&) override {}
    void linkComponents(unsigned int, const Repository&) override {}
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx) override
    {
        requested << idx;
        // Each call builds a new wrapper that holds an empty table and no image.
        auto out = QSharedPointer<NMItkDataObjectWrapper>::create(nullptr);
        out->setOTBTab(otb::RAMTable::New().GetPointer());
        return out;
    }
    // A request by name goes to output 0 and is recorded as 0 too.
    QSharedPointer<NMItkDataObjectWrapper> getOutput(const QString&) override { return getOutput(0u); }
    void update(const Repository&) override {}
};

class NMImageWriterLinking : public NMWriterModelTest
{
protected:
    // The base set-up runs first; after that each linking test starts with a source named "src" in
    // its model.
    void SetUp() override
    {
        NMWriterModelTest::SetUp();
        addProcess(QStringLiteral("src"), new NMTestSourceProcess());
    }

    /*! Links \a writer for the root's current step; the provenance attributes it recorded. */
    QStringList link(NMStreamingImageFileWriterWrapper* writer)
    {
        // The step comes from the root's iteration step, so a test that needs another step sets it
        // on root before linking.
        writer->linkInPipeline(0, ctrl.getRepository());
        return writer->getRunTimeParaProvN();
    }

    /*! The description of the exception linking throws, or "" when it throws none. */
    std::string linkError(NMStreamingImageFileWriterWrapper* writer)
    {
        // Other exception types are not caught here and fail the test.
        try
        {
            link(writer);
        }
        catch (const NMMfwException& e)
        {
            EXPECT_EQ(e.getType(), NMMfwException::NMProcess_InvalidParameter);
            return e.getDescription();
        }
        return std::string();
    }
};

TEST_F(NMImageWriterLinking, RecordsEverySettingInOrder)
{
    NMStreamingImageFileWriterWrapper* w = addWriter(QStringLiteral("ImageWriter"), {QStringLiteral("src")});
    w->setFileNames({qpath("out.tif")});
    w->setInputTables({QStringLiteral("src")});
    w->setStreamingSize(300);
    // The list is compared as a whole, so order, spelling and number of the attributes all count.
    // Settings left at their defaults are recorded as well, such as UpdateMode with "false".
    const QStringList expected{QStringLiteral("nm:FileNames=\"%1\"").arg(qpath("out.tif")),
                               "nm:TableNames=\"src\"",
                               "nm:UpdateMode=\"false\"",
                               "nm:WriteImage=\"true\"",
                               "nm:WriteTable=\"true\"",
                               "nm:RGBMode=\"false\"",
                               "nm:ResamplingType=\"NEAREST\"",
                               "nm:StreamingMethod=\"STRIPPED\"",
                               "nm:StreamingSize=\"300\"",
                               "nm:InputImage-0=\"nm:src\""};
    EXPECT_EQ(link(w), expected);
}

TEST_F(NMImageWriterLinking, OneInputTakesTheStepsFileNameAndSeveralInputsAllNames)
{
    NMStreamingImageFileWriterWrapper* one = addWriter(QStringLiteral("ImageWriter"), {QStringLiteral("src")});
    one->setFileNames({qpath("a.tif"), qpath("b.tif")});
    // Step 3 lies beyond the two names, and the last one, b.tif, is taken.
    root->setIterationStep(3);
    EXPECT_EQ(link(one).value(0), QStringLiteral("nm:FileNames=\"%1\"").arg(qpath("b.tif")));

    addProcess(QStringLiteral("src2"), new NMTestSourceProcess());
    NMStreamingImageFileWriterWrapper* two =
        addWriter(QStringLiteral("ImageWriter2"), {QStringLiteral("src"), QStringLiteral("src2")});
    two->setFileNames({qpath("a.tif"), qpath("b.tif")});
    // With two inputs the names belong to the inputs and not to the steps: both are recorded,
    // separated by a space, although the root is still at step 3.
    EXPECT_EQ(link(two).value(0), QStringLiteral("nm:FileNames=\"%1 %2\"").arg(qpath("a.tif"), qpath("b.tif")));
}

TEST_F(NMImageWriterLinking, UnwritableNameFailsBeforeAnythingIsApplied)
{
    NMStreamingImageFileWriterWrapper* w = addWriter(QStringLiteral("ImageWriter"), {QStringLiteral("src")});
    w->setFileNames({qpath("missing/out.tif")});
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(linkError(w), "The filename '" + path("missing/out.tif") + "' is not writable!");
    const std::string err = ::testing::internal::GetCapturedStderr();
    // rfind() with position 0 tests only the beginning of the text. The source line number that
    // follows is left out of the comparison, as it changes with edits to the writer.
    EXPECT_EQ(err.rfind("ERROR - NMStreamingImageFileWriterWrapper::linkParameters, l. ", 0), 0u) << err;
    const std::string tail = ": The filename '" + path("missing/out.tif") + "' is not writable!\n";
    // A text shorter than the expected tail would make the substr() position wrap around and
    // throw; it is compared whole instead, so the failure prints it.
    EXPECT_EQ(err.size() > tail.size() ? err.substr(err.size() - tail.size()) : err, tail);
    // A single line break means the error was reported once.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // An empty list shows that linking stopped before any setting was recorded.
    EXPECT_TRUE(w->getRunTimeParaProvN().isEmpty());
}

TEST_F(NMImageWriterLinking, NoNameWithOneInputFailsUnlessOnlyStreaming)
{
    NMStreamingImageFileWriterWrapper* w = addWriter(QStringLiteral("ImageWriter"), {QStringLiteral("src")});
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(linkError(w), "The filename '' is not writable!");
    ::testing::internal::GetCapturedStderr();

    // With neither image nor table to write no file is needed, so the same writer now links with
    // an empty name.
    w->setWriteImage(false);
    w->setWriteTable(false);
    const QStringList attrs = link(w);
    EXPECT_EQ(attrs.value(0), QStringLiteral("nm:FileNames=\"\""));
    EXPECT_EQ(attrs.value(1), QStringLiteral("nm:TableNames=\"\""));
}

// A writer driven step by step without a reset (as the desktop program drives it) keeps its
// table slots; the step after one with a table must not write that table again.
TEST_F(NMImageWriterLinking, StepWithoutTableWritesNoTable)
{
    nmplugintest::makeGeoTIFF(path("a.tif"), 4, 3, "lake");
    auto* tables = new NMTestSourceProcess();
    tables->mFileName = qpath("a.tif");
    addProcess(QStringLiteral("tables"), tables);
    // No controller run takes place in this test, so the table source is linked by hand before the
    // writer asks it for its table.
    tables->linkInPipeline(0, ctrl.getRepository());

    NMStreamingImageFileWriterWrapper* w = addWriter(QStringLiteral("ImageWriter"), {QStringLiteral("src")});
    w->setFileNames({qpath("t1.tif"), qpath("t2.tif")});
    // One specification per step: step 1 takes the table of "tables", and the empty entry for step
    // 2 asks for none.
    w->setInputTables({QStringLiteral("tables"), QString()});
    w->setPyramidResamplingType(QStringLiteral("NONE"));
    for (unsigned int step = 1; step <= 2; ++step)
    {
        // The step must be set before linking, which picks the file name and table for it;
        // update() then writes with what linking applied.
        root->setIterationStep(step);
        link(w);
        w->update();
    }
    EXPECT_EQ(nmplugintest::firstClass(path("t1.tif")), "lake");
    EXPECT_EQ(nmplugintest::firstClass(path("t2.tif")), "");
}

// File names of which one cannot be evaluated, and the number of inputs, which decides whether
// names are taken by step or by input.
struct ExprErrorCase
{
    const char* label;
    int inputs;
    QStringList names;
};

class NMImageWriterExprErrors : public NMImageWriterLinking, public ::testing::WithParamInterface<ExprErrorCase>
{
};

// Skipping the name would leave the previous step's name in the filter, which would then
// write this step's image over that file.
TEST_P(NMImageWriterExprErrors, NameThatEvaluatesToAnErrorFailsTheStep)
{
    const ExprErrorCase& c = GetParam();
    addProcess(QStringLiteral("src2"), new NMTestSourceProcess());
    const QStringList inputs = c.inputs == 1 ? QStringList{"src"} : QStringList{"src", "src2"};
    NMStreamingImageFileWriterWrapper* w = addWriter(QStringLiteral("ImageWriter"), inputs);
    QStringList names;
    for (const QString& name : c.names)
    {
        // Names beginning with '$' are expressions and pass unchanged; plain names are placed in
        // the test's folder so that they are writable and cannot be the cause of the error.
        names << (name.startsWith(QLatin1Char('$')) ? name : qpath(name.toStdString()));
    }
    w->setFileNames(names);
    ::testing::internal::CaptureStderr();
    const std::string error = linkError(w);
    ::testing::internal::GetCapturedStderr();
    // Only the beginning is compared; the rest of the message comes from the evaluation of the
    // expression.
    EXPECT_EQ(error.rfind("Parameter 'FileNames' could not be evaluated: ERROR", 0), 0u) << error;
    EXPECT_TRUE(w->getRunTimeParaProvN().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Inputs, NMImageWriterExprErrors,
                         ::testing::Values(ExprErrorCase{"OneInput", 1, {"$[Nobody:Names:1]$"}},
                                           ExprErrorCase{"TwoInputs", 2, {"a.tif", "$[Nobody:Names:1]$"}}),
                         [](const ::testing::TestParamInfo<ExprErrorCase>& info) {
                             return std::string(info.param.label);
                         });

// A region given as six numbers, of which the first 2 * dims are used: the start in each
// dimension, then the sizes. With dims 1, {5, 10, ...} starts at 5 and has size 10.
struct RegionCase
{
    unsigned int dims;
    std::array<int, 6> values;
    const char* attr; // nullptr: the region is not taken
};

class NMImageWriterRegions : public NMImageWriterLinking, public ::testing::WithParamInterface<RegionCase>
{
};

TEST_P(NMImageWriterRegions, RegionIsTakenWhenOneOfItsSizesIsSet)
{
    const RegionCase& c = GetParam();
    // without inputs every name is used whatever the step; the writer needs none here
    NMStreamingImageFileWriterWrapper* w = addWriter(QStringLiteral("ImageWriter"), {});
    // The number of dimensions decides how the six values split into start and size, so it is part
    // of the case.
    w->setOutputNumDimensions(c.dims);
    w->setForcedLargestPossibleRegion(c.values);
    w->setUpdateRegion(c.values);
    const QStringList attrs = link(w);
    // For a case without a region attr is null, which fromLatin1() turns into an empty string; the
    // attribute with an empty value must then be absent.
    const QString forced = QStringLiteral("nm:ForcedLPR=\"%1\"").arg(QString::fromLatin1(c.attr));
    const QString update = QStringLiteral("nm:UpdateRegion=\"%1\"").arg(QString::fromLatin1(c.attr));
    EXPECT_EQ(attrs.contains(forced), c.attr != nullptr) << attrs.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(attrs.contains(update), c.attr != nullptr);
    // Counting by name also finds a region recorded with an unexpected value, which the exact
    // comparisons above would miss.
    EXPECT_EQ(attrs.filter(QStringLiteral("Region")).size() + attrs.filter(QStringLiteral("LPR")).size(),
              c.attr != nullptr ? 2 : 0);
}

// In the first case the 7 stands at the sixth place, outside the four values that two dimensions
// use. Both sizes are therefore 0 and the region is not taken.
INSTANTIATE_TEST_SUITE_P(Values, NMImageWriterRegions,
                         ::testing::Values(RegionCase{2, {0, 0, 0, 0, 0, 7}, nullptr},
                                           RegionCase{2, {0, 0, 100, 200, 0, 0}, "0 0 100 200"},
                                           RegionCase{1, {5, 10, 0, 0, 0, 0}, "5 10"},
                                           RegionCase{3, {1, 2, 3, 4, 5, 6}, "1 2 3 4 5 6"}));

// A table specification and the output index that should be requested from the component
// "landuse".
struct TableSpecCase
{
    const char* spec;
    int output; // -1: no output asked for
};

class NMImageWriterTableSpecs : public NMImageWriterLinking, public ::testing::WithParamInterface<TableSpecCase>
{
};

TEST_P(NMImageWriterTableSpecs, SpecificationNamesComponentAndOutput)
{
    const TableSpecCase& c = GetParam();
    auto* landuse = new NMTableComponent(QStringLiteral("landuse"));
    ctrl.addComponent(landuse, root);
    NMStreamingImageFileWriterWrapper* w = addWriter(QStringLiteral("ImageWriter"), {QStringLiteral("src")});
    w->setFileNames({qpath("out.tif")});
    w->setInputTables({QString::fromLatin1(c.spec)});
    link(w);
    // The whole list is compared, so the output must be requested exactly once, or not at all when
    // the component is unknown.
    EXPECT_EQ(landuse->requested, c.output < 0 ? QList<unsigned int>() : QList<unsigned int>{unsigned(c.output)});
}

// A number after a single colon selects the output. Anything else after the name, such as "x",
// "-1" or "1:2", falls back to output 0, and an unknown component is passed over without an error.
INSTANTIATE_TEST_SUITE_P(Specs, NMImageWriterTableSpecs,
                         ::testing::Values(TableSpecCase{"landuse", 0}, TableSpecCase{"landuse:2", 2},
                                           TableSpecCase{"landuse:x", 0}, TableSpecCase{"landuse:1:2", 0},
                                           TableSpecCase{"landuse:-1", 0}, TableSpecCase{"nobody", -1}));
} // namespace
