# Which folders' sources must not include which folders' headers: the folder layering, kept as data
# for the include check (ORVANECheckIncludes.cmake) that runs with the tests. One rule a line,
# "<folder> -> <folder>... [except <file>:<header>... | <header>...]"; a folder stands for itself and
# every folder below it, and an exception names a header that may be included all the same (by any
# file of the first folder, or by the one file named before the colon). Every pair of source
# folders is ordered by a rule, one way or both, and the ways the rules leave open form no cycle:
# a cycle between folders goes through an exception, where it is declared.
set(ORVANE_INCLUDE_RULES
  # the logger and its helpers know no class of the system built on them
  "shared -> otbsuppl modellingframework optimisation terminalapp utils gui bmi"
  # filters, tables and image IOs are ITK and OTB code without models; the process plug-ins' own
  # filters sit with the others: the optimisation filter runs its scenario through the run of its
  # plug-in on the optimisation's data set, the model interface's filter drives a model through
  # the interface
  "otbsuppl -> modellingframework optimisation terminalapp utils gui bmi except otbDUZizizFilter.h:otbDUZizizRun.h otbDUZizizFilter.txx:DUZizizDataSet.h otbBMIModelFilter.h:bmiInterface.h"
  # pixel types, value conversions and the core's helpers know no IO and no filter
  "otbsuppl/core -> otbsuppl/GDALRATImageIO otbsuppl/NETCDFIO otbsuppl/filters"
  # the tables and the GDAL IO know no NetCDF and no filter; the reader and writer templates hand
  # NetCDF names to the NetCDF IO, which instantiates them itself for its overviews: an intended
  # cycle
  "otbsuppl/GDALRATImageIO -> otbsuppl/NETCDFIO otbsuppl/filters except otbNMImageReader.txx:otbNetCDFIO.h otbStreamingRATImageFileWriter.txx:otbNetCDFIO.h"
  # the NetCDF IO knows no filter but the grid resampler, which makes its overviews, while the image
  # to table filter reads a NetCDF image's auxiliary variables through the NetCDF IO: an intended
  # cycle
  "otbsuppl/NETCDFIO -> otbsuppl/filters except otbPyramidHelper.txx:otbNMGridResampleImageFilter.txx"
  # the libraries of utils/ know no model and no program, and none of each other but that the VTK
  # helpers build on VisIt's
  "utils -> modellingframework optimisation terminalapp gui bmi"
  "utils/VisIt -> utils/ITK utils/NMVtk utils/QtPropertyBrowser utils/NMQt"
  "utils/ITK -> utils/VisIt utils/NMVtk utils/QtPropertyBrowser utils/NMQt"
  "utils/NMVtk -> utils/ITK utils/QtPropertyBrowser utils/NMQt"
  "utils/QtPropertyBrowser -> utils/VisIt utils/ITK utils/NMVtk utils/NMQt"
  "utils/NMQt -> utils/VisIt utils/ITK utils/NMVtk utils/QtPropertyBrowser"
  # the model interface and its Python bridge know no class of the system that hosts them, and
  # nothing of the test model built on the interface
  "bmi -> optimisation modellingframework terminalapp gui bmi/test"
  # the optimisation knows no model and no program
  "optimisation -> modellingframework terminalapp gui"
  # the core reaches readers and plug-ins through the process and component interfaces; the data
  # object wrapper that components pass on is a core concept
  "modellingframework/core -> modellingframework/wrapper except NMItkDataObjectWrapper.h"
  "modellingframework -> terminalapp gui"
  "terminalapp -> gui"
  # The desktop's rooms, lowest first: common, tables, map, tools, modelbuilder, app. Any room may
  # include the main window's header, as every room reaches the window through NMGlobalHelper; the
  # helper hands out the model controller of the window's canvas. The canvas shows the model tools.
  "gui/common -> gui/tables gui/map gui/tools gui/modelbuilder gui/app except ORVANEMainWin.h NMGlobalHelper.cpp:NMModelViewWidget.h"
  "gui/tables -> gui/map gui/tools gui/modelbuilder gui/app except ORVANEMainWin.h"
  "gui/map -> gui/tools gui/modelbuilder gui/app except ORVANEMainWin.h"
  "gui/tools -> gui/modelbuilder gui/app except ORVANEMainWin.h"
  "gui/modelbuilder -> gui/app except ORVANEMainWin.h")
