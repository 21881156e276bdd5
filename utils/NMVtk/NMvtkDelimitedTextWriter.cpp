#include "NMvtkDelimitedTextWriter.h"

#include <cstring>
#include <sstream>

#include "vtkBitArray.h"
#include "vtkDataArray.h"
#include "vtkDataSetAttributes.h"
#include "vtkObjectFactory.h"
#include "vtkStdString.h"
#include "vtkStringArray.h"
#include "vtkTable.h"
#include "vtkVariant.h"
#include "vtkVariantArray.h"

vtkStandardNewMacro(NMvtkDelimitedTextWriter);

namespace
{
/*! Writes element \a index of a numeric array: chars as characters, the other integers in
 *  decimal, floating-point values as the stream's precision and notation give them. */
template <class T>
void writeNumber(std::ostream& os, vtkDataArray* array, vtkIdType index)
{
    os << static_cast<const T*>(array->GetVoidPointer(0))[index];
}

/*! Whether the writer has a field form for \a array: texts, variants and numbers (bits
 *  among them); arrays of any other kind add no field to a row. */
bool isWritten(vtkAbstractArray* array)
{
    return vtkStringArray::SafeDownCast(array) != nullptr || vtkVariantArray::SafeDownCast(array) != nullptr ||
           vtkDataArray::SafeDownCast(array) != nullptr;
}
} // namespace

void NMvtkDelimitedTextWriter::WriteTable(vtkTable* table)
{
    if (table == nullptr || !this->OpenStream())
    {
        return;
    }
    std::ostream& os = *this->Stream;
    // the stream's six digits would round values that the tables must give back exactly
    os.precision(18);
    os.unsetf(std::ios::floatfield);

    vtkDataSetAttributes* rows = table->GetRowData();
    const int numArrays = rows->GetNumberOfArrays();

    bool first = true;
    const auto delimit = [&]() {
        if (!first)
        {
            os << this->FieldDelimiter;
        }
        first = false;
    };

    for (int a = 0; a < numArrays; ++a)
    {
        vtkAbstractArray* array = rows->GetAbstractArray(a);
        const int comps = array->GetNumberOfComponents();
        for (int c = 0; c < comps; ++c)
        {
            delimit();
            std::string name = array->GetName() != nullptr ? array->GetName() : "";
            // a column without a name stays without a component number as well
            if (comps > 1 && !name.empty())
            {
                name += ":" + std::to_string(c);
            }
            os << this->GetString(name);
        }
    }
    os << "\n";

    const vtkIdType numRows = table->GetNumberOfRows();
    for (vtkIdType r = 0; r < numRows; ++r)
    {
        first = true;
        for (int a = 0; a < numArrays; ++a)
        {
            vtkAbstractArray* array = rows->GetAbstractArray(a);
            if (!isWritten(array))
            {
                continue;
            }
            const int comps = array->GetNumberOfComponents();
            const vtkIdType numValues = array->GetNumberOfValues();
            for (int c = 0; c < comps; ++c)
            {
                delimit();
                const vtkIdType index = r * comps + c;
                if (index >= numValues)
                {
                    continue;
                }
                if (vtkStringArray* strings = vtkStringArray::SafeDownCast(array))
                {
                    os << this->GetString(strings->GetValue(index));
                }
                else if (vtkVariantArray* variants = vtkVariantArray::SafeDownCast(array))
                {
                    os << variants->GetValue(index);
                }
                else if (vtkBitArray* bits = vtkBitArray::SafeDownCast(array))
                {
                    os << (bits->GetValue(index) != 0 ? 1 : 0);
                }
                else
                {
                    vtkDataArray* numbers = vtkDataArray::SafeDownCast(array);
                    switch (numbers->GetDataType())
                    {
                        vtkTemplateMacro(writeNumber<VTK_TT>(os, numbers, index));
                    }
                }
            }
        }
        os << "\n";
    }

    if (this->WriteToOutputString)
    {
        const std::string text = static_cast<std::ostringstream*>(this->Stream)->str();
        delete[] this->OutputString;
        this->OutputString = new char[text.size() + 1];
        std::memcpy(this->OutputString, text.c_str(), text.size() + 1);
    }
    delete this->Stream;
    this->Stream = nullptr;
}
