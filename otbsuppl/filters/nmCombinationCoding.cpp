/*
 * Numbers the distinct combinations of values that n inputs hold and records each, with the values
 * it stands for, in an SQLite table. SetTable gives every input its domain, the row count of its
 * attribute table; StartRun derives the strides from the domains and prepares the table. For each
 * piece of the image, StartPiece empties the per-thread results and EndPiece merges what has been
 * put there since, until the pixel count reaches that of the image and the table is written. All
 * state lives in the CodingState, which these functions change although they take it as const.
 */
#include "nmCombinationCoding.h"

#include <algorithm>
#include <sstream>

#include "nmTableHelpers.h"
#include "otbSQLiteText.h"

namespace otb
{
namespace combination
{

namespace
{

const char* const kAborted = "The combination coding has been aborted";

/** Ends a failed write of the table: rolls back, closes it and raises \a msg with its cause. */
[[noreturn]] void FailTableWrite(const itk::Object& filter, SQLiteTable* table, const std::string& msg)
{
    // Read before the rollback, so that the message names the cause of the failed write whatever
    // the rollback and the close log.
    const std::string reason = table->getLastLogMsg();
    NMRollBackAndClose(table);
    Fail(filter, msg + ": " + reason);
}

// Makes the inputs digits of one mixed-radix number: a stride is the product of the domains before
// it. Domains 4, 3 and 5 give strides 1, 4 and 12 and 60 combinations. The limit is tested by
// division before the multiplication, which therefore cannot wrap: with a largest code of 255,
// domains 20 and 13 fail because 20 > 255 / 13 = 19.
void ComputeStrides(const itk::Object& filter, const CodingState& s, std::size_t n, unsigned long long largestCode)
{
    if (s.domains.size() < n)
    {
        Fail(filter, "Input " + std::to_string(s.domains.size()) +
                         " has no attribute table! Every input needs one, whose rows its values are.");
    }
    s.strides.assign(n, 1);
    for (std::size_t i = 0; i < n; ++i)
    {
        const ComboIndexType d = s.domains[i];
        if (d == 0)
        {
            std::ostringstream msg;
            msg << "HyperSpaceDomain[" << i << "] == 0 !" << std::endl
                << "Please ensure that each HyperSpaceDomain is >= 1!";
            Fail(filter, msg.str());
        }
        // the largest code + 1 is the product of all domains, which the output type must hold
        if (static_cast<unsigned long long>(s.strides[i]) > largestCode / static_cast<unsigned long long>(d))
        {
            Fail(filter, std::string("Type overflow! The possible number of unique ") +
                             " combinations exceeds the data type limits! " +
                             " Choose fewers input layers or reduce the " + " number of unique values per input layer.");
        }
        if (i + 1 < n)
        {
            s.strides[i + 1] = d * s.strides[i];
        }
    }
}

// Opens or creates the table and adds the columns it lacks; those already there are reused. The
// order of colnames (primary key, UvId, then one column per input) is the order in which
// WriteComboTable fills its rows.
void PrepareComboTable(const itk::Object& filter, const CodingState& s, std::size_t n)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < n; ++i)
    {
        names.push_back(i < s.imgNames.size() ? s.imgNames[i] : "L" + std::to_string(i));
    }

    SQLiteTable* table = s.table.GetPointer();
    table->CloseTable(false);
    std::string error;
    if (s.tableFileName.empty() && !s.workspace.empty() &&
        !SQLiteTable::ClaimNewDbFile(s.workspace, s.tableFileName, error))
    {
        Fail(filter, "Failed creating unique combination attribute table! " + error);
    }
    const SQLiteTable::TableCreateStatus status = table->CreateTable(s.tableFileName, "1");
    if (status == SQLiteTable::ATCREATE_ERROR)
    {
        Fail(filter, "Failed creating unique combination attribute table! " + table->getLastLogMsg());
    }
    // Remembered for ResetRun, which may drop only a table that this run created.
    s.createdTable = status == SQLiteTable::ATCREATE_CREATED;

