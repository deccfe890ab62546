# Build-wide settings shared by every deliverable and test.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 11)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

option(KX_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(KX_TSAN "Build with ThreadSanitizer (not together with KX_SANITIZE)" OFF)
option(KX_TESTS "Build the unit tests" ON)
option(KX_BENCHMARKS "Build the benchmarks" OFF)
option(KX_FUZZ "Link the fuzz targets with libFuzzer (clang only)" OFF)
option(KX_WERROR "Warnings are errors (CI)" OFF)
set(KX_TEST_PROGRAMS "" CACHE STRING "Only these test programs (a list; empty: all)")

# ccache, when present, shares its results between clones at different paths: paths below the
# source root are hashed relative to it, the working directory is not hashed, and the debug
# information and __FILE__ name sources relative to the root.
find_program(KX_CCACHE ccache)
if(KX_CCACHE)
  set(kx_launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1
      ${KX_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${kx_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${kx_launcher})
endif()
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)

# Single-precision results are pinned: no contraction into FMA, never fast-math.
add_compile_options(-Wall -Wextra -Wno-unused-parameter -ffp-contract=off -fno-fast-math)
# GCC 12 reports false -Wrestrict overlaps inside std::string concatenation at -O2/-O3
# (GCC bug 105651).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict>)
endif()

if(KX_WERROR)
  add_compile_options(-Werror -Wshadow -Wimplicit-fallthrough
                      $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor> $<$<COMPILE_LANGUAGE:CXX>:-Woverloaded-virtual>)
endif()

if(KX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # Its executables are not position independent: a sanitized program as a PIE carries some
  # 300,000 relative relocations, which the loader applies at each of the test run's thousands
  # of starts (a third of a short case's time).
  add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>")
endif()

if(KX_TSAN)
  if(KX_SANITIZE)
    message(FATAL_ERROR "KX_TSAN and KX_SANITIZE exclude each other")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Sanitizer builds keep line tables only by default: reports still name file and line, inlined
# frames included, and compiles and links take far less than with full debug information.
set(KX_SANITIZER_DEBUG_INFO -g1 CACHE STRING "Debug information of the sanitizer builds (-g for a debugger)")
if(KX_SANITIZE OR KX_TSAN)
  add_compile_options(${KX_SANITIZER_DEBUG_INFO})
endif()

# mold, else lld, where the compiler accepts it: the test build links over a hundred programs,
# which GNU ld links several times slower. Not in the fuzz build: there the ifunc resolver of a
# target_clones function (libCalvex's flicker decimation) is instrumented for coverage and calls
# libFuzzer's hooks through the PLT; mold puts its IRELATIVE relocation before the PLT's (GNU ld
# after them), so the loader runs it through unrelocated entries and the program crashes (with
# lld too).
include(CheckLinkerFlag)
if(NOT KX_FUZZ)
  foreach(kx_linker mold lld)
    check_linker_flag(CXX -fuse-ld=${kx_linker} KX_HAVE_LD_${kx_linker})
    if(KX_HAVE_LD_${kx_linker})
      add_link_options(-fuse-ld=${kx_linker})
      if(kx_linker STREQUAL "mold")
        # mold before 2.4 may begin the range made read-only after relocation at a thread-local
        # block that lies a few bytes short of the writable segment's page; the loader then
        # refuses the program ("cannot apply additional memory protection after relocation").
        # Segments that begin on a page of their own keep that range inside the segment.
        add_link_options(-Wl,-z,separate-loadable-segments)
      endif()
      break()
    endif()
  endforeach()
endif()

if(KX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KX_FUZZ needs clang (libFuzzer)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

find_package(Threads REQUIRED)

if(KX_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(KX_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()

# Tests keep their temporary folders on tmpfs where the machine has one: disk-backed folders
# make every fsync a disk write. A TMPDIR of the caller's is left alone.
set(kx_test_tmpdir "")
if(NOT DEFINED ENV{TMPDIR} AND IS_DIRECTORY /dev/shm)
  execute_process(COMMAND stat -f -c %T /dev/shm OUTPUT_VARIABLE kx_shm_type
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(kx_shm_type STREQUAL "tmpfs")
    set(kx_test_tmpdir /dev/shm)
  endif()
endif()
set(KX_TEST_TMPDIR "${kx_test_tmpdir}" CACHE PATH "TMPDIR of the tests (empty: inherited)")

# Time-outs in seconds by label: a hang ends in time, a slow machine still passes.
#   unit         the default
#   peer         cases that start programs (peers, fakes, the programs themselves)
#   integration  several modules working together in one process
#   e2e          the built programs driven end to end
#   slow         reference computations over long signals
set(KX_TEST_TIMEOUT_unit 120)
set(KX_TEST_TIMEOUT_peer 180)
set(KX_TEST_TIMEOUT_integration 300)
set(KX_TEST_TIMEOUT_e2e 300)
set(KX_TEST_TIMEOUT_slow 900)
# ThreadSanitizer runs programs several times slower than the AddressSanitizer build they were
# set for (a fast-pace run of 35 simulated minutes takes 290 s on a loaded machine).
if(KX_TSAN)
  foreach(label unit peer integration e2e slow)
    math(EXPR KX_TEST_TIMEOUT_${label} "${KX_TEST_TIMEOUT_${label}} * 3")
  endforeach()
endif()

# kx_path_definitions(<target> <PRIVATE|PUBLIC|INTERFACE> <NAME="value"...>)
# Compile definitions; those whose value names a file of the build or source tree (an absolute
# path below a root, or "$<TARGET_FILE:t>") expand to a call that resolves it when the program
# runs (tree_paths.h), so that no compiled file depends on where the tree lies and a clone at
# another path hits the compiler cache.
function(kx_path_definitions target scope)
  set(definitions "")
  set(resolved OFF)
  foreach(definition IN LISTS ARGN)
    if(definition MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=\"(.*)\"$")
      set(name ${CMAKE_MATCH_1})
      set(value ${CMAKE_MATCH_2})
      # The build tree may lie inside the source tree: it is tried first.
      string(FIND "${value}/" "${PROJECT_BINARY_DIR}/" inBuild)
      string(FIND "${value}/" "${PROJECT_SOURCE_DIR}/" inSource)
      if(value MATCHES "^\\$<TARGET_FILE:[^>]+>$")
        set(definition "${name}=kx::tree::BuildPath(\"$<PATH:RELATIVE_PATH,${value},${PROJECT_BINARY_DIR}>\")")
        set(resolved ON)
      elseif(inBuild EQUAL 0 OR inSource EQUAL 0)
        if(inBuild EQUAL 0)
          set(root ${PROJECT_BINARY_DIR})
          set(function BuildPath)
        else()
          set(root ${PROJECT_SOURCE_DIR})
          set(function SourcePath)
        endif()
        string(LENGTH "${root}/" length)
        string(SUBSTRING "${value}/" ${length} -1 relative)
        string(REGEX REPLACE "/$" "" relative "${relative}")
        set(definition "${name}=kx::tree::${function}(\"${relative}\")")
        set(resolved ON)
      endif()
    endif()
    list(APPEND definitions "${definition}")
  endforeach()
  target_compile_definitions(${target} ${scope} ${definitions})
  if(resolved)
    target_link_libraries(${target} ${scope} kx_tree_paths)
  endif()
endfunction()

# An executable of the tests or benchmarks with its private include folders, definitions and
# the targets it needs built first.
function(kx_add_program name sources includes definitions depends)
  add_executable(${name} ${sources})
  if(includes)
    target_include_directories(${name} PRIVATE ${includes})
  endif()
  if(definitions)
    kx_path_definitions(${name} PRIVATE ${definitions})
  endif()
  if(depends)
    add_dependencies(${name} ${depends})
  endif()
endfunction()

# gtest_discover_tests for the cases `filter` selects, with the label's time-out. The time-out is
# also the cost, so that a first run (no timings yet) starts the long labels first.
function(kx_discover_cases name filter label)
  set(properties TIMEOUT ${KX_TEST_TIMEOUT_${label}} COST ${KX_TEST_TIMEOUT_${label}} LABELS ${label})
  if(KX_TEST_TMPDIR)
    list(APPEND properties ENVIRONMENT "TMPDIR=${KX_TEST_TMPDIR}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${filter}" PROPERTIES ${properties})
endfunction()

# kx_add_test(<name> SOURCES <files...> LIBS <targets...>
#             [INCLUDES <folders...>] [DEFINITIONS <NAME=value...>] [DEPENDS <targets...>]
#             [LABELS peer|integration|e2e|slow] [PEER_CASES <gtest filter>]
#             [TSAN_SKIPS <gtest filter>])
# One GoogleTest executable; each test case becomes a CTest test with one label (unit unless
# LABELS names another) and that label's time-out. LABELS applies to every case;
# PEER_CASES labels only the cases it selects "peer" (the others stay unit tests). TSAN_SKIPS
# names long runs that the ThreadSanitizer build leaves to the other builds: the program's
# shorter cases drive the same threads. DEPENDS names programs the tests start, built before
# the tests. Each run of the program keeps its temporary files in a folder of its own
# (kx_test_process_folder). Nothing happens when tests are off, so the callers never name a
# test target themselves.
function(kx_add_test name)
  if(NOT KX_TESTS OR (KX_TEST_PROGRAMS AND NOT name IN_LIST KX_TEST_PROGRAMS))
    return()
  endif()
  cmake_parse_arguments(T "" "LABELS;PEER_CASES;TSAN_SKIPS" "SOURCES;LIBS;INCLUDES;DEFINITIONS;DEPENDS" ${ARGN})
  if(T_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kx_add_test(${name}): unknown arguments ${T_UNPARSED_ARGUMENTS}")
  endif()
  # Another module's test support is linked (a library of its tests folder), never compiled in
  # or included from there.
  foreach(path IN LISTS T_SOURCES T_INCLUDES)
    cmake_path(ABSOLUTE_PATH path BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE absolute)
    if(absolute MATCHES "^(.*)/tests(/|$)")
      string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${CMAKE_MATCH_1}/" at)
      if(NOT at EQUAL 0)
        message(FATAL_ERROR "kx_add_test(${name}): ${path} lies in another module's tests folder; link its test support library")
      endif()
    endif()
  endforeach()
  kx_add_program(${name} "${T_SOURCES}" "${T_INCLUDES}" "${T_DEFINITIONS}" "${T_DEPENDS}")
  target_link_libraries(${name} PRIVATE ${T_LIBS} kx_test_process_folder GTest::gtest GTest::gmock GTest::gtest_main
                                              Threads::Threads)
  # The test files themselves compile at -Og: the framework's macros and fixtures build two to
  # three times faster than at -O2, and the code under test keeps its configuration's level.
  # They compile a few to a unit: the framework's headers and the fixtures are most of each
  # file's time, and a unit reads them once.
  target_compile_options(${name} PRIVATE -Og)
  # Nor are they instrumented for undefined behaviour, which takes half of what is left: the
  # libraries under test are, and AddressSanitizer covers the test files as well.
  if(KX_SANITIZE)
    target_compile_options(${name} PRIVATE -fno-sanitize=undefined)
  endif()
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON)
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if(NOT DEFINED KX_TEST_TIMEOUT_${T_LABELS})
    message(FATAL_ERROR "kx_add_test(${name}): unknown label ${T_LABELS}")
  endif()
  set(peers "")
  set(others "*")
  if(T_PEER_CASES)
    set(peers "${T_PEER_CASES}")
    set(others "-${T_PEER_CASES}")
  endif()
  if(KX_TSAN AND T_TSAN_SKIPS)
    string(APPEND peers "-${T_TSAN_SKIPS}")
    if(T_PEER_CASES)
      string(APPEND others ":${T_TSAN_SKIPS}")
    else()
      string(APPEND others "-${T_TSAN_SKIPS}")
    endif()
  endif()
  kx_discover_cases(${name} "${others}" ${T_LABELS})
  if(T_PEER_CASES)
    kx_discover_cases(${name} "${peers}" peer)
  endif()
  set_property(GLOBAL APPEND PROPERTY KX_TEST_PROGRAM_LIST "${name}=${T_LABELS}")
endfunction()

# kx_add_benchmark(<name> SOURCES <files...> LIBS <targets...> [INCLUDES <folders...>]
#                  [DEFINITIONS <NAME=value...>])
function(kx_add_benchmark name)
  if(NOT KX_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS;INCLUDES;DEFINITIONS" ${ARGN})
  if(B_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kx_add_benchmark(${name}): unknown arguments ${B_UNPARSED_ARGUMENTS}")
  endif()
  kx_add_program(${name} "${B_SOURCES}" "${B_INCLUDES}" "${B_DEFINITIONS}" "")
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# kx_add_fuzz(<name> SOURCES <files...> LIBS <targets...> CORPUS <folder>)
# A fuzz target: its sources define LLVMFuzzerTestOneInput. With KX_FUZZ it is a libFuzzer
# program (scripts/fuzz.sh); in the test build a replay driver runs it over every file of the
# corpus as one CTest test labelled "fuzz".
function(kx_add_fuzz name)
  if((NOT KX_TESTS AND NOT KX_FUZZ) OR (KX_TEST_PROGRAMS AND NOT name IN_LIST KX_TEST_PROGRAMS))
    return()
  endif()
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/${F_CORPUS})
  if(KX_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${name} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/platform/ce/tests/support/fuzz_replay.cpp)
    add_test(NAME ${name} COMMAND ${name} ${corpus})
    set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 120)
  endif()
  target_link_libraries(${name} PRIVATE ${F_LIBS} kxce_test_support Threads::Threads)
  set_property(GLOBAL APPEND PROPERTY KX_FUZZ_TARGETS "${name}=${corpus}")
endfunction()

# kx_add_export_check(<namespaces> <targets...>)
# A test that fails when one of the shared libraries exports a symbol of the namespaces (the
# platform layer they link privately), and a test that the check catches the platform library
# itself, which exports them.
function(kx_add_export_check namespaces)
  if(NOT KX_TESTS OR KX_TEST_PROGRAMS)
    return()
  endif()
  set(files "")
  foreach(target IN LISTS ARGN)
    list(APPEND files $<TARGET_FILE:${target}>)
  endforeach()
  set(check ${PROJECT_SOURCE_DIR}/cmake/check_exports.sh)
  add_test(NAME exported_symbols COMMAND ${check} ${namespaces} ${files})
  add_test(NAME exported_symbols_catch_platform COMMAND ${check} ${namespaces} $<TARGET_FILE:kxce>)
  set_tests_properties(exported_symbols exported_symbols_catch_platform PROPERTIES
                       LABELS unit TIMEOUT ${KX_TEST_TIMEOUT_unit})
  set_tests_properties(exported_symbols_catch_platform PROPERTIES WILL_FAIL TRUE)
endfunction()

# Writes two lists in the build folder (called once at the end of the top CMakeLists.txt):
# fuzz_targets.txt, "<program> <corpus>" for each fuzz target, and test_programs.txt,
# "<program> <label>" for each test program.
function(kx_write_program_lists)
  get_property(targets GLOBAL PROPERTY KX_FUZZ_TARGETS)
  set(lines "")
  foreach(entry IN LISTS targets)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 name)
    list(GET pair 1 corpus)
    string(APPEND lines "$<TARGET_FILE:${name}> ${corpus}\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz_targets.txt CONTENT "${lines}")
  get_property(programs GLOBAL PROPERTY KX_TEST_PROGRAM_LIST)
  set(lines "")
  foreach(entry IN LISTS programs)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 name)
    list(GET pair 1 label)
    string(APPEND lines "$<TARGET_FILE:${name}> ${label}\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/test_programs.txt CONTENT "${lines}")
endfunction()
