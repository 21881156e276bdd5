#ifndef otbImage2TableFilter_txx
#define otbImage2TableFilter_txx

#include "otbImage2TableFilter.h"

#include <cstring>
#include <limits>
#include <typeinfo>

#include <netcdf>
#include <sqlite3.h>

#include "itkImageRegionConstIteratorWithIndex.h"
#include "itkNMLogEvent.h"
#include "itkProgressReporter.h"
#include "otbNetCDFIO.h"
#include "otbSQLiteText.h"

namespace otb
{

template <class TInputImage>
void Image2TableFilter<TInputImage>::log(const std::string& msg, itk::NMLogEvent::LogEventType type)
{
    itk::NMLogEvent event(msg, type);
    this->InvokeEvent(event);
}

template <class TInputImage>
void Image2TableFilter<TInputImage>::fail(const std::string& msg)
{
    log(msg, itk::NMLogEvent::NM_LOG_ERROR);
    endRun();
    // the step's failure line names the table
    itkExceptionMacro(<< (m_TableName.empty() ? msg : "Table '" + m_TableName + "': " + msg));
}

template <class TInputImage>
void Image2TableFilter<TInputImage>::setRAT(unsigned int /*idx*/, AttributeTable::Pointer table)
{
    auto* sqlTab = dynamic_cast<SQLiteTable*>(table.GetPointer());
    if (sqlTab == nullptr || table->GetTableType() != AttributeTable::ATTABLE_TYPE_SQLITE)
    {
        log("NULL-table or non-SQLite-table provided!", itk::NMLogEvent::NM_LOG_WARN);
        return;
    }
    m_vRAT.assign(1, sqlTab);
    m_Tab = sqlTab;
}

template <class TInputImage>
AttributeTable::Pointer Image2TableFilter<TInputImage>::getRAT(unsigned int idx) const
{
    return idx < m_vRAT.size() ? AttributeTable::Pointer(m_vRAT[idx].GetPointer()) : AttributeTable::Pointer();
}

template <class TInputImage>
void Image2TableFilter<TInputImage>::GenerateOutputInformation()
{
    Superclass::GenerateOutputInformation();
    RegionType region = this->GetInput()->GetLargestPossibleRegion();
    if (m_StartIndex.size() == Dimension)
    {
        for (unsigned int d = 0; d < Dimension; ++d)
        {
            region.GetModifiableIndex()[d] = m_StartIndex[d];
        }
    }
    if (m_Size.size() == Dimension)
    {
        for (unsigned int d = 0; d < Dimension; ++d)
        {
            region.GetModifiableSize()[d] = m_Size[d];
        }
    }
    this->GetOutput()->SetLargestPossibleRegion(region);
    // the graft at each region replaces the output's regions by the input's, so the run keeps its own
    m_OutputRegion = region;
}

template <class TInputImage>
void Image2TableFilter<TInputImage>::GenerateInputRequestedRegion()
{
    Superclass::GenerateInputRequestedRegion();
    for (SQLiteTable::Pointer& tab : m_vRAT)
    {
        if (tab.IsNotNull() && tab->GetDbConnection() == nullptr && tab->GetSource() != nullptr)
        {
            tab->GetSource()->UpdateOutputData(tab);
        }
    }
}

template <class TInputImage>
std::string Image2TableFilter<TInputImage>::ncImageSpec() const
{
    // the IO reads group paths from the root, so "g" and "/g" name the same group
    const bool fromRoot = m_NcGroupName.empty() || m_NcGroupName[0] == '/';
    return m_NcImageContainer + ":" + (fromRoot ? "" : "/") + m_NcGroupName + "/" + m_ImageVarName;
}

template <class TInputImage>
itk::SmartPointer<NetCDFIO> Image2TableFilter<TInputImage>::openNetCDF()
{
    NetCDFIO::Pointer io = NetCDFIO::New();
    const std::string spec = ncImageSpec();
    io->SetFileName(spec.c_str());
    if (!io->CanReadFile(spec.c_str()))
    {
        log("Failed to read image '" + spec + "'!", itk::NMLogEvent::NM_LOG_ERROR);
        return nullptr;
    }
    io->ReadImageInformation();
    return io;
}

template <class TInputImage>
bool Image2TableFilter<TInputImage>::PrepTable()
{
    if (!m_AuxVarNames.empty() && (m_NcImageContainer.empty() || m_ImageVarName.empty()))
    {
        log("Please specify the 'NcImageContainer', 'NcGroupName', and 'ImageVarName',  if you specified "
            "'AuxVarNames'!",
            itk::NMLogEvent::NM_LOG_ERROR);
        return false;
    }
    const bool update = m_UpdateMode != 0;
    m_RunRegion = m_OutputRegion;
    m_NumPixel = m_RunRegion.GetNumberOfPixels();
    m_Written.assign(m_NumPixel, false);
    m_ColNames.clear();
    m_ColValues.clear();
    m_DimColDimId.clear();
    m_KeyColNames.clear();
    m_KeyColValues.clear();
    m_KeyColDimId.clear();
    m_AuxIsInteger.clear();
    m_AuxVarDimMap.clear();

    const std::vector<std::string> tables = m_Tab->GetTableList();
    const bool exists = std::find(tables.begin(), tables.end(), m_TableName) != tables.end();

    const bool integerPixel = std::numeric_limits<PixelType>::is_integer;
    const AttributeTable::TableColumnType pixelType =
        integerPixel ? AttributeTable::ATTYPE_INT : AttributeTable::ATTYPE_DOUBLE;
    AttributeTable::ColumnValue value;
    value.type = pixelType;
    m_ColNames.push_back(m_ImageVarName);
    m_ColValues.push_back(value);

    std::string create = "create table if not exists " + sqltext::quoteId(m_TableName) + " (" +
                         sqltext::quoteId(m_ImageVarName) + " " + sqltext::declaredType(pixelType);
    value.type = AttributeTable::ATTYPE_INT;
    // entries beyond the image's dimensions name no axis
    for (unsigned int d = 0; d < Dimension && d < m_DimVarNames.size(); ++d)
    {
        if (m_DimVarNames[d].empty())
        {
            continue;
        }
        const std::string col = m_DimVarNames[d] + "_id";
        if (update)
        {
            m_KeyColNames.push_back(col);
            m_KeyColValues.push_back(value);
            m_KeyColDimId.push_back(static_cast<int>(d));
        }
        else
        {
            m_ColNames.push_back(col);
            m_ColValues.push_back(value);
            m_DimColDimId.push_back(static_cast<int>(d));
            create += "," + sqltext::quoteId(col) + " INTEGER";
        }
    }

    if (!m_AuxVarNames.empty())
    {
        NetCDFIO::Pointer io = openNetCDF();
        if (io.IsNull())
        {
            return false;
        }
        for (const std::string& aux : m_AuxVarNames)
        {
            m_AuxVarDimMap.push_back(io->getDimMap(m_ImageVarName, aux));
            if (m_AuxVarDimMap.back().empty())
            {
                // no shared dimension: there is no value at a pixel to write
                log("Auxiliary variable '" + aux + "' shares no dimension with '" + m_ImageVarName + "'!",
                    itk::NMLogEvent::NM_LOG_ERROR);
                return false;
            }
            const netCDF::NcType type = io->getVarType(aux);
            const bool isInteger = !type.isNull() && type.getTypeClass() != netCDF::NcType::nc_FLOAT &&
                                   type.getTypeClass() != netCDF::NcType::nc_DOUBLE;
            m_AuxIsInteger.push_back(isInteger ? 1 : 0);
            value.type = isInteger ? AttributeTable::ATTYPE_INT : AttributeTable::ATTYPE_DOUBLE;
            m_ColNames.push_back(aux);
            m_ColValues.push_back(value);
            create += "," + sqltext::quoteId(aux) + " " + sqltext::declaredType(value.type);
        }
    }
    create += ");";

    if (!exists && !m_Tab->SqlExec(create))
    {
        log("Failed creating table '" + m_TableName + "' in '" + m_TableFileName + "'! " + m_Tab->getLastLogMsg(),
            itk::NMLogEvent::NM_LOG_ERROR);
        return false;
    }
    // the caller's table (setRAT) is never one this run created
    m_RunCreatedTable = !exists && m_vRAT.empty();
    m_Tab->SetTableName(m_TableName);
    m_Tab->PopulateTableAdmin();

    if (update)
    {
        const auto addMissing = [&](const std::string& col, AttributeTable::TableColumnType type) {
            if (m_Tab->ColumnExists(col) >= 0 || m_Tab->AddColumn(col, type))
            {
                return true;
            }
            log("Failed adding required column '" + col + "' " + "to the output table '" + m_TableName +
                    "': " + m_Tab->getLastLogMsg(),
                itk::NMLogEvent::NM_LOG_ERROR);
            return false;
        };
        if (!addMissing(m_ImageVarName, pixelType))
        {
            return false;
        }
        for (const std::string& key : m_KeyColNames)
        {
            if (!addMissing(key, AttributeTable::ATTYPE_INT))
            {
                return false;
            }
        }
        if (!m_KeyColNames.empty())
        {
            // only speeds the updates up, so a failure is no reason to stop
            m_Tab->CreateIndex(m_KeyColNames, false, "", "main");
        }
        for (std::size_t a = 0; a < m_AuxVarNames.size(); ++a)
        {
            if (!addMissing(m_AuxVarNames[a], m_AuxIsInteger[a] ? AttributeTable::ATTYPE_INT
                                                                 : AttributeTable::ATTYPE_DOUBLE))
            {
                return false;
            }
        }
    }
    return true;
}

template <class TInputImage>
std::vector<std::string> Image2TableFilter<TInputImage>::suspendIndexes(std::size_t newRows)
{
    // Building an index sorts its entries, keeping it up looks each row's entry up in it: adding a
    // third of a million rows to a million, rebuilding took 1.3 s against 1.7 s; far beyond that,
    // rebuilding after every region would grow with the square of the regions
    std::vector<std::string> creations;
    constexpr long long kRebuildWithin = 4;
    if (m_Tab->GetNumRows() > kRebuildWithin * static_cast<long long>(newRows))
    {
        return creations;
    }
    // a unique index decides which rows INSERT OR REPLACE replaces, so it stays; so does an
    // index whose name a trigger's text holds (INDEXED BY): without it the trigger fails
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_Tab->GetDbConnection(),
                           "SELECT m.name, m.sql FROM main.pragma_index_list(?1) AS l JOIN main.sqlite_master AS m "
                           "ON m.name = l.name WHERE l.\"unique\" = 0 AND l.origin = 'c' AND m.sql IS NOT NULL "
                           "AND NOT EXISTS (SELECT 1 FROM (SELECT sql FROM main.sqlite_master WHERE type = 'trigger' "
                           "UNION ALL SELECT sql FROM temp.sqlite_master WHERE type = 'trigger') AS t "
                           "WHERE instr(lower(t.sql), lower(m.name)) > 0);",
                           -1, &stmt, nullptr) != SQLITE_OK)
    {
        sqlite3_finalize(stmt);
        return creations;
    }
    sqlite3_bind_text(stmt, 1, m_TableName.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::string> names;
    while (sqlite3_step(stmt) == SQLITE_ROW)
    {
        names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        creations.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
    }
    sqlite3_finalize(stmt);
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        if (!m_Tab->SqlExec("DROP INDEX main." + sqltext::quoteId(names[i]) + ";"))
        {
            creations.resize(i);
            break;
        }
    }
    return creations;
}

