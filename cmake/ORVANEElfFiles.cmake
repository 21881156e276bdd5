# The programs and shared libraries of build folders, for the checks run as scripts
# (ORVANECheckRunpaths.cmake, ORVANECheckCopyRelocations.cmake).

# orvane_elf_files(<out> [RECURSE] <folder>...): the ELF files in the folders (in their subfolders
# too with RECURSE), symbolic links left out.
function(orvane_elf_files out)
  cmake_parse_arguments(E "RECURSE" "" "" ${ARGN})
  set(found "")
  foreach(dir IN LISTS E_UNPARSED_ARGUMENTS)
    if(E_RECURSE)
      file(GLOB_RECURSE files ${dir}/*)
    else()
      file(GLOB files LIST_DIRECTORIES false ${dir}/*)
    endif()
    foreach(file IN LISTS files)
      if(IS_SYMLINK ${file})
        continue()
      endif()
      file(READ ${file} magic LIMIT 4 HEX)
      if(magic STREQUAL "7f454c46")
        list(APPEND found ${file})
      endif()
    endforeach()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# orvane_readelf(<out> <failures> <file> <option>...): what ORVANE_READELF (readelf by default)
# prints for the file with the options; when it fails, <out> is empty and the list <failures>
# gains a line naming the file and the error.
function(orvane_readelf out failures file)
  if(NOT ORVANE_READELF)
    set(ORVANE_READELF readelf)
  endif()
  execute_process(COMMAND ${ORVANE_READELF} ${ARGN} ${file} OUTPUT_VARIABLE text RESULT_VARIABLE failed
                  ERROR_VARIABLE error)
  if(failed)
    set(text "")
    set(lines ${${failures}})
    list(APPEND lines "${file}: ${ORVANE_READELF} failed: ${error}")
    set(${failures} "${lines}" PARENT_SCOPE)
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# orvane_end_elf_check(<checked> <none> <summary> <offence>...): stops with the text <none> when no
# file was checked (<checked> is 0), and with <summary> after the offences, printed unwrapped one
# a line, when there are any.
function(orvane_end_elf_check checked none summary)
  if(checked EQUAL 0)
    message(FATAL_ERROR "${none}")
  endif()
  if(ARGN)
    set(offences ${ARGN})
    list(REMOVE_DUPLICATES offences)
    list(JOIN offences "\n" text)
    message(NOTICE "${text}")
    message(FATAL_ERROR "${summary}")
  endif()
endfunction()
