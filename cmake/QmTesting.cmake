# The test tree is most of a clean build: about 240 test files and 35 benchmarks, linking their
# folders' libraries.
# What makes them cheap without changing what they test:
# - the test files of a folder that build alike compiled in groups, one program per group from a
#   source that includes them (qm_test_groups): a window test file spends most of its compile
#   instantiating the same GoogleTest, standard and Qt templates, once per group instead of once
#   per file, and a group links once. QM_TEST_GROUPS=OFF builds one program per file;
# - line tables only (-g1) in the test sources: enough for backtraces and sanitizer reports;
# - outside the sanitizer build, no debug information in the test programs at all (the libraries'
#   would be copied into every program: about 100 MB and most of the link each);
# - lld, single-threaded (make runs the links side by side), where it is installed;
# - one precompiled header per Qt folder for its test programs (tests/QmTestPrecompiled.h),
#   compiled once;
# - the test programs' own sources (those under tests/ of <folder>_test_*, <folder>_xvfb_* and the
#   groups) without optimisation (-O0): a test file compiles in about half the time, and what it
#   tests (the libraries and programs, and the tree's sources a test builds in) is built as it ships.
#   Benchmarks, the programs they measure against and the fuzz programs keep the optimisation.
# QM_TEST_FULL_DEBUG=ON builds them as the programs are, for a debugger.
option(QM_TEST_FULL_DEBUG "Full debug information in test and benchmark programs" OFF)
option(QM_TEST_O0 "Test programs' own sources compiled without optimisation" ON)
option(QM_TEST_PCH "One precompiled header per Qt test folder" ON)
option(QM_TEST_GROUPS "Test files of a folder that build alike compiled as one program per group" ON)
# CI runs no benchmark: its clean clone leaves them out (.ci/run), a third of its test programs'
# compile time; a developer's build/ has them.
option(QM_BENCHMARKS "Build the Google Benchmark programs (tests/<folder>/bench_*.cpp)" ON)
set(QM_TEST_GROUP_SIZE 8 CACHE STRING "About how many test files one grouped test program holds")
# The slowest tests (whole Batch Wizard runs against slow test servers) need about 30 s on a loaded
# two-core machine.
set(QM_TEST_TIMEOUT 300 CACHE STRING "Seconds one test may run before CTest fails it as hung")
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" QM_LINKER_LLD)

# qm_light_test_program(<target>): the lighter build of one test, benchmark or helper program.
function(qm_light_test_program target)
  if(NOT QM_TEST_FULL_DEBUG)
    target_compile_options(${target} PRIVATE -g1)
    if(NOT QM_SANITIZE AND NOT QM_FUZZ)
      target_link_options(${target} PRIVATE -Wl,--strip-debug)
    endif()
  endif()
  # A program built as qmvcmd is (qm_lean_start) keeps qmvcmd's linker.
  get_target_property(link_options ${target} LINK_OPTIONS)
  if(QM_LINKER_LLD AND NOT link_options MATCHES "pack-relative-relocs")
    target_link_options(${target} PRIVATE -fuse-ld=lld -Wl,--threads=1)
  endif()
endfunction()

# qm_links_qt(<out> <libraries...>): whether Qt is among the libraries or what they bring to the
# compilation (Qt compiles position-independent code, -fPIC, which a precompiled header must match).
function(qm_links_qt out)
  set(pending ${ARGN})
  set(seen)
  set(result FALSE)
  while(pending)
    list(POP_FRONT pending lib)
    if(lib IN_LIST seen OR lib MATCHES "^\\$<LINK_ONLY:")
      continue()
    endif()
    list(APPEND seen ${lib})
    if(lib MATCHES "^Qt6?::")
      set(result TRUE)
      break()
    endif()
    if(TARGET ${lib})
      get_target_property(interface ${lib} INTERFACE_LINK_LIBRARIES)
      if(interface)
        list(APPEND pending ${interface})
      endif()
    endif()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# qm_path_definitions(<target> <uses the precompiled header>): the definitions of <target> that
