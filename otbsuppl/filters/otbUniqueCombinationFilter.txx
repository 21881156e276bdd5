#ifndef otbUniqueCombinationFilter_txx
#define otbUniqueCombinationFilter_txx

#include "otbUniqueCombinationFilter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <type_traits>

#include "nmTableHelpers.h"
#include "nmValueConversion.h"
#include "otbCombineTwoFilter.txx"
#include "otbGDALBlockCacheLimit.h"
#include "otbNMImageReader.h"
#include "otbRATValExtractor.h"
#include "otbSQLiteText.h"
#include "otbStreamingRATImageFileWriter.h"

namespace otb
{

namespace uniquecombination
{

/** The names of \a names, each qualified by \a table and quoted, joined by ", ". */
inline std::string QualifiedList(const std::string& table, const std::vector<std::string>& names)
{
    std::string list;
    for (const std::string& name : names)
    {
        list += (list.empty() ? "" : ", ") + sqltext::quoteId(table) + "." + sqltext::quoteId(name);
    }
    return list;
}

} // namespace uniquecombination

template <class TInputImage, class TOutputImage>
UniqueCombinationFilter<TInputImage, TOutputImage>::UniqueCombinationFilter() : m_UVTable(SQLiteTable::New())
{
    // the output is never computed: a consumer that pulls it fails for want of the input
    this->SetNumberOfRequiredInputs(1);
    this->SetNumberOfRequiredOutputs(1);
}

template <class TInputImage, class TOutputImage>
void UniqueCombinationFilter<TInputImage, TOutputImage>::SetInput(unsigned int idx, const InputImageType* image)
{
    if (idx < m_InputImages.size())
    {
        m_InputImages[idx] = image;
    }
    else
    {
        m_InputImages.push_back(image);
    }
}

template <class TInputImage, class TOutputImage>
void UniqueCombinationFilter<TInputImage, TOutputImage>::setRAT(unsigned int idx, AttributeTable::Pointer table)
{
    if (m_vInRAT.size() <= idx)
    {
        m_vInRAT.resize(idx + 1);
    }
    m_vInRAT[idx] = table;
}

template <class TInputImage, class TOutputImage>
AttributeTable::Pointer UniqueCombinationFilter<TInputImage, TOutputImage>::getRAT(unsigned int)
{
    return m_UVTable.GetPointer();
}

template <class TInputImage, class TOutputImage>
void UniqueCombinationFilter<TInputImage, TOutputImage>::SetWorkspace(std::string folder)
{
    if (folder != m_Workspace)
    {
        m_Workspace = std::move(folder);
        this->Modified();
    }
}

template <class TInputImage, class TOutputImage>
void UniqueCombinationFilter<TInputImage, TOutputImage>::NMLog(const std::string& msg,
                                                               itk::NMLogEvent::LogEventType type)
{
    this->InvokeEvent(itk::NMLogEvent(msg, type));
}

template <class TInputImage, class TOutputImage>
std::string UniqueCombinationFilter<TInputImage, TOutputImage>::getRandomString(int length)
{
    return SQLiteTable::GetRandomString(length);
}

template <class TInputImage, class TOutputImage>
void UniqueCombinationFilter<TInputImage, TOutputImage>::Update()
{
    this->InvokeEvent(itk::StartEvent());
    this->SetAbortGenerateData(false);
    this->SetProgress(0.0f);
    try
    {
        this->GenerateData();
    }
    catch (itk::ProcessAborted&)
    {
        this->InvokeEvent(itk::AbortEvent());
        throw;
    }
    catch (itk::ExceptionObject& e)
    {
        NMLog(e.GetDescription(), itk::NMLogEvent::NM_LOG_ERROR);
        throw;
    }
    catch (std::exception& e)
    {
        NMLog(e.what(), itk::NMLogEvent::NM_LOG_ERROR);
        throw;
    }
    catch (...)
    {
        NMLog("Unknown Error!", itk::NMLogEvent::NM_LOG_ERROR);
        throw;
    }
    if (this->GetAbortGenerateData())
    {
        this->UpdateProgress(1.0f);
    }
    this->InvokeEvent(itk::EndEvent());
}

template <class TInputImage, class TOutputImage>
void UniqueCombinationFilter<TInputImage, TOutputImage>::determineProcOrder()
{
    std::multimap<long long, int> byRows;
    for (std::size_t t = 0; t < m_vInRAT.size(); ++t)
    {
        byRows.emplace(m_vInRAT[t]->GetNumRows(), static_cast<int>(t));
    }
    m_ProcOrder.clear();
    for (const auto& entry : byRows)
    {
        m_ProcOrder.push_back(entry.second);
    }
}

template <class TInputImage, class TOutputImage>
unsigned int UniqueCombinationFilter<TInputImage, TOutputImage>::nextUpperIterationIdx(unsigned int idx,
                                                                                       unsigned long long& acc)
{
    const unsigned int n = static_cast<unsigned int>(m_vInRAT.size());
    if (idx >= n)
    {
        return n;
    }
    // the codes of a pass must fit the output type exactly, as the coding filter demands
    const unsigned long long max = CombineTwoFilter<TInputImage, TOutputImage>::GetLargestCode();
    unsigned int b = idx;
    do
    {
        const long long rows = m_vInRAT[m_ProcOrder[b]]->GetNumRows();
        const unsigned long long cap = rows < 1 ? max : max / static_cast<unsigned long long>(rows);
        if (acc > cap)
        {
            break;
        }
        acc *= static_cast<unsigned long long>(rows < 0 ? 0 : rows);
        ++b;
    } while (b < n);
    return b > idx ? b - 1 : idx;
}

template <class TInputImage, class TOutputImage>
void UniqueCombinationFilter<TInputImage, TOutputImage>::CheckInputs()
{
    const std::size_t n = m_vInRAT.size();
    if (m_InputImages.size() <= 1 || n <= 1)
    {
        itkExceptionMacro(<< "Need at least two input layers with raster attribute table to work!");
    }
    for (std::size_t t = 0; t < n; ++t)
    {
        if (m_vInRAT[t].IsNull())
        {
            itkExceptionMacro(<< "Table at index=" << t << " is NULL! Please only provide"
                              << " categorical images with raster"
                              << " attribute tables!");
        }
        // the image list is as long as the table list, and every entry an image of the input type
        if (t >= m_InputImages.size() || m_InputImages[t].IsNull())
        {
            itkExceptionMacro(<< "Image at index=" << t << " is missing! Please provide an image of the input "
                              << "pixel type and dimension for every attribute table!");
        }
    }
    if (m_InputNodata.empty())
    {
        NMLog("No 'InputNodata' values defined!", itk::NMLogEvent::NM_LOG_WARN);
    }
    else if (m_InputNodata.size() < m_InputImages.size())
    {
        NMLog("'InputNodata' values are not defined for all input layers!", itk::NMLogEvent::NM_LOG_WARN);
    }
    for (const auto& image : m_InputImages)
    {
        if (image.IsNotNull())
        {
            const_cast<InputImageType*>(image.GetPointer())->UpdateOutputInformation();
        }
    }
    const auto size0 = m_InputImages[0]->GetLargestPossibleRegion().GetSize();
    for (const auto& image : m_InputImages)
    {
        const auto size = image.IsNotNull() ? image->GetLargestPossibleRegion().GetSize() : size0;
        for (unsigned int d = 0; d < std::min(2u, static_cast<unsigned int>(InputImageType::ImageDimension)); ++d)
        {
            if (size[d] != size0[d])
            {
                NMLog("Input regions differ in size!", itk::NMLogEvent::NM_LOG_ERROR);
                itk::ExceptionObject e("unknown", 0, "Input regions don't match in size!");
                throw e;
            }
        }
    }
}

template <class TInputImage, class TOutputImage>
std::string UniqueCombinationFilter<TInputImage, TOutputImage>::ColumnName(unsigned int position) const
{
    const int j = m_ProcOrder[position];
    return j < static_cast<int>(m_ImageNames.size()) ? m_ImageNames[j] : "L" + std::to_string(position + 1);
}

template <class TInputImage, class TOutputImage>
void UniqueCombinationFilter<TInputImage, TOutputImage>::CheckColumnNames() const
{
    // the joins of the passes put every input's column beside the others
    std::set<std::string> taken = {"rowidx", "UvId", "uvimg"};
    for (unsigned int p = 0; p < m_ProcOrder.size(); ++p)
    {
        const std::string name = ColumnName(p);
        if (!taken.insert(name).second)
        {
            itkExceptionMacro(<< "The column name '" << name << "' is given to more than one column of the unique "
                              << "value table!");
        }
    }
}

template <class TInputImage, class TOutputImage>
std::string UniqueCombinationFilter<TInputImage, TOutputImage>::MakeRunFolder()
{
    std::string base = m_Workspace;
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
    if (mkdtemp(&tmpl[0]) == nullptr)
    {
        itkExceptionMacro(<< "Combinatorial analysis failed to create its folder in '" << base
                          << "': " << std::strerror(errno));
    }
    return tmpl + "/";
}

template <class TInputImage, class TOutputImage>
void UniqueCombinationFilter<TInputImage, TOutputImage>::GenerateData()
{
    typedef CombineTwoFilter<TInputImage, TOutputImage> CombineFilterType;
    typedef StreamingRATImageFileWriter<TOutputImage> WriterType;
    typedef NMImageReader<TOutputImage> ReaderType;
    typedef RATValExtractor<TOutputImage> ExtractorType;
    using uniquecombination::QualifiedList;

    CheckInputs();
    const unsigned int n = static_cast<unsigned int>(m_vInRAT.size());
    determineProcOrder();
    const NMGDALBlockCacheLimit cacheLimit(kPassBlockCacheBytes);
    CheckColumnNames();

    typename CombineFilterType::Pointer combo = CombineFilterType::New();
    combo->SetReleaseDataFlag(true);
    combo->SetWorkspace(m_Workspace);

    // the normalised unique value table
    SQLiteTable::Pointer uvTable = SQLiteTable::New();
    uvTable->SetUseSharedCache(false);
    m_RunFolder = MakeRunFolder();
    const std::string& W = m_RunFolder;
    const std::string uvFile = W + "uv_" + getRandomString(5) + ".ovd";
    if (uvTable->CreateTable(uvFile, "") == SQLiteTable::ATCREATE_ERROR)
    {
        NMLog("Failed to create the combinations table!", itk::NMLogEvent::NM_LOG_ERROR);
        itkExceptionMacro(<< "Combinatorial analysis failed!");
    }
    const std::string U = uvTable->GetTableName();
    uvTable->CloseTable(false);

    // 64-bit integers do not fit Imagine files, which keep the attribute table inside them
    const std::string normExt =
        std::is_integral<OutputPixelType>::value && sizeof(OutputPixelType) == 8 ? ".tif" : ".img";

    unsigned long long acc = static_cast<unsigned long long>(m_vInRAT[m_ProcOrder[0]]->GetNumRows());
    unsigned int upper = nextUpperIterationIdx(0, acc);
    unsigned int lower = 0;
    unsigned int pass = 1;
    unsigned int offset = 0;
    float progress = 0.0f;
    std::vector<long long> nodata;
    std::vector<std::string> names;
    std::vector<std::string> doneNames;
    typename ReaderType::Pointer previous;

    while (upper < n)
    {
        if (this->GetAbortGenerateData())
        {
            break;
        }
        const float share = static_cast<float>(static_cast<double>(static_cast<float>(upper - lower + 1) / n) * 0.33);
        NMLog(">>>>> Iteration " + std::to_string(pass) + " <<<<<<\n", itk::NMLogEvent::NM_LOG_INFO);
        NMLog("combining imgs #" + std::to_string(lower) + " to #" + std::to_string(upper) + "\n",
              itk::NMLogEvent::NM_LOG_INFO);

        for (unsigned int p = lower; p <= upper; ++p)
        {
            const int j = m_ProcOrder[p];
            const unsigned int k = offset + (p - lower);
            combo->SetInput(k, m_InputImages[j]);
            combo->setRAT(k, m_vInRAT[j]);
            if (m_InputNodata.empty())
            {
                nodata.push_back(std::numeric_limits<long long>::min());
            }
            else
            {
                nodata.push_back(j < static_cast<int>(m_InputNodata.size()) ? m_InputNodata[j] : m_InputNodata.back());
            }
            names.push_back(ColumnName(p));
        }
        combo->SetInputNodata(nodata);
        combo->SetImageNames(names);
        const std::string passText = std::to_string(pass);
        combo->SetOutputTableFileName(W + "cttab" + passText + "_" + getRandomString(5) + ".ovd");

        const std::string codeImage = W + "ctimg" + passText + "_" + getRandomString(5) + ".nc:/uv";
        {
            typename WriterType::Pointer writer = WriterType::New();
            writer->SetFileName(codeImage);
            writer->SetResamplingType("NONE");
            writer->SetStreamingSize(kPassStreamingSize);
            writer->SetInput(combo->GetOutput());
            writer->SetReleaseDataFlag(true);
            NMLog("  do combinatorial analysis ...\n", itk::NMLogEvent::NM_LOG_INFO);
            writer->Update();
        }
        SQLiteTable::Pointer ct = dynamic_cast<SQLiteTable*>(combo->getRAT(0).GetPointer());
        acc = static_cast<unsigned long long>(combo->GetNumUniqueCombinations() - 1);
        for (unsigned int p = lower; p <= upper; ++p)
        {
            // an image without a source could never be made again
            auto* image = const_cast<InputImageType*>(m_InputImages[m_ProcOrder[p]].GetPointer());
            if (image->GetSource() != nullptr)
            {
                image->ReleaseData();
            }
        }
        combo->GetOutput()->ReleaseData();
        combo = nullptr;

        progress += share;
        this->UpdateProgress(progress);
        if (this->GetAbortGenerateData())
        {
            return;
        }

        NMLog("  do table magic ...\n", itk::NMLogEvent::NM_LOG_INFO);
        const std::string C = ct->GetTableName();
        const std::string newList = QualifiedList(C, names);
        const std::string doneList = QualifiedList(U, doneNames);
        const std::string qC = sqltext::quoteId(C);
        const std::string qU = sqltext::quoteId(U);
        if (pass > 1)
        {
            uvTable->CloseTable(false);
            if (!ct->AttachDatabase(uvFile, "uvdb"))
            {
                itkExceptionMacro(<< "Combinatorial analysis failed to attach database '" << uvFile << "'!");
            }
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
                itkExceptionMacro(<< "Combinatorial analysis failed to join previous with current results!");
            }
            if (!ct->DetachDatabase("uvdb"))
            {
                itkExceptionMacro(<< "Combinatorial analysis failed to detach database 'uvdb'!");
            }
        }
        doneNames.insert(doneNames.end(), names.begin() + (pass > 1 ? 1 : 0), names.end());
        const std::string allList = QualifiedList(C, doneNames);

        if (uvTable->CreateTable(uvFile, "") == SQLiteTable::ATCREATE_CREATED ||
            !uvTable->AttachDatabase(ct->GetDbFileName(), "sqltmp"))
        {
            itkExceptionMacro(<< "Combinatorial analysis failed to create or attach '" << uvFile << "'!");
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
        if (!uvTable->SqlExec(update))
        {
            itkExceptionMacro(<< "Combinatorial analysis failed to update the normalised unique value table!");
        }
        if (!uvTable->DetachDatabase("sqltmp"))
        {
            itkExceptionMacro(<< "Combinatorial analysis failed to detach 'uvdb' from the temp database!");
        }
        uvTable->PopulateTableAdmin();

        progress += share;
        this->UpdateProgress(progress);
        if (this->GetAbortGenerateData())
        {
            return;
        }

        // codes become identifiers
        unsigned long long probe = acc + 1;
        const bool last = nextUpperIterationIdx(upper + 1, probe) >= n;
        std::string target = W + "norm_" + passText + getRandomString(5) + normExt;
        if (last && !m_OutputImageFileName.empty())
        {
            target = m_OutputImageFileName;
            if (acc > 4294967295ull)
            {
                const std::size_t dot = target.find_last_of('.');
                const std::size_t sep = target.find_last_of("/\\");
                const std::size_t from = sep == std::string::npos ? 0 : sep + 1;
                const std::string base =
                    target.substr(from, dot == std::string::npos || dot < from ? std::string::npos : dot - from);
                target = target.substr(0, dot == std::string::npos || dot < from ? target.size() : dot) + ".nc:/" + base;
                NMLog("More than 4294967295 combinations: the result goes to '" + target + "', without an attribute "
                      "table, instead of '" + m_OutputImageFileName + "'!",
                      itk::NMLogEvent::NM_LOG_WARN);
            }
        }
        {
            typename ReaderType::Pointer reader = ReaderType::New();
            reader->SetReleaseDataFlag(true);
            reader->SetFileName(codeImage);
            typename ExtractorType::Pointer extractor = ExtractorType::New();
            extractor->SetReleaseDataFlag(true);
            extractor->SetUseTableColumnCache(true);
            extractor->SetNthInput(0, reader->GetOutput());
            extractor->SetExpression("UvId");
            extractor->SetNthAttributeTable(0, ct.GetPointer(), {"UvId"});
            typename WriterType::Pointer writer = WriterType::New();
            writer->SetReleaseDataFlag(true);
            writer->SetFileName(target);
            writer->SetResamplingType(acc <= 4294967295ull ? "NEAREST" : "NONE");
            writer->SetStreamingSize(kPassStreamingSize);
            writer->SetInput(extractor->GetOutput());
            writer->SetInputRAT(uvTable, 0);
            writer->Update();
            reader->GetOutput()->ReleaseData();
            extractor->GetOutput()->ReleaseData();
            extractor->ResetPipeline();
        }
        ct->CloseTable(false);

        progress += share;
        this->UpdateProgress(progress);

        lower = upper + 1;
        // the identifiers 0 to m of this pass are the first input's domain in the next
        acc += 1;
        upper = nextUpperIterationIdx(lower, acc);
        ++pass;
        nodata.clear();
        names.clear();
        if (upper < n)
        {
            previous = ReaderType::New();
            previous->SetReleaseDataFlag(true);
            previous->RATSupportOn();
            previous->SetRATType(AttributeTable::ATTABLE_TYPE_SQLITE);
            previous->SetFileName(target);
            combo = CombineFilterType::New();
            combo->SetReleaseDataFlag(true);
            combo->SetCombinedInput(previous->GetOutput());
            combo->setRAT(0, uvTable.GetPointer());
            nodata.push_back(0);
            names.push_back("uvimg");
            offset = 1;
        }
    }
    uvTable->CloseTable(false);
    this->UpdateProgress(1.0f);
}

} // namespace otb

#endif