template <class TInputImage>
bool Image2TableFilter<TInputImage>::restoreIndexes(const std::vector<std::string>& creations)
{
    for (const std::string& creation : creations)
    {
        if (!m_Tab->SqlExec(creation + ";"))
        {
            return false;
        }
    }
    return true;
}

template <class TInputImage>
bool Image2TableFilter<TInputImage>::transactionOpen() const
{
    return m_Tab.IsNotNull() && m_Tab->GetDbConnection() != nullptr && !sqlite3_get_autocommit(m_Tab->GetDbConnection());
}

template <class TInputImage>
void Image2TableFilter<TInputImage>::rollBack()
{
    if (transactionOpen())
    {
        sqlite3_exec(m_Tab->GetDbConnection(), "ROLLBACK;", nullptr, nullptr, nullptr);
    }
}

template <class TInputImage>
bool Image2TableFilter<TInputImage>::endRegion(bool begun, const std::vector<std::string>& suspended,
                                               bool lastRegion)
{
    // a transaction that SQLite rolled back after a failed row took the region's rows and kept
    // the indexes dropped for them
    if (begun && !transactionOpen())
    {
        return false;
    }
    if (begun)
    {
        if (restoreIndexes(suspended) && (!lastRegion || restoreIndexes(m_RunSuspendedIndexes)) &&
            m_Tab->EndTransaction())
        {
            if (lastRegion)
            {
                m_RunSuspendedIndexes.clear();
                m_Tab->SetRowIdColNameIsPersistent(false);
            }
            return true;
        }
        // the table's last message keeps the cause
        rollBack();
        return false;
    }
    if (lastRegion)
    {
        restoreRunIndexes();
    }
    return true;
}

