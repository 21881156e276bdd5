// The image layer's RGB composites and statistics: three bands shown as one colour image, and
// the statistics of the visible window and of the whole image, and the histogram.
#include "NMImageLayer.h"

#include <algorithm>
#include <cmath>

#include "vtkAxis.h"
#include "vtkChartXY.h"
#include "vtkColorTransferFunction.h"
#include "vtkContextScene.h"
#include "vtkContextView.h"
#include "vtkDataSetAttributes.h"
#include "vtkFloatArray.h"
#include "vtkImageData.h"
#include "vtkImageHistogramStatistics.h"
#include "vtkImageProperty.h"
#include "vtkIntArray.h"
#include "vtkLookupTable.h"
#include "vtkPlot.h"
#include "vtkPointData.h"
#include "vtkRenderWindow.h"
#include "vtkTable.h"
#include "vtkTextProperty.h"
#include "vtkUnsignedCharArray.h"

#include "NMChartView.h"
#include "NMImageReader.h"
#include "NMItk2VtkConnector.h"
#include "NMLogger.h"

namespace
{
const double kNotComputed = -9999;

// Seven entries in the order the statistics are handed out. Code that can compute some of them
// overwrites those and leaves the rest marked as not computed.
std::vector<double> notComputed()
{
    return std::vector<double>(7, kNotComputed);
}
} // namespace

// Chooses how a three-band image is shown from the legend's value field: a name starting with
// "Band #" gives a colour ramp on one band, anything else the composite of all three. It sets up
// only the legend and the image property; mapRGBImageScalars prepares the pixels.
void NMImageLayer::mapRGBImage()
{
    if (mNumBands != 3)
    {
        return;
    }
    vtkImageData* img = vtkImageData::SafeDownCast(getDataSet());
    if (img == nullptr)
    {
        return;
    }
    vtkDataArray* in = img->GetPointData()->GetNumberOfArrays() > 0 ? img->GetPointData()->GetArray(0) : nullptr;
    if (in == nullptr)
    {
        nmLogNow(mLogger, NMLogger::NM_LOG_DEBUG, QStringLiteral("NMImageLayer::mapRGBImage() - inScalars == nullptr"));
        return;
    }
    // Filled once as pairs, with band b at 2b and 2b + 1, and kept while it is not empty. The
    // stretch therefore stays the same when other pixels come into view.
    if (mBandMinMax.empty())
    {
        for (int c = 0; c < in->GetNumberOfComponents(); ++c)
        {
            double range[2];
            in->GetRange(range, c);
            mBandMinMax.push_back(range[0]);
            mBandMinMax.push_back(range[1]);
        }
    }
    if (mLegendValueField.startsWith(QLatin1String("Band #")))
    {
        // a ramp on one band: its bounds come from that band when the composite was shown last
        if (mLastLegendType == NM_LEGEND_RGB)
        {
            const int k = in->GetNumberOfComponents();
            // Turns the band number, counted from 1, into a component counted from 0. With three
            // components, band 1 gives d = 1 and component 0, band 2 component 1, and band 3 gives
            // d = 0 and so component 2.
            const int d = mScalarBand % k;
            double range[2];
            in->GetRange(range, d == 0 ? 2 : d - 1);
            setLower(range[0]);
            setUpper(range[1]);
        }
        mLegendType = NM_LEGEND_RAMP;
        emit nmChanged();
        mLastLegendType = NM_LEGEND_RAMP;
        return;
    }
    mNumClasses = 3;
    mNumLegendRows = 4;
    setLegendValueField(QStringLiteral("RGB"));
    mLegendDescrField = QStringLiteral("Band Number");
    emit nmChanged();
    mLegendType = NM_LEGEND_RGB;
    emit nmChanged();
    if (mImgProp != nullptr)
    {
        // Without a lookup table VTK shows the three components directly as colours, so the table
        // of an earlier ramp has to go, here and in the layer's own members.
        mImgProp->SetUseLookupTableScalarRange(0);
        mImgProp->SetLookupTable(nullptr);
    }
    mLookupTable = nullptr;
    mClrFunc = nullptr;
    mLastLegendType = NM_LEGEND_RGB;
}

