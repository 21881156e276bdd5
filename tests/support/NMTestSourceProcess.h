#ifndef NMTESTSOURCEPROCESS_H
#define NMTESTSOURCEPROCESS_H

#include <mutex>
#include <vector>

#include <QStringList>

#include "NMProcess.h"
#include "itkImageSource.h"
#include "otbAttributeTable.h"
#include "otbImage.h"

using NMTestImage = otb::Image<float, 2>;

/*! A 2-D float image computed piece by piece: pixel (x, y) is value * 10000 + y * width + x,
 *  with a fixed geo-transform and projection; it records the pieces it was asked for. */
class NMTestPatternSource : public itk::ImageSource<NMTestImage>
{
public:
    using Self = NMTestPatternSource;
    using Pointer = itk::SmartPointer<Self>;
    itkNewMacro(Self);
    itkTypeMacro(NMTestPatternSource, itk::ImageSource);

    void SetSize(unsigned int width, unsigned int height);
    void SetValue(double value);
    static double ValueAt(double value, unsigned int width, unsigned int x, unsigned int y)
    {
        return value * 10000.0 + y * width + x;
    }

    std::vector<NMTestImage::RegionType> GetPieces() const;

protected:
    NMTestPatternSource() = default;
    void GenerateOutputInformation() override;
    void GenerateData() override;

private:
    unsigned int mWidth = 10;
    unsigned int mHeight = 10;
    double mValue = 0;
    mutable std::mutex mMutex;
    std::vector<NMTestImage::RegionType> mPieces;
};

/*! An upstream process for the writer's model tests: without FileName it computes the pattern
 *  image for the step's entry of Values; with FileName it reads that float image and hands
 *  out its band table with it. */
class NMTestSourceProcess : public NMProcess
{
    Q_OBJECT
    Q_PROPERTY(QStringList Values MEMBER mValues)
    Q_PROPERTY(QString FileName MEMBER mFileName)

public:
    explicit NMTestSourceProcess(unsigned int width = 10, unsigned int height = 10);

    void instantiateObject() override;
    void setNthInput(unsigned int, QSharedPointer<NMItkDataObjectWrapper>, const QString&) override {}
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx) override;

    /*! The pieces the pattern source computed so far (none in reading mode). */
    std::vector<NMTestImage::RegionType> pieces() const;

    QStringList mValues;
    QString mFileName;

protected:
    void linkParameters(unsigned int step, const Repository& repo) override;

private:
    unsigned int mWidth;
    unsigned int mHeight;
    itk::SmartPointer<otb::AttributeTable> mTable;
    // outlives the base's release of the filter, so the pieces can be read after the run
    NMTestPatternSource::Pointer mSource;
};

#endif