    s.colnames = {table->GetPrimaryKey(), "UvId"};
    for (const std::string& name : names)
    {
        // one column can hold the values of one input only
        if (std::find(s.colnames.begin(), s.colnames.end(), name) != s.colnames.end())
        {
            table->CloseTable(false);
            Fail(filter, "The column name '" + name + "' is given to more than one column of the combination table!");
        }
        s.colnames.push_back(name);
    }
    if (!table->BeginTransaction())
    {
        FailTableWrite(filter, table, "Failed preparing the combination table");
    }
    // Starts at 1 because the primary key at 0 comes with the table.
    for (std::size_t c = 1; c < s.colnames.size(); ++c)
    {
        if (table->ColumnExists(s.colnames[c]) < 0 && !table->AddColumn(s.colnames[c], AttributeTable::ATTYPE_INT))
        {
            FailTableWrite(filter, table, "Failed adding the column '" + s.colnames[c] + "' to the combination table");
        }
    }
    if (!table->EndTransaction())
    {
        FailTableWrite(filter, table, "Failed preparing the combination table");
    }
}

void WriteComboTable(const itk::ProcessObject& filter, const CodingState& s, std::size_t n)
{
    SQLiteTable* table = s.table.GetPointer();
    std::vector<AttributeTable::ColumnValue> row(n + 2);
    for (AttributeTable::ColumnValue& value : row)
    {
        value.type = AttributeTable::ATTYPE_INT;
        value.ival = 0;
    }
    // The old rows are deleted inside the transaction, so that the rollback after a failed write
    // brings them back.
    if (!table->PrepareBulkSet(s.colnames, true) || !table->BeginTransaction() ||
        !table->SqlExec("DELETE FROM main." + sqltext::quoteId(table->GetTableName()) + ";"))
    {
        FailTableWrite(filter, table, "Failed writing the combination table");
    }
    // The first row, with key 0 and UvId 0, holds the inputs' nodata values; combinations have
    // keys and ids from 1 on.
    for (std::size_t i = 0; i < n; ++i)
    {
        row[i + 2].ival = s.nodata[i];
    }
    if (!table->DoBulkSet(row, -1))
    {
        FailTableWrite(filter, table, "Failed writing the combination table");
    }
    for (const auto& combo : s.comboMap)
    {
        if (filter.GetAbortGenerateData())
        {
            NMThrowTableRunAborted(table, kAborted);
        }
        row[0].ival = combo.first;
        row[1].ival = combo.second;
        // Keys are the mixed-radix number plus 1, and the remainders give the values back. With
        // domains 4, 3 and 5, key 30 gives r = 29: 29 % 4 = 1, then 7 % 3 = 1, then 2 % 5 = 2.
        ComboIndexType r = combo.first - 1;
        for (std::size_t i = 0; i < n; ++i)
        {
            row[i + 2].ival = r % s.domains[i];
            r /= s.domains[i];
        }
        if (!table->DoBulkSet(row, -1))
        {
            FailTableWrite(filter, table, "Failed writing the combination table");
        }
    }
    if (!table->EndTransaction())
    {
        FailTableWrite(filter, table, "Failed writing the combination table");
    }
}

} // namespace

void Fail(const itk::Object& filter, const std::string& msg)
{
    std::ostringstream message;
    message << "itk::ERROR: " << filter.GetNameOfClass() << "(" << &filter << "): " << msg;
    itk::ExceptionObject e(__FILE__, __LINE__, message.str(), "unknown");
    throw e;
}

// Calls Modified() only on a real change, so that setting the same text again does not make the
// pipeline run anew.
void SetModifiedText(itk::Object& filter, std::string& member, std::string value)
{
    if (value != member)
    {
        member = std::move(value);
        filter.Modified();
    }
}

// Call it in ascending order of idx: the resize cuts off entries above idx. Inputs skipped over
// and null tables get domain 0, which ComputeStrides refuses.
void SetTable(const CodingState& s, unsigned int idx, const AttributeTable::Pointer& table)
{
    s.tables.resize(idx + 1);
    s.domains.resize(idx + 1, 0);
    s.tables[idx] = table;
    s.domains[idx] = table.IsNotNull() ? table->GetNumRows() : 0;
}

