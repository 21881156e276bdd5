# The GDAL versions the write watch (otbsuppl/GDALRATImageIO/otbGDALWriteWatch.cpp) was written
# against. It replaces GDAL's handler of plain files with one that forwards every virtual member of
# VSIFilesystemHandler and VSIVirtualHandle, whose header (cpl_vsi_virtual.h) warns that the
# interface may change between versions: a member a later GDAL adds would reach the base class's
# default instead of the plain files, and a file written through it could lose data unnoticed.
# Configure stops on any other GDAL, naming the versions to compare its header with; after checking
# (and forwarding what is new), add the version here.
#   include(ORVANEGDALWriteWatch) and orvane_check_gdal_write_watch(<version>), or
#   cmake -DORVANE_GDAL_VERSION=<version> -P ORVANEGDALWriteWatch.cmake
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.18)
endif()
# The major.minor series checked; GDAL keeps the class interface within one.
set(ORVANE_GDAL_WRITE_WATCH_VERSIONS 3.6)

function(orvane_check_gdal_write_watch version)
  list(JOIN ORVANE_GDAL_WRITE_WATCH_VERSIONS ", " known)
  string(REGEX MATCH "^[0-9]+\\.[0-9]+" series "${version}")
  if(NOT series)
    message(FATAL_ERROR "The GDAL found gives no version (\"${version}\"): the write watch needs GDAL ${known}")
  endif()
  if(NOT series IN_LIST ORVANE_GDAL_WRITE_WATCH_VERSIONS)
    # unwrapped, so that the versions stand on one line
    message(NOTICE "GDAL ${version}: the write watch (otbsuppl/GDALRATImageIO/otbGDALWriteWatch.cpp) "
      "forwards the members of VSIFilesystemHandler and VSIVirtualHandle as GDAL ${known} declares "
      "them; compare cpl_vsi_virtual.h of GDAL ${version} with that of GDAL ${known}, forward what "
      "changed, and add ${series} to ORVANE_GDAL_WRITE_WATCH_VERSIONS (cmake/ORVANEGDALWriteWatch.cmake)")
    message(FATAL_ERROR "GDAL ${version} is not a version the write watch was written against (see above)")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  orvane_check_gdal_write_watch("${ORVANE_GDAL_VERSION}")
  message(STATUS "GDAL ${ORVANE_GDAL_VERSION}: a version the write watch was written against")
endif()
