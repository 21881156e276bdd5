#ifndef nmZoneSummary_h
#define nmZoneSummary_h

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "itkProcessObject.h"
#include "otbSQLiteTable.h"

namespace otb
{

/** The zone summary apart from the pixel types: the zones' running statistics, the zone table's
 *  columns and rows, the merge of the threads' stores and the checks between the pieces of a
 *  run. The zone summary filter (otbSumZonesFilter) uses it for every pair of pixel types. */
namespace nmzonesummary
{

typedef long long ZoneKeyType;

/** Running statistics of one zone. The variance is kept as Welford's sum of squared deviations,
 *  which stays accurate for values far from zero and never turns negative. */
struct ZoneStats
{
    double min = std::numeric_limits<double>::max();
    double max = std::numeric_limits<double>::lowest();
    double sum = 0;
    long long count = 0;
    double mean = 0;
    double m2 = 0;
    long long minX = std::numeric_limits<long long>::max();
    long long minY = std::numeric_limits<long long>::max();
    long long maxX = std::numeric_limits<long long>::lowest();
    long long maxY = std::numeric_limits<long long>::lowest();

    /** Counts the value \a v of the pixel at column \a x and row \a y (runs for every pixel). */
    void Add(double v, long long x, long long y)
    {
        // written so that a NaN value replaces both extremes, as the next number replaces the NaN
        min = min < v ? min : v;
        max = max > v ? max : v;
        sum += v;
        ++count;
        const double delta = v - mean;
        mean += delta / static_cast<double>(count);
        m2 += delta * (v - mean);
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    void Merge(const ZoneStats& other);
};
typedef std::map<ZoneKeyType, ZoneStats> ZoneMapType;

/** Takes the filter's zone and value images from its named inputs that say which they are: the
 *  name of an input containing "zone" goes to \a takeZone, otherwise one containing "value" to
 *  \a takeValue, which answer whether the input is an image of their pixel type and dimension. */
void BindNamedInputs(itk::ProcessObject& filter, const std::function<bool(const std::string&)>& takeZone,
                     const std::function<bool(const std::string&)>& takeValue);

/** One run of the zone summary over the pieces of a zone image, on the filter's own members,
 *  which it is handed by reference. */
struct Run
{
    itk::ProcessObject& filter;
    const std::string& ctx;
    SQLiteTable::Pointer& zoneTable;
    ZoneKeyType& nextZoneId;
    const bool& haveMaxKeyRows;
    std::string& zoneTableFileName;
    bool& dropTmpDBs;
    /** The zone table has been prepared for the current run. */
    bool& streamingProc;
    std::vector<ZoneMapType>& threadValueStore;
    ZoneMapType& globalValueStore;
    std::vector<long long>& threadPixCount;
    /** The pixels that the run's pieces visited so far, and those of the whole zone image. */
    long long& totalPixCount;
    long long& lprPixCount;
    const std::string& workspace;

    /** Before the threads of a piece: on the run's first piece prepares the table and the run's
     *  store for a zone image of \a zonePixels pixels; refuses a value image whose size differs
     *  (\a sizesMatch false); makes a store and a pixel count for each of \a threads threads. */
    void BeginPiece(long long zonePixels, bool sizesMatch, unsigned int threads);
    /** After the threads of a piece: merges their stores into the run's, and writes the table
     *  after the piece that completes the zone image. */
    void EndPiece();

private:
    /** Creates or opens the zone table and adds the columns it lacks. */
    void PrepareZoneTable();
    /** Refuses a run whose filler rows would outnumber the zone image's pixels. */
    void CheckFillerRows() const;
    /** Writes the rows of the run's store, in one transaction. */
    void WriteZoneTable();
    /** Rolls the table back and raises \a msg with the table's last message. */
    [[noreturn]] void FailTableWrite(const std::string& msg);
};

} // namespace nmzonesummary

} // namespace otb

#endif
