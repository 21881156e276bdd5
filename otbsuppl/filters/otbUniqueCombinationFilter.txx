#ifndef otbUniqueCombinationFilter_txx
#define otbUniqueCombinationFilter_txx

#include "otbUniqueCombinationFilter.h"

#include <algorithm>
#include <type_traits>

#include "itkMetaDataObject.h"
#include "otbCombineTwoFilter.txx"
#include "otbMetaDataKey.h"
#include "otbNMImageReader.h"
#include "otbRATValExtractor.h"
#include "otbStreamingRATImageFileWriter.h"

namespace otb
{

namespace uniquecombination
{

/** The steps of a pass on images of identifiers, which depend on the output pixel type alone:
 *  a plug-in compiles them once per output type, with the reader, writer and extractor. */
template <class TOutputImage>
class OutputSteps
{
public:
    typedef StreamingRATImageFileWriter<TOutputImage> WriterType;
    typedef NMImageReader<TOutputImage> ReaderType;
    typedef RATValExtractor<TOutputImage> ExtractorType;
    typedef itk::ImageBase<TOutputImage::ImageDimension> GridType;

    /** Writes the codes \a codes to \a file, without pyramid. */
    static void WriteCodes(TOutputImage* codes, const std::string& file);
    /** Writes \a target: the codes of \a codeImage as the identifiers of \a codes, with
     *  \a uvTable as attribute table, on the grid and in the coordinate system of \a grid and,
     *  when \a pyramid, with a pyramid. */
    static void Normalise(const std::string& codeImage, SQLiteTable* codes, const std::string& target, bool pyramid,
                          SQLiteTable* uvTable, const GridType* grid);
    /** A reader of the identifiers \a file with its attribute table. */
    static typename ReaderType::Pointer ReadIdentifiers(const std::string& file);
};

template <class TOutputImage>
void OutputSteps<TOutputImage>::WriteCodes(TOutputImage* codes, const std::string& file)
{
    typename WriterType::Pointer writer = WriterType::New();
    writer->SetFileName(file);
    writer->SetResamplingType("NONE");
    writer->SetStreamingSize(kPassStreamingSize);
    writer->SetInput(codes);
    writer->SetReleaseDataFlag(true);
    writer->Update();
}

template <class TOutputImage>
void OutputSteps<TOutputImage>::Normalise(const std::string& codeImage, SQLiteTable* codes, const std::string& target,
                                          bool pyramid, SQLiteTable* uvTable, const GridType* grid)
{
    typename ReaderType::Pointer reader = ReaderType::New();
    reader->SetReleaseDataFlag(true);
    reader->SetFileName(codeImage);
    // mended: written on the code image's geometry — on input 0's grid and coordinate system, which a NetCDF code image loses
    reader->UpdateOutputInformation();
    TOutputImage* read = reader->GetOutput();
    read->SetOrigin(grid->GetOrigin());
    read->SetSpacing(grid->GetSpacing());
    read->SetDirection(grid->GetDirection());
    std::string projection;
    itk::ExposeMetaData<std::string>(grid->GetMetaDataDictionary(), MetaDataKey::ProjectionRefKey, projection);
    itk::EncapsulateMetaData<std::string>(read->GetMetaDataDictionary(), MetaDataKey::ProjectionRefKey, projection);
    typename ExtractorType::Pointer extractor = ExtractorType::New();
    extractor->SetReleaseDataFlag(true);
    extractor->SetUseTableColumnCache(true);
    extractor->SetNthInput(0, reader->GetOutput());
    extractor->SetExpression("UvId");
    extractor->SetNthAttributeTable(0, codes, {"UvId"});
    typename WriterType::Pointer writer = WriterType::New();
    writer->SetReleaseDataFlag(true);
    writer->SetFileName(target);
    writer->SetResamplingType(pyramid ? "NEAREST" : "NONE");
    writer->SetStreamingSize(kPassStreamingSize);
    writer->SetInput(extractor->GetOutput());
    writer->SetInputRAT(uvTable, 0);
    writer->Update();
    reader->GetOutput()->ReleaseData();
    extractor->GetOutput()->ReleaseData();
    extractor->ResetPipeline();
}

template <class TOutputImage>
typename OutputSteps<TOutputImage>::ReaderType::Pointer
OutputSteps<TOutputImage>::ReadIdentifiers(const std::string& file)
{
    typename ReaderType::Pointer reader = ReaderType::New();
    reader->SetReleaseDataFlag(true);
    reader->RATSupportOn();
    reader->SetRATType(AttributeTable::ATTABLE_TYPE_SQLITE);
    reader->SetFileName(file);
    return reader;
}

/** The steps of a run on the driver's pixel types: the pipelines of each pass. */
template <class TInputImage, class TOutputImage>
class Pipelines final : public TypedSteps
{
public:
    typedef CombineTwoFilter<TInputImage, TOutputImage> CombineFilterType;
    typedef OutputSteps<TOutputImage> Output;

    explicit Pipelines(const std::vector<typename TInputImage::ConstPointer>& images) : m_Images(images) {}

    std::size_t NumImages() const override { return m_Images.size(); }

    itk::DataObject* Image(std::size_t j) const override { return const_cast<TInputImage*>(m_Images[j].GetPointer()); }

    bool SameSizeAsFirst(std::size_t j) const override
    {
        if (m_Images[j].IsNull())
        {
            return true;
        }
        const auto size0 = m_Images[0]->GetLargestPossibleRegion().GetSize();
        const auto size = m_Images[j]->GetLargestPossibleRegion().GetSize();
        for (unsigned int d = 0; d < std::min(2u, static_cast<unsigned int>(TInputImage::ImageDimension)); ++d)
        {
            if (size[d] != size0[d])
            {
                return false;
            }
        }
        return true;
    }

