#ifndef NMKERNELSCRIPTTESTSUPPORT_H
#define NMKERNELSCRIPTTESTSUPPORT_H

#include <functional>
#include <string>
#include <vector>

#include <QDir>

#include "NMDataComponent.h"
#include "NMPluginTestSupport.h"
#include "NMScriptableKernelFilter2Wrapper.h"
#include "NMTestSourceProcess.h"
#include "nmPixelTypes.h"
#include "otbImage.h"

namespace nmkerneltest
{
/** Pixel values of an image of the test grid, row by row. */
using Raster = std::vector<double>;
using PixelFunc = std::function<double(int x, int y)>;

inline Raster raster(int cols, int rows, const PixelFunc& value)
{
    Raster r;
    for (int y = 0; y < rows; ++y)
    {
        for (int x = 0; x < cols; ++x)
        {
            r.push_back(value(x, y));
        }
    }
    return r;
}

/** An image of pixel type \a code and \a dims dimensions (2-D: cols x rows; 1-D: cols; 3-D:
 *  cols x rows x 2 slices, each slice the same values) in a data wrapper. */
inline QSharedPointer<NMItkDataObjectWrapper> typedImage(otb::ImageIOBase::IOComponentType code, unsigned int dims,
                                                          int cols, int rows, const PixelFunc& value)
{
    QSharedPointer<NMItkDataObjectWrapper> result;
    NMDispatchPixel(code, [&](auto pixel) {
        using T = typename decltype(pixel)::Type;
        NMDispatchDimension(dims, [&](auto dim) {
            constexpr unsigned int D = decltype(dim)::value;
            using Image = otb::Image<T, D>;
            typename Image::Pointer img = Image::New();
            typename Image::SizeType size;
            for (unsigned int d = 0; d < D; ++d)
            {
                size[d] = d == 0 ? cols : (d == 1 ? rows : 2);
            }
            img->SetRegions(typename Image::RegionType(size));
            img->Allocate();
            const std::size_t n = img->GetLargestPossibleRegion().GetNumberOfPixels();
            T* buffer = img->GetBufferPointer();
            for (std::size_t i = 0; i < n; ++i)
            {
                const int x = static_cast<int>(i % cols);
                const int y = D == 1 ? 0 : static_cast<int>((i / cols) % rows);
                buffer[i] = static_cast<T>(value(x, y));
            }
            result = QSharedPointer<NMItkDataObjectWrapper>::create(nullptr, img.GetPointer(), code, D, 1);
        });
    });
    return result;
}

/** The pixel values of an image in a data wrapper of pixel type \a code, in buffer order. */
inline Raster values(const QSharedPointer<NMItkDataObjectWrapper>& data, otb::ImageIOBase::IOComponentType code,
                     unsigned int dims)
{
    Raster r;
    itk::DataObject* obj = data.isNull() ? nullptr : data->getDataObject();
    NMDispatchPixel(code, [&](auto pixel) {
        using T = typename decltype(pixel)::Type;
        NMDispatchDimension(dims, [&](auto dim) {
            auto* img = dynamic_cast<otb::Image<T, decltype(dim)::value>*>(obj);
            if (img == nullptr)
            {
                return;
            }
            const std::size_t n = img->GetBufferedRegion().GetNumberOfPixels();
            for (std::size_t i = 0; i < n; ++i)
            {
                r.push_back(static_cast<double>(img->GetBufferPointer()[i]));
            }
        });
    });
    return r;
}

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
