/*
 * Gathers per-zone statistics of a value image over the pieces of a zone image and writes them as
 * rows of an SQLite table. For each piece, BeginPiece hands every thread an empty store, the
 * filter's threads fill them, and EndPiece merges them into the run's store. Once the pixels
 * counted reach the zone image's size, EndPiece writes the table. A run's state lives in the
 * filter's members, held by reference, so it lasts from one piece to the next; streamingProc tells
 * whether a run is under way. Failures close the table before they are raised wherever it may be
 * open for writing.
 */
#include "nmZoneSummary.h"

#include <cmath>
#include <iterator>
#include <limits>
#include <sstream>

#include "itkNMLogEvent.h"
#include "nmFilterMessages.h"
#include "nmTableHelpers.h"

namespace otb
{

namespace nmzonesummary
{

// Needs a pixel in at least one of the two, since the total count is a divisor. The count is
// raised last because the mean and m2 updates use the old one. Example: {1, 3} (count 2, mean 2,
// m2 2) merged with {5} gives delta 3, mean 2 + 3 * 1 / 3 = 3 and m2 2 + 9 * 2 * 1 / 3 = 8.
void ZoneStats::Merge(const ZoneStats& other)
{
    // A comparison with NaN is false, so the other side's extreme is taken when either one is NaN,
    // in keeping with Add.
    min = min < other.min ? min : other.min;
    max = max > other.max ? max : other.max;
    sum += other.sum;
    // the pairwise update of Chan et al. joins two partial variances without rounding loss
    const double n = static_cast<double>(count + other.count);
    const double delta = other.mean - mean;
    mean += delta * static_cast<double>(other.count) / n;
    m2 += other.m2 + delta * delta * static_cast<double>(count) * static_cast<double>(other.count) / n;
    count += other.count;
    minX = std::min(minX, other.minX);
    minY = std::min(minY, other.minY);
    maxX = std::max(maxX, other.maxX);
    maxY = std::max(maxY, other.maxY);
}

void BindNamedInputs(itk::ProcessObject& filter, const std::function<bool(const std::string&)>& takeZone,
                     const std::function<bool(const std::string&)>& takeValue)
{
    // A name that holds both words counts as a zone input, and one that holds neither is passed
    // over.
    for (const std::string& name : filter.GetInputNames())
    {
        if (name.find("zone") != std::string::npos)
        {
            if (!takeZone(name))
            {
                NMRaiseFilterError(filter, "Input '" + name
                                               + "' is no zone image of this filter's zone pixel type and dimension!");
            }
        }
        else if (name.find("value") != std::string::npos)
        {
            if (!takeValue(name))
            {
                NMRaiseFilterError(
                    filter, "Input '" + name + "' is no value image of this filter's value pixel type and dimension!");
            }
        }
    }
}

void Run::BeginPiece(long long zonePixels, bool sizesMatch, unsigned int threads)
{
    // Only a run's first piece gets in here. Preparing the table now makes an unusable table file
    // fail the run before its pixels are visited.
    if (!streamingProc)
    {
        PrepareZoneTable();
        globalValueStore.clear();
        totalPixCount = 0;
        lprPixCount = zonePixels;
        streamingProc = true;
    }
    if (!sizesMatch)
    {
        zoneTable->CloseTable(false);
        NMRaiseFilterError(filter, "ZoneImage and ValueImage dimensions don't match!");
    }
    // Replacing the stores, rather than resizing them, also drops whatever an earlier piece left
    // behind, such as an aborted one.
    threadValueStore.assign(threads, ZoneMapType());
    threadPixCount.assign(threads, 0);
}

void Run::PrepareZoneTable()
{
    if (zoneTableFileName.empty())
    {
        // Without a workspace no file is claimed, and the empty name goes on to CreateTable.
        dropTmpDBs = true;
        std::string error;
        if (!workspace.empty() && !SQLiteTable::ClaimNewDbFile(workspace, zoneTableFileName, error))
        {
            NMRaiseFilterError(filter, "Failed to create the zone table: " + error);
        }
    }
    // the object the next component got when the step was linked, reopened for this run
    zoneTable->CloseTable(false);
    if (zoneTable->CreateTable(zoneTableFileName, "1") == SQLiteTable::ATCREATE_ERROR)
    {
        NMRaiseFilterError(filter, "Failed to create the zone table: " + zoneTable->getLastLogMsg());
    }
    // Keeping the name the table reports lets the second call of the same run, just before the
    // rows are written, open the same file instead of claiming another.
    zoneTableFileName = zoneTable->GetDbFileName();

    static const std::pair<const char*, AttributeTable::TableColumnType> columns[] = {
        {"zone_id", AttributeTable::ATTYPE_INT}, {"count", AttributeTable::ATTYPE_INT},
        {"min", AttributeTable::ATTYPE_DOUBLE},  {"max", AttributeTable::ATTYPE_DOUBLE},
        {"mean", AttributeTable::ATTYPE_DOUBLE}, {"stddev", AttributeTable::ATTYPE_DOUBLE},
        {"sum", AttributeTable::ATTYPE_DOUBLE},  {"minX", AttributeTable::ATTYPE_INT},
        {"minY", AttributeTable::ATTYPE_INT},    {"maxX", AttributeTable::ATTYPE_INT},
        {"maxY", AttributeTable::ATTYPE_INT}};
    if (!zoneTable->BeginTransaction())
    {
        NMRaiseFilterError(filter, "Failed to prepare the zone table: " + zoneTable->getLastLogMsg());
    }
    for (const auto& column : columns)
    {
        // a table written before keeps its columns
        if (zoneTable->ColumnExists(column.first) < 0 && !zoneTable->AddColumn(column.first, column.second))
        {
            FailTableWrite(std::string("Failed to add the column '") + column.first + "' to the zone table");
        }
    }
    if (!zoneTable->EndTransaction())
    {
        NMRaiseFilterError(filter, "Failed to prepare the zone table: " + zoneTable->getLastLogMsg());
    }
}

void Run::EndPiece()
{
    // Comes first because every path below, the abort included, uses the table.
    if (zoneTable.IsNull())
    {
        filter.InvokeEvent(itk::NMLogEvent(ctx + ": oops, don't have a zone table - shouldn't have happened!",
                                           itk::NMLogEvent::NM_LOG_ERROR));
        itk::ExceptionObject e(__FILE__, __LINE__);
        e.SetDescription("no table found! How could that happen?!");
        throw e;
    }
    // specified: an abort stops quietly; the piece's sums are incomplete, so they write no row
    if (filter.GetAbortGenerateData())
    {
        // Ends the run, so that the next piece starts afresh with an empty store and a pixel count
        // of zero.
        streamingProc = false;
        zoneTable->CloseTable(false);
        return;
    }

    for (std::size_t t = 0; t < threadValueStore.size(); ++t)
    {
        totalPixCount += threadPixCount[t];
        for (const auto& zone : threadValueStore[t])
        {
            auto it = globalValueStore.find(zone.first);
            // A zone's first partial result is copied whole; later ones, from other threads or
            // pieces, are merged into it.
            if (it == globalValueStore.end())
            {
                globalValueStore.emplace(zone.first, zone.second);
            }
            else
            {
                it->second.Merge(zone.second);
            }
        }
        threadValueStore[t].clear();
    }
    // the piece that completes the zone image ends the run; the next piece starts another
    if (totalPixCount >= lprPixCount)
    {
        // The run is ended and the table closed before the checks that may throw, so a refused run
        // isn't continued by the next piece. Example: an image of 100 pixels in two pieces of 50
        // passes this test at the second piece only.
        streamingProc = false;
        zoneTable->CloseTable(false);
        if (totalPixCount > lprPixCount)
        {
            std::ostringstream msg;
            msg << "The pieces requested from the zone summary overlap: it visited " << totalPixCount
                << " pixels of a zone image of " << lprPixCount << "!";
            NMRaiseFilterError(filter, msg.str());
        }
        // Checked before the table is reopened, so a refusal leaves its rows untouched.
        CheckFillerRows();
        PrepareZoneTable();
        WriteZoneTable();
        globalValueStore.clear();
    }
    // Between pieces the table stays closed; after the last piece this closes it once its rows are
    // committed.
    zoneTable->CloseTable(false);
}

void Run::CheckFillerRows() const
{
    if (!haveMaxKeyRows)
    {
        return;
    }
    // the rows the write below adds: the running zone_id is raised to each key by filler rows,
    // and every row, filler or zone, moves it on by one (the count saturates)
    const unsigned long long most = std::numeric_limits<unsigned long long>::max();
    unsigned long long fillers = 0;
    ZoneKeyType next = 0;
    for (const auto& zone : globalValueStore)
    {
        // Follows the same steps as WriteZoneTable, so the two must change together. Example: keys
        // 2 and 5 give a gap of 2, move next to 3, then give another gap of 2, so fillers ends at
        // 4 (rows 0, 1, 3 and 4).
        if (next < zone.first)
        {
            const unsigned long long gap =
                static_cast<unsigned long long>(zone.first) - static_cast<unsigned long long>(next);
            fillers = gap > most - fillers ? most : fillers + gap;
            next = zone.first;
        }
        ++next;
    }
    if (!AttributeTable::FillerRowsWithinBound(fillers, static_cast<unsigned long long>(lprPixCount)))
    {
        std::ostringstream msg;
        msg << "HaveMaxKeyRows: the zone key " << globalValueStore.rbegin()->first << " would need " << fillers
            << " rows for missing zones, more than the zone image's " << lprPixCount
            << " pixels! Switch HaveMaxKeyRows off for such keys.";
        NMRaiseFilterError(filter, msg.str());
    }
}

void Run::FailTableWrite(const std::string& msg)
{
    // Read before the rollback, so that the error reports why the write failed, whatever the
    // rollback logs.
    const std::string reason = zoneTable->getLastLogMsg();
    NMRollBackAndClose(zoneTable);
    NMRaiseFilterError(filter, msg + ": " + reason);
}

void Run::WriteZoneTable()
{
    const std::vector<std::string> names = {zoneTable->GetPrimaryKey(),
                                            "zone_id",
                                            "count",
                                            "min",
                                            "max",
                                            "mean",
                                            "stddev",
                                            "sum",
                                            "minX",
                                            "minY",
                                            "maxX",
                                            "maxY"};
    std::vector<AttributeTable::ColumnValue> row(names.size());
    for (std::size_t c = 0; c < row.size(); ++c)
    {
        // Columns 3 to 7, min to sum, are the floating-point ones; the indexes follow the order of
        // names, as do the assignments to row below.
        row[c].type = c >= 3 && c <= 7 ? AttributeTable::ATTYPE_DOUBLE : AttributeTable::ATTYPE_INT;
        row[c].ival = 0;
    }
    std::vector<AttributeTable::ColumnValue> filler = row;
    // A zone_id of -1 marks a row whose key has no zone.
    filler[1].ival = -1;

    if (!zoneTable->BeginTransaction())
    {
        FailTableWrite("Failed to write the zone table");
    }
    // specified behaviour: rows of a table written before whose keys this run lacks are kept
    if (!zoneTable->PrepareBulkSet(names, true))
    {
        FailTableWrite("Failed to write the zone table");
    }
    // With HaveMaxKeyRows off, zone_id simply numbers the zones in ascending key order: keys 4 and
    // 9 get 0 and 1. With it on they get 4 and 9, and fillers take the keys between.
    nextZoneId = 0;
    for (const auto& zone : globalValueStore)
    {
        // specified: an abort stops quietly, and the rows written so far are committed
        if (filter.GetAbortGenerateData())
        {
            break;
        }
        const ZoneKeyType key = zone.first;
        // specified: filler rows raise the running zone_id to the key; negative keys get none
        // and push it on (keys -3, -1, 2 give the rows (-3, 0), (-1, 1), (2, 2))
        while (haveMaxKeyRows && nextZoneId < key)
        {
            filler[0].ival = nextZoneId;
            if (!zoneTable->DoBulkSet(filler, -1))
            {
                FailTableWrite("Failed to write the zone table");
            }
            ++nextZoneId;
        }
        const ZoneStats& s = zone.second;
        const double count = static_cast<double>(s.count);
        row[0].ival = key;
        row[1].ival = nextZoneId;
        row[2].ival = s.count;
        row[3].dval = s.min;
        row[4].dval = s.max;
        row[5].dval = s.sum / count;
        // Divides by the count, not the count less one, so this is the population's deviation:
        // values 1, 3 and 5 have m2 8 and give sqrt(8 / 3), about 1.63. A zone of one pixel gets
        // 0.
        row[6].dval = std::sqrt(s.m2 / count);
        row[7].dval = s.sum;
        row[8].ival = s.minX;
        row[9].ival = s.minY;
        row[10].ival = s.maxX;
        row[11].ival = s.maxY;
        if (!zoneTable->DoBulkSet(row, -1))
        {
            FailTableWrite("Failed to write the zone table");
        }
        ++nextZoneId;
    }
    if (!zoneTable->EndTransaction())
    {
        FailTableWrite("Failed to write the zone table");
    }
}

} // namespace nmzonesummary

} // namespace otb