# name a path of the tree or of the build (NAME="<path>": the folder of a test's fixtures, a built
# program), and those its libraries hand down in their QM_PATH_DEFINITIONS property
# (qxe_engine_paths), leave its compile commands: those would differ from clone to clone, and no
# compilation of a fresh clone would be taken from the machine's ccache (scripts/build-env). NAME
# becomes qm_test_path("NAME") (tests/QmTestPaths.h), the same string, held by a source generated
# for the target; the sources use it as before (as a const char*, not pasted to another literal).
function(qm_path_definitions target uses_pch)
  get_target_property(defs ${target} COMPILE_DEFINITIONS)
  if(NOT defs)
    set(defs)
  endif()
  set(kept)
  set(paths)
  foreach(def IN LISTS defs)
    set(value)
    if(def MATCHES "^[A-Za-z_][A-Za-z0-9_]*=\"(.*)\"$")
      set(value "${CMAKE_MATCH_1}")
    endif()
    string(FIND "${value}" "${CMAKE_SOURCE_DIR}/" in_tree)
    string(FIND "${value}" "${CMAKE_BINARY_DIR}/" in_build)
    string(FIND "${value}" "$<TARGET_FILE:" built)
    if(value STREQUAL CMAKE_SOURCE_DIR OR in_tree EQUAL 0 OR in_build EQUAL 0 OR built EQUAL 0)
      list(APPEND paths "${def}")
    else()
      list(APPEND kept "${def}")
    endif()
  endforeach()
  get_target_property(pending ${target} LINK_LIBRARIES)
  set(seen)
  while(pending)
    list(POP_FRONT pending lib)
    if(NOT TARGET "${lib}" OR lib IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${lib})
    get_target_property(handed ${lib} QM_PATH_DEFINITIONS)
    if(handed)
      list(APPEND paths ${handed})
    endif()
    get_target_property(interface ${lib} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND pending ${interface})
    endif()
  endwhile()
  if(NOT paths)
    return()
  endif()
  list(REMOVE_DUPLICATES paths)
  set(content "// The paths of ${target} (qm_path_definitions in cmake/QmTesting.cmake).\n")
  string(APPEND content "#include <cstring>\n\nextern \"C\" const char* qm_test_path(const char* name)\n{\n")
  foreach(def IN LISTS paths)
    string(REGEX MATCH "^([A-Za-z_][A-Za-z0-9_]*)=\"(.*)\"$" matched "${def}")
    string(APPEND content "  if (std::strcmp(name, \"${CMAKE_MATCH_1}\") == 0)\n    return \"${CMAKE_MATCH_2}\";\n")
    list(APPEND kept "${CMAKE_MATCH_1}=qm_test_path(\"${CMAKE_MATCH_1}\")")
  endforeach()
  string(APPEND content "  return nullptr;\n}\n")
  set(source ${CMAKE_CURRENT_BINARY_DIR}/qm_paths/${target}.cpp)
  file(GENERATE OUTPUT ${source} CONTENT "${content}")
  target_sources(${target} PRIVATE ${source})
  set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  set_target_properties(${target} PROPERTIES COMPILE_DEFINITIONS "${kept}")
  set(include "SHELL:-include ${CMAKE_SOURCE_DIR}/tests/QmTestPaths.h")
  if(uses_pch)
    # The precompiled header brings the declaration to the test file; the other sources get it so.
    get_target_property(sources ${target} SOURCES)
    get_target_property(own ${target} QM_TEST_SOURCE)
    list(REMOVE_ITEM sources ${own} ${source})
    if(sources)
      set_property(SOURCE ${sources} APPEND PROPERTY COMPILE_OPTIONS "${include}")
    endif()
  else()
    target_compile_options(${target} PRIVATE "${include}")
  endif()
endfunction()

