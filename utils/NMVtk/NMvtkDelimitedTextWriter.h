#ifndef NMVTKDELIMITEDTEXTWRITER_H
#define NMVTKDELIMITEDTEXTWRITER_H

#include "vtkDelimitedTextWriter.h"

/*! \brief VTK's delimited text writer for tables, writing floating-point values with 18
 *  significant digits in general notation, so that a value read back is the value written.
 *
 *  Everything else is vtkDelimitedTextWriter's: the delimiters and their defaults, the file
 *  name, writing to a string, and the report of an output that cannot be opened. The header
 *  row names each column, "name:component" for arrays of several components; a column with
 *  fewer values than the table has rows leaves its fields empty there.
 */
class NMvtkDelimitedTextWriter : public vtkDelimitedTextWriter
{
public:
    static NMvtkDelimitedTextWriter* New();
    vtkTypeMacro(NMvtkDelimitedTextWriter, vtkDelimitedTextWriter);

protected:
    NMvtkDelimitedTextWriter() = default;
    ~NMvtkDelimitedTextWriter() override = default;

    void WriteTable(vtkTable* table) override;

private:
    NMvtkDelimitedTextWriter(const NMvtkDelimitedTextWriter&) = delete;
    void operator=(const NMvtkDelimitedTextWriter&) = delete;
};

#endif
