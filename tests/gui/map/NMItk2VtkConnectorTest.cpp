/*
 * Feeds small constant-valued ITK images through NMItk2VtkConnector and checks what arrives on the
 * VTK side: geometry, scalar type, requested extent, callback wiring and finally rendered grey
 * values. The helpers build an image and wrap it together with a declared component type,
 * dimension and band count, which may deliberately disagree with the image. Tests pass the wrapper
 * to setNthInput, update the importer and read the vtkImageData, or render a window and average
 * its pixels. Failures are observed through two channels, the connector's log signal and VTK's
 * global output window, so the matching listener has to exist before the call under test.
 */
#include <string>

#include <QObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "NMItk2VtkConnector.h"
#include "NMLogger.h"
#include "NMVtkImageImport.h"
#include "itkCastImageFilter.h"
#include "itkRGBPixel.h"
#include "nmPixelTypes.h"
#include "otbVectorImage.h"
#include "otbImage.h"
#include "vtkCamera.h"
#include "vtkImageData.h"
#include "vtkImageProperty.h"
#include "vtkImageSlice.h"
#include "vtkImageSliceMapper.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkOutputWindow.h"
#include "vtkPointData.h"
#include "vtkRenderWindow.h"
#include "vtkRenderer.h"
#include "vtkUnsignedCharArray.h"

namespace
{
// Only the size of the region is set, so the index keeps its default of zero and a size of {100,
// 50} covers indices 0..99 and 0..49. The buffer must be allocated before it is filled.
template <class TImage>
typename TImage::Pointer makeImage(const typename TImage::SizeType& size, typename TImage::PixelType value)
{
    auto img = TImage::New();
    typename TImage::RegionType region;
    region.SetSize(size);
    img->SetRegions(region);
    img->Allocate();
    img->FillBuffer(value);
    return img;
}

using Image2D = otb::Image<unsigned char, 2>;

// The type, dims and bands are passed on as declared and are not derived from obj, which lets a
// test describe an image wrongly or wrap a null one.
QSharedPointer<NMItkDataObjectWrapper> wrap(itk::DataObject* obj, otb::ImageIOBase::IOComponentType type,
                                            unsigned int dims = 2, unsigned int bands = 1)
{
    return QSharedPointer<NMItkDataObjectWrapper>::create(nullptr, obj, type, dims, bands);
}

// The temporary smart pointer from makeImage is gone when this returns, so callers rely on the
// wrapper keeping its own reference to the image.
QSharedPointer<NMItkDataObjectWrapper> wrapGrey(unsigned char value)
{
    return wrap(makeImage<Image2D>({{100, 50}}, value), otb::ImageIOBase::UCHAR);
}

/*! The connector's log lines. */
struct LogLines
{
    // The spy records from construction on, so lines logged earlier are not counted. Create it
    // right before the call whose messages matter.
    explicit LogLines(NMItk2VtkConnector& c) : spy(c.getLogger(), &NMLogger::sendLogMsg) {}

    // Matches by substring in the signal's first argument, so a prefix or suffix around the text
    // does not matter, and a line holding the text twice still counts once.
    int count(const QString& text) const
    {
        int n = 0;
        for (const QList<QVariant>& args : spy)
        {
            n += args.at(0).toString().contains(text) ? 1 : 0;
        }
        return n;
    }

