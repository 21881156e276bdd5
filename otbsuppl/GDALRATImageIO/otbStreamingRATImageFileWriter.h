#ifndef otbStreamingRATImageFileWriter_h
#define otbStreamingRATImageFileWriter_h

#include <string>
#include <vector>

#include "itkImageIORegion.h"
#include "itkImageToImageFilter.h"
#include "itkNMLogEvent.h"
#include "otbAttributeTable.h"
#include "otbImageIOBase.h"
#include "otbStreamingManager.h"

namespace otb
{

/** \brief Writes one or more images with their attribute tables to GDAL or NetCDF files,
 *  pulling the pipeline piece by piece under a memory budget.
 *
 * Input i goes to file name i: NetCDF names (otb::NetCDFIO::IsNetCDFImageSpec) to
 * otb::NetCDFIO, "DO_NOT_WRITE" nowhere, any other name to otb::GDALRATImageIO. The budget
 * (StreamingSize, in megabytes, shared by all inputs) decides into how many strips or tiles the
 * image is cut; every input is updated and written for each piece. After the pixels, each
 * input's attribute table is written to band 1 of its file and overview levels are built. A
 * single input can be written into an existing file (update mode) and into a region of a larger
 * image (forced largest possible region plus update region). Warnings and provenance records of
 * the written files go out as itk::NMLogEvent; an abort stops before the next piece, and the
 * tables, levels and end event follow as after a whole write.
 *
 * The outputs carry image information only. The template is instantiated by the libraries
 * that use it (include otbStreamingRATImageFileWriter.txx there).
 */
template <class TInputImage>
class StreamingRATImageFileWriter : public itk::ImageToImageFilter<TInputImage, TInputImage>
{
public:
    typedef StreamingRATImageFileWriter Self;
    typedef itk::ImageToImageFilter<TInputImage, TInputImage> Superclass;
    typedef itk::SmartPointer<Self> Pointer;
    typedef itk::SmartPointer<const Self> ConstPointer;

    itkNewMacro(Self);
    itkTypeMacro(StreamingRATImageFileWriter, itk::ImageToImageFilter);

    typedef TInputImage InputImageType;
    typedef typename InputImageType::Pointer InputImagePointer;
    typedef typename InputImageType::RegionType InputImageRegionType;
    typedef TInputImage OutputImageType;
    typedef typename OutputImageType::Pointer OutputImagePointer;
    typedef typename OutputImageType::RegionType OutputImageRegionType;
    typedef StreamingManager<TInputImage> StreamingManagerType;
    typedef typename StreamingManagerType::Pointer StreamingManagerPointerType;

    itkStaticConstMacro(InputImageDimension, unsigned int, TInputImage::ImageDimension);

    /** Replaces the file names and drops the IOs, so that each name gets a new IO of its
     *  kind at the next update. */
    void SetFileNames(std::vector<std::string> fileNames);
    /** Replaces the first file name (or adds it); the IOs stay. */
    void SetFileName(std::string fileName);
    /** Presets the IO of the first file; call it after SetFileNames. */
    void SetImageIO(ImageIOBase* io);

    /** Resampling of the overview levels; "NONE" builds none. */
    itkSetStringMacro(ResamplingType);
    itkGetStringMacro(ResamplingType);
    /** "STRIPPED" (exactly) gives strips, "NO_STREAMING" one piece, any other text tiles. */
    itkSetStringMacro(StreamingMethod);
    itkGetStringMacro(StreamingMethod);
    /** Memory budget of one piece in megabytes, shared by all inputs. */
    itkSetMacro(StreamingSize, int);
    itkGetConstMacro(StreamingSize, int);

    /** The region of the piece last handed to an IO. */
    virtual const itk::ImageIORegion& GetIORegion() const { return m_IORegion; }

    itkSetMacro(UseCompression, bool);
    itkGetConstReferenceMacro(UseCompression, bool);
    itkBooleanMacro(UseCompression);
    /** Stored only: the metadata dictionary of every input is handed to its IO in any case. */
    itkSetMacro(UseInputMetaDataDictionary, bool);
    itkGetConstReferenceMacro(UseInputMetaDataDictionary, bool);
    itkBooleanMacro(UseInputMetaDataDictionary);
    /** Writes a geometry file ("<root>.geom") beside each image file. */
    itkSetMacro(WriteGeomFile, bool);
    itkGetConstMacro(WriteGeomFile, bool);
    itkBooleanMacro(WriteGeomFile);
    /** With a single input: writes into the existing file instead of creating it anew. */
    itkSetMacro(UpdateMode, bool);
    itkGetConstMacro(UpdateMode, bool);
    itkBooleanMacro(UpdateMode);
    /** False writes the tables (and image information) only. */
    itkSetMacro(WriteImage, bool);
    itkGetConstMacro(WriteImage, bool);
    itkBooleanMacro(WriteImage);

