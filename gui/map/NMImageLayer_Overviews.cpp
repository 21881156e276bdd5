// The image layer's overview level and visible region: the level and the part of the image that
// the map extent asks for, world to pixel coordinates, the z slice and the overview sizes.
#include "NMImageLayer.h"

#include <algorithm>
#include <cmath>

#include "vtkBoundingBox.h"
#include "vtkImageData.h"
#include "vtkImageSlice.h"
#include "vtkInteractorObserver.h"
#include "vtkMath.h"
#include "vtkRenderWindow.h"
#include "vtkRenderWindowInteractor.h"
#include "vtkRenderer.h"

#include "NMGlobalHelper.h"
#include "NMImageReader.h"
#include "NMLogger.h"
#include "NMVtkOpenGLImageSliceMapper.h"
#include "ORVANEMainWin.h"

// Runs when the view moves: works out the visible world rectangle, picks the overview level that
// suits the screen resolution, turns the rectangle into a pixel region of that level, and passes
// both to the reader before the mappers update. Level -1 stands for the image at its own
// resolution. An unchanged view returns early, so a caller that needs a fresh read must first
// spoil mLastViewSize, as setZSliceIndex does.
void NMImageLayer::mapExtentChanged()
{
    if (!mbUseOverviews || mReader == nullptr || !mReader->isInitialised() || mIsIn3DMode)
    {
        return;
    }
    if (mRenderWindow != nullptr && mRenderWindow->GetInteractor() != nullptr)
    {
        vtkInteractorObserver* style = mRenderWindow->GetInteractor()->GetInteractorStyle();
        if (style != nullptr && QString(style->GetClassName()) == QLatin1String("vtkInteractorStyleTrackballCamera"))
        {
            return;
        }
    }
    // specified: the main window reached through the helper
    ORVANEMainWin* mainWin = NMGlobalHelper::getMainWindow();
    vtkRenderer* bkg = mainWin != nullptr ? mainWin->getBkgRenderer() : nullptr;
    if (bkg == nullptr)
    {
        bkg = mRenderer;
    }
    if (bkg == nullptr)
    {
        return;
    }

    const double xmin = mBBox[0];
    const double xmax = mBBox[1];
    const double ymin = mBBox[2];
    const double ymax = mBBox[3];
    // These counts hold for level -1 only; a chosen overview replaces them further down.
    int cols = static_cast<int>((xmax - xmin) / mSignedSpacing[0]);
    int rows = static_cast<int>((ymax - ymin) / std::abs(mSignedSpacing[1]));

    const double ratio = mainWin != nullptr ? mainWin->devicePixelRatioF() : 1.0;
    const int* size = bkg->GetSize();
    const int width = size[0];
    const int height = size[1];

    double wtl[4];
    // Display coordinates start at the bottom left, so the top left corner lies at row height - 1
    // and the bottom right one at row 0.
    vtkInteractorObserver::ComputeDisplayToWorld(bkg, 0, height - 1, 0, wtl);
    double wbr[4];
    vtkInteractorObserver::ComputeDisplayToWorld(bkg, width - 1, 0, 0, wbr);
    const double tlx = wtl[0];
    const double tly = wtl[1];
    const double brx = wbr[0];
    const double bry = wbr[1];

    // the view counts as moved when any corner or the renderer's size changed
    const double view[4] = {tlx, tly, brx, bry};
    // Without props there is nothing to update, so such a call skips the comparison and later
    // returns without recording the view.
    const bool hasProps = mRenderer != nullptr && mRenderer->GetViewProps()->GetNumberOfItems() > 0;
    if (hasProps && std::equal(view, view + 4, mLastView) && mLastViewSize[0] == width && mLastViewSize[1] == height)
    {
        return;
    }

    const int numOv = static_cast<int>(mOverviewSize.size());
    int level = -1;

    // 3-D images are tested in x and y only, so a z range without 0 still overlaps the view
    vtkBoundingBox viewBox(tlx, brx, bry, tly, 0, 0);
    vtkBoundingBox imgBox(xmin, xmax, ymin, ymax, 0, 0);
    if (viewBox.Intersects(imgBox))
    {
        double h = mSignedSpacing[0];
        double v = std::abs(mSignedSpacing[1]);
        // the corner points are the centres of the outer screen pixels, width - 1 apart
        if (brx - tlx > 1 && tly - bry > 1)
        {
            h = (brx - tlx) / std::max(width - 1, 1);
            v = (tly - bry) / std::max(height - 1, 1);
        }
        const bool onWidth = width > height;
        // An image pixel may cover up to two screen pixels. A view 1000 units wide on 501 pixels
        // gives h = 2 and, with ratio 1, a target of 4: of levels with pixel sizes 2, 4 and 8 the
        // search from the end rejects 8 and takes 4. If no level fits, level stays -1.
        const double target = 2.0 * (onWidth ? h : v) * ratio;
        for (int i = numOv - 1; i >= 0; --i)
        {
            const double px = onWidth ? (xmax - xmin) / mOverviewSize[i][0] : (ymax - ymin) / mOverviewSize[i][1];
            // a level exactly twice the screen pixel counts, whatever the rounding of the view
            if (px <= target * (1 + 1e-9))
            {
                level = i;
                break;
            }
        }
    }
    else
    {
        // The image is out of view, so the last level is enough; with no overviews at all this
        // gives -1 again.
        std::fill(mVisibleRegion, mVisibleRegion + 6, 0);
        level = numOv - 1;
    }

    if (!hasProps)
    {
        mReader->setOverviewIdx(level, nullptr);
        mOverviewIdx = level;
        return;
    }
    std::copy(view, view + 4, mLastView);
    mLastViewSize[0] = width;
    mLastViewSize[1] = height;

    if (level >= 0)
    {
        cols = mOverviewSize[level][0];
        rows = mOverviewSize[level][1];
    }
    // The pixel size comes from the bounding box and the counts of the chosen level, so the
    // indices below belong to that level and not to the full image.
    const double pw = (xmax - xmin) / cols;
    const double ph = std::abs((ymax - ymin) / rows);
    // Limits an index to 0..n - 1: with 100 columns, 100 becomes 99 and -5 becomes 0. A view
    // beside the image puts both ends on the same edge pixel, so the region still spans one pixel.
    auto clamp = [](int value, int n) { return value >= n ? n - 1 : (value < 0 ? 0 : value); };
    const int x0 = clamp(static_cast<int>((tlx - xmin) / pw), cols);
    const int x1 = clamp(static_cast<int>((brx - xmin) / pw), cols);
    // Rows count downwards from ymax: with ymax 1000, tly 900 and a pixel height of 10, the first
    // visible row is 10.
    const int y0 = clamp(static_cast<int>((ymax - tly) / ph), rows);
    const int y1 = clamp(static_cast<int>((ymax - bry) / ph), rows);

    int extent[6] = {x0, x1, y0, y1, 0, 0};
    if (mNumDimensions == 3)
    {
        extent[4] = extent[5] = mZSliceIdx;
        // The region holds start and size, whereas extent holds first and last index: columns 10
        // to 19 are 10, 19 in extent but 10, 10 here.
        const int region[6] = {x0, x1 - x0 + 1, y0, y1 - y0 + 1, mZSliceIdx, 1};
        std::copy(region, region + 6, mVisibleRegion);
    }
    else
    {
        const int region[6] = {x0, x1 - x0 + 1, y0, y1 - y0 + 1, 0, 0};
        std::copy(region, region + 6, mVisibleRegion);
    }
    mReader->setOverviewIdx(level, mVisibleRegion);

    auto updateMapper = [&extent](vtkAbstractMapper* m) {
        if (auto* mapper = NMVtkOpenGLImageSliceMapper::SafeDownCast(m))
        {
            mapper->UpdateInformation();
            mapper->SetDisplayExtent(extent);
            mapper->SetDataWholeExtent(extent);
            mapper->Update();
        }
    };
    if (mActor != nullptr && mActor->GetVisibility())
    {
        updateMapper(mMapper);
    }
    if (mImgSelSlice != nullptr && mImgSelSlice->GetVisibility())
    {
        updateMapper(mImgSelMapper);
    }
    mOverviewIdx = level;
}