    QSignalSpy spy;
};

/*! Collects what VTK reports while it lives. */
class VtkMessages : public vtkOutputWindow
{
public:
    static VtkMessages* New();
    vtkTypeMacro(VtkMessages, vtkOutputWindow);
    // Appends instead of printing, so several messages run together in one string and tests search
    // it with find().
    void DisplayText(const char* text) override { text_ += text; }
    std::string text_;
};
vtkStandardNewMacro(VtkMessages);

struct MessageCapture
{
    // Both members are constructed before this body runs, so the old window is already held when
    // the global instance is swapped.
    MessageCapture() : previous(vtkOutputWindow::GetInstance()) { vtkOutputWindow::SetInstance(log); }
    ~MessageCapture() { vtkOutputWindow::SetInstance(previous); }
    // Holds a reference because SetInstance releases the one VTK had; without it the old window
    // could be destroyed before the destructor reinstates it.
    vtkSmartPointer<vtkOutputWindow> previous;
    vtkNew<VtkMessages> log;
};

TEST(NMItk2VtkConnector, ExtentsSpacingAndOriginOfA2DImage)
{
    auto img = makeImage<Image2D>({{100, 50}}, 7);
    Image2D::SpacingType spacing;
    // The spacing stays positive on the ITK side and the downward y axis is carried by the
    // direction matrix. VTK is expected to get the product: 10 * -1 = -10 for y, and 10 * 1 = 10
    // for x.
    spacing[0] = 10;
    spacing[1] = 10;
    img->SetSpacing(spacing);
    Image2D::DirectionType direction;
    direction.SetIdentity();
    direction[1][1] = -1;
    img->SetDirection(direction);
    Image2D::PointType origin;
    origin[0] = 500005;
    origin[1] = 4999995;
    img->SetOrigin(origin);

    NMItk2VtkConnector connector;
    connector.setNthInput(0, wrap(img, otb::ImageIOBase::UCHAR));
    ASSERT_TRUE(connector.isConnected());
    // The output is filled by the pipeline, so the update has to come before extent, spacing or
    // scalars are read.
    connector.getVtkImageImport()->Update();
    vtkImageData* out = connector.getVtkImage();
    int extent[6];
    out->GetExtent(extent);
    // VTK extents are inclusive: 100 x 50 pixels become 0..99 and 0..49. The missing third axis
    // appears as a single slice 0..0 with spacing 1 and origin 0.
    EXPECT_EQ(std::vector<int>({0, 99, 0, 49, 0, 0}), std::vector<int>(extent, extent + 6));
    EXPECT_EQ(10, out->GetSpacing()[0]);
    EXPECT_EQ(-10, out->GetSpacing()[1]);
    EXPECT_EQ(1, out->GetSpacing()[2]);
    EXPECT_EQ(500005, out->GetOrigin()[0]);
    EXPECT_EQ(4999995, out->GetOrigin()[1]);
    EXPECT_EQ(0, out->GetOrigin()[2]);
    EXPECT_EQ(VTK_UNSIGNED_CHAR, out->GetScalarType());
    // the scalars alias the ITK buffer
    EXPECT_EQ(static_cast<void*>(img->GetBufferPointer()), out->GetScalarPointer());
}

struct TypeCase
{
    otb::ImageIOBase::IOComponentType code;
    int vtkType;
};

// GoogleTest finds this overload by argument type and uses it to describe the parameter in its
// output.
void PrintTo(const TypeCase& c, std::ostream* os)
{
    *os << "component type " << c.code;
}

class NMItk2VtkConnectorTypes : public ::testing::TestWithParam<TypeCase>
{
};

// Runs the same check for a plain pixel image and for a three-component RGB image of component
// type P. ASSERT_TRUE works here because the function returns void; it leaves this function only,
// not the calling test.
template <class P>
void expectScalarsOf(otb::ImageIOBase::IOComponentType code, int vtkType)
{
    for (const unsigned int bands : {1u, 3u})
    {
        // Declared outside the branches through the common base class, so the image outlives the
        // block that creates it whichever pixel type was chosen.
        itk::DataObject::Pointer img;
        if (bands == 1)
        {
            img = makeImage<otb::Image<P, 2>>({{4, 3}}, P(1)).GetPointer();
        }
        else
        {
            img = makeImage<otb::Image<itk::RGBPixel<P>, 2>>({{4, 3}}, itk::RGBPixel<P>(P(1))).GetPointer();
        }
        NMItk2VtkConnector connector;
        connector.setNthInput(0, wrap(img, code, 2, bands));
        ASSERT_TRUE(connector.isConnected());
        connector.getVtkImageImport()->Update();
        EXPECT_EQ(vtkType, connector.getVtkImage()->GetScalarType()) << bands << " bands";
        EXPECT_EQ(int(bands), connector.getVtkImage()->GetNumberOfScalarComponents());
        // Bands are components of a point, not extra points: 4 * 3 = 12 for one band and for
        // three.
        EXPECT_EQ(12, connector.getVtkImage()->GetNumberOfPoints());
    }
}

TEST_P(NMItk2VtkConnectorTypes, ComponentTypeBecomesTheVtkScalarType)
{
    const TypeCase& c = GetParam();
    // The dispatcher turns the runtime code into a tag object; its nested Type is read with
    // decltype to pick the template instance at compile time.
    NMDispatchPixel(c.code, [&](auto pixel) { expectScalarsOf<typename decltype(pixel)::Type>(c.code, c.vtkType); });
}

INSTANTIATE_TEST_SUITE_P(Codes, NMItk2VtkConnectorTypes,
                         ::testing::Values(TypeCase{otb::ImageIOBase::UCHAR, VTK_UNSIGNED_CHAR},
                                           TypeCase{otb::ImageIOBase::CHAR, VTK_CHAR},
                                           TypeCase{otb::ImageIOBase::USHORT, VTK_UNSIGNED_SHORT},
                                           TypeCase{otb::ImageIOBase::SHORT, VTK_SHORT},
                                           TypeCase{otb::ImageIOBase::UINT, VTK_UNSIGNED_INT},
                                           TypeCase{otb::ImageIOBase::INT, VTK_INT},
                                           TypeCase{otb::ImageIOBase::ULONG, VTK_UNSIGNED_LONG},
                                           TypeCase{otb::ImageIOBase::LONG, VTK_LONG},
                                           TypeCase{otb::ImageIOBase::FLOAT, VTK_FLOAT},
                                           TypeCase{otb::ImageIOBase::DOUBLE, VTK_DOUBLE}),
                         [](const ::testing::TestParamInfo<TypeCase>& info) {
                             // Test names must be unique within the suite and free of punctuation,
                             // which the plain number of the code satisfies.
                             return std::to_string(static_cast<int>(info.param.code));
                         });

TEST(NMItk2VtkConnector, OneSliceExtentRequestsOneSliceFromItk)
{
    using Image3D = otb::Image<short, 3>;
    auto volume = makeImage<Image3D>({{6, 4, 5}}, 3);
    // a streaming filter in front, so that the buffered region shows what was requested
    auto cast = itk::CastImageFilter<Image3D, Image3D>::New();
    cast->SetInput(volume);
    // Gives the filter's output its size and geometry before it is wrapped, without computing any
    // pixels yet.
    cast->UpdateOutputInformation();

    NMItk2VtkConnector connector;
    connector.setNthInput(0, wrap(cast->GetOutput(), otb::ImageIOBase::SHORT, 3));
    NMVtkImageImport* importer = connector.getVtkImageImport();
    importer->UpdateInformation();
    // Full range in x (0..5) and y (0..3), but only the third of the five slices, index 2.
    const int slice[6] = {0, 5, 0, 3, 2, 2};
    importer->UpdateExtent(slice);

    const Image3D::RegionType buffered = cast->GetOutput()->GetBufferedRegion();
    // Had the whole volume been requested, the buffered size in z would be 5 and the index 0. One
    // slice holds 6 * 4 = 24 pixels.
    EXPECT_EQ(1u, buffered.GetSize(2));
    EXPECT_EQ(2, buffered.GetIndex(2));
    EXPECT_EQ(6u * 4u, buffered.GetNumberOfPixels());
    int extent[6];
    connector.getVtkImage()->GetExtent(extent);
    EXPECT_EQ(std::vector<int>(slice, slice + 6), std::vector<int>(extent, extent + 6));
}

TEST(NMItk2VtkConnector, UnsupportedCodesLeaveItUnconnected)
{
    for (const auto code : {otb::ImageIOBase::UNKNOWNCOMPONENTTYPE, otb::ImageIOBase::CFLOAT})
    {
        NMItk2VtkConnector connector;
        LogLines log(connector);
        connector.setNthInput(0, wrap(makeImage<Image2D>({{4, 4}}, 1), code));
        EXPECT_FALSE(connector.isConnected());
        EXPECT_EQ(1, log.count("NMItk2VtkConnector: UNKNOWN DATA TYPE, couldn't connect pipelines!"));
        // An importer exists even though the connection was refused; its null user data shows that
        // no exporter was attached to it.
        ASSERT_NE(nullptr, connector.getVtkImageImport());
        EXPECT_EQ(nullptr, connector.getVtkImageImport()->GetCallbackUserData());
    }
}

TEST(NMItk2VtkConnector, NoImportBeforeTheFirstConnection)
{
    NMItk2VtkConnector connector;
    EXPECT_EQ(nullptr, connector.getVtkImage());
    EXPECT_EQ(nullptr, connector.getVtkAlgorithmOutput());
    EXPECT_EQ(nullptr, connector.getVtkImageImport());
    EXPECT_TRUE(connector.getOutput(0u).isNull());
    EXPECT_TRUE(connector.getOutput(QStringLiteral("out")).isNull());
    connector.update();
    connector.updateInput(wrapGrey(1));
    // This is a null wrapper, unlike wrap(nullptr, ...), which is a valid wrapper around no image
    // and does get an importer.
    connector.setNthInput(0, {});
    EXPECT_FALSE(connector.isConnected());
}

TEST(NMItk2VtkConnector, OtherBandCountsAreNotConnectedAndShowNoPixels)
{
    using Vector2D = otb::VectorImage<unsigned char, 2>;
    auto twoBands = Vector2D::New();
    Vector2D::RegionType region;
    region.SetSize({{4, 4}});
    twoBands->SetRegions(region);
    // A vector image needs its component count before Allocate, since the buffer size depends on
    // it; hence makeImage is not used here.
    twoBands->SetNumberOfComponentsPerPixel(2);
    twoBands->Allocate();

    NMItk2VtkConnector connector;
    connector.setNthInput(0, wrap(twoBands, otb::ImageIOBase::UCHAR, 2, 2));
    EXPECT_FALSE(connector.isConnected());
    // Updating the unattached importer must simply produce an image without scalars.
    connector.getVtkImageImport()->Update();
    EXPECT_EQ(nullptr, connector.getVtkImage()->GetPointData()->GetScalars());

    // not connected, so the next image connects instead of re-binding a missing exporter
    connector.setNthInput(0, wrapGrey(9));
    EXPECT_TRUE(connector.isConnected());
    connector.getVtkImageImport()->Update();
    EXPECT_EQ(9, connector.getVtkImage()->GetScalarComponentAsDouble(0, 0, 0, 0));
}

TEST(NMItk2VtkConnector, ImageOfAnotherTypeThanItsWrapperSaysIsReportedByVtk)
{
    // Declared before the connector, so it is destroyed after it and still captures whatever VTK
    // reports during the connector's teardown.
    MessageCapture messages;
    NMItk2VtkConnector connector;
    // a dimension of 4 is taken as 2, but the image is 3-D: the exporter gets no input
    connector.setNthInput(0, wrap(makeImage<otb::Image<unsigned char, 3>>({{2, 2, 2}}, 1), otb::ImageIOBase::UCHAR, 4));
    // The connection is made from the declared values, so the disagreement with the real image
    // only surfaces when the pipeline runs.
    EXPECT_TRUE(connector.isConnected());
    connector.getVtkImageImport()->Update();
    EXPECT_NE(std::string::npos, messages.log->text_.find("Calling WholeExtentCallback: "));
    EXPECT_NE(std::string::npos, messages.log->text_.find("Need to set an input"));
    EXPECT_EQ(nullptr, connector.getVtkImage()->GetPointData()->GetScalars());
}

TEST(NMItk2VtkConnector, ReplacedImporterNoLongerCallsItsExporter)
{
    NMItk2VtkConnector connector;
    // a first connection without an image leaves the next one to connect anew
    connector.setNthInput(0, wrap(nullptr, otb::ImageIOBase::UCHAR));
    // The extra reference keeps the first importer alive after the connector drops it. It also
    // makes the address comparison below meaningful, because a living object's address cannot be
    // reused.
    vtkSmartPointer<NMVtkImageImport> first = connector.getVtkImageImport();
    ASSERT_NE(nullptr, first->GetCallbackUserData());
    connector.setNthInput(0, wrapGrey(5));
    EXPECT_NE(first.GetPointer(), connector.getVtkImageImport());
    EXPECT_EQ(nullptr, first->GetCallbackUserData());
    EXPECT_EQ(nullptr, first->GetWholeExtentCallback());
    // With its callbacks cleared, the old importer can still be updated without reaching into the
    // exporter it was once bound to.
    first->Update();
}

TEST(NMItk2VtkConnector, ImporterOutlivingItsConnectorIsDetached)
{
    // Lives outside the inner block, so the importer survives the connector's destruction at the
    // closing brace.
    vtkSmartPointer<NMVtkImageImport> importer;
    {
        NMItk2VtkConnector connector;
        connector.setNthInput(0, wrapGrey(5));
        importer = connector.getVtkImageImport();
    }
    EXPECT_EQ(nullptr, importer->GetCallbackUserData());
    importer->Update();
}

// The map of one layer: a slice mapper on the connector's port, 4 screen pixels per image pixel.
class BridgeView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The name is set on the parent, not on the connector, and is the one expected in the
        // mismatch log line.
        owner.setObjectName(QStringLiteral("landuse"));
        connector = new NMItk2VtkConnector(&owner);
        connector->setNthInput(0, wrapGrey(200));
        // Fetched and connected once; the tests later compare against it, since a different port
        // would leave the mapper on the old pipeline.
        port = connector->getVtkAlgorithmOutput();
        mapper->SetInputConnection(port);
        slice->SetMapper(mapper);
        // Window 255 around level 127.5 spans 0..255, so a pixel value of 200 is shown as grey 200
        // and can be compared directly.
        slice->GetProperty()->SetColorWindow(255);
        slice->GetProperty()->SetColorLevel(127.5);
        renderer->AddViewProp(slice);
        window->AddRenderer(renderer);
        window->SetSize(400, 200);
        window->SetMultiSamples(0);
        vtkCamera* cam = renderer->GetActiveCamera();
        cam->ParallelProjectionOn();
        // Centre of the extents 0..99 and 0..49. The parallel scale is half the visible height, so
        // 25 shows 50 units on 200 screen pixels, which gives 4 per image pixel.
        cam->SetFocalPoint(49.5, 24.5, 0);
        cam->SetPosition(49.5, 24.5, 100);
        cam->SetParallelScale(25);
        renderer->ResetCameraClippingRange();
    }

    // Renders first, so new data has to arrive through the pipeline without an explicit update by
    // the test. It then averages the red channel over the middle of the 400 x 200 window, well
    // away from the image borders; for grey the three channels are equal.
    double shownGrey()
    {
        window->Render();
        vtkNew<vtkUnsignedCharArray> pixels;
        window->GetPixelData(100, 50, 300, 150, 0, pixels);
        double sum = 0;
        for (vtkIdType i = 0; i < pixels->GetNumberOfTuples(); ++i)
        {
            sum += pixels->GetTypedComponent(i, 0);
        }
        return sum / static_cast<double>(pixels->GetNumberOfTuples());
    }

    // Owns the connector as its QObject parent. Being declared first it is destroyed last, so the
    // connector outlives the mapper and window that use its port.
    QObject owner;
    NMItk2VtkConnector* connector = nullptr;
    vtkAlgorithmOutput* port = nullptr;
    vtkNew<vtkImageSliceMapper> mapper;
    vtkNew<vtkImageSlice> slice;
    vtkNew<vtkRenderer> renderer;
    vtkNew<vtkRenderWindow> window;
};

