#ifndef nmFilterTestSupport_h
#define nmFilterTestSupport_h

// Small images made in memory and table rows read back with SQLite's own API, for the tests of
// the table-building filters.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "itkCommand.h"
#include "itkImageRegionConstIterator.h"
#include "itkImageRegionIteratorWithIndex.h"
#include "itkProcessObject.h"
#include "otbImage.h"

namespace nmtest
{

/** An image of \a size whose pixel at index i is value(i). */
template <class TImage>
typename TImage::Pointer makeImage(const typename TImage::SizeType& size,
                                   const std::function<double(const typename TImage::IndexType&)>& value)
{
    typename TImage::Pointer image = TImage::New();
    image->SetRegions(typename TImage::RegionType(size));
    image->Allocate();
    itk::ImageRegionIteratorWithIndex<TImage> it(image, image->GetLargestPossibleRegion());
    for (; !it.IsAtEnd(); ++it)
    {
        it.Set(static_cast<typename TImage::PixelType>(value(it.GetIndex())));
    }
    return image;
}

/** A 2-D image of \a w x \a h pixels holding \a values row by row. */
template <class TImage>
typename TImage::Pointer makeImage2D(unsigned long w, unsigned long h, const std::vector<double>& values)
{
    typename TImage::SizeType size = {{w, h}};
    return makeImage<TImage>(size, [&](const typename TImage::IndexType& i) {
        return values.at(static_cast<std::size_t>(i[1]) * w + static_cast<std::size_t>(i[0]));
    });
}

/** Puts \a image on a north-up grid as the image reader delivers one: spacing (10, 10) with the
 *  second axis flipped, origin (100, 500); in map units, index (3, 2) lies at (130, 480). */
template <class TImage>
void setNorthUpGrid(TImage* image)
{
    const double spacing[] = {10, 10};
    const double origin[] = {100, 500};
    image->SetSpacing(spacing);
    image->SetOrigin(origin);
    typename TImage::DirectionType direction;
    direction.SetIdentity();
    direction[1][1] = -1;
    image->SetDirection(direction);
}

/** The pixels of \a image's buffered region in iteration order, as doubles. */
template <class TImage>
std::vector<double> pixelsOf(const TImage* image)
{
    std::vector<double> values;
    itk::ImageRegionConstIterator<TImage> it(image, image->GetBufferedRegion());
    for (; !it.IsAtEnd(); ++it)
    {
        values.push_back(static_cast<double>(it.Get()));
    }
    return values;
}

/** Asks \a filter to abort once its progress has passed \a fraction. */
inline void abortAtProgress(itk::ProcessObject* filter, float fraction)
{
    auto command = itk::CStyleCommand::New();
    command->SetClientData(new float(fraction));
    command->SetClientDataDeleteCallback([](void* data) { delete static_cast<float*>(data); });
    command->SetCallback([](itk::Object* caller, const itk::EventObject&, void* data) {
        auto* process = static_cast<itk::ProcessObject*>(caller);
        if (process->GetProgress() > *static_cast<float*>(data))
        {
            process->AbortGenerateDataOn();
        }
    });
    filter->AddObserver(itk::ProgressEvent(), command);
}

/** Expects \a run to raise an ITK exception whose description contains \a part. */
inline void expectFailure(const std::function<void()>& run, const std::string& part)
{
    try
    {
        run();
        ADD_FAILURE() << "no exception, expected: " << part;
    }
    catch (const itk::ExceptionObject& e)
    {
        EXPECT_NE(std::string(e.GetDescription()).find(part), std::string::npos) << e.GetDescription();
    }
}

struct SqliteCloser
{
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};

/** A table read back with its columns' names and its rows as doubles (NULL as NaN, text as 0). */
struct TableRows
{
    std::vector<std::string> columns;
    std::vector<std::vector<double>> rows;

    /** The value of \a column in row \a row. */
    double at(std::size_t row, const std::string& column) const
    {
        for (std::size_t c = 0; c < columns.size(); ++c)
        {
            if (columns[c] == column)
            {
                return rows.at(row).at(c);
            }
        }
        ADD_FAILURE() << "no column " << column;
        return 0;
    }
};

/** The rows of \a query (SQLite's own text) on the database \a file. */
inline TableRows queryRows(const std::string& file, const std::string& query)
{
    TableRows result;
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    std::unique_ptr<sqlite3, SqliteCloser> db(raw);
    if (rc != SQLITE_OK)
    {
        ADD_FAILURE() << "cannot open " << file;
        return result;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db.get(), query.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
    {
        ADD_FAILURE() << query << ": " << sqlite3_errmsg(db.get());
        return result;
    }
    for (int c = 0; c < sqlite3_column_count(stmt); ++c)
    {
        result.columns.push_back(sqlite3_column_name(stmt, c));
    }
    while (sqlite3_step(stmt) == SQLITE_ROW)
    {
        std::vector<double> row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
        {
            row.push_back(sqlite3_column_type(stmt, c) == SQLITE_NULL ? std::nan("")
                                                                      : sqlite3_column_double(stmt, c));
        }
        result.rows.push_back(row);
    }
    sqlite3_finalize(stmt);
    return result;
}

/** Every row of \a table in \a file, ordered by \a order. */
inline TableRows tableRows(const std::string& file, const std::string& table, const std::string& order = "rowidx")
{
    return queryRows(file, "SELECT * FROM \"" + table + "\" ORDER BY \"" + order + "\";");
}

/** Runs \a sql on the database \a file, creating it when missing. */
inline void execSql(const std::string& file, const std::string& sql)
{
    sqlite3* raw = nullptr;
    sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<sqlite3, SqliteCloser> db(raw);
    char* error = nullptr;
    if (sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
    {
        ADD_FAILURE() << sql << ": " << (error != nullptr ? error : "");
    }
    sqlite3_free(error);
}

/** The names of \a file's tables. */
inline std::vector<std::string> tableNames(const std::string& file)
{
    sqlite3* raw = nullptr;
    sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    std::unique_ptr<sqlite3, SqliteCloser> db(raw);
    std::vector<std::string> names;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db.get(), "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;", -1, &stmt,
                           nullptr) == SQLITE_OK)
    {
        while (sqlite3_step(stmt) == SQLITE_ROW)
        {
            names.push_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        }
    }
    sqlite3_finalize(stmt);
    return names;
}

} // namespace nmtest

#endif
