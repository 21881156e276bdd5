# cmake -DORVANE_ENGINE=<program> -DORVANE_FIRST=<name>[,<name>...] -DORVANE_WITHIN=<n>
#       [-DORVANE_READELF=<readelf>] -P CheckEngineLibraryOrder.cmake
# Fails, naming each, when a library of ORVANE_FIRST is not among the first ORVANE_WITHIN
# libraries the program names (DT_NEEDED, in order): the loader walks that list for every symbol
# it looks up and for every library a plug-in needs, so the libraries nearly every library needs
# belong near its start.
cmake_minimum_required(VERSION 3.18)
if(NOT ORVANE_READELF)
  set(ORVANE_READELF readelf)
endif()
execute_process(COMMAND ${ORVANE_READELF} -d ${ORVANE_ENGINE} OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed
                ERROR_VARIABLE error)
if(failed)
  message(FATAL_ERROR "${ORVANE_ENGINE}: ${ORVANE_READELF} failed: ${error}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n[]*\\[[^]\n]*\\]" entries "${dynamic}")
list(TRANSFORM entries REPLACE "^.*\\[(.*)\\]$" "\\1" OUTPUT_VARIABLE needed)
list(LENGTH needed count)
string(REPLACE "," ";" first "${ORVANE_FIRST}")
set(offences "")
foreach(name IN LISTS first)
  list(FIND needed ${name} index)
  if(index EQUAL -1)
    list(APPEND offences "${name} is not named by ${ORVANE_ENGINE} (${count} libraries)")
  elseif(NOT index LESS ORVANE_WITHIN)
    math(EXPR position "${index} + 1")
    list(APPEND offences "${name} is library ${position} of ${count}, not among the first ${ORVANE_WITHIN}")
  endif()
endforeach()
if(offences)
  list(JOIN offences "\n" text)
  message(FATAL_ERROR "${text}")
endif()