TEST_F(BridgeView, ReboundImageKeepsThePortAndShowsAtTheNextFrame)
{
    EXPECT_NEAR(200, shownGrey(), 2);
    connector->setNthInput(0, wrapGrey(40));
    EXPECT_EQ(port, connector->getVtkAlgorithmOutput());
    EXPECT_NEAR(40, shownGrey(), 2);
}

TEST_F(BridgeView, ImageChangedInPlaceShowsAtTheNextFrame)
{
    EXPECT_NEAR(200, shownGrey(), 2);
    auto grey = makeImage<Image2D>({{100, 50}}, 10);
    connector->setNthInput(0, wrap(grey, otb::ImageIOBase::UCHAR));
    EXPECT_NEAR(10, shownGrey(), 2);
    grey->FillBuffer(120);
    // Writing into the buffer does not change the image's modification time; without this call the
    // pipeline would see nothing new and keep showing 10.
    grey->Modified();
    EXPECT_NEAR(120, shownGrey(), 2);
}

struct MismatchCase
{
    const char* name;
    int kind; // 0 another component type, 1 another dimension, 2 another band count, 3 no image
};

void PrintTo(const MismatchCase& c, std::ostream* os)
{
    *os << c.name;
}

// WithParamInterface adds the parameter to a fixture that already derives from ::testing::Test
// through BridgeView.
class BridgeMismatch : public BridgeView, public ::testing::WithParamInterface<MismatchCase>
{
};

