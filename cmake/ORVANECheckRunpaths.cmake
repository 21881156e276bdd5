# cmake -DORVANE_BINARY_DIRS=<folder>[;<folder>...] [-DORVANE_READELF=<readelf>] -P ORVANECheckRunpaths.cmake
# Fails, naming every file, when a program or shared library under the folders carries a runpath
# (DT_RUNPATH or DT_RPATH) entry that is empty or relative without $ORIGIN: the loader resolves
# such an entry against the working folder, so a library placed in the folder a model runs in
# would be loaded into the program.
cmake_minimum_required(VERSION 3.18)
include(${CMAKE_CURRENT_LIST_DIR}/ORVANEElfFiles.cmake)

set(offences "")
orvane_elf_files(files RECURSE ${ORVANE_BINARY_DIRS})
list(LENGTH files checked)
foreach(file IN LISTS files)
  orvane_readelf(dynamic offences ${file} -d)
  string(REGEX MATCHALL "\\((RUNPATH|RPATH)\\)[^\n[]*\\[[^]\n]*\\]" paths "${dynamic}")
  foreach(path IN LISTS paths)
    string(REGEX REPLACE "^\\(([A-Z]+)\\)[^[]*\\[(.*)\\]$" "\\1" tag "${path}")
    string(REGEX REPLACE "^\\(([A-Z]+)\\)[^[]*\\[(.*)\\]$" "\\2" value "${path}")
    string(REPLACE ":" ";" entries "${value}")
    foreach(entry IN LISTS entries)
      if(entry STREQUAL "")
        list(APPEND offences "${file}: ${tag} \"${value}\" holds an empty entry (the working folder)")
      elseif(NOT entry MATCHES "^(/|\\$ORIGIN(/|$)|\\$\\{ORIGIN\\}(/|$))")
        list(APPEND offences "${file}: ${tag} \"${value}\" holds the relative entry \"${entry}\"")
      endif()
    endforeach()
  endforeach()
endforeach()

orvane_end_elf_check(${checked} "No program or shared library under ${ORVANE_BINARY_DIRS}"
  "Runpaths that let the loader search the working folder (listed above)" ${offences})
message(STATUS "${checked} programs and shared libraries checked")
