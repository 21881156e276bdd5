#ifndef NMVTKLOOKUPTABLE_H
#define NMVTKLOOKUPTABLE_H

#include <map>

#include "vtkLookupTable.h"

/*! \brief A VTK lookup table that, with index mapping on, colours every scalar equal to a
 *  recorded data value with the entry recorded for it, and every other scalar (NaN included)
 *  with the NaN colour, whatever the table range; with index mapping off, or with VTK's
 *  indexed (annotation) lookup on, it maps exactly as vtkLookupTable.
 *
 *  Pairs are only ever added; the first pair recorded for a value wins. Under log scale the
 *  value is transformed as VTK transforms it before it is looked up.
 */
class NMVtkLookupTable : public vtkLookupTable
{
public:
    static NMVtkLookupTable* New();
    vtkTypeMacro(NMVtkLookupTable, vtkLookupTable);

    /*! Sets entry \a indx to (r, g, b, a) and records that \a mapVal takes it; an index the
     *  table refuses records no pair. */
    void SetMappedTableValue(vtkIdType indx, double mapVal, double r, double g, double b, double a);

    void SetUseIndexMapping(bool on) { mLutIdxMapping = on; }
    bool GetUseIndexMapping() const { return mLutIdxMapping; }

    void MapScalarsThroughTable2(void* input, unsigned char* output, int inputDataType, int numberOfValues,
                                 int inputIncrement, int outputFormat) override;

protected:
    NMVtkLookupTable(int sze = 256, int ext = 256);
    ~NMVtkLookupTable() override = default;

private:
    NMVtkLookupTable(const NMVtkLookupTable&) = delete;
    void operator=(const NMVtkLookupTable&) = delete;

    bool mLutIdxMapping = false;
    std::multimap<double, vtkIdType> mLutIdxMap;
};

#endif
