# A folder joins the build only when a list names it (orvane_add_folders): configure stops at a
# folder that holds a CMakeLists.txt but is left out of its list, naming it.
#   include(ORVANENamedFolders) and orvane_require_named_folders(<root> <parent> <named folder>...), or
#   cmake -DORVANE_ROOT=<root> -DORVANE_PARENT=<parent> -DORVANE_NAMED=<folder>[;<folder>...] -P ORVANENamedFolders.cmake
# Each folder <parent>/<name> under <root> that holds a CMakeLists.txt must be among the named
# folders (relative to <root>).
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.18)
endif()

function(orvane_require_named_folders root parent)
  file(GLOB lists RELATIVE ${root} ${root}/${parent}/*/CMakeLists.txt)
  set(missing "")
  foreach(list IN LISTS lists)
    get_filename_component(folder ${list} DIRECTORY)
    if(NOT folder IN_LIST ARGN)
      list(APPEND missing ${folder})
    endif()
  endforeach()
  if(missing)
    list(JOIN missing ", " text)
    # unwrapped, one line
    message(NOTICE "Folders of ${root} with a CMakeLists.txt that the list of folders leaves out: ${text}")
    message(FATAL_ERROR "Folders left out of the list (above): their tests would not be built or run")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  orvane_require_named_folders(${ORVANE_ROOT} ${ORVANE_PARENT} ${ORVANE_NAMED})
  message(STATUS "Every folder under ${ORVANE_ROOT}/${ORVANE_PARENT} is named")
endif()
