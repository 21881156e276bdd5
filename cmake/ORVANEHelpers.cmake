# Warnings for the system's own code; third-party headers come in as SYSTEM includes.
# orvane_target_defaults(<target> [BIND_DATA])
# A shared library binds calls into its own code when it is linked, so that the loader is spared
# most of its symbol lookups when the engine starts and loads the plug-ins (they were half of a
# small model's run), and stores its relative relocations packed, so that it reads fewer pages
# of them. BIND_DATA binds references to its own data (vtables, type information, class data) as
# well; only for libraries whose every user is compiled with -fPIC (every Qt user is: Qt
# requires it, and the programs made here are), since a program compiled for a fixed position
# holds copies of the data it uses.
# Template statics and function-local statics stay unique across the libraries either way, the
# loader binding them at run time, except in the plug-ins, which are compiled without unique
# symbols (ORVANEPlugins.cmake). A shared library links only when every symbol it uses is found in
# itself or in the libraries it links: a plug-in that lacks one would otherwise load and stop at the
# first step that calls it.
function(orvane_target_defaults target)
  cmake_parse_arguments(D "BIND_DATA" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${ORVANE_WERROR}>:-Werror>)
  target_include_directories(${target} SYSTEM PRIVATE ${ORVANE_ITK_INCLUDES})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    # the test plugin_statics compares the plug-ins' statics with every library's
    set_property(GLOBAL APPEND PROPERTY ORVANE_SHARED_LIBRARIES ${target})
    if(D_BIND_DATA)
      # the test copy_relocations looks for programs holding copies of their data
      set_property(GLOBAL APPEND PROPERTY ORVANE_BIND_DATA_LIBRARIES ${target})
      target_link_options(${target} PRIVATE "LINKER:-Bsymbolic")
    else()
      target_link_options(${target} PRIVATE "LINKER:-Bsymbolic-functions")
    endif()
    target_link_options(${target} PRIVATE "LINKER:-O1" "LINKER:-z,pack-relative-relocs" "LINKER:--no-undefined")
  elseif(type STREQUAL "EXECUTABLE")
    # compiled for any position, so that a program reads the data of the libraries binding their
    # own (BIND_DATA) through its offset table instead of holding copies (the test
    # copy_relocations); Qt's users are anyway
    target_compile_options(${target} PRIVATE -fPIC)
    # gold links a program with its hundred and more libraries in a tenth of the time GNU ld takes
    # (0.7 s against 5.7 s for the main window's tests); the libraries stay with GNU ld, as gold
    # cannot pack their relative relocations
    target_link_options(${target} PRIVATE -fuse-ld=gold)
  endif()
endfunction()

# orvane_install(<target>)
# Installs a program into bin/, a library or plug-in into lib/. The build tree mirrors that layout,
# so the target is linked there with its install RPATH as well: for a build RPATH that differs,
# CMake pads the build tree's copy with empty entries (room for rewriting it when installing), and
# the loader reads an empty entry as the working folder, so a library placed in a modeller's
# workspace would be loaded into the program.
function(orvane_install target)
  set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endfunction()

