// The colour rules of a layer's legend, apart from the layer that draws with them: the colour
// ramps, the lookup table of a ramp legend, where a ramp legend keeps its nodata value, and the
// legend file of category colours. The layer keeps its legend's settings and tables and calls
// these rules to fill them.
#ifndef NMLAYERLEGEND_H
#define NMLAYERLEGEND_H

#include <array>
#include <map>

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

#include "vtkSmartPointer.h"

#include "NMLayer.h"

class vtkColorTransferFunction;
class vtkLookupTable;
class NMVtkLookupTable;

namespace nmlegend
{

/*! The colours of a ramp legend's lookup table. */
constexpr int RampColours = 256;

/*! How far outside its range a ramp legend moves a nodata value that lies on a bound. */
constexpr double NodataOffset = 2e-7;

/*! The colour function of \a ramp from the first to the last of \a nodes ([0, 1] with fewer than
 *  two), reversed when \a invert is set, in RampColours discrete colours; a manual ramp has a
 *  colour of \a colours per node (none when their numbers differ). Any ramp without a rule of its
 *  own is grey. */
vtkSmartPointer<vtkColorTransferFunction> colourRamp(NMLayer::NMColourRamp ramp, const QList<double>& nodes,
                                                     const QList<QColor>& colours, bool invert);

/*! The lookup table of a ramp legend: RampColours colours of \a ramp over [\a lower, \a upper],
 *  \a below and \a above for values outside, on a base-10 logarithmic scale when \a log10 is set. */
vtkSmartPointer<NMVtkLookupTable> rampTable(vtkColorTransferFunction* ramp, double lower, double upper,
                                            const QColor& below, const QColor& above, bool log10);

/*! The nodata value a ramp legend over [\a lower, \a upper] keeps when \a requested is asked for
 *  while it holds \a current: a value outside the range as it is, one on a bound moved just
 *  outside (to the side of \a current when both bounds are equal), and one strictly inside
 *  refused (\a current stays), since it would hide valid values. */
double rampNodata(double requested, double lower, double upper, double current);

/*! A legend file colour: red, green, blue and alpha from 0 to 1. */
using FileColour = std::array<double, 4>;

/*! Reads a legend file: delimited text with the columns "Category", "red", "green", "blue" and
 *  optionally "alpha" (0 to 255, opaque without the column). Its first row is \a defaultColour,
 *  every row the colour of its category (a later row of a category wins). False, with nothing
 *  changed, when a column or every row is missing. */
bool readFile(const QString& fileName, QHash<QString, FileColour>& colours, FileColour& defaultColour);

/*! Writes the legend file of the categories \a indices, each with the colour of its first lookup
 *  table entry in \a lut, behind a first row of opaque white with an empty category. */
void writeFile(const QString& fileName, vtkLookupTable* lut, const std::map<QString, QVector<int>, CompNumStrings>& indices);

} // namespace nmlegend

#endif // NMLAYERLEGEND_H