template <class TInputImage>
bool Image2TableFilter<TInputImage>::readAuxBlocks(const RegionType& region)
{
    NetCDFIO::Pointer io = openNetCDF();
    if (io.IsNull())
    {
        return false;
    }
    m_AuxBuffer.assign(m_AuxVarNames.size(), {});
    for (std::size_t a = 0; a < m_AuxVarNames.size(); ++a)
    {
        std::vector<std::size_t> start;
        std::vector<std::size_t> count;
        std::size_t n = 1;
        for (const int d : m_AuxVarDimMap[a])
        {
            start.push_back(static_cast<std::size_t>(region.GetIndex()[d]));
            count.push_back(region.GetSize()[d]);
            n *= region.GetSize()[d];
        }
        m_AuxBuffer[a].resize(n);
        const netCDF::NcType type = m_AuxIsInteger[a] ? netCDF::NcType(netCDF::ncInt64) : netCDF::NcType(netCDF::ncDouble);
        if (!io->getVar(m_AuxVarNames[a], start, count, type, m_AuxBuffer[a].data()))
        {
            log("Issue reading '" + m_AuxVarNames[a] + "' ... !", itk::NMLogEvent::NM_LOG_ERROR);
            return false;
        }
    }
    return true;
}

template <class TInputImage>
void Image2TableFilter<TInputImage>::GenerateData()
{
    const InputImageType* input = this->GetInput();
    if (input != nullptr)
    {
        this->GraftOutput(const_cast<InputImageType*>(input));
    }
    if (m_TableName.empty())
    {
        fail("Please specify a non-empty TableName!");
    }
    if (m_Tab.IsNull())
    {
        // SQLite would take an empty name for a temporary database and lose every row with it
        if (m_TableFileName.empty())
        {
            fail("Please specify a 'TableFileName'!");
        }
        m_Tab = SQLiteTable::New();
        m_Tab->SetUseSharedCache(false);
        if (!m_Tab->SetDbFileName(m_TableFileName) || !m_Tab->openConnection())
        {
            fail("Failed connecting to '" + m_TableFileName + "'! " + m_Tab->getLastLogMsg());
        }
    }
    if (m_Written.empty())
    {
        if (!PrepTable())
        {
            endRun();
            itkExceptionMacro(<< "Preparing table '" << m_TableName << "' failed!");
        }
    }
    else
    {
        m_Tab->SetTableName(m_TableName);
        // a database that another program keeps locked longer than the table waits
        if (!m_Tab->PopulateTableAdmin())
        {
            fail(m_Tab->getLastLogMsg());
        }
    }

    const RegionType region = this->GetOutput()->GetRequestedRegion();
    if (!m_AuxVarNames.empty() && !readAuxBlocks(region))
    {
        endRun();
        itkExceptionMacro(<< "Reading the auxiliary variables of '" << ncImageSpec() << "' failed!");
    }

    itk::ImageRegionConstIteratorWithIndex<InputImageType> it(input, region);
    itk::ProgressReporter progress(this, 0, region.GetNumberOfPixels(), 100);
    if (this->GetAbortGenerateData())
    {
        return;
    }

    const bool update = m_UpdateMode != 0;
    const bool prepared = update ? m_Tab->PrepareBulkSet(m_ColNames, m_KeyColNames) : m_Tab->PrepareBulkSet(m_ColNames, true);
    if (!prepared)
    {
        fail(m_Tab->getLastLogMsg());
    }
    const bool inTransaction = m_Tab->BeginTransaction();
    // an index built once over all rows costs far less than one kept up row by row. An index the
    // table had before the run is dropped only inside the transaction that writes the region's
    // rows and makes it again, so that no end of the run (a full disk, a lock, a stop) can lose
    // it. A table this run created had none: it keeps the indexes that reading it made dropped
    // from the run's first region to its last, which builds them once over every row of the
    // run; its row-id column then stays as it is, so that reading the table's structure again
    // for each region does not build them anew
    std::vector<std::string> suspended;
    if (!update && inTransaction)
    {
        if (!m_RunCreatedTable)
        {
            suspended = suspendIndexes(region.GetNumberOfPixels());
        }
        else if (m_PixelCounter == 0 && m_RunSuspendedIndexes.empty())
        {
            m_RunSuspendedIndexes = suspendIndexes(m_NumPixel);
            m_Tab->SetRowIdColNameIsPersistent(!m_RunSuspendedIndexes.empty());
        }
    }

    const std::size_t firstAux = update ? 1 : 1 + m_DimColDimId.size();
    std::size_t written = 0;
    for (it.GoToBegin(); !it.IsAtEnd(); ++it, progress.CompletedPixel())
    {
        const typename InputImageType::IndexType index = it.GetIndex();
        std::size_t offset = 0;
        std::size_t stride = 1;
        for (unsigned int d = 0; d < Dimension; ++d)
        {
            offset += static_cast<std::size_t>(index[d] - m_RunRegion.GetIndex()[d]) * stride;
            stride *= m_RunRegion.GetSize()[d];
        }
        if (m_Written[offset])
        {
            continue;
        }

        const PixelType pixel = it.Get();
        if (m_ColValues[0].type == AttributeTable::ATTYPE_INT)
        {
            m_ColValues[0].ival = static_cast<long long>(pixel);
        }
        else
        {
            m_ColValues[0].dval = static_cast<double>(pixel);
        }
        for (std::size_t k = 0; k < m_DimColDimId.size(); ++k)
        {
            m_ColValues[1 + k].ival = index[m_DimColDimId[k]];
        }
        for (std::size_t k = 0; k < m_KeyColDimId.size(); ++k)
        {
            m_KeyColValues[k].ival = index[m_KeyColDimId[k]];
        }
        for (std::size_t a = 0; a < m_AuxBuffer.size(); ++a)
        {
            const std::vector<int>& dims = m_AuxVarDimMap[a];
            std::size_t p = 0;
            for (const int d : dims)
            {
                p = p * region.GetSize()[d] + static_cast<std::size_t>(index[d] - region.GetIndex()[d]);
            }
            AttributeTable::ColumnValue& cell = m_ColValues[firstAux + a];
            std::memcpy(m_AuxIsInteger[a] ? static_cast<void*>(&cell.ival) : static_cast<void*>(&cell.dval),
                        &m_AuxBuffer[a][p], sizeof(long long));
        }

        const bool ok = update ? m_Tab->DoBulkSet(m_ColValues, m_KeyColValues) : m_Tab->DoBulkSet(m_ColValues, -1);
        if (!ok)
        {
            // ending the transaction leaves its own message in place of the row's cause
            const std::string cause = m_Tab->getLastLogMsg();
            // the rows before this one stay
            const bool open = transactionOpen();
            if (!endRegion(inTransaction, suspended, false) && open)
            {
                // mended: the rows before a failed row stay — they are rolled back when the indexes dropped for them cannot be made again or the rows not committed (a full disk), as keeping them would lose the indexes
                log("The region's rows before the failed one are rolled back: " + m_Tab->getLastLogMsg(),
                    itk::NMLogEvent::NM_LOG_WARN);
            }
            fail(cause);
        }
        m_Written[offset] = true;
        ++written;
    }
    if (!endRegion(inTransaction, suspended, m_PixelCounter + written >= m_NumPixel))
    {
        // the region's rows went with the transaction
        fail(m_Tab->getLastLogMsg());
    }
    m_AuxBuffer.clear();

    m_PixelCounter += written;
    if (m_PixelCounter >= m_NumPixel)
    {
        endRun();
    }
}

