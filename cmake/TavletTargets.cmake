# Nearly every source reaches the JSON library and fmt through its own headers,
# and parsing them is a third or more of each file's compile time. Each group
# of targets that compiles alike (the libraries; the tests) parses them once,
# in a precompiled header made by the group's first target and reused by the
# others. What compiles with Qt's flags keeps its own parsing.
set(TAVLET_PRECOMPILED <nlohmann/json.hpp> <fmt/format.h> <filesystem> <functional> <map> <string> <vector>)
function(tavlet_share_precompiled name group)
  # The sound and PipeWire libraries' flags define _REENTRANT (a no-op with
  # glibc); defined everywhere, it no longer tells targets' headers apart.
  target_compile_definitions(${name} PRIVATE _REENTRANT)
  get_property(first GLOBAL PROPERTY TAVLET_PCH_${group})
  if(first)
    target_precompile_headers(${name} REUSE_FROM ${first})
  else()
    target_precompile_headers(${name} PRIVATE ${TAVLET_PRECOMPILED} ${ARGN})
    set_property(GLOBAL PROPERTY TAVLET_PCH_${group} ${name})
  endif()
endfunction()

# One static library per subsystem folder: every .cpp in the folder (and, for
# folders with an OS layer, in its linux/ subfolder) belongs to it, so adding a
# file needs no edit here.
function(tavlet_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/linux/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(NOT name STREQUAL "tavlet_host")
    tavlet_share_precompiled(${name} libraries)
  endif()
endfunction()

# One test executable per tests/ subfolder; every *_test.cpp in it is a part.
# SERIAL: the tests measure real time (recordings against the clock) or share
# the X display's input, so none of them runs beside any other test.
# ENCODES: each test runs FFmpeg encoders that keep two cores busy; ctest
# counts them as two processors, so that on a two-core machine two such tests
# do not run at once, each at half speed.
# A test's bound is for a hang, not for speed: the longest test takes under a
# minute and a half on a loaded machine, and two busy cores may take several
# times that.
function(tavlet_test name)
  cmake_parse_arguments(ARG "SERIAL;ENCODES" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE TAVLET_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # The tests' own sources are half the build's compile time, nearly all of it
  # optimising and describing gtest's and the JSON library's templates; at -Og
  # with line tables they compile in under half the time and still give lines
  # in a backtrace. The code under test keeps the build's flags.
  target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo>:-Og -g1>)
  if(NOT ARG_DEPS MATCHES "Qt6::|tavlet_host")
    tavlet_share_precompiled(${name} tests <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  set(properties TIMEOUT 900)
  if(ARG_SERIAL)
    list(APPEND properties RUN_SERIAL TRUE)
  endif()
  if(ARG_ENCODES)
    list(APPEND properties PROCESSORS 2)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()