// Drops the table before createdTable and the table pointer are replaced, as both decide what is
// dropped. The domains are cleared too, so SetTable must be called again before the next StartRun.
void ResetRun(const CodingState& s)
{
    s.comboMap.clear();
    s.numUniqueCombinations = 0;
    s.totalPixCount = 0;
    s.streamingProc = false;
    // the toolkit resets a filter after every failure: a table found in the file is not ours to drop
    if (s.dropTmpDBs && s.createdTable && s.table->GetDbConnection() != nullptr)
    {
        s.table->CloseTable(true);
    }
    s.createdTable = false;
    s.table = SQLiteTable::New();
    s.domains.clear();
    s.threadTrackers.clear();
}

// Needed before every piece: EndPiece empties the trackers but not the pixel counts, which would
// otherwise be added a second time.
void StartPiece(const CodingState& s, unsigned int threads)
{
    s.threadTrackers.assign(threads, ComboTrackerType());
    s.threadViolations.assign(threads, DomainViolation());
    s.threadPixCount.assign(threads, 0);
}

// The strides come first, so that unusable domains fail before any table is opened; the nodata
// default needs the prepared table. Ids start at 1, leaving 0 to the nodata row.
void StartRun(const itk::Object& filter, const CodingState& s, std::size_t inputs, unsigned long long largestCode)
{
    s.comboMap.clear();
    s.numUniqueCombinations = 1;
    s.totalPixCount = 0;
    ComputeStrides(filter, s, inputs, largestCode);
    PrepareComboTable(filter, s, inputs);
    // an input without a nodata value gets the table's, which no category takes
    if (s.nodata.size() < inputs)
    {
        s.nodata.resize(inputs, s.table->GetIntNodata());
    }
    s.streamingProc = true;
}

void EndPiece(const itk::ProcessObject& filter, const CodingState& s, std::size_t inputs, ComboIndexType imagePixels)
{
    SQLiteTable* table = s.table.GetPointer();
    if (filter.GetAbortGenerateData())
    {
        s.streamingProc = false;
        NMThrowTableRunAborted(table, kAborted);
    }
    // Tested before the merge, since a value beyond its domain would pass for another combination:
    // with domains 4 and 3, the values 5 and 0 give the same number as 1 and 1.
    for (const DomainViolation& v : s.threadViolations)
    {
        if (v.found)
        {
            s.streamingProc = false;
            table->CloseTable(false);
            Fail(filter, "Input " + std::to_string(v.input) + " holds the value " + std::to_string(v.value) +
                             ", but its attribute table has rows for 0 to " +
                             std::to_string(s.domains[v.input] - 1) + " only!");
        }
    }
    for (ComboTrackerType& tracker : s.threadTrackers)
    {
        for (const ComboIndexType k : tracker)
        {
            // Several threads or pieces can meet the same key; emplace keeps its first id, and the
            // counter moves on only for a new key. Ids thus follow the order of arrival, not that
            // of the keys.
            if (s.comboMap.emplace(k, s.numUniqueCombinations).second)
            {
                ++s.numUniqueCombinations;
            }
        }
        tracker.clear();
    }
    for (const ComboIndexType count : s.threadPixCount)
    {
        s.totalPixCount += count;
    }
    // the piece that completes the image ends the run; the next piece starts another
    if (s.totalPixCount < imagePixels)
    {
        return;
    }
    // Cleared before the check and the write, so that a failure in either leaves no run open. For
    // an image of 1000 pixels, pieces of 600 and 400 end here with the write, two of 600 with the
    // error.
    s.streamingProc = false;
    if (s.totalPixCount > imagePixels)
    {
        table->CloseTable(false);
        Fail(filter, "The pieces requested from the combination coding overlap: it coded " +
                         std::to_string(s.totalPixCount) + " pixels of an image of " + std::to_string(imagePixels) +
                         "!");
    }
    WriteComboTable(filter, s, inputs);
}

} // namespace combination
} // namespace otb