// Adds the array to draw to the image and makes it the active scalars: a byte composite stretched
// per band, or a copy of the one band a ramp needs. The source is array 0, and new arrays go
// behind it, so the raw pixels remain the input of the next call.
void NMImageLayer::mapRGBImageScalars(vtkImageData* img)
{
    if (img == nullptr)
    {
        return;
    }
    const bool composite = mLegendValueField == QLatin1String("RGB");
    // Byte bands already lie in 0 to 255 and are shown as they are, without a stretch.
    if (mComponentType == otb::ImageIOBase::UCHAR && composite)
    {
        return;
    }
    vtkPointData* pd = img->GetPointData();
    vtkDataArray* in = pd->GetNumberOfArrays() > 0 ? pd->GetArray(0) : nullptr;
    if (in == nullptr)
    {
        nmLogNow(mLogger, NMLogger::NM_LOG_DEBUG,
                 QStringLiteral("NMImageLayer::mapRGBImageScalars() - inScalars == nullptr"));
        return;
    }
    const int k = in->GetNumberOfComponents();
    // GetMaxId is the index of the last single value, not of the last pixel: with three components
    // and a highest index of 11 there are 12 / 3 = 4 pixels.
    const vtkIdType n = k > 0 ? (in->GetMaxId() + 1) / k : 0;
    if (composite)
    {
        auto rgb = vtkSmartPointer<vtkUnsignedCharArray>::New();
        rgb->SetName("RGBColours");
        rgb->SetNumberOfComponents(k);
        rgb->SetNumberOfTuples(n);
        // Pixels stay black when no band ranges are known, and so does a band without a pair of
        // its own.
        rgb->Fill(0);
        if (!mBandMinMax.empty() && n >= 1 && k >= 1)
        {
            for (vtkIdType i = 0; i < n; ++i)
            {
                for (int b = 0; b < k && 2 * b + 1 < static_cast<int>(mBandMinMax.size()); ++b)
                {
                    const double lo = mBandMinMax[2 * b];
                    const double hi = mBandMinMax[2 * b + 1];
                    // Maps the band's range to 0 to 255 and cuts off the fraction: with a range of
                    // 100 to 300, the value 200 becomes 100 * 1.275 = 127.5 and is stored as 127.
                    const double s = (in->GetComponent(i, b) - lo) * (255.0 / (hi - lo));
                    // In a band of one constant value hi - lo is zero, and zero times infinity is
                    // not a number. That is tested first, because comparisons with it are false
                    // and would let it through to the cast.
                    const double v = std::isnan(s) ? 0 : (s < 0 ? 0 : (s > 255 ? 255 : std::trunc(s)));
                    rgb->SetTypedComponent(i, b, static_cast<unsigned char>(v));
                }
            }
        }
        pd->RemoveArray("RGBColours");
        pd->AddArray(rgb);
        pd->SetActiveAttribute("RGBColours", vtkDataSetAttributes::SCALARS);
        // The pipeline information has to give the same number of components as the active array,
        // since filters and mappers downstream go by it.
        vtkImageData::SetNumberOfScalarComponents(k, img->GetInformation());
    }
    else if (mLegendValueField.startsWith(QLatin1String("Band #")))
    {
        vtkSmartPointer<vtkDataArray> band;
        // CreateDataArray returns an object that the caller owns; TakeReference adopts that
        // reference without adding a second one, which would leak the array.
        band.TakeReference(vtkDataArray::CreateDataArray(in->GetDataType()));
        const QByteArray name = QStringLiteral("Band_%1").arg(mScalarBand).toUtf8();
        band->SetName(name.constData());
        band->SetNumberOfComponents(1);
        band->SetNumberOfTuples(n);
        // Keeps the component within the array: band 0 reads component 0, and band 5 of three
        // reads component 2.
        const int comp = std::min(std::max(mScalarBand - 1, 0), std::max(k - 1, 0));
        for (vtkIdType i = 0; i < n; ++i)
        {
            band->SetComponent(i, 0, in->GetComponent(i, comp));
        }
        pd->RemoveArray(name.constData());
        pd->AddArray(band);
        pd->SetActiveAttribute(name.constData(), vtkDataSetAttributes::SCALARS);
        vtkImageData::SetNumberOfScalarComponents(1, img->GetInformation());
    }
}

std::vector<double> NMImageLayer::computeWindowStatistics()
{
    if (mReader != nullptr && mReader->getImageIOBase() != nullptr)
    {
        return mReader->getImageStatistics(nullptr, nullptr);
    }
    std::vector<double> stats = notComputed();
    vtkImageData* img = mPipeconn->getVtkImage();
    if (img == nullptr || mPipeconn->getVtkAlgorithmOutput() == nullptr)
    {
        return stats;
    }
    auto hist = vtkSmartPointer<vtkImageHistogramStatistics>::New();
    // Connected to the pipeline's output and not to the image object, so the update below also
    // brings the steps before it up to date.
    hist->SetInputConnection(mPipeconn->getVtkAlgorithmOutput());
    hist->AutomaticBinningOn();
    hist->SetMaximumNumberOfBins(256);
    hist->GenerateHistogramImageOff();
    hist->Update();
    stats[0] = hist->GetMinimum();
    stats[1] = hist->GetMaximum();
    stats[2] = hist->GetMean();
    stats[3] = hist->GetMedian();
    stats[4] = hist->GetStandardDeviation();
    // Counts all points of the image, whatever their value. The seventh entry, the sum, stays at
    // -9999 on this path.
    stats[5] = static_cast<double>(img->GetNumberOfPoints());
    return stats;
}

std::vector<double> NMImageLayer::getWindowStatistics()
{
    if (mNumBands >= 2)
    {
        return notComputed();
    }
    emit layerProcessingStart();
    std::vector<double> stats = computeWindowStatistics();
    emit layerProcessingEnd();
    return stats;
}

