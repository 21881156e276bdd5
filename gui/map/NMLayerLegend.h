// The colour rules of a layer's legend, apart from the layer that draws with them: the colour
// ramps, the lookup table of a ramp legend, the unique value classification, where a ramp legend keeps its nodata value, and the
// legend file of category colours. The layer keeps its legend's settings and tables and calls
// these rules to fill them.
#ifndef NMLAYERLEGEND_H
#define NMLAYERLEGEND_H

#include <array>
#include <map>
#include <string>
#include <unordered_map>

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

#include "vtkSmartPointer.h"
#include "vtkType.h"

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

/*! The unique value classification of a layer's features, built feature by feature into a lookup
 *  table of one entry per feature: the first feature of a value gets a random colour, the others
 *  its colour, and a hole repeats the colour of the entry before it, opaque. With index mapping
 *  each entry also records its feature's value as the table's mapped value. */
class UniqueValues
{
public:
    using Indices = std::map<QString, QVector<int>, CompNumStrings>;

    /*! Clears \a indices, which receives every value's entries in feature order. */
    UniqueValues(vtkIdType features, bool indexMapped, Indices& indices);

    void addHole(vtkIdType pos);
    /*! The feature at \a pos of value \a key, recorded as \a recorded with index mapping. */
    void add(vtkIdType pos, const QString& key, double recorded);

    /*! The lookup table, ready for mapping. */
    vtkSmartPointer<NMVtkLookupTable> table();

private:
    void set(vtkIdType pos, double recorded, const double* rgba);

    vtkSmartPointer<NMVtkLookupTable> mTable;
    vtkIdType mFeatures;
    bool mIndexMapped;
    Indices& mIndices;
    std::unordered_map<std::string, Indices::iterator> mSeen;
};

} // namespace nmlegend

#endif // NMLAYERLEGEND_H