template <class TInputImage>
void Image2TableFilter<TInputImage>::restoreRunIndexes()
{
    // forgotten first: a run stopped again while they are made does not make them twice
    const std::vector<std::string> creations = std::move(m_RunSuspendedIndexes);
    m_RunSuspendedIndexes.clear();
    if (m_Tab.IsNotNull() && !creations.empty())
    {
        // a table this run created had no index before it: one that cannot be made now (a full
        // disk) is made again by the next run that reads the table
        restoreIndexes(creations);
        // the next run may write another table, whose row-id column is read anew
        m_Tab->SetRowIdColNameIsPersistent(false);
    }
}

template <class TInputImage>
void Image2TableFilter<TInputImage>::settleTable()
{
    // an abort or a reset within a region: its rows go, the indexes dropped for it come back
    rollBack();
    restoreRunIndexes();
}

template <class TInputImage>
Image2TableFilter<TInputImage>::~Image2TableFilter()
{
    settleTable();
}

template <class TInputImage>
void Image2TableFilter<TInputImage>::endRun()
{
    // a run that ends before its last region (an abort, a failed row, a reset) keeps its indexes
    settleTable();
    m_RunCreatedTable = false;
    m_NumPixel = 0;
    m_PixelCounter = 0;
    m_Written.clear();
    if (m_Tab.IsNotNull())
    {
        m_Tab->CloseTable(false);
    }
    m_ColNames.clear();
    m_ColValues.clear();
    m_AuxIsInteger.clear();
    m_AuxVarDimMap.clear();
    m_AuxBuffer.clear();
    m_vRAT.clear();
    m_KeyColNames.clear();
    m_KeyColValues.clear();
    m_KeyColDimId.clear();
    m_DimColDimId.clear();
    m_Tab = nullptr;
}

