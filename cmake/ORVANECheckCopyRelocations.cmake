# cmake -DORVANE_PROGRAM_DIRS=<folder>[;<folder>...] -DORVANE_BOUND_LIBRARIES=<library>[;<library>...]
#       [-DORVANE_READELF=<readelf>] [-DORVANE_NM=<nm>] -P ORVANECheckCopyRelocations.cmake
# Fails, naming the program and the symbol, when a program in the folders holds a copy relocation
# (R_X86_64_COPY) of data that one of the libraries defines. Such a library binds the references to
# its own data when it is linked (orvane_target_defaults' BIND_DATA): its code then reads its own
# copy while the program reads the one it made at start-up, so a vtable or type information
# compared across the two (a dynamic_cast, a catch) no longer matches. A program compiled with
# -fPIC reads the libraries' data through its global offset table and holds no such copies.
cmake_minimum_required(VERSION 3.18)
include(${CMAKE_CURRENT_LIST_DIR}/ORVANEElfFiles.cmake)
if(NOT ORVANE_NM)
  set(ORVANE_NM nm)
endif()

# the dynamic symbols each library defines, one name a line, read when a program copies data
set(defined "")
function(nm_read_defined)
  if(defined)
    return()
  endif()
  set(names "\n")
  foreach(library IN LISTS ORVANE_BOUND_LIBRARIES)
    execute_process(COMMAND ${ORVANE_NM} -D --defined-only --format=just-symbols ${library}
                    OUTPUT_VARIABLE symbols RESULT_VARIABLE failed ERROR_VARIABLE error)
    if(failed)
      message(FATAL_ERROR "${library}: ${ORVANE_NM} failed: ${error}")
    endif()
    get_filename_component(name ${library} NAME)
    string(REGEX REPLACE "@[^\n]*" "" symbols "${symbols}")
    string(REGEX REPLACE "([^\n]+)" "\\1 ${name}" symbols "${symbols}")
    string(APPEND names "${symbols}")
  endforeach()
  set(defined "${names}" PARENT_SCOPE)
endfunction()

set(offences "")
orvane_elf_files(files ${ORVANE_PROGRAM_DIRS})
list(LENGTH files checked)
foreach(file IN LISTS files)
  orvane_readelf(relocations offences ${file} -rW)
  string(REGEX MATCHALL "R_X86_64_COPY +[0-9a-f]+ +[^ \n@]+" copies "${relocations}")
  if(copies)
    nm_read_defined()
  endif()
  foreach(copy IN LISTS copies)
    string(REGEX REPLACE "^R_X86_64_COPY +[0-9a-f]+ +" "" symbol "${copy}")
    string(FIND "${defined}" "\n${symbol} " at)
    if(at GREATER_EQUAL 0)
      string(SUBSTRING "${defined}" ${at} -1 rest)
      string(REGEX MATCH "^\n[^ ]+ ([^\n]+)" line "${rest}")
      list(APPEND offences "${file}: a copy of ${symbol}, which ${CMAKE_MATCH_1} binds to its own")
    endif()
  endforeach()
endforeach()

orvane_end_elf_check(${checked} "No program under ${ORVANE_PROGRAM_DIRS}"
  "Programs holding copies of data their libraries bind to their own (listed above): compile them with -fPIC"
  ${offences})
message(STATUS "${checked} programs checked")
