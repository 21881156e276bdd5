# Which folders' sources must not include which folders' headers: the folder layering, kept as data
# for the include check (ORVANECheckIncludes.cmake) that runs with the tests. One rule a line,
# "<folder> -> <folder>... [except <file>:<header>... | <header>...]"; a folder stands for itself and
# every folder below it, and an exception names a header that may be included all the same (by any
# file of the first folder, or by the one file named before the colon).
set(ORVANE_INCLUDE_RULES
  # the logger and its helpers know no class of the system built on them
  "shared -> otbsuppl modellingframework optimisation terminalapp utils gui bmi"
  # filters, tables and image IOs are ITK and OTB code without models
  "otbsuppl -> modellingframework optimisation terminalapp utils gui bmi"
  # the tables and the GDAL IO know no NetCDF; the reader and writer templates hand NetCDF names to
  # the NetCDF IO, which instantiates them itself for its overviews: the one intended cycle
  "otbsuppl/GDALRATImageIO -> otbsuppl/NETCDFIO except otbNMImageReader.txx:otbNetCDFIO.h otbStreamingRATImageFileWriter.txx:otbNetCDFIO.h"
  # the core reaches readers and plug-ins through the process and component interfaces; the data
  # object wrapper that components pass on is a core concept
  "modellingframework/core -> modellingframework/wrapper except NMItkDataObjectWrapper.h"
  "modellingframework -> terminalapp gui"
  "optimisation -> gui"
  "terminalapp -> gui"
  "utils -> terminalapp gui"
  "bmi -> terminalapp gui")