    void StartFirstPass(const std::string& workspace) override
    {
        NewCombination();
        m_Combination->SetWorkspace(workspace);
    }

    void SetPassInput(unsigned int k, std::size_t j, const AttributeTable::Pointer& table) override
    {
        m_Combination->SetInput(k, m_Images[j]);
        m_Combination->setRAT(k, table);
    }

    SQLiteTable::Pointer CodePass(const std::vector<long long>& nodata, const std::vector<std::string>& names,
                                  const std::string& tableFile, const std::string& codeImage,
                                  long long& combinations) override
    {
        m_Combination->SetInputNodata(nodata);
        m_Combination->SetImageNames(names);
        m_Combination->SetOutputTableFileName(tableFile);
        Output::WriteCodes(m_Combination->GetOutput(), codeImage);
        SQLiteTable::Pointer table = dynamic_cast<SQLiteTable*>(m_Combination->getRAT(0).GetPointer());
        combinations = m_Combination->GetNumUniqueCombinations();
        m_Combination->GetOutput()->ReleaseData();
        m_Combination = nullptr;
        return table;
    }

    void Normalise(const std::string& codeImage, SQLiteTable* codes, const std::string& target, bool pyramid,
                   SQLiteTable* uvTable) override
    {
        Output::Normalise(codeImage, codes, target, pyramid, uvTable, m_Images[0]);
    }

    void PrepareNextPass(const std::string& previous, SQLiteTable* uvTable) override
    {
        // the reader lives into the next pass, whose combination filter reads through it
        m_Previous = Output::ReadIdentifiers(previous);
        NewCombination();
        m_Combination->SetCombinedInput(m_Previous->GetOutput());
        m_Combination->setRAT(0, uvTable);
    }

private:
    void NewCombination()
    {
        m_Combination = CombineFilterType::New();
        m_Combination->SetReleaseDataFlag(true);
    }

    const std::vector<typename TInputImage::ConstPointer>& m_Images;
    typename CombineFilterType::Pointer m_Combination;
    typename Output::ReaderType::Pointer m_Previous;
};

} // namespace uniquecombination

template <class TInputImage, class TOutputImage>
UniqueCombinationFilter<TInputImage, TOutputImage>::UniqueCombinationFilter() : m_UVTable(SQLiteTable::New())
{
    // the output is never computed: a consumer that pulls it fails for want of the input
    this->SetNumberOfRequiredInputs(1);
    this->SetNumberOfRequiredOutputs(1);
}

template <class TInputImage, class TOutputImage>
void UniqueCombinationFilter<TInputImage, TOutputImage>::SetInput(unsigned int idx, const InputImageType* image)
{
    if (idx < m_InputImages.size())
    {
        m_InputImages[idx] = image;
    }
    else
    {
        m_InputImages.push_back(image);
    }
}

template <class TInputImage, class TOutputImage>
void UniqueCombinationFilter<TInputImage, TOutputImage>::setRAT(unsigned int idx, AttributeTable::Pointer table)
{
    if (m_vInRAT.size() <= idx)
    {
        m_vInRAT.resize(idx + 1);
    }
    m_vInRAT[idx] = table;
}

template <class TInputImage, class TOutputImage>
AttributeTable::Pointer UniqueCombinationFilter<TInputImage, TOutputImage>::getRAT(unsigned int)
{
    return m_UVTable.GetPointer();
}

template <class TInputImage, class TOutputImage>
void UniqueCombinationFilter<TInputImage, TOutputImage>::SetWorkspace(std::string folder)
{
    combination::SetModifiedText(*this, m_Workspace, std::move(folder));
}

template <class TInputImage, class TOutputImage>
uniquecombination::DriverState UniqueCombinationFilter<TInputImage, TOutputImage>::State()
{
    return {m_Workspace, m_OutputImageFileName, m_vInRAT, m_InputNodata, m_ImageNames, m_ProcOrder, m_RunFolder};
}

template <class TInputImage, class TOutputImage>
std::string UniqueCombinationFilter<TInputImage, TOutputImage>::getRandomString(int length)
{
    return SQLiteTable::GetRandomString(length);
}

template <class TInputImage, class TOutputImage>
void UniqueCombinationFilter<TInputImage, TOutputImage>::Update()
{
    uniquecombination::Update(*this, [this] { this->GenerateData(); });
}

template <class TInputImage, class TOutputImage>
void UniqueCombinationFilter<TInputImage, TOutputImage>::determineProcOrder()
{
    m_ProcOrder = uniquecombination::ProcessingOrder(m_vInRAT);
}

template <class TInputImage, class TOutputImage>
unsigned int UniqueCombinationFilter<TInputImage, TOutputImage>::nextUpperIterationIdx(unsigned int idx,
                                                                                       unsigned long long& acc)
{
    return uniquecombination::NextUpperIterationIdx(m_vInRAT, m_ProcOrder, idx, acc,
                                                    CombineTwoFilter<TInputImage, TOutputImage>::GetLargestCode());
}

template <class TInputImage, class TOutputImage>
void UniqueCombinationFilter<TInputImage, TOutputImage>::GenerateData()
{
    uniquecombination::Pipelines<TInputImage, TOutputImage> steps(m_InputImages);
    // 64-bit integers do not fit Imagine files, which keep the attribute table inside them
    const std::string normExt =
        std::is_integral<OutputPixelType>::value && sizeof(OutputPixelType) == 8 ? ".tif" : ".img";
    uniquecombination::Run(*this, State(), steps, CombineTwoFilter<TInputImage, TOutputImage>::GetLargestCode(),
                           normExt);
}

} // namespace otb

#endif
