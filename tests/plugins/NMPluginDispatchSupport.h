#ifndef NMPLUGINDISPATCHSUPPORT_H
#define NMPLUGINDISPATCHSUPPORT_H

#include <set>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "NMPluginTestSupport.h"

namespace nmplugintest
{

/** The C++ name of a filter template over two images: "otb::Name<otb::Image<in, Du>, otb::Image<out, Du> >". */
inline std::string imagePairFilterName(const std::string& filter, const std::string& in, const std::string& out,
                                       unsigned int dims)
{
    const std::string d = std::to_string(dims) + "u>";
    return "otb::" + filter + "<otb::Image<" + in + ", " + d + ", otb::Image<" + out + ", " + d + " >";
}

/** Makes a \a TProcess for each of the 300 pixel type pairs and dimensions and expects it to make
 *  the filter \a filter for them, each of another type. */
template <class TProcess>
void expectEveryPairMakesItsFilter(const std::string& filter)
{
    std::set<std::string> made;
    for (int in = otb::ImageIOBase::UCHAR; in <= otb::ImageIOBase::DOUBLE; ++in)
    {
        for (int out = otb::ImageIOBase::UCHAR; out <= otb::ImageIOBase::DOUBLE; ++out)
        {
            for (unsigned int dims = 1; dims <= 3; ++dims)
            {
                TProcess w;
                w.setInputNMComponentType(nmType(in));
                w.setOutputNMComponentType(nmType(out));
                w.setOutputNumDimensions(dims);
                w.instantiateObject();
                ASSERT_TRUE(w.isInitialised());
                ASSERT_NE(w.getInternalProc(), nullptr);
                const std::string name = demangled(typeid(*w.getInternalProc()));
                EXPECT_EQ(name, imagePairFilterName(filter, pixelName(in), pixelName(out), dims));
                made.insert(name);
            }
        }
    }
    EXPECT_EQ(made.size(), 300u);
}

} // namespace nmplugintest

#endif