TEST_P(BridgeMismatch, IsReportedAndTheMapKeepsItsImage)
{
    // Renders once before the rebind, so that the later check compares with an image that was
    // really on screen.
    EXPECT_NEAR(200, shownGrey(), 2);
    LogLines log(*connector);
    QSharedPointer<NMItkDataObjectWrapper> other;
    switch (GetParam().kind)
    {
    case 0: other = wrap(makeImage<otb::Image<float, 2>>({{100, 50}}, 3.f), otb::ImageIOBase::FLOAT); break;
    case 1: other = wrap(makeImage<otb::Image<unsigned char, 3>>({{100, 50, 2}}, 3), otb::ImageIOBase::UCHAR, 3); break;
    case 2:
        other = wrap(makeImage<otb::Image<itk::RGBPixel<unsigned char>, 2>>({{100, 50}}, itk::RGBPixel<unsigned char>(3)),
                     otb::ImageIOBase::UCHAR, 2, 3);
        break;
    // A wrapper without an image is refused here because a working connection already exists; as
    // the very first input it would be accepted.
    default: other = wrap(nullptr, otb::ImageIOBase::UCHAR); break;
    }
    connector->setNthInput(0, other);
    EXPECT_EQ(1, log.count("NMItk2VtkConnector: Data type mismatch! Update of landuse's data failed!"));
    EXPECT_EQ(port, connector->getVtkAlgorithmOutput());
    EXPECT_TRUE(connector->isConnected());
    // The rejected images hold the value 3, so a reading near 200 proves that the earlier image is
    // still the one displayed.
    EXPECT_NEAR(200, shownGrey(), 2);
}

INSTANTIATE_TEST_SUITE_P(Rebinds, BridgeMismatch,
                         ::testing::Values(MismatchCase{"ComponentType", 0}, MismatchCase{"Dimension", 1},
                                           MismatchCase{"BandCount", 2}, MismatchCase{"NoImage", 3}),
                         [](const ::testing::TestParamInfo<MismatchCase>& info) {
                             return std::string(info.param.name);
                         });
}
