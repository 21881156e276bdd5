#ifndef OTBDUZIZIZFILTER_TXX
#define OTBDUZIZIZFILTER_TXX

#include "otbDUZizizFilter.h"

#include <algorithm>

#include "DUZizizDataSet.h"
#include "itkNMLogEvent.h"

namespace otb
{
template <class TInputImage, class TOutputImage>
DUZizizFilter<TInputImage, TOutputImage>::DUZizizFilter() : m_DataSet(new DUZizizDataSet())
{
    this->SetNumberOfRequiredInputs(1);
    this->SetNumberOfRequiredOutputs(1);

    // a one-pixel placeholder without pixels, until the process hands the real input over
    typename TInputImage::Pointer placeholder = TInputImage::New();
    typename TInputImage::RegionType region;
    region.GetModifiableIndex().Fill(0);
    region.GetModifiableSize().Fill(1);
    placeholder->SetLargestPossibleRegion(region);
    placeholder->SetBufferedRegion(region);
    placeholder->SetRequestedRegion(region);
    this->SetNthInput(0, placeholder);
}

template <class TInputImage, class TOutputImage>
DUZizizFilter<TInputImage, TOutputImage>::~DUZizizFilter() = default;

template <class TInputImage, class TOutputImage>
void DUZizizFilter<TInputImage, TOutputImage>::setRAT(unsigned int /*idx*/, itk::SmartPointer<AttributeTable> table)
{
    if (table.IsNull())
    {
        itk::NMLogEvent event("NULL-table provided!", itk::NMLogEvent::NM_LOG_WARN);
        this->InvokeEvent(event);
        return;
    }
    m_DataSet->setDataSet(table);
}

template <class TInputImage, class TOutputImage>
itk::SmartPointer<AttributeTable> DUZizizFilter<TInputImage, TOutputImage>::getRAT(unsigned int /*idx*/) const
{
    return m_DataSet->getDataSetType() == DUZizizDataSet::NM_ROVEZ_DS_OTBTAB ? m_DataSet->getOtbAttributeTable()
                                                                               : itk::SmartPointer<AttributeTable>();
}

template <class TInputImage, class TOutputImage>
void DUZizizFilter<TInputImage, TOutputImage>::GenerateInputRequestedRegion()
{
    // the output is the input: the downstream request passes through unchanged
    Superclass::GenerateInputRequestedRegion();
    OpenDUZizizTable(m_DataSet.get());
}

template <class TInputImage, class TOutputImage>
void DUZizizFilter<TInputImage, TOutputImage>::GenerateData()
{
    // a later piece of the same streamed update finds the output holding the earlier piece and
    // nothing changed since the run; a released output (a sink's next step) runs again
    TInputImage* input = const_cast<TInputImage*>(this->GetInput());
    const bool holdsPiece = this->GetOutput()->GetBufferedRegion().GetNumberOfPixels() > 0;
    itk::ModifiedTimeType changed = this->GetMTime();
    if (input != nullptr)
    {
        changed = std::max(changed, input->GetPipelineMTime());
        this->GraftOutput(input);
    }
    if (m_HasRun && holdsPiece && changed < m_ScenarioTime.GetMTime())
    {
        return;
    }

    // the run's folder (the data path with reports on) is kept until the next SetWorkspace,
    // without marking the filter modified
    RunDUZizizScenario(this, m_DataSet.get(), m_Run);
    m_ScenarioTime.Modified();
    m_HasRun = true;
}
} // namespace otb

#endif
