# orvane_add_process_plugin(NAME <name>plugin SOURCES <files> [TYPED <file.cpp.in>...] [LIBS <libs>])
# A process plug-in: the shared library lib<name>plugin.so in <build>/lib, the folder the process
# factory loads plug-ins from. Each TYPED template becomes one translation unit per pixel type
# (orvane_add_pixel_type_sources); the plug-in links modelcore and LIBS, and Qt's moc runs on its
# wrapper and factory headers.
include_guard(GLOBAL)
include(ORVANEPixelTypes)
include(ORVANEPrecompiledHeaders)

# The standard library's, ITK's and OTB's headers that every plug-in's units read, precompiled once
# for all plug-ins (a typed unit of a plug-in parses them in four of its 30 to 80 seconds). Qt's are
# left out: the kernel filters and Python's headers name things `slots`, which Qt's headers define
# as a keyword. The host has the model core's flags, which every plug-in has; a plug-in adds -D
# flags of its own, which these headers do not read.
# The statics of inline functions and of class templates that a plug-in's units instantiate (the
# literals of QStringLiteral, the class data of the filter templates, one per pixel type) are
# ordinary weak symbols of the plug-in, which -Bsymbolic binds when it is linked, not unique
# symbols: the loader looks each unique symbol up along every library of the program before it
# reaches the plug-in itself. The 21 plug-ins held about 9,100 of them; loading them took 193
# million instructions of a 1 x 1 model's run (callgrind), 181 million without them. Each
# plug-in thus keeps its own copy of such a static where another library instantiates the same
# one: a constant, a literal, a cache of a type's registered id, or the kernel filter's
# registries, which only the plug-in's own code reads. The precompiled header the plug-ins share
# is made with the same flag. The test plugin_statics (cmake/orvane-check-plugin-statics.py) fails
# on a static a plug-in holds beside another library that is not of a kind known to be sound.
function(orvane_plugin_statics target)
  target_compile_options(${target} PRIVATE -fno-gnu-unique)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    set_property(GLOBAL APPEND PROPERTY ORVANE_PLUGIN_LIBRARIES ${target})
  endif()
endfunction()

# A plug-in exports its own names only: the copies of the templates it instantiates (the standard
# library's, ITK's, OTB's, VNL's) were nine in ten of its dynamic symbols, and their tables 13 of a
# 1 x 1 model's 151 MB (cmake/orvane-plugin-symbols.map). The test plugin_statics reads the copies
# of statics among them from the plug-in's full symbol table.
function(orvane_plugin_exports target)
  set(symbols ${PROJECT_SOURCE_DIR}/cmake/orvane-plugin-symbols.map)
  target_link_options(${target} PRIVATE "LINKER:--version-script=${symbols}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${symbols})
endfunction()

function(orvane_add_plugin_pch_host)
  if(TARGET orvanepluginpch)
    return()
  endif()
  # CMake makes a precompiled header as part of a target with a source of its own: an empty one
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/orvanepluginpch.cpp CONTENT "")
  add_library(orvanepluginpch OBJECT ${CMAKE_BINARY_DIR}/orvanepluginpch.cpp)
  orvane_target_defaults(orvanepluginpch)
  orvane_plugin_statics(orvanepluginpch)
  target_link_libraries(orvanepluginpch PRIVATE modelcore)
  orvane_precompile_headers(orvanepluginpch STD ITK)
endfunction()

function(orvane_add_process_plugin)
  cmake_parse_arguments(P "" "NAME" "SOURCES;TYPED;LIBS" ${ARGN})
  if(NOT P_NAME MATCHES "plugin$")
    message(FATAL_ERROR "Process plug-in '${P_NAME}': the process factory loads only lib<name>plugin.so")
  endif()
  add_library(${P_NAME} SHARED ${P_SOURCES})
  orvane_add_plugin_pch_host()
  target_precompile_headers(${P_NAME} REUSE_FROM orvanepluginpch)
  foreach(template IN LISTS P_TYPED)
    orvane_add_pixel_type_sources(${P_NAME} ${template})
  endforeach()
  if(P_TYPED AND ORVANE_SANITIZE)
    set_property(TARGET ${P_NAME} PROPERTY JOB_POOL_COMPILE orvane_heavy)
  endif()
  # the factory's header holds its class in NM_DEFINE_WRAPPER_FACTORY, which moc must see as Q_OBJECT
  set_target_properties(${P_NAME} PROPERTIES AUTOMOC ON LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
  set_property(TARGET ${P_NAME} APPEND PROPERTY AUTOMOC_MACRO_NAMES NM_DEFINE_WRAPPER_FACTORY)
  orvane_target_defaults(${P_NAME} BIND_DATA)
  orvane_plugin_statics(${P_NAME})
  orvane_plugin_exports(${P_NAME})
  target_include_directories(${P_NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${P_NAME} PUBLIC modelcore ${P_LIBS})
  orvane_install(${P_NAME})
endfunction()
