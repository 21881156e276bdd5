#ifndef NMOPTTESTTABLES_H
#define NMOPTTESTTABLES_H

// Feature tables that the optimisation tests write in the forms users bring: an SQLite table
// database made by the sqlite3 tool, or the cell data of a VTK poly data set.

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vtkCellData.h>
#include <vtkDoubleArray.h>
#include <vtkIntArray.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkStringArray.h>

namespace nmopt
{

/*! One column of a feature table: name, type ('i' integer, 'd' real, 's' text) and values. */
struct Column
{
    std::string name;
    char type;
    std::vector<std::string> values;
};
using Table = std::vector<Column>;

/*! A column name for SQL in grave accents: a missing column then fails, where in double
 *  quotes it would read as a text. */
inline std::string ident(const std::string& name)
{
    std::string q = "`";
    for (const char c : name)
    {
        q += c == '`' ? std::string("``") : std::string(1, c);
    }
    return q + "`";
}

inline std::string quoted(const std::string& text)
{
    std::string q = "'";
    for (const char c : text)
    {
        q += c == '\'' ? std::string("''") : std::string(1, c);
    }
    return q + "'";
}

/*! Writes \a table as the table named \a base into "<dir>/<base>.ovd" with the sqlite3 tool,
 *  row ids from 0 in the column "rowidx", as the engine's tables keep them. */
inline std::string writeOvd(const std::string& dir, const std::string& base, const Table& table)
{
    const std::string file = dir + "/" + base + ".ovd";
    const std::string script = dir + "/" + base + ".sql";
    std::ofstream sql(script);
    sql << "CREATE TABLE \"" << base << "\" (rowidx INTEGER PRIMARY KEY";
    for (const Column& c : table)
    {
        sql << ", \"" << c.name << "\" " << (c.type == 'i' ? "INTEGER" : c.type == 'd' ? "REAL" : "TEXT");
    }
    sql << ");\nBEGIN;\n";
    const std::size_t rows = table.empty() ? 0 : table.front().values.size();
    for (std::size_t r = 0; r < rows; ++r)
    {
        sql << "INSERT INTO \"" << base << "\" VALUES (" << r;
        for (const Column& c : table)
        {
            sql << ", " << (c.type == 's' ? quoted(c.values[r]) : c.values[r]);
        }
        sql << ");\n";
    }
    sql << "COMMIT;\n";
    sql.close();
    EXPECT_EQ(std::system(("sqlite3 '" + file + "' < '" + script + "'").c_str()), 0);
    return file;
}

inline vtkSmartPointer<vtkPolyData> makeVtk(const Table& table)
{
    vtkSmartPointer<vtkPolyData> ds = vtkSmartPointer<vtkPolyData>::New();
    for (const Column& c : table)
    {
        vtkSmartPointer<vtkAbstractArray> a;
        if (c.type == 'i')
        {
            a = vtkSmartPointer<vtkIntArray>::New();
        }
        else if (c.type == 'd')
        {
            a = vtkSmartPointer<vtkDoubleArray>::New();
        }
        else
        {
            a = vtkSmartPointer<vtkStringArray>::New();
        }
        a->SetName(c.name.c_str());
        a->SetNumberOfTuples(static_cast<vtkIdType>(c.values.size()));
        for (std::size_t r = 0; r < c.values.size(); ++r)
        {
            a->SetVariantValue(static_cast<vtkIdType>(r), c.type == 's' ? vtkVariant(c.values[r])
                                                                         : vtkVariant(std::stod(c.values[r])));
        }
        ds->GetCellData()->AddArray(a);
    }
    return ds;
}

} // namespace nmopt

#endif