# qm_unoptimised_test_sources(<target>): the sources of test program <target> that belong to the
# test tree (tests/) are compiled without optimisation; those it borrows from the tree (an engine
# source built into its test) are compiled as in their own folder. A source's options come after
# the build type's -O2 or -O1 on the command line, so -O0 wins.
function(qm_unoptimised_test_sources target)
  get_target_property(sources ${target} SOURCES)
  foreach(src IN LISTS sources)
    if(src MATCHES "^\\$<")
      continue()
    endif()
    get_filename_component(path ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    string(FIND "${path}" "${CMAKE_SOURCE_DIR}/tests/" in_tests)
    if(in_tests EQUAL 0)
      get_source_file_property(options ${src} COMPILE_OPTIONS)
      if(NOT "-O0" IN_LIST options)
        set_property(SOURCE ${src} APPEND PROPERTY COMPILE_OPTIONS -O0)
      endif()
    endif()
  endforeach()
endfunction()

# Run at the end of tests/<folder>/CMakeLists.txt, when every program of the folder and what that
# file adds to it are known: each program is built lighter, keeps the paths out of its compile
# commands, and the test and benchmark programs share the folder's precompiled header. Sources a
# program borrows from the tree (target_sources) are compiled without it, as they are in their own
# folder.
function(qm_finish_folder_tests folder)
  get_property(test_targets DIRECTORY PROPERTY QM_FOLDER_TEST_TARGETS)
  get_property(alone DIRECTORY PROPERTY QM_FOLDER_TESTS_ALONE)
  set(programs ${test_targets})
  if(QM_TEST_GROUPS)
    qm_test_groups(${folder} programs "${test_targets}" "${alone}")
  endif()
  # A hang fails the test by its name instead of stalling the run: each test gets about ten times
  # what the slowest of the folder needs on a loaded machine (a folder may set its own limit before
  # this call: set(QM_FOLDER_TEST_TIMEOUT <seconds>)).
  if(NOT DEFINED QM_FOLDER_TEST_TIMEOUT)
    set(QM_FOLDER_TEST_TIMEOUT ${QM_TEST_TIMEOUT})
  endif()
  foreach(target IN LISTS programs)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${folder} ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${QM_FOLDER_TEST_TIMEOUT})
  endforeach()
  get_property(others DIRECTORY PROPERTY QM_FOLDER_OTHER_TARGETS)
  if(programs OR others)
    add_custom_target(tests_${folder} DEPENDS ${programs} ${others})
  endif()
  # Qt Test hands every program linking it its source and build folders (for QFINDTESTDATA, which
  # no test here uses): out of the compile commands too, for the same reason as the paths below.
  if(TARGET Qt6::Test)
    get_target_property(qt_test_definitions Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
    list(FILTER qt_test_definitions EXCLUDE REGEX "^QT_TESTCASE_(BUILD|SOURCE)DIR=")
    set_property(TARGET Qt6::Test PROPERTY INTERFACE_COMPILE_DEFINITIONS ${qt_test_definitions})
  endif()
  get_property(targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  set(executables)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      qm_light_test_program(${target})
      list(APPEND executables ${target})
      if(QM_TEST_O0 AND target MATCHES "^${folder}_(test|xvfb)_")
        qm_unoptimised_test_sources(${target})
      endif()
    endif()
  endforeach()
  set(pch_taken)
  if(TARGET ${folder}_test_pch)
    qm_share_test_pch(${folder} pch_taken)
  endif()
  foreach(target IN LISTS executables)
    if(target IN_LIST pch_taken)
      qm_path_definitions(${target} TRUE)
    else()
      qm_path_definitions(${target} FALSE)
    endif()
  endforeach()
endfunction()

# qm_test_groups(<folder> <out programs> <test targets> <alone>): the test files of <folder> that
# build alike compiled in groups, one program <folder>_group_<first file's Name> per group from a
# generated source holding only `#include "tests/<folder>/test_<Name>.cpp"` lines (found through
# -iquote at the top of the tree, so the source names no clone and a fresh clone's compilation is
# taken from the machine's ccache). Files build alike when their programs have the same libraries,
# definitions, include folders, options and dependencies, no other source, and the same kind of
# main: gtest_main, or QM_GUI_TEST_MAIN() (which a group defines empty, having the same main once).
# A file with a main of its own, a global test environment, or whatever its folder's CMakeLists.txt
# gives its program alone (a definition, a source, a library, a dependency) keeps its program, as do
# the files named in ALONE. Groups are cut by file name: a group ends after QM_TEST_GROUP_SIZE / 2
# files at a name whose hash says so, or at 3/2 QM_TEST_GROUP_SIZE files (a last group of fewer than
# half joins the one before), so a new file mostly changes only its own group. <out programs> gets the programs CTest runs; the grouped files' own programs
# are left out of the default build.
function(qm_test_groups folder out targets alone)
  set(programs)
  set(keys)
  foreach(target IN LISTS targets)
    get_target_property(src ${target} QM_TEST_SOURCE)
    get_filename_component(name ${src} NAME_WE)
    get_target_property(sources ${target} SOURCES)
    list(LENGTH sources source_count)
    file(READ ${src} text)
    set(kind)
    if(name MATCHES "_gui$")
      if(text MATCHES "\nQM_GUI_TEST_MAIN\\(\\)" AND NOT text MATCHES "int main\\(")
        set(kind gui)
      endif()
    elseif(NOT text MATCHES "int main\\(|AddGlobalTestEnvironment")
      set(kind plain)
    endif()
    if(NOT kind OR source_count GREATER 1 OR name IN_LIST alone)
      list(APPEND programs ${target})
      continue()
    endif()
    set(key ${kind})
    foreach(property LINK_LIBRARIES COMPILE_DEFINITIONS INCLUDE_DIRECTORIES COMPILE_OPTIONS
        LINK_OPTIONS MANUALLY_ADDED_DEPENDENCIES CXX_COMPILER_LAUNCHER)
      get_target_property(value ${target} ${property})
      string(APPEND key "|${value}")
    endforeach()
    string(MD5 key_hash "${key}")
    if(NOT key_hash IN_LIST keys)
      list(APPEND keys ${key_hash})
      set(members_${key_hash})
    endif()
    list(APPEND members_${key_hash} ${target})
  endforeach()
  math(EXPR least "${QM_TEST_GROUP_SIZE} / 2")
  math(EXPR most "${QM_TEST_GROUP_SIZE} * 3 / 2")
  if(least LESS 1)
    set(least 1)
  endif()
  foreach(key_hash IN LISTS keys)
    # By file name (the targets are <folder>_test_<Name>).
    list(SORT members_${key_hash})
    set(groups)
    set(current)
    set(size 0)
    foreach(target IN LISTS members_${key_hash})
      string(MD5 name_hash "${target}")
      string(SUBSTRING "${name_hash}" 0 6 name_hash)
      math(EXPR cut "0x${name_hash} % ${least}")
      if(size GREATER_EQUAL most OR (size GREATER_EQUAL least AND cut EQUAL 0))
        list(APPEND groups "${current}")
        set(current)
        set(size 0)
      endif()
      string(APPEND current "${target}|")
      math(EXPR size "${size} + 1")
    endforeach()
    # A last group smaller than the least joins the one before it.
    list(LENGTH groups count)
    if(size LESS least AND count GREATER 0)
      list(POP_BACK groups last)
      string(APPEND current "${last}")
    endif()
    list(APPEND groups "${current}")
    foreach(group IN LISTS groups)
      string(REPLACE "|" ";" members "${group}")
      list(REMOVE_ITEM members "")
      list(SORT members)
      qm_test_group(${folder} group_program "${members}")
      list(APPEND programs ${group_program})
    endforeach()
  endforeach()
  list(SORT programs)
  set(${out} ${programs} PARENT_SCOPE)
endfunction()

# qm_test_group(<folder> <out program> <member targets>): one program of a group (qm_test_groups),
# built as its members are; <out program> is the program CTest runs (the member itself when alone).
function(qm_test_group folder out members)
  list(LENGTH members count)
  list(GET members 0 first)
  if(count EQUAL 1)
    set(${out} ${first} PARENT_SCOPE)
    return()
  endif()
  string(REGEX REPLACE "^${folder}_test_" "" first_name "${first}")
  set(group ${folder}_group_${first_name})
  set(content "// Test files of tests/${folder}/ built as one program (qm_test_groups, cmake/QmTesting.cmake).\n")
  set(gui FALSE)
  if(first MATCHES "_gui$")
    set(gui TRUE)
    string(APPEND content "#define QM_GUI_TEST_MAIN()\n#include \"tests/editor/GuiTestSupport.h\"\n")
  endif()
  foreach(member IN LISTS members)
    get_target_property(src ${member} QM_TEST_SOURCE)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${src})
    string(APPEND content "#include \"${relative}\"\n")
    set_target_properties(${member} PROPERTIES EXCLUDE_FROM_ALL TRUE)
  endforeach()
  if(gui)
    string(APPEND content "\nQM_GUI_TEST_PROGRAM_MAIN()\n")
  endif()
  # Written only when its text changes (as qm_unity_build's groups), so a re-configure rebuilds nothing.
  set(source ${CMAKE_CURRENT_BINARY_DIR}/qm_groups/${group}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "${content}" @ONLY)
  add_executable(${group} ${source})
  set_target_properties(${group} PROPERTIES QM_TEST_SOURCE ${source})
  foreach(property LINK_LIBRARIES COMPILE_DEFINITIONS INCLUDE_DIRECTORIES COMPILE_OPTIONS LINK_OPTIONS
      CXX_COMPILER_LAUNCHER)
    get_target_property(value ${first} ${property})
    if(value)
      set_target_properties(${group} PROPERTIES ${property} "${value}")
    endif()
  endforeach()
  # The test files are headers to GCC here: a test class built on a fixture of an unnamed namespace
  # is as local as it was in its own file.
  target_compile_options(${group} PRIVATE "SHELL:-iquote ${CMAKE_SOURCE_DIR}"
    $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  if(QM_TEST_O0)
    set_property(SOURCE ${source} APPEND PROPERTY COMPILE_OPTIONS -O0)
  endif()
  get_property(pch_users DIRECTORY PROPERTY QM_PCH_USERS)
  if(first IN_LIST pch_users)
    set_property(DIRECTORY APPEND PROPERTY QM_PCH_USERS ${group})
  endif()
  set(${out} ${group} PARENT_SCOPE)
endfunction()

# qm_share_test_pch(<folder> <out>): the folder's test and benchmark programs take its precompiled
# header where they compile as its holder does; <out> names those that do.
function(qm_share_test_pch folder out)
  set(taken)
  get_property(pch_users DIRECTORY PROPERTY QM_PCH_USERS)
  get_target_property(holder_libs ${folder}_test_pch LINK_LIBRARIES)
  qm_links_qt(holder_qt ${holder_libs})
  foreach(target IN LISTS pch_users)
    # A program that adds Qt where the folder has none compiles differently: it parses the headers.
    get_target_property(libs ${target} LINK_LIBRARIES)
    qm_links_qt(target_qt ${libs})
    if(NOT target_qt STREQUAL holder_qt)
      continue()
    endif()
    target_precompile_headers(${target} REUSE_FROM ${folder}_test_pch)
    target_compile_options(${target} PRIVATE "SHELL:-iquote ${CMAKE_SOURCE_DIR}/tests")
    list(APPEND taken ${target})
    # GCC 12 loses the standard headers' quiet through a precompiled header: it reports its own
    # std::string code (-Warray-bounds and -Wstringop-overflow false alarms).
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
    get_target_property(sources ${target} SOURCES)
    get_target_property(own ${target} QM_TEST_SOURCE)
    list(REMOVE_ITEM sources ${own})
    if(sources)
      set_source_files_properties(${sources} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
  set(${out} ${taken} PARENT_SCOPE)
endfunction()

# The holder of a folder's precompiled header: compiled with only what every program of the folder
# has (its libraries and GoogleTest; a program may add definitions, never lack one), as an
# executable is (-fPIE), or the compiler would not use the header.
function(qm_test_pch_holder folder)
  set(holder ${folder}_test_pch)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${holder}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// The precompiled header's own translation unit.\n")
  endif()
  add_library(${holder} OBJECT ${source})
  target_link_libraries(${holder} PRIVATE ${ARGN} GTest::gtest GTest::gmock)
  set_target_properties(${holder} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(${holder} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
  if(NOT QM_TEST_FULL_DEBUG)
    target_compile_options(${holder} PRIVATE -g1)
  endif()
  # Its users are test programs, compiled without optimisation (qm_finish_folder_tests): the
  # compiler takes a precompiled header only where both agree on it.
  if(QM_TEST_O0)
    target_compile_options(${holder} PRIVATE -O0)
  endif()
  # Named from tests/ (-iquote), not by their paths: CMake writes the names into the header it
  # compiles, whose hash would then differ from clone to clone (and with it every program's).
  target_precompile_headers(${holder} PRIVATE [["QmTestPrecompiled.h"]] [["QmTestPaths.h"]])
  target_compile_options(${holder} PRIVATE "SHELL:-iquote ${CMAKE_SOURCE_DIR}/tests")
  # ccache caches compilations that use a precompiled header only with these.
  if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    set(QM_PCH_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros
        ${CMAKE_CXX_COMPILER_LAUNCHER} PARENT_SCOPE)
  endif()
endfunction()

# qm_folder_sources(<out> <kind>): the <kind>_*.cpp files of the current test folder and of its
# subfolders (fixtures/ aside), sorted.
function(qm_folder_sources out kind)
  file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${kind}_*.cpp
                                    ${CMAKE_CURRENT_SOURCE_DIR}/*/${kind}_*.cpp)
  list(FILTER found EXCLUDE REGEX "/fixtures/[^/]*$")
  list(SORT found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# qm_folder_program(<target> <source>): the program of one test, benchmark or fuzz file. A file of
# a subfolder finds the folder's shared headers (EngineTestSupport.h) by name, as the folder's own
# files do; two files of one name in different subfolders would make one program name.
function(qm_folder_program target src)
  if(TARGET ${target})
    get_target_property(other ${target} SOURCES)
    message(FATAL_ERROR "${src} and ${other} make the same test program ${target}: rename one")
  endif()
  add_executable(${target} ${src})
  get_filename_component(dir ${src} DIRECTORY)
  if(NOT dir STREQUAL CMAKE_CURRENT_SOURCE_DIR)
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
endfunction()

# qm_folder_tests(<folder> LIBS <libs...> [ALONE <test file names...>])
# Every tests/<folder>/test_*.cpp becomes a GoogleTest program <folder>_test_<Name>, labelled
# <folder>; a test_*_gui.cpp brings its own main (QM_GUI_TEST_MAIN() of tests/editor/GuiTestSupport.h
# where it is the usual one, which sets up QApplication) and is linked without gtest_main. With
# QM_TEST_GROUPS, CTest runs the files that build alike from grouped programs instead
# (qm_test_groups); the per-file programs stay buildable by name. ALONE names files (test_<Name>)
# kept in programs of their own. Every bench_*.cpp becomes a Google Benchmark
# program that CTest does not run; with QM_FUZZ (a clang build made by scripts/fuzz) every fuzz_*.cpp
# becomes a libFuzzer program <folder>_fuzz_<Name>, linked with FUZZ_LIBS when given (else LIBS).
# Tests find their fixtures through QM_TEST_DATA (the folder itself).
# These files may also sit one subfolder down (tests/engine/<room>/, as the engine's rooms; fixtures/
# aside): their programs are named as the folder's own, take its fixtures and find its shared
# headers by name.
function(qm_folder_tests folder)
  cmake_parse_arguments(ARG "" "" "LIBS;FUZZ_LIBS;ALONE" ${ARGN})
  qm_folder_sources(tests test)
  qm_folder_sources(benches bench)
  set(all_targets)
  set(pch_users)
  # Only the folders whose libraries bring Qt gain much from a precompiled header (a window test
  # compiles in half the time; a test of the other folders would save a fifth).
  if(QM_TEST_PCH AND tests)
    qm_links_qt(folder_qt ${ARG_LIBS})
    if(folder_qt)
      qm_test_pch_holder(${folder} ${ARG_LIBS})
    endif()
  endif()
  foreach(src IN LISTS tests)
    get_filename_component(name ${src} NAME_WE)
    set(target ${folder}_${name})
    qm_folder_program(${target} ${src})
    set_target_properties(${target} PROPERTIES QM_TEST_SOURCE ${src})
    list(APPEND pch_users ${target})
    if(name MATCHES "_gui$")
      # A widget test (test_*_gui.cpp) brings its own main, which sets up the QApplication.
      target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
    else()
      target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    endif()
    target_compile_definitions(${target} PRIVATE QM_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND all_targets ${target})
  endforeach()
  set_property(DIRECTORY PROPERTY QM_FOLDER_TEST_TARGETS ${all_targets})
  set_property(DIRECTORY PROPERTY QM_FOLDER_TESTS_ALONE ${ARG_ALONE})
  set(other_targets)
  if(benchmark_FOUND AND QM_BENCHMARKS AND NOT QM_SANITIZE)
    foreach(src IN LISTS benches)
      get_filename_component(name ${src} NAME_WE)
      set(target ${folder}_${name})
      qm_folder_program(${target} ${src})
      list(APPEND other_targets ${target})
      target_link_libraries(${target} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
      target_compile_definitions(${target} PRIVATE QM_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}")
    endforeach()
  endif()
  if(QM_FUZZ)
    qm_folder_sources(fuzzers fuzz)
    foreach(src IN LISTS fuzzers)
      get_filename_component(name ${src} NAME_WE)
      qm_folder_program(${folder}_${name} ${src})
      if(ARG_FUZZ_LIBS)
        target_link_libraries(${folder}_${name} PRIVATE ${ARG_FUZZ_LIBS})
      else()
        target_link_libraries(${folder}_${name} PRIVATE ${ARG_LIBS})
      endif()
      target_link_options(${folder}_${name} PRIVATE -fsanitize=fuzzer)
    endforeach()
  endif()
  set_property(DIRECTORY APPEND PROPERTY QM_PCH_USERS ${pch_users})
  if(QM_PCH_LAUNCHER AND TARGET ${folder}_test_pch)
    foreach(target ${folder}_test_pch ${pch_users})
      set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "${QM_PCH_LAUNCHER}")
    endforeach()
  endif()
  set_property(DIRECTORY PROPERTY QM_FOLDER_OTHER_TARGETS ${other_targets})
  cmake_language(EVAL CODE "cmake_language(DEFER CALL qm_finish_folder_tests [[${folder}]])")
endfunction()
