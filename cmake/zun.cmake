# Shared build helpers: one static library per component folder, tests beside it.
include(CheckCXXCompilerFlag)

# g++ marks template statics and inline-function statics as GNU unique symbols,
# which pins a dlopen'ed module in memory for ever; without it dlclose unloads
# the module and its static teardown runs.
check_cxx_compiler_flag(-fno-gnu-unique ZUN_HAS_NO_GNU_UNIQUE)

set(ZUN_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter)
# Source paths in internal-check reports and exceptions are relative to the
# source root, whatever directory the tree was built in.
add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)

# zun_library(NAME SOURCES... [DEPS ...])
function(zun_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    # A folder of headers only (so far).
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${ZUN_WARNINGS})
  if(ZUN_HAS_NO_GNU_UNIQUE)
    target_compile_options(${name} PUBLIC -fno-gnu-unique)
  endif()
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# zun_test(NAME SOURCES... [DEPS ...] [LABELS ...]): one gtest binary, its cases
# registered with ctest one by one.
function(zun_test name)
  if(NOT ZUN_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${ZUN_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  set(properties TIMEOUT 120)
  if(ARG_LABELS)
    list(APPEND properties LABELS ${ARG_LABELS})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 PROPERTIES ${properties})
endfunction()

# zun_component(NAME [DIR dir] [DEPS ...] [TEST_DEPS ...]): the usual shape of a
# component folder. Every *.cc of the folder (and of its `detail/` subfolder)
# goes into the static library NAME; tests/*_test.cc into NAME_test, except
# tests/*_threads_test.cc, which go into NAME_threads_test with the label
# `threads` so that the tsan preset runs them.
function(zun_component name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc
       ${CMAKE_CURRENT_SOURCE_DIR}/detail/*.cc)
  zun_library(${name} SOURCES ${srcs} DEPS ${ARG_DEPS})
  zun_folder_tests(${name} ${CMAKE_CURRENT_SOURCE_DIR} DEPS ${name} ${ARG_TEST_DEPS})
endfunction()

# zun_folder_tests(NAME DIR [DEPS ...]): the tests of one folder, DIR/tests,
# as zun_component builds them: NAME_test and NAME_threads_test (label
# `threads`), each with the folder's tests/*_support.cc.
function(zun_folder_tests name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/tests/*_test.cc)
  set(thread_tests ${tests})
  list(FILTER thread_tests INCLUDE REGEX "_threads_test\\.cc$")
  list(FILTER tests EXCLUDE REGEX "_threads_test\\.cc$")
  file(GLOB helpers CONFIGURE_DEPENDS ${dir}/tests/*_support.cc)
  if(tests)
    zun_test(${name}_test SOURCES ${tests} ${helpers} DEPS ${ARG_DEPS})
  endif()
  if(thread_tests)
    zun_test(${name}_threads_test SOURCES ${thread_tests} ${helpers} DEPS ${ARG_DEPS}
             LABELS threads)
  endif()
endfunction()
