// Fuzzes the kernel script language: mutated scripts run as the kernel script filter over a small
// float image with a 3 x 3 window. Usage: kernelscript_fuzz [seconds] [seed]

#include <filesystem>

#include "itkImageRegionIteratorWithIndex.h"
#include "otbImage.h"
#include "otbKernelScriptParserError.h"
#include "otbNMScriptableKernelFilter2.txx"

#include "NMMutationFuzz.h"

namespace
{
typedef otb::Image<float, 2> FloatImage;
typedef otb::NMScriptableKernelFilter2<FloatImage, FloatImage> FloatFilter;

// The pixel values are 3 * column - row, from -4 at (0, 4) to 15 at (5, 0), so a condition such as
// "in1 > 3" in a seed is true for some pixels and false for others.
FloatImage::Pointer makeImage()
{
    FloatImage::Pointer image = FloatImage::New();
    FloatImage::SizeType size = {{6, 5}};
    image->SetRegions(FloatImage::RegionType(size));
    // Allocate leaves the pixels unset, so the loop below has to write the whole region before a
    // filter reads it.
    image->Allocate();
    itk::ImageRegionIteratorWithIndex<FloatImage> it(image, image->GetLargestPossibleRegion());
    for (; !it.IsAtEnd(); ++it)
    {
        it.Set(static_cast<float>(it.GetIndex()[0] * 3 - it.GetIndex()[1]));
    }
    return image;
}
} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path workspace = std::filesystem::temp_directory_path() / "kernelscript_fuzz";
    std::filesystem::create_directories(workspace);
    FloatImage::Pointer image = makeImage();

    // The seeds assign to "out", the name the target sets as the output variable below; a mutation
    // that loses this assignment is an input of its own kind.
    const std::vector<std::string> seeds = {
        "out = in1 * 2; out = out + 100;",
        "s = 0; for (i = 0; i < numPix; i = i + 1) { s = s + in1__kvP[i]; } out = s / numPix;",
        "out = in1 > 3 ? in1 : -in1; out = min(out, 10);",
        "m = in1; for (i = 0; i < 3; i = i + 1) { m = max(m, in1__kvP[i]); } out = m;",
        "x = thid; y = addr; out = x + y * 0;"};
    // Two of the eight mutation cases insert one of these whole. They bring in calls that no seed
    // holds, such as "kwinVal(" and "tabVal(", and unpaired brackets; 1e308 is close to the
    // largest double, so multiplying it by 10 overflows.
    const std::vector<std::string> tokens = {";", "{", "}", "(", ")", "for (", "i = 0;", "i < 3;", "i = i + 1)",
                                             "=", "==", "?", ":", "in1", "in1__kvP[", "]", "numPix", "out",
                                             "thid", "addr", "1e308", "-", "+", "/", "0", "nan", "\"", ",",
                                             "tabVal(", "kwinVal(", "\n", " "};

    return nmfuzz::run(argc, argv, "kernelscript_fuzz", seeds, tokens, [&](const std::string& script) {
        // A new filter for each script keeps the parser state and outputs of one run out of the
        // next; the input image alone is shared.
        FloatFilter::Pointer filter = FloatFilter::New();
        filter->SetNumberOfThreads(1);
        filter->SetInputNames({"in1"});
        filter->SetNthInput(0, image);
        // A radius of 1 each way gives a window of 2 * 1 + 1 = 3 cells a side.
        const int radius[2] = {1, 1};
        filter->SetRadius(radius);
        filter->SetOutputVarName("out");
        filter->SetWorkspacePath(workspace.string());
        filter->SetKernelScript(script);
        try
        {
            filter->Update();
            // Scripts that run through share this one outcome, so just the first of them joins the
            // corpus; later additions come from new kinds of failure.
            return std::string("ran");
        }
        catch (const otb::KernelScriptParserError& e)
        {
            // the first words of the message tell the kinds of failure apart
            return std::string("script: ") + std::string(e.GetDescription()).substr(0, 40);
        }
        catch (const itk::ExceptionObject& e)
        {
            return std::string("itk: ") + std::string(e.GetDescription()).substr(0, 40);
        }
        catch (const std::exception& e)
        {
            // ITK's exceptions derive from std::exception, so this handler has to stay last or it
            // would take theirs too. The prefix keeps equal texts from different handlers apart.
            return std::string("std: ") + std::string(e.what()).substr(0, 40);
        }
    });
}
