#ifndef NMIMAGEREADER_FILEREADER_H
#define NMIMAGEREADER_FILEREADER_H

#include <string>
#include <vector>

#include "NMImageReader.h"
#include "otbAttributeTable.h"

/*! \brief The image reader's typed operations for one pixel type and dimension. Each takes
 *  the typed reader as an itk::ProcessObject with the band count and RGB mode that select
 *  its variant (otb::NMImageReader of a scalar, RGB or vector image), and does nothing to a
 *  reader of another variant.
 *
 *  Declarations only: the definitions (.txx) are compiled once per pixel type in the units
 *  generated from NMImageReader_FileReader.cpp.in.
 */
template <class TPixel, unsigned int VDim>
class NMImageReader::FileReader
{
public:
    using ProcessPointer = itk::SmartPointer<itk::ProcessObject>;

    /*! Replaces \a proc by a new typed reader of the variant that reads \a fileName through \a io. */
    static void initReader(ProcessPointer& proc, otb::ImageIOBase* io, const QString& fileName,
                           unsigned int numBands, bool rgb);
    static void setRATType(itk::ProcessObject* proc, unsigned int numBands, bool rgb,
                           otb::AttributeTable::TableType type);
    static void setDbRATReadOnly(itk::ProcessObject* proc, unsigned int numBands, bool rgb, bool readOnly);
    /*! The requested region of the output image: the first VDim index and size values of \a region. */
    static void setRequestedRegion(itk::ProcessObject* proc, unsigned int numBands, bool rgb,
                                   const itk::ImageIORegion& region);
    static void setZSliceIdx(itk::ProcessObject* proc, unsigned int numBands, bool rgb, int slindex);
    static otb::AttributeTable::Pointer fetchRAT(itk::ProcessObject* proc, unsigned int numBands, bool rgb, int band);
    static void buildOverviews(itk::ProcessObject* proc, unsigned int numBands, bool rgb,
                               const std::string& resampling);
    /*! Index 0: the output image; 1: the attribute table of band 1; otherwise null. */
    static itk::DataObject* getOutput(itk::ProcessObject* proc, unsigned int numBands, bool rgb, unsigned int idx);
    /*! \a userRegion: start and size per dimension, interleaved; null turns the user region off. */
    static void setOverviewIdx(itk::ProcessObject* proc, unsigned int numBands, bool rgb, int ovv,
                               const int* userRegion);
    /*! For a scalar reader only (one band). */
    static void getImageHistogram(itk::ProcessObject* proc, std::vector<double>& bins, std::vector<int>& freqs,
                                  int numBins, double lower, double upper, const int* index, const int* size);
    /*! For a scalar reader only (one band). */
    static void getImageStatistics(itk::ProcessObject* proc, std::vector<double>& stats, const int* index,
                                   const int* size);

private:
    /*! Runs func on \a proc cast to the typed reader of the variant, when it is one. */
    template <class TFunc>
    static void withReader(itk::ProcessObject* proc, unsigned int numBands, bool rgb, TFunc&& func);
    /*! Turns the user largest possible region of a scalar reader on, from \a index and \a size. */
    template <class TReader>
    static void setUserRegion(TReader* reader, const int* index, const int* size);
    /*! Calls func(strip) for the strips of the reader's largest possible region that fit
     *  \a ramInMB (OTB's memory estimate of the pipeline). */
    template <class TReader, class TFunc>
    static void streamStrips(TReader* reader, unsigned int ramInMB, TFunc&& func);
};

#endif
