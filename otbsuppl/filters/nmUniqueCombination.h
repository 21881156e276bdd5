#ifndef nmUniqueCombination_h
#define nmUniqueCombination_h

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "itkProcessObject.h"
#include "otbAttributeTable.h"
#include "otbSQLiteTable.h"

namespace otb
{

/** The unique combination driver (otbUniqueCombinationFilter) apart from the pixel types: the
 *  events of an update, the checks, the processing order and pass bound, the run folder and
 *  its file names, the passes with their SQL joins, log lines and progress, compiled once for
 *  the driver's instances of every type. What works on typed images (the pipelines of a pass)
 *  the driver does through TypedSteps. */
namespace uniquecombination
{

/** The memory in MB that each pass's writers give a piece: small, so that no pass holds a whole
 *  image of codes or identifiers, and large enough that pieces cost no speed. Every piece opens
 *  each input file anew (the GDAL image IO closes its dataset after every read), and some formats
 *  index all their blocks at each opening: an Imagine file of 10000 x 10000 pixels takes about
 *  30 ms, so at 16 MB (about 130 pieces of three such inputs) the openings took half the run. */
constexpr int kPassStreamingSize = 64;

/** The members of the driver that a run reads, and the ones it fills. */
struct DriverState
{
    const std::string& workspace;
    const std::string& outputImageFileName;
    const std::vector<AttributeTable::Pointer>& tables;
    const std::vector<long long>& nodata;
    const std::vector<std::string>& imageNames;
    std::vector<int>& procOrder;
    std::string& runFolder;
};

/** The steps of a run on images of the driver's pixel types. */
class TypedSteps
{
public:
    virtual ~TypedSteps() = default;

    /** The number of input images, and image \a j, null when there is none. */
    virtual std::size_t NumImages() const = 0;
    virtual itk::DataObject* Image(std::size_t j) const = 0;
    /** Whether image \a j has image 0's size along x and y (x alone in one dimension). */
    virtual bool SameSizeAsFirst(std::size_t j) const = 0;

    /** A new combination filter for the first pass, with the driver's workspace. */
    virtual void StartFirstPass(const std::string& workspace) = 0;
    /** Input \a k of the pass's combination filter: image \a j with \a table. */
    virtual void SetPassInput(unsigned int k, std::size_t j, const AttributeTable::Pointer& table) = 0;
    /** Codes the pass with \a nodata and \a names into \a tableFile and the image \a codeImage,
     *  then drops the filter; returns its combination table (open) and sets \a combinations to
     *  its number of combinations + 1. */
    virtual SQLiteTable::Pointer CodePass(const std::vector<long long>& nodata, const std::vector<std::string>& names,
                                          const std::string& tableFile, const std::string& codeImage,
                                          long long& combinations) = 0;
    /** Writes \a target: the codes of \a codeImage as the identifiers of \a codes, with
     *  \a uvTable as attribute table and, when \a pyramid, a pyramid. */
    virtual void Normalise(const std::string& codeImage, SQLiteTable* codes, const std::string& target, bool pyramid,
                           SQLiteTable* uvTable) = 0;
    /** A new combination filter whose input 0 is the image \a previous with the table \a uvTable. */
    virtual void PrepareNextPass(const std::string& previous, SQLiteTable* uvTable) = 0;
};

/** Runs \a generateData for \a driver with the toolkit's start, end and abort events, logging a
 *  failure before it is raised again. */
void Update(itk::ProcessObject& driver, const std::function<void()>& generateData);

/** The input indices by ascending row count of their tables (ties by input index). */
std::vector<int> ProcessingOrder(const std::vector<AttributeTable::Pointer>& tables);

/** The last processing position of a pass that starts at \a idx, with \a acc the number of codes
 *  the pass's first input already spans and \a largestCode the largest code the output type
 *  holds; multiplies \a acc by the row counts taken. */
unsigned int NextUpperIterationIdx(const std::vector<AttributeTable::Pointer>& tables, const std::vector<int>& order,
                                   unsigned int idx, unsigned long long& acc, unsigned long long largestCode);

/** The whole analysis of \a driver; \a normExt is the ending of the normalised images. */
void Run(itk::ProcessObject& driver, const DriverState& s, TypedSteps& steps, unsigned long long largestCode,
         const std::string& normExt);

} // namespace uniquecombination
} // namespace otb

#endif
