# orvane_add_pixel_type_sources(<target> <file.cpp.in>)
# Generates one translation unit per pixel type of NM_FOR_EACH_PIXEL_TYPE (otbsuppl/core/nmPixelTypes.h)
# from <file.cpp.in>, where @NM_PIXEL_TYPE_CODE@ is the type's otb::ImageIOBase enumerator (so
# NMPixelTypeOf<otb::ImageIOBase::@NM_PIXEL_TYPE_CODE@>::Type is the type) and @NM_PIXEL_TYPE_IS_FIRST@
# is 1 for the list's first type and 0 for the others, and adds them to <target>; the typed instances
# of one type then compile in parallel with the others'.
include_guard(GLOBAL)

# The codes are read from the header's list, the one place that names the pixel types; editing the
# list configures the build again.
function(orvane_pixel_type_codes out)
  set(header ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../otbsuppl/core/nmPixelTypes.h)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  file(READ ${header} text)
  string(REGEX MATCHALL "X\\(otb::ImageIOBase::[A-Z]+," entries "${text}")
  set(codes "")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "X\\(otb::ImageIOBase::([A-Z]+)," "\\1" code "${entry}")
    list(APPEND codes ${code})
  endforeach()
  if(NOT codes)
    message(FATAL_ERROR "No pixel types found in ${header}")
  endif()
  set(${out} ${codes} PARENT_SCOPE)
endfunction()

function(orvane_add_pixel_type_sources target template)
  get_filename_component(base ${template} NAME_WE)
  get_filename_component(template ${template} ABSOLUTE)
  orvane_pixel_type_codes(codes)
  set(NM_PIXEL_TYPE_IS_FIRST 1)
  foreach(NM_PIXEL_TYPE_CODE IN LISTS codes)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${base}_${NM_PIXEL_TYPE_CODE}.cpp)
    configure_file(${template} ${out} @ONLY)
    target_sources(${target} PRIVATE ${out})
    set(NM_PIXEL_TYPE_IS_FIRST 0)
  endforeach()
endfunction()