// Computes once and then answers from the cached values. Images with several bands get only the
// not-computed marks. The result can also be empty, when the file cannot be read, so callers must
// check the size before indexing.
std::vector<double> NMImageLayer::getWholeImageStatistics()
{
    if (mNumBands > 1)
    {
        return notComputed();
    }
    {
        // The mutex guards the flag and the six values together. It is released before the signals
        // and the long computation, so neither runs with the lock held.
        std::lock_guard<std::mutex> lock(mStatsMutex);
        if (mbStatsAvailable)
        {
            std::vector<double> stats(mImgStats, mImgStats + 6);
            // The cache has room for six values, so the sum is reported as not computed.
            stats.push_back(kNotComputed);
            return stats;
        }
    }
    emit layerProcessingStart();
    std::vector<double> stats;
    if (!mFileName.isEmpty())
    {
        // A reader of its own leaves the layer's reader, which is set to the level and region on
        // show, undisturbed.
        NMImageReader reader;
        reader.setFileName(mFileName);
        reader.instantiateObject();
        if (!reader.isInitialised())
        {
            logMsg(NMLogger::NM_LOG_WARN, QStringLiteral(": Failed initialising NMImageReader!"));
            // The early return has to send the end signal as well, to match the start signal
            // above.
            emit layerProcessingEnd();
            return stats;
        }
        stats = reader.getImageStatistics(nullptr, nullptr);
    }
    else
    {
        stats = getWindowStatistics();
    }
    if (stats.size() >= 6)
    {
        std::lock_guard<std::mutex> lock(mStatsMutex);
        std::copy(stats.begin(), stats.begin() + 6, mImgStats);
        mbStatsAvailable = true;
    }
    emit layerProcessingEnd();
    return stats;
}

void NMImageLayer::showHistogram()
{
    if (mHistogramView == nullptr)
    {
        mHistogramView = new NMChartView();
        auto chart = vtkSmartPointer<vtkChartXY>::New();
        // The chart becomes item 0 of the scene, which is where updateHistogram looks for it.
        mHistogramView->getContextView()->GetScene()->AddItem(chart);
    }
    mHistogram.numBins = 64;
    mHistogram.binMin = mLower;
    mHistogram.binMax = mUpper;
    if (mReader != nullptr)
    {
        mReader->getImageHistogram(mHistogram.bins, mHistogram.freqs, mHistogram.numBins, mLower, mUpper, nullptr,
                                   nullptr);
    }
    // The window must be visible before the update, because updateHistogram returns at once for a
    // hidden one.
    mHistogramView->show();
    updateHistogram(nullptr);
}

// Redraws the chart from the stored bins without computing them again; showHistogram fills those.
// The argument is not used, so null will do.
void NMImageLayer::updateHistogram(vtkObject* /*obj*/)
{
    if (mHistogramView == nullptr || !mHistogramView->isVisible())
    {
        return;
    }
    auto table = vtkSmartPointer<vtkTable>::New();
    auto values = vtkSmartPointer<vtkFloatArray>::New();
    values->SetName("Value");
    auto freqs = vtkSmartPointer<vtkIntArray>::New();
    freqs->SetName("Frequency");
    table->AddColumn(values);
    table->AddColumn(freqs);
    const size_t n = std::min(mHistogram.bins.size(), mHistogram.freqs.size());
    // The columns are added first, because this call sizes the columns the table has at that
    // moment.
    table->SetNumberOfRows(static_cast<vtkIdType>(n));
    for (size_t i = 0; i < n; ++i)
    {
        table->SetValue(static_cast<vtkIdType>(i), 0, vtkVariant(static_cast<float>(mHistogram.bins[i])));
        table->SetValue(static_cast<vtkIdType>(i), 1, vtkVariant(mHistogram.freqs[i]));
    }

    auto* chart = vtkChartXY::SafeDownCast(mHistogramView->getContextView()->GetScene()->GetItem(0));
    if (chart == nullptr)
    {
        return;
    }
    vtkAxis* bottom = chart->GetAxis(vtkAxis::BOTTOM);
    bottom->SetTitle("Pixel Value");
    bottom->SetRange(mHistogram.binMin, mHistogram.binMax);
    vtkAxis* left = chart->GetAxis(vtkAxis::LEFT);
    left->SetTitle("Frequency");
    for (vtkAxis* axis : {bottom, left})
    {
        axis->GetTitleProperties()->SetFontSize(16);
        axis->GetLabelProperties()->SetFontSize(16);
    }
    // The chart is reused between calls, so the old bars are removed before the new ones are
    // added.
    chart->ClearPlots();
    vtkPlot* bars = chart->AddPlot(vtkChart::BAR);
    bars->SetInputData(table, 0, 1);
    bars->SetColor(0, 0.6666666666666666, 1.0);
    mHistogramView->show();
    mHistogramView->getRenderWindow()->Render();
}
