#ifndef otbRATValExtractor_txx
#define otbRATValExtractor_txx

#include "otbRATValExtractor.h"

#include <limits>

#include "itkImageRegionConstIterator.h"
#include "itkImageRegionIterator.h"
#include "itkProgressReporter.h"
#include "nmValueConversion.h"

namespace otb
{

template <class TImage>
RATValExtractor<TImage>::RATValExtractor()
    : m_UseTableColumnCache(false), m_IntCache(nullptr), m_DblCache(nullptr)
{
    this->InPlaceOff();
    this->SetNumberOfRequiredInputs(1);
    m_VRAT.resize(this->GetNumberOfThreads());
}

template <class TImage>
valueextraction::ExtractorState RATValExtractor<TImage>::State()
{
    return {m_Expression, m_UseTableColumnCache, m_TableColumnDblCache, m_TableColumnLLongCache,
            m_VRAT,       m_VTabAttr,            m_VAttrTypes};
}

template <class TImage>
void RATValExtractor<TImage>::SetNthInput(unsigned int idx, const ImageType* image)
{
    this->itk::ProcessObject::SetNthInput(idx, const_cast<ImageType*>(image));
    while (this->GetNumberOfIndexedInputs() > idx + 1)
    {
        this->RemoveInput(this->GetNumberOfIndexedInputs() - 1);
    }
    valueextraction::EnsureSlots(State(), this->GetNumberOfThreads(), idx + 1);
    this->Modified();
}

template <class TImage>
void RATValExtractor<TImage>::SetExpression(const std::string& name)
{
    m_Expression = name;
    this->Modified();
}

template <class TImage>
void RATValExtractor<TImage>::SetUseTableColumnCache(bool useCache)
{
    if (useCache != m_UseTableColumnCache)
    {
        m_UseTableColumnCache = useCache;
        this->Modified();
    }
}

template <class TImage>
void RATValExtractor<TImage>::SetNthAttributeTable(unsigned int idx, AttributeTable::Pointer table,
                                                   std::vector<std::string> names)
{
    valueextraction::BindTable(*this, State(), idx, table, names);
    if (m_UseTableColumnCache)
    {
        CacheTableColumns(static_cast<int>(idx));
    }
    this->Modified();
}

template <class TImage>
void RATValExtractor<TImage>::CacheTableColumns(int idx)
{
    valueextraction::CacheTableColumns(State(), idx);
}

template <class TImage>
void RATValExtractor<TImage>::ResetPipeline()
{
    valueextraction::Forget(State());
    m_IntCache = nullptr;
    m_DblCache = nullptr;
    Superclass::ResetPipeline();
}

template <class TImage>
void RATValExtractor<TImage>::BeforeThreadedGenerateData()
{
    valueextraction::StartRun(*this, State(), m_IntCache, m_DblCache);
}

template <class TImage>
void RATValExtractor<TImage>::ThreadedGenerateData(const ImageRegionType& region, itk::ThreadIdType threadId)
{
    itk::ProgressReporter progress(this, threadId, region.GetNumberOfPixels(), 100);
    const int col = m_VTabAttr[0].front();
    const bool intColumn = m_VAttrTypes[0].front() == AttributeTable::ATTYPE_INT;
    AttributeTable* table = m_VRAT[threadId][0].GetPointer();

    itk::ImageRegionConstIterator<ImageType> inIt(this->GetInput(0), region);
    itk::ImageRegionIterator<ImageType> outIt(this->GetOutput(), region);
    // runs of equal keys need one search
    bool haveLast = false;
    long long lastKey = 0;
    PixelType lastValue = PixelType(0);
    for (; !inIt.IsAtEnd(); ++inIt, ++outIt)
    {
        long long key = 0;
        const bool valid = NMValueToKey(inIt.Get(), key);
        if (!haveLast || !valid || key != lastKey)
        {
            if (m_IntCache != nullptr || m_DblCache != nullptr)
            {
                if (m_IntCache != nullptr)
                {
                    const auto it = valid ? m_IntCache->find(key) : m_IntCache->end();
                    lastValue = NMIntegerToPixel<PixelType>(it != m_IntCache->end() ? it->second : 0);
                }
                else
                {
                    const auto it = valid ? m_DblCache->find(key) : m_DblCache->end();
                    lastValue = NMRealToPixel<PixelType>(it != m_DblCache->end() ? it->second : 0.0);
                }
            }
            else if (intColumn)
            {
                lastValue = NMIntegerToPixel<PixelType>(valid ? table->GetIntValue(col, key) : table->GetIntNodata());
            }
            else
            {
                lastValue = NMRealToPixel<PixelType>(valid ? table->GetDblValue(col, key) : table->GetDblNodata());
            }
            haveLast = valid;
            lastKey = key;
        }
        outIt.Set(lastValue);
        progress.CompletedPixel();
    }
}

template <class TImage>
void RATValExtractor<TImage>::PrintSelf(std::ostream& os, itk::Indent indent) const
{
    Superclass::PrintSelf(os, indent);
    os << indent << "Expression: " << m_Expression << std::endl;
    os << indent << "Computed values follow:" << std::endl;
    os << indent << "UnderflowCount: " << 0 << std::endl;
    os << indent << "OverflowCount: " << 0 << std::endl;
    os << indent << "itk::NumericTraits<PixelType>::NonpositiveMin()  :  " << std::numeric_limits<PixelType>::lowest()
       << std::endl;
    os << indent << "itk::NumericTraits<PixelType>::max()  :             " << std::numeric_limits<PixelType>::max()
       << std::endl;
}

} // namespace otb

#endif
