# orvane_add_process_plugin(NAME <name>plugin SOURCES <files> [TYPED <file.cpp.in>...] [LIBS <libs>])
# A process plug-in: the shared library lib<name>plugin.so in <build>/lib, the folder the process
# factory loads plug-ins from. Each TYPED template becomes one translation unit per pixel type
# (orvane_add_pixel_type_sources); the plug-in links modelcore and LIBS, and Qt's moc runs on its
# wrapper and factory headers.
include_guard(GLOBAL)
include(ORVANEPixelTypes)

function(orvane_add_process_plugin)
  cmake_parse_arguments(P "" "NAME" "SOURCES;TYPED;LIBS" ${ARGN})
  if(NOT P_NAME MATCHES "plugin$")
    message(FATAL_ERROR "Process plug-in '${P_NAME}': the process factory loads only lib<name>plugin.so")
  endif()
  add_library(${P_NAME} SHARED ${P_SOURCES})
  foreach(template IN LISTS P_TYPED)
    orvane_add_pixel_type_sources(${P_NAME} ${template})
  endforeach()
  if(P_TYPED AND ORVANE_SANITIZE)
    set_property(TARGET ${P_NAME} PROPERTY JOB_POOL_COMPILE orvane_heavy)
  endif()
  set_target_properties(${P_NAME} PROPERTIES AUTOMOC ON LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
  orvane_target_defaults(${P_NAME} BIND_DATA)
  target_include_directories(${P_NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${P_NAME} PUBLIC modelcore ${P_LIBS})
  orvane_install(${P_NAME})
endfunction()
