#ifndef NMPIXELPAIRPROBE_H
#define NMPIXELPAIRPROBE_H

#include <string>

/** A dispatch target over an input pixel type, an output pixel type and the dimension, defined
 *  in NMPixelPairProbe.txx and instantiated per input pixel type as plug-ins do. */
template <class TInPixel, class TOutPixel, unsigned int VDim>
struct NMPixelPairProbe
{
    /** "<input type>/<output type>/<dimension>", the types as the test names them. */
    static std::string describe();
};

#endif
