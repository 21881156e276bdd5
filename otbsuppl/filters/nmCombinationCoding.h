#ifndef nmCombinationCoding_h
#define nmCombinationCoding_h

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "itkProcessObject.h"
#include "otbAttributeTable.h"
#include "otbSQLiteTable.h"

namespace otb
{

/** The combination coding filter (otbCombineTwoFilter) apart from the pixel types: the set-up of
 *  a run (strides, combination table, nodata values), the per-piece bookkeeping, the merge of
 *  the threads' codes and the writing of the table, compiled once for the filter's instances of
 *  every type. The filter keeps its members and hands them over as a CodingState. */
namespace combination
{

typedef long long ComboIndexType;
typedef std::set<ComboIndexType> ComboTrackerType;
typedef std::map<ComboIndexType, ComboIndexType> ComboMapType;

/** The first value of a thread's region outside its input's domain. */
struct DomainViolation
{
    bool found = false;
    unsigned int input = 0;
    ComboIndexType value = 0;
};

/** The members of a combination coding filter that the code below reads and changes. */
struct CodingState
{
    std::string& workspace;
    std::string& tableFileName;
    SQLiteTable::Pointer& table;
    bool& dropTmpDBs;
    /** The current run made the table, rather than found it in the file. */
    bool& createdTable;
    bool& streamingProc;
    std::vector<long long>& nodata;
    std::vector<ComboIndexType>& domains;
    std::vector<ComboIndexType>& strides;
    std::vector<std::string>& colnames;
    std::vector<std::string>& imgNames;
    ComboMapType& comboMap;
    std::vector<ComboTrackerType>& threadTrackers;
    std::vector<DomainViolation>& threadViolations;
    ComboIndexType& numUniqueCombinations;
    ComboIndexType& totalPixCount;
    std::vector<ComboIndexType>& threadPixCount;
    std::vector<AttributeTable::Pointer>& tables;
};

/** Raises \a msg as the toolkit's exception macro does in \a filter. */
[[noreturn]] void Fail(const itk::Object& filter, const std::string& msg);

/** Stores \a value in \a member and marks \a filter modified when it differs. */
void SetModifiedText(itk::Object& filter, std::string& member, std::string value);

/** The attribute table of input \a idx, whose row count becomes the input's domain size; the
 *  entries above \a idx are dropped. */
void SetTable(const CodingState& s, unsigned int idx, const AttributeTable::Pointer& table);

/** Forgets the run: the next piece starts a new one; drops the table the run made in a file the
 *  caller named. */
void ResetRun(const CodingState& s);

/** The per-thread stores of a piece, for \a threads threads. */
void StartPiece(const CodingState& s, unsigned int threads);

/** The set-up of a run of \a inputs inputs at its first piece: strides (each code at most
 *  \a largestCode), the combination table and its columns, the missing nodata values. */
void StartRun(const itk::Object& filter, const CodingState& s, std::size_t inputs, unsigned long long largestCode);

/** After a piece: refuses an aborted piece and values outside their domains, merges the threads'
 *  codes and pixel counts, and writes the table when the run has coded all \a imagePixels. */
void EndPiece(const itk::ProcessObject& filter, const CodingState& s, std::size_t inputs, ComboIndexType imagePixels);

} // namespace combination
} // namespace otb

#endif
