# cmake -DORVANE_BUILD_DIR=<build tree> -DORVANE_PREFIX=<scratch folder> -P ORVANECheckInstall.cmake
# Installs the build tree into a scratch prefix and fails, naming the file and the library, when an
# installed program, library or plug-in needs a library that the loader finds neither in the
# install tree nor on the system: an installed tree must start on its own, without the build tree.
cmake_minimum_required(VERSION 3.18)
file(REMOVE_RECURSE ${ORVANE_PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${ORVANE_BUILD_DIR} --prefix ${ORVANE_PREFIX}
                RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE error)
if(failed)
  message(FATAL_ERROR "installing ${ORVANE_BUILD_DIR} into ${ORVANE_PREFIX} failed: ${error}")
endif()
if(NOT EXISTS ${ORVANE_PREFIX}/bin/orvaneengine)
  message(FATAL_ERROR "the install holds no bin/orvaneengine")
endif()

# what the loader finds must come from the install tree or the system, not from the build tree
set(ENV{LD_LIBRARY_PATH} "")
set(missing "")
file(GLOB files ${ORVANE_PREFIX}/bin/* ${ORVANE_PREFIX}/lib/*.so)
foreach(file IN LISTS files)
  execute_process(COMMAND ldd ${file} OUTPUT_VARIABLE needed ERROR_QUIET)
  string(REGEX MATCHALL "[^\t\n ]+ => not found" lost "${needed}")
  foreach(line IN LISTS lost)
    string(REPLACE " => not found" "" library "${line}")
    list(APPEND missing "${file} needs ${library}, which is not installed")
  endforeach()
endforeach()
file(REMOVE_RECURSE ${ORVANE_PREFIX})
list(REMOVE_DUPLICATES missing)
if(missing)
  list(JOIN missing "\n" text)
  message(FATAL_ERROR "${text}")
endif()
