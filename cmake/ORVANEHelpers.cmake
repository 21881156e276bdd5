# Warnings for the system's own code; third-party headers come in as SYSTEM includes.
function(orvane_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  target_include_directories(${target} SYSTEM PRIVATE ${ORVANE_ITK_INCLUDES})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    # calls into a library's own code bind when it is linked: the loader is spared most of its
    # symbol lookups when the engine starts and loads the plug-ins
    target_link_options(${target} PRIVATE "LINKER:-Bsymbolic-functions")
  endif()
endfunction()

# A GoogleTest executable for one test folder, registered with CTest.
# orvane_add_test(NAME <name> SOURCES <files> LIBS <libs> [ENVIRONMENT <k=v>...] [LABELS <labels>] [XVFB])
# XVFB runs the executable (discovery and every case) under "xvfb-run -a", for OpenGL views.
function(orvane_add_test)
  cmake_parse_arguments(T "XVFB" "NAME" "SOURCES;LIBS;ENVIRONMENT;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_XVFB)
    # gtest_discover_tests reads the emulator when it is called
    set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR "xvfb-run;-a")
  endif()
  orvane_target_defaults(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Qt5::Core Qt5::Test)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  gtest_discover_tests(${T_NAME}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}" LABELS "${T_LABELS}"
    DISCOVERY_TIMEOUT 60)
endfunction()
