# Every third-party package the system builds on, found once for the whole tree.

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Xml Sql Concurrent Qml Test)
# The SQLite driver and the selection model derive from Qt's private classes, whose layout may
# change with every Qt release: their headers must come from the very qtbase that is linked.
foreach(module Core Sql)
  if(NOT TARGET Qt5::${module}Private)
    set(found "")
    foreach(dir ${Qt5${module}_INCLUDE_DIRS})
      if(dir MATCHES "/Qt${module}/?$")
        file(GLOB found RELATIVE ${dir} ${dir}/[0-9]*)
      endif()
    endforeach()
    message(FATAL_ERROR "The private headers of Qt${module} ${Qt5${module}_VERSION_STRING} are missing "
      "(found private headers of versions: '${found}'); install qtbase5-private-dev of the same "
      "version as qtbase5-dev (scripts/install-deps.sh does)")
  endif()
endforeach()

# OTB's exported targets need Boost found first.
find_package(Boost REQUIRED COMPONENTS filesystem serialization)
find_package(ITK REQUIRED COMPONENTS
  ITKCommon ITKIOImageBase ITKIOMeta ITKImageFilterBase ITKImageGrid ITKImageIntensity
  ITKImageStatistics ITKStatistics ITKThresholding ITKSmoothing ITKImageFunction)
include(${ITK_USE_FILE})
find_package(OTB REQUIRED COMPONENTS
  OTBCommon OTBImageBase OTBImageIO OTBStreaming OTBStatistics OTBIOGDAL OTBImageManipulation OTBMetadata)
# OTB's package configuration sets C++14 for everything found after it; the system is C++17.
set(CMAKE_CXX_STANDARD 17)
# ITK's headers carry warnings of their own (std::unary_function); keep them out of ours.
set(ORVANE_ITK_INCLUDES ${ITK_INCLUDE_DIRS} ${OTB_INCLUDE_DIRS})

find_package(GDAL REQUIRED)
find_package(SQLite3 REQUIRED)
pkg_check_modules(SPATIALITE REQUIRED IMPORTED_TARGET spatialite)
pkg_check_modules(NETCDF REQUIRED IMPORTED_TARGET netcdf)
find_library(NETCDF_CXX4_LIBRARY netcdf_c++4 REQUIRED)
# the HDF5 that Debian's netCDF is built on (the NetCDF IO turns its exit handler off)
pkg_check_modules(HDF5 REQUIRED IMPORTED_TARGET hdf5-serial)
pkg_check_modules(MUPARSER REQUIRED IMPORTED_TARGET muparser)
find_package(yaml-cpp REQUIRED)

# Debian's interpreter, not a shell shim, so that NumPy and the headers are there.
if(NOT Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3)
endif()
set(PYTHON_EXECUTABLE ${Python3_EXECUTABLE})
find_package(Python3 REQUIRED COMPONENTS Interpreter Development NumPy)
find_package(pybind11 CONFIG REQUIRED)

# Debian's VTK exports an MPI target, so MPI's C side is found before it.
find_package(MPI REQUIRED COMPONENTS C)
find_package(VTK 9.1 REQUIRED COMPONENTS
  CommonCore CommonDataModel CommonExecutionModel CommonColor CommonTransforms
  FiltersCore FiltersGeneral FiltersExtraction FiltersGeometry FiltersSources
  IOCore IOLegacy IOXML IOImage IOInfovis
  ImagingCore ImagingStatistics
  InteractionStyle InteractionWidgets
  RenderingCore RenderingOpenGL2 RenderingAnnotation RenderingImage RenderingFreeType
  RenderingContext2D RenderingContextOpenGL2
  ChartsCore ViewsContext2D
  GUISupportQt)
# The GLU tessellator triangulates the map's polygons with holes.
find_package(OpenGL REQUIRED)
if(NOT TARGET OpenGL::GLU)
  message(FATAL_ERROR "The GLU library (libglu1-mesa-dev) was not found")
endif()

find_path(LPSOLVE_INCLUDE_DIR lpsolve/lp_lib.h REQUIRED)
find_library(LPSOLVE_LIBRARY NAMES liblpsolve55_pic.a lpsolve55_pic REQUIRED)

if(ORVANE_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(ORVANE_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