template <class TInputImage>
void Image2TableFilter<TInputImage>::ResetPipeline()
{
    endRun();
    Superclass::ResetPipeline();
}

template <class TInputImage>
void Image2TableFilter<TInputImage>::PrintSelf(std::ostream& os, itk::Indent indent) const
{
    Superclass::PrintSelf(os, indent);
    const itk::Indent next = indent.GetNextIndent();
    os << indent << "Image2TableFilter details: " << std::endl;
    os << next << "Dimension: " << Dimension << std::endl;
    os << next << "PixelType: " << typeid(PixelType).name() << std::endl;
    os << next << "UpdateMode: " << m_UpdateMode << std::endl;
    os << next << "TableFileName: " << m_TableFileName << std::endl;
    os << next << "TableName: " << m_TableName << std::endl;
    os << next << "ImageVarName: " << m_ImageVarName << std::endl;
    os << next << "NcImageContainer: " << m_NcImageContainer << std::endl;
    os << next << "NcGroupName: " << m_NcGroupName << std::endl;
    const auto list = [&](const char* label, const auto& entries) {
        os << next << label;
        for (const auto& e : entries)
        {
            os << next << e << " ";
        }
        os << std::endl;
    };
    list("DimVarNames: ", m_DimVarNames);
    list("AuxVarNames: ", m_AuxVarNames);
    list("AusIsInteger: ", m_AuxIsInteger);
    os << next << "NumPixel: " << m_NumPixel << std::endl;
    os << next << "PixelCounter: " << m_PixelCounter << std::endl;
}

} // namespace otb

#endif