# A GoogleTest executable for one test folder, registered with CTest, with the shared fixtures of
# tests/support.
# orvane_add_test(NAME <name> SOURCES <files> LIBS <libs> [ENVIRONMENT <k=v>...] [LABELS <labels>]
#                 [SANITIZED_SLOTS <n>] [XVFB] [WHOLE] [NO_OTB])
# ENVIRONMENT entries are set for the discovery and every case. XVFB runs them under a private
# virtual X server, for OpenGL views (cmake/orvane-xvfb-run.sh). A case still running after
# ORVANE_TEST_TIMEOUT seconds prints the stacks of its threads and fails
# (cmake/orvane-test-watchdog.sh); CTest stops whatever outlives that by another minute. WHOLE
# also registers <name>_whole, which runs all cases in one process, one after the other: a case
# that leaves state behind (a pushed cursor, an open window) fails a later one there.
# SANITIZED_SLOTS: under the sanitizers each case counts as that many of CTest's parallel jobs,
# for cases whose processes take gigabytes there (a dozen at once exhaust the memory). NO_OTB marks
# a test none of whose libraries is built on OTB: it is compiled without Boost's definitions, which
# OTB's headers read, and so shares the precompiled headers that leave ITK and OTB out.
function(orvane_add_test)
  cmake_parse_arguments(T "XVFB;WHOLE;NO_OTB" "NAME;SANITIZED_SLOTS" "SOURCES;LIBS;ENVIRONMENT;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  # The environment and the X server come in through the test launcher, which
  # gtest_discover_tests reads when it is called: its ENVIRONMENT property keeps one entry only.
  # Scratch files of the tests stay in this build tree, so that two checkouts testing at once
  # never share a folder
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/tests/tmp)
  list(APPEND T_ENVIRONMENT "TEST_TMPDIR=${CMAKE_BINARY_DIR}/tests/tmp/")
  if(ORVANE_SANITIZE)
    list(APPEND T_ENVIRONMENT "UBSAN_OPTIONS=print_stacktrace=1"
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/orvane-lsan.supp"
      # Python's own allocator keeps its objects in arenas the leak checker does not scan, so
      # whatever only a Python object holds (pybind11's function records) would count as lost
      "PYTHONMALLOC=malloc")
    # Qt and the other libraries keep no frame pointers: without the slow unwinder a leak's stack
    # ends in the library's first frame and the suppressions cannot tell whose leak it is. Not under
    # the virtual X server: its OpenGL driver compiles shaders with LLVM, which registers unwind
    # tables while it runs, and the slow unwinder called from malloc inside libgcc's unwinder waits
    # for the lock that unwinder holds, so the test hangs.
    if(NOT T_XVFB)
      list(APPEND T_ENVIRONMENT "ASAN_OPTIONS=fast_unwind_on_malloc=0")
    endif()
  endif()
  set(server env ${T_ENVIRONMENT})
  if(T_XVFB)
    list(APPEND server ${PROJECT_SOURCE_DIR}/cmake/orvane-xvfb-run.sh)
  endif()
  set(preload)
  if(T_XVFB AND TARGET orvane_keep_gl_driver)
    # the test alone, not the X server or the watchdog's debugger; the sanitizer runtime must come
    # first among the libraries a program loads
    set(preload env LD_PRELOAD=${ORVANE_ASAN_RUNTIME}:${CMAKE_BINARY_DIR}/tests/lib/liborvane_keep_gl_driver.so)
  endif()
  set(launcher ${server} ${PROJECT_SOURCE_DIR}/cmake/orvane-test-watchdog.sh ${ORVANE_TEST_TIMEOUT} ${preload})
  set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
  if(T_XVFB AND TARGET orvane_keep_gl_driver)
    add_dependencies(${T_NAME} orvane_keep_gl_driver)
  endif()
  math(EXPR ctest_timeout "${ORVANE_TEST_TIMEOUT} + 60")
  set(properties TIMEOUT ${ctest_timeout})
  if(T_LABELS)
    list(APPEND properties LABELS "${T_LABELS}")
  endif()
  if(ORVANE_SANITIZE AND T_SANITIZED_SLOTS)
    list(APPEND properties PROCESSORS ${T_SANITIZED_SLOTS})
  endif()
  orvane_target_defaults(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} orvanetestsupport GTest::gtest GTest::gtest_main Qt5::Core Qt5::Test)
  # the precompiled headers the tests share (tests/CMakeLists.txt)
  if(orvanegui IN_LIST T_LIBS)
    target_precompile_headers(${T_NAME} REUSE_FROM orvaneguitestpch)
  elseif(T_NO_OTB)
    target_precompile_headers(${T_NAME} REUSE_FROM orvaneplaintestpch)
  else()
    target_precompile_headers(${T_NAME} REUSE_FROM orvanetestpch)
  endif()
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  gtest_discover_tests(${T_NAME}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES ${properties}
    DISCOVERY_TIMEOUT 60)
  if(T_WHOLE)
    # the cases together take longer than any one of them may
    math(EXPR whole_limit "${ORVANE_TEST_TIMEOUT} * 4")
    math(EXPR whole_timeout "${whole_limit} + 60")
    add_test(NAME ${T_NAME}_whole
      COMMAND ${server} ${PROJECT_SOURCE_DIR}/cmake/orvane-test-watchdog.sh ${whole_limit} ${preload}
        $<TARGET_FILE:${T_NAME}>
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    set_tests_properties(${T_NAME}_whole PROPERTIES TIMEOUT ${whole_timeout})
    if(T_LABELS)
      set_tests_properties(${T_NAME}_whole PROPERTIES LABELS "${T_LABELS}")
    endif()
  endif()
endfunction()

# A test of the desktop program: orvane_add_test with the desktop library, a test application
# (tests/support) and Qt's meta-object compiler, run whole as well. It runs on Qt's offscreen
# platform, or with XVFB under a private virtual X server, for OpenGL views.
# orvane_add_desktop_test(NAME <name> SOURCES <files> [XVFB] [APP desktop|gui|core] [LIBS <libs>])
# APP picks the application the cases run under: desktop (the default), a QApplication with a home
# folder of its own; gui, a QApplication with the item models' signal types; core, a
# QCoreApplication.
function(orvane_add_desktop_test)
  cmake_parse_arguments(D "XVFB" "NAME;APP" "SOURCES;LIBS" ${ARGN})
  if(NOT D_APP OR D_APP STREQUAL "desktop")
    set(app orvanedesktoptestapp)
  elseif(D_APP STREQUAL "gui")
    set(app orvaneguitestapp)
  elseif(D_APP STREQUAL "core")
    set(app orvanetestapp)
  else()
    message(FATAL_ERROR "${D_NAME}: unknown test application ${D_APP}, one of: desktop, gui, core")
  endif()
  if(D_XVFB)
    set(platform XVFB)
  else()
    set(platform ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  endif()
  orvane_add_test(NAME ${D_NAME} WHOLE ${platform}
    SOURCES ${D_SOURCES}
    LIBS orvanegui ${D_LIBS} ${app})
  set_target_properties(${D_NAME} PROPERTIES AUTOMOC ON)
endfunction()

# orvane_add_plugin_test(NAME <name> SOURCES <files> LIBS <plug-in> [ENGINE [ENGINE_PLUGINS <plug-ins>]])
# The test of one process plug-in in tests/plugins/<folder>: with the test application, the image
# writer plug-in and the plug-in test support of tests/support; the process factory finds the plug-ins
# in <build>/lib. ENGINE adds the engine program (NM_ENGINE_PATH) for model runs, built with the
# plug-ins its model files name besides the tested one.
function(orvane_add_plugin_test)
  cmake_parse_arguments(P "ENGINE" "NAME" "SOURCES;LIBS;ENGINE_PLUGINS" ${ARGN})
  orvane_add_test(NAME ${P_NAME}
    SOURCES ${P_SOURCES}
    LIBS ${P_LIBS} imagewriterplugin modelcore ratimageio GDAL::GDAL orvanetestapp)
  set_target_properties(${P_NAME} PROPERTIES AUTOMOC ON)
  target_compile_definitions(${P_NAME} PRIVATE
    NM_PLUGIN_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    NM_PLUGIN_LIB_DIR="${CMAKE_BINARY_DIR}/lib"
    NM_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  if(P_ENGINE)
    target_compile_definitions(${P_NAME} PRIVATE NM_ENGINE_PATH="$<TARGET_FILE:orvaneengine>")
    add_dependencies(${P_NAME} orvaneengine ${P_ENGINE_PLUGINS})
  endif()
endfunction()

# Adds each named subfolder of the current folder that holds a CMakeLists.txt, in the order given:
# a folder joins the build once it holds code, and is named once in the list that the source tree
# and its mirror under tests/ both pass here.
# orvane_add_folder_target(<name> <folder>...)
# A target that makes every target of the folders (relative to the source tree, when they were
# added) and of their subfolders: for the folders the default build leaves out (EXCLUDE_FROM_ALL).
function(orvane_add_folder_target name)
  set(prefixes "")
  foreach(folder ${ARGN})
    list(APPEND prefixes ${CMAKE_SOURCE_DIR}/${folder}/)
  endforeach()
  set(pending ${CMAKE_SOURCE_DIR})
  set(targets "")
  while(pending)
    list(POP_FRONT pending dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${subdirs})
    foreach(prefix IN LISTS prefixes)
      string(FIND "${dir}/" "${prefix}" at)
      if(at EQUAL 0)
        get_property(dir_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS dir_targets)
          get_target_property(type ${target} TYPE)
          if(NOT type STREQUAL "INTERFACE_LIBRARY")
            list(APPEND targets ${target})
          endif()
        endforeach()
      endif()
    endforeach()
  endwhile()
  add_custom_target(${name})
  if(targets)
    add_dependencies(${name} ${targets})
  endif()
endfunction()

function(orvane_add_folders)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
