// Queries on the other variables of an image's group, for components that attach NetCDF
// variables to image pixels.
#include "otbNetCDFIO.h"

#include <netcdf>

#include "otbNetCDFValueType.h"

namespace otb
{

// Dimensions are matched by name, so one that varName lacks adds no entry and the result can be
// shorter than dimVarName's own dimension list.
std::vector<int> NetCDFIO::getDimMap(std::string varName, std::string dimVarName)
{
    std::vector<int> axes;
    if (!m_bImageSpecParsed)
    {
        return axes;
    }
    try
    {
        // The file closes when this object leaves scope, so the group and variables taken from it
        // are used only inside this block.
        netCDF::NcFile file(m_FileContainerName, netCDF::NcFile::read);
        const netCDF::NcGroup group = imageGroup(file);
        const netCDF::NcVar dimVar = group.getVar(dimVarName);
        if (dimVar.isNull())
        {
            logMessage("Couldn't find '" + dimVarName + "'!", itk::NMLogEvent::NM_LOG_ERROR);
            return axes;
        }
        const netCDF::NcVar var = group.getVar(varName);
        if (var.isNull())
        {
            logMessage("Couldn't find '" + varName + "'!", itk::NMLogEvent::NM_LOG_ERROR);
            return axes;
        }
        if (dimVar.getDimCount() > 1)
        {
            // This is only a warning: the loop below still maps each of the dimensions.
            logMessage("'" + dimVarName + "' has more than 1 dimension!", itk::NMLogEvent::NM_LOG_WARN);
        }
        const std::vector<netCDF::NcDim> varDims = var.getDims();
        for (const netCDF::NcDim& dim : dimVar.getDims())
        {
            for (std::size_t j = 0; j < varDims.size(); ++j)
            {
                if (varDims[j].getName() == dim.getName())
                {
                    // NetCDF lists the fastest dimension last and ITK lists it first, so j is
                    // counted from the end: with varName over (z, y, x) and dimVarName over (y,
                    // x), j is 1 and then 2, and axes becomes {1, 0}.
                    axes.push_back(static_cast<int>(varDims.size() - 1 - j));
                }
            }
        }
    }
    catch (netCDF::exceptions::NcException&)
    {
        // the axes found before the library failed
    }
    return axes;
}

// A missing variable gives the null type without a message here; a library failure gives it too,
// but is logged.
netCDF::NcType NetCDFIO::getVarType(std::string vname)
{
    if (!m_bImageSpecParsed)
    {
        return netCDF::NcType();
    }
    try
    {
        netCDF::NcFile file(m_FileContainerName, netCDF::NcFile::read);
        const netCDF::NcVar var = imageGroup(file).getVar(vname);
        return var.isNull() ? netCDF::NcType() : var.getType();
    }
    catch (netCDF::exceptions::NcException& e)
    {
        logMessage("Reading var '" + vname + "' failed: " + e.what(), itk::NMLogEvent::NM_LOG_ERROR);
    }
    return netCDF::NcType();
}

// idx and len need one entry per dimension of the variable, and buf must have room for the product
// of len, in elements of the type read: len {1, 10, 20} needs 200.
bool NetCDFIO::getVar(std::string vname, std::vector<size_t> idx, std::vector<size_t> len, netCDF::NcType targetType,
                      void* buf)
{
    if (!m_bImageSpecParsed)
    {
        return false;
    }
    try
    {
        netCDF::NcFile file(m_FileContainerName, netCDF::NcFile::read);
        const netCDF::NcVar var = imageGroup(file).getVar(vname);
        if (var.isNull())
        {
            // buf is untouched here, whereas a failure inside the library may leave it partly
            // filled.
            return false;
        }
        const netCDF::NcType::ncType type = targetType.isNull() ? var.getType().getTypeClass() : targetType.getTypeClass();
        if (type == netCDF::NcType::nc_CHAR)
        {
            // the library converts no text to numbers: characters are read as text, which is
            // byte for byte their unsigned 8-bit values
            var.getVar(idx, len, static_cast<char*>(buf));
            return true;
        }
        // The tag's type picks the getVar overload, and the library then converts from the type in
        // the file to that one.
        const auto read = [&](auto tag) {
            var.getVar(idx, len, static_cast<typename decltype(tag)::Type*>(buf));
        };
        // every type without a pixel type is read as doubles
        if (!internal::withNetCDFValueType(getOTBComponentType(type), read))
        {
            // In this case buf has to hold 8 bytes per value, whatever the size of the type in the
            // file.
            read(NMTypeTag<double>());
        }
        return true;
    }
    catch (netCDF::exceptions::NcException& e)
    {
        logMessage("Reading var '" + vname + "' failed: " + e.what(), itk::NMLogEvent::NM_LOG_ERROR);
    }
    return false;
}

} // namespace otb
