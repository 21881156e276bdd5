#ifndef NMVTKTESTSUPPORT_H
#define NMVTKTESTSUPPORT_H

#include <array>
#include <string>

#include "vtkNew.h"
#include "vtkOutputWindow.h"
#include "vtkRenderWindow.h"
#include "vtkRenderer.h"
#include "vtkSmartPointer.h"

/*! Collects what VTK reports (errors, warnings) while it is installed as VTK's output window. */
class NMVtkMessageLog : public vtkOutputWindow
{
public:
    static NMVtkMessageLog* New();
    vtkTypeMacro(NMVtkMessageLog, vtkOutputWindow);

    void DisplayText(const char* text) override { mText += text; }

    /*! How often \a what occurs in the collected text. */
    int count(const std::string& what) const;
    const std::string& text() const { return mText; }

private:
    std::string mText;
};

/*! Installs a message log for its lifetime and restores VTK's output window afterwards. */
class NMVtkMessageCapture
{
public:
    NMVtkMessageCapture();
    ~NMVtkMessageCapture();
    NMVtkMessageLog* operator->() const { return mLog; }

private:
    vtkSmartPointer<vtkOutputWindow> mPrevious;
    vtkNew<NMVtkMessageLog> mLog;
};

/*! A render window of a given size with one renderer, read back for per-region colour
 *  statistics (software GL differs from hardware in single pixels, never in region means). */
struct NMRenderScene
{
    NMRenderScene(int width, int height);

    /*! Renders and returns the mean RGB (0..255) of the pixels x0..x1, y0..y1 (inclusive,
     *  origin bottom left). */
    std::array<double, 3> meanColour(int x0, int y0, int x1, int y1);

    vtkNew<vtkRenderWindow> window;
    vtkNew<vtkRenderer> renderer;
};

#endif
