#ifndef OTBDUZIZIZFILTER_H
#define OTBDUZIZIZFILTER_H

#include <memory>
#include <string>
#include <vector>

#include "itkImageToImageFilter.h"
#include "itkTimeStamp.h"
#include "otbAttributeTable.h"
#include "otbDUZizizRun.h"

class DUZizizDataSet;

namespace otb
{
/** \brief Runs one scenario of the spatial optimisation engine on the attribute table of its
 *  input image, as a model step.
 *
 * The engine writes its allocation into the bound table (setRAT), which travels on with the
 * output; the run writes a copy of the settings, the LP file, the engine's report and, with
 * reports on, the feature table, the results summary and the change matrix as comma-separated
 * files. The output is the input image grafted: the filter reads and copies no pixels and hands
 * the downstream request on unchanged, so a writer after it gets whole pixels. A streamed
 * update asks for the output piece by piece; the scenario runs at the first piece only. It runs
 * again at the next update once the filter or its input changed, or its output was released
 * (a sink's next step).
 */
template <class TInputImage, class TOutputImage>
class DUZizizFilter : public itk::ImageToImageFilter<TInputImage, TOutputImage>
{
public:
    typedef DUZizizFilter Self;
    typedef itk::ImageToImageFilter<TInputImage, TOutputImage> Superclass;
    typedef itk::SmartPointer<Self> Pointer;
    typedef itk::SmartPointer<const Self> ConstPointer;

    itkNewMacro(Self);
    itkTypeMacro(DUZizizFilter, ImageToImageFilter);

    virtual void SetCompName(std::string name) { SetIfChanged(m_Run.compName, std::move(name)); }
    virtual void SetWorkspace(std::string workspace) { SetIfChanged(m_Run.workspace, std::move(workspace)); }
    virtual void SetOvsFileName(std::string fileName) { SetIfChanged(m_OvsFileName, std::move(fileName)); }
    virtual void SetScenarioName(std::string name) { SetIfChanged(m_Run.scenarioName, std::move(name)); }
    virtual void SetOvsSettings(std::string settings) { SetIfChanged(m_Run.ovsSettings, std::move(settings)); }
    virtual void SetGenerateReports(bool generate) { SetIfChanged(m_Run.generateReports, generate); }
    virtual void SetTimeOut(int seconds) { SetIfChanged(m_Run.timeOut, seconds); }

    void SetImageNames(std::vector<std::string> names) { m_ImageNames = std::move(names); }

    /** Binds \a table, the feature table of the next runs; a null table is reported and
     *  leaves the table bound before. */
    void setRAT(unsigned int idx, itk::SmartPointer<AttributeTable> table);
    /** The bound table, or null. */
    itk::SmartPointer<AttributeTable> getRAT(unsigned int idx) const;

    void GenerateInputRequestedRegion() override;

protected:
    DUZizizFilter();
    ~DUZizizFilter() override;

    void GenerateData() override;

private:
    template <class T>
    void SetIfChanged(T& member, T value)
    {
        if (!(member == value))
        {
            member = std::move(value);
            this->Modified();
        }
    }

    std::vector<std::string> m_ImageNames;
    // component name, workspace, scenario name, settings text, report switch and time-out
    DUZizizRunSettings m_Run;
    // stored only: the run works from the settings text
    std::string m_OvsFileName;
    std::unique_ptr<DUZizizDataSet> m_DataSet;
    // when the scenario last ran: the pieces of the same update do not run it again
    itk::TimeStamp m_ScenarioTime;
    bool m_HasRun = false;

    DUZizizFilter(const Self&) = delete;
    void operator=(const Self&) = delete;
};
} // namespace otb

#include "otbDUZizizFilter.txx"

#endif