// Converts a world position to pixel indices. Without a data set pixel is left untouched. A point
// outside the image gives -1 in all three with bImgConstrained; otherwise x and y are still
// extrapolated and only z is -1. bOnLPR measures with mSignedSpacing instead of the spacing of the
// current data set.
void NMImageLayer::world2pixel(double* world, int* pixel, bool bOnLPR, bool bImgConstrained)
{
    vtkImageData* img = vtkImageData::SafeDownCast(getDataSet());
    if (img == nullptr)
    {
        return;
    }
    double s[3];
    double t[3];
    double o[3];
    img->GetSpacing(s);
    img->GetSpacing(t);
    img->GetOrigin(o);
    const unsigned int dims = std::min(mNumDimensions, 3u);
    if (bOnLPR)
    {
        for (unsigned int d = 0; d < dims; ++d)
        {
            s[d] = mSignedSpacing[d];
        }
    }

    double corner[3] = {0, 0, 0};
    int n[3] = {0, 0, 0};
    double bounds[6];
    std::copy(mBBox, mBBox + 6, bounds);
    for (unsigned int d = 0; d < dims; ++d)
    {
        // The origin is the centre of the first pixel, so its outer corner lies half a pixel
        // before it: origin 5 with spacing 10 gives 0, origin 995 with spacing -10 gives 1000.
        corner[d] = o[d] - s[d] / 2.0;
        n[d] = static_cast<int>((mBBox[2 * d + 1] - mBBox[2 * d]) / std::abs(s[d]));
        // A thousandth of a pixel of slack keeps points on the border inside despite rounding.
        const double tol = std::abs(s[d]) * 0.001;
        bounds[2 * d] -= tol;
        bounds[2 * d + 1] += tol;
    }
    // a 2-D image has no z extent: any z counts as inside
    if (dims < 3)
    {
        bounds[4] = bounds[5] = world[2];
    }
    const bool inside = vtkMath::PointIsWithinBounds(world, bounds, std::array<double, 3>{0, 0, 0}.data());
    if (!inside && bImgConstrained)
    {
        pixel[0] = pixel[1] = pixel[2] = -1;
        return;
    }
    if (n[0] >= 1)
    {
        pixel[0] = static_cast<int>((world[0] - corner[0]) / s[0]);
        // The cast truncates toward zero, which would put a point just before the image into pixel
        // 0: with corner 0 and spacing 10, world -3 gives -0.3, then 0, and this step makes it -1.
        if (!bImgConstrained && corner[0] > world[0])
        {
            pixel[0] -= 1;
        }
    }
    if (n[1] >= 1)
    {
        pixel[1] = static_cast<int>((world[1] - corner[1]) / s[1]);
        if (!bImgConstrained && world[1] > corner[1])
        {
            pixel[1] -= 1;
        }
    }
    if (!bImgConstrained && !inside)
    {
        pixel[2] = -1;
        return;
    }
    pixel[2] = mZSliceIdx;
    if (mNumDimensions == 3 && mOverviewIdx >= 0 && bOnLPR)
    {
        // Translates the slice of the overview into one of the full image through its world
        // position: slice 2 with spacing 20 and origin 10 lies at 50, which is slice 5 for a box
        // starting at 0 and a spacing of 10.
        pixel[2] = static_cast<int>((mZSliceIdx * t[2] + o[2] - mBBox[4]) / std::abs(s[2]));
    }
}

