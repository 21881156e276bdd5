/*
 * Colours scalars by exact match with recorded values instead of by their place in the table
 * range. SetMappedTableValue() fills the colour table and the value-to-index map together;
 * MapScalarsThroughTable2() then collects both, with the NaN colour and the log settings, into a
 * PairMapping that is valid for that one call. Each scalar goes through entryOf() to find its
 * colour and through writeColour() to be stored in the requested format.
 */
#include "NMVtkLookupTable.h"

#include <cmath>

#include "vtkBitArray.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkUnsignedCharArray.h"

vtkStandardNewMacro(NMVtkLookupTable);

namespace
{
/*! What mapping one value through the recorded pairs needs. */
struct PairMapping
{
    const std::multimap<double, vtkIdType>* pairs;
    const unsigned char* table;
    // the entries that really exist: VTK keeps at least two colours, also over one value
    vtkIdType numEntries;
    const unsigned char* nanColour;
    bool logScale;
    double range[2];
    double logRange[2];

    const unsigned char* entryOf(double v) const
    {
        // With a table range of 1 to 1000, a scalar of 100 is sought as 2.
        if (logScale)
        {
            v = vtkLookupTable::ApplyLogScale(v, range, logRange);
        }
        if (std::isnan(v))
        {
            return nanColour;
        }
        // lower_bound gives the first key not below v, and equal keys keep their order of
        // insertion. With the pairs 3 to 0, 3 to 5 and 7 to 1, the value 3 takes entry 0, while 5
        // stops at key 7, differs from it and gets the NaN colour. The index is checked too, as
        // the table may have shrunk since the pair was recorded.
        const auto found = pairs->lower_bound(v);
        if (found == pairs->end() || found->first != v || found->second >= numEntries)
        {
            return nanColour;
        }
        return table + 4 * found->second;
    }
};

/*! Writes the colour \a c in VTK's output formats, blending alpha and weighing luminance as
 *  vtkLookupTable does. */
unsigned char* writeColour(const unsigned char* c, unsigned char* out, int format, double alpha)
{
    // Adding 0.5 rounds to nearest: an alpha byte of 255 at half opacity becomes 128.
    const unsigned char a = alpha >= 1.0 ? c[3] : static_cast<unsigned char>(c[3] * alpha + 0.5);
    const auto luminance = [c] { return static_cast<unsigned char>(c[0] * 0.30 + c[1] * 0.59 + c[2] * 0.11 + 0.5); };
    // Each case returns the position just past the bytes it wrote, so the caller needs no pixel
    // size of its own.
    switch (format)
    {
    case VTK_RGBA:
        out[0] = c[0];
        out[1] = c[1];
        out[2] = c[2];
        out[3] = a;
        return out + 4;
    case VTK_RGB:
        out[0] = c[0];
        out[1] = c[1];
        out[2] = c[2];
        return out + 3;
    case VTK_LUMINANCE_ALPHA:
        out[0] = luminance();
        out[1] = a;
        return out + 2;
    default:
        out[0] = luminance();
        return out + 1;
    }
}

template <class T>
void mapThroughPairs(const PairMapping& m, const T* input, unsigned char* output, int numberOfValues,
                     int inputIncrement, int outputFormat, double alpha)
{
    // The increment counts values, not bytes: 3 picks one component out of three-component tuples.
    for (int i = 0; i < numberOfValues; ++i, input += inputIncrement)
    {
        output = writeColour(m.entryOf(static_cast<double>(*input)), output, outputFormat, alpha);
    }
}
}

NMVtkLookupTable::NMVtkLookupTable(int sze, int ext) : vtkLookupTable(sze, ext)
{
}

void NMVtkLookupTable::SetMappedTableValue(vtkIdType indx, double mapVal, double r, double g, double b, double a)
{
    const double rgba[4] = {r, g, b, a};
    this->SetTableValue(indx, rgba);
    // Recording a value again under another index still recolours that entry, but the value keeps
    // the entry of its first pair.
    if (indx >= 0 && indx < this->GetNumberOfTableValues())
    {
        mLutIdxMap.emplace(mapVal, indx);
    }
}

void NMVtkLookupTable::MapScalarsThroughTable2(void* input, unsigned char* output, int inputDataType,
                                               int numberOfValues, int inputIncrement, int outputFormat)
{
    if (!mLutIdxMapping || this->GetIndexedLookup())
    {
        vtkLookupTable::MapScalarsThroughTable2(input, output, inputDataType, numberOfValues, inputIncrement,
                                                outputFormat);
        return;
    }

    PairMapping m;
    m.pairs = &mLutIdxMap;
    m.table = this->Table->GetPointer(0);
    m.numEntries = this->Table->GetNumberOfTuples();
    m.nanColour = this->GetNanColorAsUnsignedChars();
    m.logScale = this->Scale == VTK_SCALE_LOG10;
    m.range[0] = this->TableRange[0];
    m.range[1] = this->TableRange[1];
    vtkLookupTable::GetLogRange(m.range, m.logRange);
    const double alpha = this->GetAlpha();

    if (inputDataType == VTK_BIT)
    {
        // Bits are packed and cannot be addressed one by one, so they are spread into bytes first,
        // which are then read with an increment of 1. The last argument of SetVoidArray leaves the
        // caller's memory for the caller to free.
        vtkNew<vtkBitArray> bits;
        bits->SetVoidArray(input, static_cast<vtkIdType>(numberOfValues) * inputIncrement, 1);
        vtkNew<vtkUnsignedCharArray> bytes;
        bytes->SetNumberOfValues(numberOfValues);
        for (vtkIdType i = 0; i < numberOfValues; ++i)
        {
            bytes->SetValue(i, static_cast<unsigned char>(bits->GetValue(i * inputIncrement)));
        }
        mapThroughPairs(m, bytes->GetPointer(0), output, numberOfValues, 1, outputFormat, alpha);
        return;
    }
    switch (inputDataType)
    {
        // The macro expands to one case per VTK scalar type, with VTK_TT as that type; for an
        // unknown type the output stays unwritten.
        vtkTemplateMacro(mapThroughPairs(m, static_cast<const VTK_TT*>(input), output, numberOfValues,
                                         inputIncrement, outputFormat, alpha));
    default: vtkErrorMacro(<< "MapScalarsThroughTable2: Unknown input ScalarType"); return;
    }
}
