/*
 * Combines categorical images into one image of identifiers and one table that gives, for each
 * identifier, the input values behind it. Update wraps a run in events and error logging; Run
 * checks the inputs, orders them by table size and codes them in passes, as many inputs at a time
 * as the output type can code. A pass leaves an identifier image and a unique value table, and
 * both enter the next pass as its first input. That table lives in one SQLite file which the table
 * objects of a pass open in turn, so the closing, attaching and detaching must keep their order.
 */
#include "nmUniqueCombination.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <set>

#include "itkNMLogEvent.h"
#include "nmCombinationCoding.h"
#include "otbGDALBlockCacheLimit.h"
#include "otbSQLiteText.h"

namespace otb
{
namespace uniquecombination
{

namespace
{

using combination::Fail;

/** The bytes of GDAL's block cache during a run: the blocks of a few pieces of the inputs and of
 *  the pass files, not whole images of them. */
constexpr long long kPassBlockCacheBytes = 16ll << 20;

void Log(itk::Object& driver, const std::string& msg, itk::NMLogEvent::LogEventType type)
{
    driver.InvokeEvent(itk::NMLogEvent(msg, type));
}

/** The names of \a names, each qualified by \a table and quoted, joined by ", ". */
std::string QualifiedList(const std::string& table, const std::vector<std::string>& names)
{
    std::string list;
    for (const std::string& name : names)
    {
        list += (list.empty() ? "" : ", ") + sqltext::quoteId(table) + "." + sqltext::quoteId(name);
    }
    return list;
}

/** Checks the inputs before a run. */
void CheckInputs(itk::ProcessObject& driver, const DriverState& s, const TypedSteps& steps)
{
    const std::size_t n = s.tables.size();
    const std::size_t images = steps.NumImages();
    if (images <= 1 || n <= 1)
    {
        Fail(driver, "Need at least two input layers with raster attribute table to work!");
    }
    for (std::size_t t = 0; t < n; ++t)
    {
        // The code after the checks counts on Fail not returning: ProcessingOrder later
        // dereferences every table without a test for null.
        if (s.tables[t].IsNull())
        {
            Fail(driver, "Table at index=" + std::to_string(t) + " is NULL! Please only provide" +
                             " categorical images with raster" + " attribute tables!");
        }
        // the image list is as long as the table list, and every entry an image of the input type
        if (t >= images || steps.Image(t) == nullptr)
        {
            Fail(driver, "Image at index=" + std::to_string(t) + " is missing! Please provide an image of the input " +
                             "pixel type and dimension for every attribute table!");
        }
    }
    // A missing no-data value only warns, because Run has a substitute: the smallest 64-bit
    // integer when there is no list at all, the last entry when the list is short. Five inputs
    // with the list {0, 255} give 255 to inputs 2, 3 and 4 as well.
    if (s.nodata.empty())
    {
        Log(driver, "No 'InputNodata' values defined!", itk::NMLogEvent::NM_LOG_WARN);
    }
    else if (s.nodata.size() < images)
    {
        Log(driver, "'InputNodata' values are not defined for all input layers!", itk::NMLogEvent::NM_LOG_WARN);
    }
    // The size of an image is known only after its information has been updated, so this loop must
    // finish before the sizes are compared.
    for (std::size_t j = 0; j < images; ++j)
    {
        if (itk::DataObject* image = steps.Image(j))
        {
            image->UpdateOutputInformation();
        }
    }
    for (std::size_t j = 0; j < images; ++j)
    {
        if (!steps.SameSizeAsFirst(j))
        {
            Log(driver, "Input regions differ in size!", itk::NMLogEvent::NM_LOG_ERROR);
            itk::ExceptionObject e("unknown", 0, "Input regions don't match in size!");
            throw e;
        }
    }
}

/** The column name of the input at processing position \a position. */
std::string ColumnName(const DriverState& s, unsigned int position)
{
    // Given names belong to input indices, the fallback to processing positions. With the order
    // {1, 0} and the single name "a", position 0 is input 1, which has no name and becomes "L1";
    // position 1 is input 0 and becomes "a".
    const int j = s.procOrder[position];
    return j < static_cast<int>(s.imageNames.size()) ? s.imageNames[j] : "L" + std::to_string(position + 1);
}

/** Refuses names that two columns of the unique value table would share. */
void CheckColumnNames(const itk::Object& driver, const DriverState& s)
{
    // the joins of the passes put every input's column beside the others
    std::set<std::string> taken = {"rowidx", "UvId", "uvimg"};
    // Fallback names take part too: a given name "L2" clashes with an unnamed input at position 1.
    // The loop reads procOrder, which must be filled before.
    for (unsigned int p = 0; p < s.procOrder.size(); ++p)
    {
        const std::string name = ColumnName(s, p);
        if (!taken.insert(name).second)
        {
            Fail(driver, "The column name '" + name + "' is given to more than one column of the unique value table!");
        }
    }
}

/** Makes the run's private folder in \a workspace (or the temporary folder) and returns it with
 *  a trailing "/". */
std::string MakeRunFolder(const itk::Object& driver, const std::string& workspace)
{
    std::string base = workspace;
    if (base.empty())
    {
        std::error_code ec;
        base = std::filesystem::temp_directory_path(ec).string();
    }
    while (base.size() > 1 && base.back() == '/')
    {
        base.pop_back();
    }
    // a folder only this run writes in: no name it makes can be taken or planted by another
    std::string tmpl = base + "/UniqueCombination_XXXXXX";
    // mkdtemp replaces the six X in place, so it needs the string's own writable buffer, and tmpl
    // holds the real folder name afterwards. On failure errno becomes text first, before building
    // the message can change it.
    if (mkdtemp(&tmpl[0]) == nullptr)
    {
        const std::string reason = std::strerror(errno);
        Fail(driver, "Combinatorial analysis failed to create its folder in '" + base + "': " + reason);
    }
    return tmpl + "/";
}

/** The last pass's result image: the given name, or its NetCDF form for identifiers beyond
 *  32 bits. */
std::string ResultImageName(itk::Object& driver, const std::string& given, unsigned long long combinations)
{
    std::string target = given;
    if (combinations > 4294967295ull)
    {
        const std::size_t dot = target.find_last_of('.');
        const std::size_t sep = target.find_last_of("/\\");
        // A dot starts an extension only when it follows the last separator. "/data/res.img" gives
        // "/data/res.nc:/res"; in "/data/out.v1/res" the dot is at 9 and from is 13, so nothing is
        // cut and the result is "/data/out.v1/res.nc:/res".
        const std::size_t from = sep == std::string::npos ? 0 : sep + 1;
        const std::string base =
            target.substr(from, dot == std::string::npos || dot < from ? std::string::npos : dot - from);
        target = target.substr(0, dot == std::string::npos || dot < from ? target.size() : dot) + ".nc:/" + base;
        Log(driver,
            "More than 4294967295 combinations: the result goes to '" + target + "', without an attribute table, "
            "instead of '" + given + "'!",
            itk::NMLogEvent::NM_LOG_WARN);
    }
    return target;
}

} // namespace

// The handlers run from the most derived type to the most general: ProcessAborted is an
// ExceptionObject, which is a std::exception, so another order would log an abort as an error.
// Each handler raises the same exception again, and then no EndEvent is sent.
void Update(itk::ProcessObject& driver, const std::function<void()>& generateData)
{
    driver.InvokeEvent(itk::StartEvent());
    // A request left over from an earlier run would otherwise stop this one before its first pass.
    driver.SetAbortGenerateData(false);
    driver.SetProgress(0.0f);
    try
    {
        generateData();
    }
    catch (itk::ProcessAborted&)
    {
        driver.InvokeEvent(itk::AbortEvent());
        throw;
    }
    catch (itk::ExceptionObject& e)
    {
        Log(driver, e.GetDescription(), itk::NMLogEvent::NM_LOG_ERROR);
        throw;
    }
    catch (std::exception& e)
    {
        Log(driver, e.what(), itk::NMLogEvent::NM_LOG_ERROR);
        throw;
    }
    catch (...)
    {
        Log(driver, "Unknown Error!", itk::NMLogEvent::NM_LOG_ERROR);
        throw;
    }
    // A quiet abort comes back from generateData as a normal return, perhaps with the progress
    // part way. It is completed here, and the EndEvent follows as after a full run.
    if (driver.GetAbortGenerateData())
    {
        driver.UpdateProgress(1.0f);
    }
    driver.InvokeEvent(itk::EndEvent());
}

// The multimap sorts by row count and keeps equal keys in the order of insertion, which settles
// ties. Tables of 50, 10 and 50 rows give the order {1, 0, 2}.
std::vector<int> ProcessingOrder(const std::vector<AttributeTable::Pointer>& tables)
{
    std::multimap<long long, int> byRows;
    for (std::size_t t = 0; t < tables.size(); ++t)
    {
        byRows.emplace(tables[t]->GetNumRows(), static_cast<int>(t));
    }
    std::vector<int> order;
    for (const auto& entry : byRows)
    {
        order.push_back(entry.second);
    }
    return order;
}

// Example with a largest code of 255, acc = 5 and tables of 10 and 12 rows from idx on: 5 is
// within 255 / 10 = 25, so acc becomes 50; 50 exceeds 255 / 12 = 21, so the pass ends at idx and
// acc stays 50. An idx past the last input returns n, which ends Run's loop.
unsigned int NextUpperIterationIdx(const std::vector<AttributeTable::Pointer>& tables, const std::vector<int>& order,
                                   unsigned int idx, unsigned long long& acc, unsigned long long largestCode)
{
    const unsigned int n = static_cast<unsigned int>(tables.size());
    if (idx >= n)
    {
        return n;
    }
    // the codes of a pass must fit the output type exactly, as the coding filter demands
    unsigned int b = idx;
    do
    {
        const long long rows = tables[order[b]]->GetNumRows();
        // Dividing the limit, rather than multiplying acc first, keeps the test itself from
        // overflowing. A table without rows takes the undivided limit, which avoids a division by
        // zero.
        const unsigned long long cap = rows < 1 ? largestCode : largestCode / static_cast<unsigned long long>(rows);
        if (acc > cap)
        {
            break;
        }
        acc *= static_cast<unsigned long long>(rows < 0 ? 0 : rows);
        ++b;
    } while (b < n);
    // Here b is one past the last input taken. If not even the first one fitted, idx is returned
    // with acc unchanged, so a pass has at least one input and Run moves forward.
    return b > idx ? b - 1 : idx;
}

void Run(itk::ProcessObject& driver, const DriverState& s, TypedSteps& steps, unsigned long long largestCode,
         const std::string& normExt)
{
    CheckInputs(driver, s, steps);
    const unsigned int n = static_cast<unsigned int>(s.tables.size());
    // This needs the tables that CheckInputs found to be non-null, and CheckColumnNames below
    // needs the order made here.
    s.procOrder = ProcessingOrder(s.tables);
    // The object lives until Run returns, so it spans all passes.
    const NMGDALBlockCacheLimit cacheLimit(kPassBlockCacheBytes);
    CheckColumnNames(driver, s);

    steps.StartFirstPass(s.workspace);

    // the normalised unique value table
    SQLiteTable::Pointer uvTable = SQLiteTable::New();
    uvTable->SetUseSharedCache(false);
    s.runFolder = MakeRunFolder(driver, s.workspace);
    const std::string& W = s.runFolder;
    const std::string uvFile = W + "uv_" + SQLiteTable::GetRandomString(5) + ".ovd";
    if (uvTable->CreateTable(uvFile, "") == SQLiteTable::ATCREATE_ERROR)
    {
        Log(driver, "Failed to create the combinations table!", itk::NMLogEvent::NM_LOG_ERROR);
        Fail(driver, "Combinatorial analysis failed!");
    }
    const std::string U = uvTable->GetTableName();
    // From here on the table is known by its file and its name U; each pass opens the file again
    // when its own combination table is ready.
    uvTable->CloseTable(false);

    unsigned long long acc = static_cast<unsigned long long>(s.tables[s.procOrder[0]]->GetNumRows());
    unsigned int upper = NextUpperIterationIdx(s.tables, s.procOrder, 0, acc, largestCode);
    unsigned int lower = 0;
    unsigned int pass = 1;
    unsigned int offset = 0;
    float progress = 0.0f;
    std::vector<long long> nodata;
    std::vector<std::string> names;
    std::vector<std::string> doneNames;

    // At the top of each round the inputs before position lower are already merged: their columns
    // are in the unique value table, their names in doneNames, and their combinations are the
    // pixels of the image prepared as input 0.
    while (upper < n)
    {
        // specified: an abort stops quietly before a pass: the table is closed, the progress 1.0
        if (driver.GetAbortGenerateData())
        {
            break;
        }
        // A pass adds its share three times: after coding, after the table work and after
        // normalising. Two of four inputs give 0.165 a time, 0.495 for the pass; all passes
        // together reach 0.99, and the end of Run sets 1.0.
        const float share = static_cast<float>(static_cast<double>(static_cast<float>(upper - lower + 1) / n) * 0.33);
        Log(driver, ">>>>> Iteration " + std::to_string(pass) + " <<<<<<\n", itk::NMLogEvent::NM_LOG_INFO);
        Log(driver, "combining imgs #" + std::to_string(lower) + " to #" + std::to_string(upper) + "\n",
            itk::NMLogEvent::NM_LOG_INFO);

        for (unsigned int p = lower; p <= upper; ++p)
        {
            const int j = s.procOrder[p];
            // In later passes offset is 1, because input 0 is the previous result. nodata and
            // names already hold one entry for it, so index k means the same input in all three
            // places.
            steps.SetPassInput(offset + (p - lower), static_cast<std::size_t>(j), s.tables[j]);
            if (s.nodata.empty())
            {
                nodata.push_back(std::numeric_limits<long long>::min());
            }
            else
            {
                nodata.push_back(j < static_cast<int>(s.nodata.size()) ? s.nodata[j] : s.nodata.back());
            }
            names.push_back(ColumnName(s, p));
        }
        const std::string passText = std::to_string(pass);
        const std::string tableFile = W + "cttab" + passText + "_" + SQLiteTable::GetRandomString(5) + ".ovd";
        const std::string codeImage = W + "ctimg" + passText + "_" + SQLiteTable::GetRandomString(5) + ".nc:/uv";
        Log(driver, "  do combinatorial analysis ...\n", itk::NMLogEvent::NM_LOG_INFO);
        long long combinations = 0;
        SQLiteTable::Pointer ct = steps.CodePass(nodata, names, tableFile, codeImage, combinations);
        // CodePass reports one more than the number of combinations, so acc is now the highest
        // identifier m, no longer a product of row counts.
        acc = static_cast<unsigned long long>(combinations - 1);
        for (unsigned int p = lower; p <= upper; ++p)
        {
            // an image without a source could never be made again
            itk::DataObject* image = steps.Image(static_cast<std::size_t>(s.procOrder[p]));
            if (image->GetSource() != nullptr)
            {
                image->ReleaseData();
            }
        }

        progress += share;
        driver.UpdateProgress(progress);
        // specified: an abort stops quietly, at once
        if (driver.GetAbortGenerateData())
        {
            return;
        }

        Log(driver, "  do table magic ...\n", itk::NMLogEvent::NM_LOG_INFO);
        const std::string C = ct->GetTableName();
        const std::string newList = QualifiedList(C, names);
        // This list must be built before doneNames grows: it names the columns the unique value
        // table has now. allList, built after the join, names them in the pass's own table.
        const std::string doneList = QualifiedList(U, doneNames);
        const std::string qC = sqltext::quoteId(C);
        const std::string qU = sqltext::quoteId(U);
        if (pass > 1)
        {
            // The file is about to be attached to the pass's connection, so its own connection
            // lets go of it first.
            uvTable->CloseTable(false);
            if (!ct->AttachDatabase(uvFile, "uvdb"))
            {
                Fail(driver, "Combinatorial analysis failed to attach database '" + uvFile + "'!");
            }
            // The join replaces each earlier identifier by the input values it stands for,
            // matching uvimg to the rowidx of the unique value table. It goes through a temporary
            // table because the pass's table is both read and replaced under the same name. The
            // outer join keeps a row whose uvimg finds no match, with NULL in the earlier columns.
            const std::string tmp = sqltext::quoteId("_uv_tmp_");
            const std::string join =
                "BEGIN TRANSACTION;"
                "CREATE TEMP TABLE " + tmp + " AS SELECT " + qC + ".\"rowidx\", " + qC + ".\"UvId\", " + doneList +
                ", " + newList + " FROM main." + qC + " LEFT OUTER JOIN \"uvdb\"." + qU + " ON " + qC +
                ".\"uvimg\" = " + qU + ".\"rowidx\";"
                "DROP TABLE main." + qC + ";"
                "CREATE TABLE main." + qC + " AS SELECT * FROM " + tmp + ";"
                "CREATE TABLE main." + sqltext::quoteId("_uv_tmp_" + passText) + " AS SELECT * FROM " + tmp + ";"
                "DROP TABLE " + tmp + ";"
                "END TRANSACTION;";
            if (!ct->SqlExec(join))
            {
                Fail(driver, "Combinatorial analysis failed to join previous with current results!");
            }
            if (!ct->DetachDatabase("uvdb"))
            {
                Fail(driver, "Combinatorial analysis failed to detach database 'uvdb'!");
            }
        }
        // In later passes the first name is "uvimg", a link and not an input, and is left out.
        // Pass 1 with {a, b} and pass 2 with {uvimg, c} leave {a, b, c}.
        doneNames.insert(doneNames.end(), names.begin() + (pass > 1 ? 1 : 0), names.end());
        const std::string allList = QualifiedList(C, doneNames);

        // The table has existed in this file since before the first pass, so a newly created one
        // means that the earlier results were not found, and counts as a failure.
        if (uvTable->CreateTable(uvFile, "") == SQLiteTable::ATCREATE_CREATED ||
            !uvTable->AttachDatabase(ct->GetDbFileName(), "sqltmp"))
        {
            Fail(driver, "Combinatorial analysis failed to create or attach '" + uvFile + "'!");
        }
        // rows in identifier order: a raster attribute table's row is the pixel value
        const std::string update = "BEGIN TRANSACTION;"
                                   "DROP TABLE IF EXISTS main." + qU + ";"
                                   "CREATE TABLE main." + qU + " AS SELECT " + qC + ".\"UvId\" AS \"rowidx\", " +
                                   (pass > 1 ? allList : newList) + " FROM \"sqltmp\"." + qC + " ORDER BY " + qC +
                                   ".\"UvId\";"
                                   "CREATE TABLE main." + sqltext::quoteId(U + "_" + passText) + " AS SELECT * FROM main." +
                                   qU + ";"
                                   "END TRANSACTION;";
        // The script can drop the previous unique value table because the join has already copied
        // its columns into the pass's table. A second copy, named after the pass, stays beside the
        // current one.
        if (!uvTable->SqlExec(update))
        {
            Fail(driver, "Combinatorial analysis failed to update the normalised unique value table!");
        }
        if (!uvTable->DetachDatabase("sqltmp"))
        {
            Fail(driver, "Combinatorial analysis failed to detach 'uvdb' from the temp database!");
        }
        // The table was replaced through plain SQL, so the object reads its structure again before
        // Normalise and PrepareNextPass use it.
        uvTable->PopulateTableAdmin();

        progress += share;
        driver.UpdateProgress(progress);
        // specified: an abort stops quietly, at once
        if (driver.GetAbortGenerateData())
        {
            return;
        }

        // codes become identifiers
        unsigned long long probe = acc + 1;
        // The call changes its acc argument, so it works on a copy. It returns n only when no
        // input is left after upper, which makes this the last pass.
        const bool last = NextUpperIterationIdx(s.tables, s.procOrder, upper + 1, probe, largestCode) >= n;
        // An intermediate image stays in the run folder and becomes input 0 of the next pass. The
        // last one does too when no output name is given.
        std::string target = W + "norm_" + passText + SQLiteTable::GetRandomString(5) + normExt;
        if (last && !s.outputImageFileName.empty())
        {
            target = ResultImageName(driver, s.outputImageFileName, acc);
        }
        // The combination table must still be open here, since it maps the codes to identifiers;
        // it is closed right after.
        steps.Normalise(codeImage, ct, target, acc <= 4294967295ull, uvTable);
        ct->CloseTable(false);

        progress += share;
        driver.UpdateProgress(progress);

        lower = upper + 1;
        // the identifiers 0 to m of this pass are the first input's domain in the next
        acc += 1;
        // After the last pass lower equals n, so this returns n, the preparation below is skipped
        // and the loop ends.
        upper = NextUpperIterationIdx(s.tables, s.procOrder, lower, acc, largestCode);
        ++pass;
        nodata.clear();
        names.clear();
        if (upper < n)
        {
            // The previous result takes input 0 with 0 as its no-data value and "uvimg" as its
            // column, the name the next join looks for. These entries must come first, before the
            // loop adds the new inputs.
            steps.PrepareNextPass(target, uvTable);
            nodata.push_back(0);
            names.push_back("uvimg");
            offset = 1;
        }
    }
    // Both the normal end and an abort seen at the top of the loop arrive here.
    uvTable->CloseTable(false);
    driver.UpdateProgress(1.0f);
}

} // namespace uniquecombination
} // namespace otb
