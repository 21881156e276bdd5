/*
 * Implements the message log, its scoped installation and the render scene that the tests share.
 */
#include "NMVtkTestSupport.h"

#include "vtkObjectFactory.h"
#include "vtkUnsignedCharArray.h"

vtkStandardNewMacro(NMVtkMessageLog);

// Hits do not overlap, as each search resumes behind the last one: "aa" occurs twice in "aaaa".
int NMVtkMessageLog::count(const std::string& what) const
{
    int n = 0;
    for (std::size_t at = mText.find(what); at != std::string::npos; at = mText.find(what, at + what.size()))
    {
        ++n;
    }
    return n;
}

// The previous window is held by a smart pointer before SetInstance makes VTK drop its own
// reference to it.
NMVtkMessageCapture::NMVtkMessageCapture() : mPrevious(vtkOutputWindow::GetInstance())
{
    vtkOutputWindow::SetInstance(mLog);
}

NMVtkMessageCapture::~NMVtkMessageCapture()
{
    vtkOutputWindow::SetInstance(mPrevious);
}

NMRenderScene::NMRenderScene(int width, int height)
{
    window->SetSize(width, height);
    // Without multisampling, edge pixels are not blended from several samples.
    window->SetMultiSamples(0);
    window->AddRenderer(renderer);
}

std::array<double, 3> NMRenderScene::meanColour(int x0, int y0, int x1, int y1)
{
    window->Render();
    vtkNew<vtkUnsignedCharArray> pixels;
    // Both corners count, so 18..40 by 18..130 gives 23 * 113 = 2599 pixels of three components
    // each.
    window->GetPixelData(x0, y0, x1, y1, 0, pixels);
    std::array<double, 3> mean{0, 0, 0};
    const vtkIdType n = pixels->GetNumberOfTuples();
    for (vtkIdType i = 0; i < n; ++i)
    {
        for (int c = 0; c < 3; ++c)
        {
            mean[c] += pixels->GetTypedComponent(i, c);
        }
    }
    for (double& m : mean)
    {
        m /= static_cast<double>(n);
    }
    return mean;
}