    /** The whole-image region imposed on output 0 and, with a single input, on its IO. */
    void SetForcedLargestPossibleRegion(const itk::ImageIORegion& region);
    /** The part of the forced region to write; refused with a warning when it does not fit
     *  into the forced region. Call it after SetForcedLargestPossibleRegion. */
    void SetUpdateRegion(const itk::ImageIORegion& region);
    /** The attribute table written to band 1 of input \a idx's file; null clears the slot. */
    void SetInputRAT(AttributeTable* table, unsigned int idx = 0);

    void SetAutomaticStrippedStreaming(unsigned int availableRAM, double bias);
    void SetAutomaticTiledStreaming(unsigned int availableRAM, double bias);
    void SetNumberOfDivisionsStrippedStreaming(unsigned int numberOfDivisions);

    /** Builds the overview levels of every file that has an IO. */
    void BuildOverviews();

    /** The whole write: checks and IOs, then piece by piece every input, then tables and
     *  overviews, then the provenance of the written files. */
    void UpdateOutputData(itk::DataObject* output) override;

protected:
    StreamingRATImageFileWriter();
    ~StreamingRATImageFileWriter() override;
    void PrintSelf(std::ostream& os, itk::Indent indent) const override;

    /** Inputs of different size, origin, spacing or direction are written to different files. */
    void VerifyInputInformation() override {}
    void GenerateOutputInformation() override;
    /** Writes the current piece of input m_CurrentWriteImage; called by UpdateOutputData only. */
    void GenerateData() override;

private:
    StreamingRATImageFileWriter(const Self&) = delete;
    void operator=(const Self&) = delete;

    class UpdateScope;

    void NMLog(const std::string& msg, itk::NMLogEvent::LogEventType type);
    /** Makes or re-targets the IO of every input that gets a file; false when a name needs a
     *  stream-writable IO that it did not get. */
    bool PrepareImageIOs();
    void WriteImageInformation(unsigned int idx);
    void WritePiece(const InputImageRegionType& piece);
    /** The rows of one row of blocks shared by the GDAL files to be created; 0 when they
     *  differ or one is unknown. */
    unsigned int CommonWriteBlockRows() const;
    /** Decides the pieces of \a outputRegion under \a budget megabytes per input (one piece
     *  when \a fixed). */
    void PlanPieces(InputImageType* input0, const OutputImageRegionType& outputRegion, unsigned int budget,
                    bool fixed);
    void WriteTables();
    /** A generation and an entity record for every file written by this update. */
    void ReportProvenance();
    void ObserveSourceProgress(itk::Object* caller, const itk::EventObject& event);
    void CloseImageIOs();

    /** The image region of \a region's first dimensions; dimensions it lacks keep \a base's. */
    static InputImageRegionType ImageRegionOf(const itk::ImageIORegion& region, InputImageRegionType base);
    /** Calls func with \a io as the GDAL or the NetCDF IO; false for an IO of another kind. */
    template <class TFunc>
    static bool WithConcreteIO(ImageIOBase* io, TFunc&& func);

    unsigned int m_NumberOfInputs;
    unsigned int m_CurrentWriteImage;
    unsigned int m_NumberOfDivisions;
    unsigned int m_CurrentDivision;
    float m_DivisionProgress;
    std::vector<std::string> m_FileNames;
    std::string m_ResamplingType;
    std::string m_StreamingMethod;
    int m_StreamingSize;
    std::vector<ImageIOBase::Pointer> m_ImageIOs;
    itk::ImageIORegion m_IORegion;
    bool m_FactorySpecifiedImageIO;
    bool m_UseCompression;
    bool m_UseInputMetaDataDictionary;
    bool m_WriteGeomFile;
    StreamingManagerPointerType m_StreamingManager;
    itk::ImageIORegion m_UpdateRegion;
    itk::ImageIORegion m_ForcedLargestPossibleRegion;
    bool m_UseForcedLPR;
    bool m_UseUpdateRegion;
    bool m_UpdateMode;
    bool m_WriteImage;
    std::vector<AttributeTable::Pointer> m_InputRATs;
    /** The piece cut out of an input whose buffer is larger than the piece. */
    InputImagePointer m_PieceBuffer;
    /** Rows of each piece when the pieces follow the files' block rows, else 0. */
    unsigned long m_PieceRows;
    /** Columns of each such piece when a row of blocks is cut into runs of whole blocks (a
     *  row too large for the budget), else 0: the pieces span the width. */
    unsigned long m_PieceCols;
    /** Pieces cut along block rows are made of so many block rows that they hold at least
     *  this many bytes, so that narrow images are not cut into slivers. */
    static constexpr double kMinPieceBytes = 4.0 * 1048576.0;
    /** The dimension of the rows of strips (the last one), which pieces along block rows cut. */
    static constexpr unsigned int kRowDim = InputImageDimension - 1;
};

} // namespace otb

#endif