int NMImageLayer::getZSliceIndex() const
{
    return mNumDimensions == 3 ? mZSliceIdx : 0;
}

// Accepts an index only if it lies within the depth of the current level; anything else leaves the
// slice as it was. Layers with fewer than three dimensions are held at 0.
void NMImageLayer::setZSliceIndex(int slindex)
{
    if (mNumDimensions < 3)
    {
        mZSliceIdx = 0;
        return;
    }
    if (slindex < 0 || mReader == nullptr)
    {
        return;
    }
    int depth = 0;
    if (mOverviewIdx < 0)
    {
        depth = mReader->getImageIOBase() != nullptr ? static_cast<int>(mReader->getImageIOBase()->GetDimensions(2)) : 0;
    }
    else
    {
        const std::vector<unsigned int> sz = mReader->getOverviewSize(mOverviewIdx);
        depth = sz.size() > 2 ? static_cast<int>(sz[2]) : 0;
    }
    if (slindex >= depth)
    {
        return;
    }
    mZSliceIdx = slindex;
    nmLogNow(mLogger, NMLogger::NM_LOG_DEBUG,
             objectName() + QStringLiteral("'s ZSliceIndex = ") + QString::number(mZSliceIdx));
    // The reader has to know the slice before mapExtentChanged makes the mappers update.
    mReader->setZSliceIdx(mZSliceIdx);
    // a new slice is read even where the view stays
    mLastViewSize[0] = -1;
    mapExtentChanged();
    if (mRenderWindow != nullptr)
    {
        mRenderWindow->Render();
    }
}

// Fills os with the pixel size of a level, taken from the bounding box. The y value is negative
// because rows run downwards: a height of 1000 over 250 rows gives -4. Missing dimensions, a
// missing reader and unusable indices give 0.
void NMImageLayer::getSignedOverviewSpacing(int ovidx, double* os)
{
    os[0] = os[1] = os[2] = 0;
    if (mReader == nullptr)
    {
        return;
    }
    const std::vector<unsigned int> sz = mReader->getOverviewSize(ovidx);
    if (sz.empty() || ovidx < -1)
    {
        return;
    }
    os[0] = (mBBox[1] - mBBox[0]) / sz[0];
    os[1] = sz.size() > 1 ? -(mBBox[3] - mBBox[2]) / sz[1] : 0;
    os[2] = sz.size() == 3 ? (mBBox[5] - mBBox[4]) / sz[2] : 0;
}

std::vector<std::vector<int>> NMImageLayer::getOverviewSizes() const
{
    std::vector<std::vector<int>> sizes;
    if (mFileName.isEmpty() || mReader == nullptr)
    {
        return sizes;
    }
    const int numOv = mReader->getNumberOfOverviews();
    for (int i = 0; i < numOv; ++i)
    {
        const std::vector<unsigned int> sz = mReader->getOverviewSize(i);
        std::vector<int> level;
        for (size_t d = 0; d < sz.size() && d < 3; ++d)
        {
            level.push_back(static_cast<int>(sz[d]));
        }
        // A level without sizes is added as an empty entry, so position i in the result stays
        // level i.
        sizes.push_back(level);
    }
    return sizes;
}
