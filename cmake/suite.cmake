# Helpers shared by every library of the tree.

# ThreadSanitizer copies of libraries and their race tests (suite_library TSAN, suite_tsan_test)
# are built with GCC when no sanitizer is configured for the whole build.
if(NOT SANITIZE_THREAD AND NOT SANITIZE_ADDRESS AND NOT FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
   AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  set(SUITE_TSAN_COPIES ON)
else()
  set(SUITE_TSAN_COPIES OFF)
endif()

# suite_library(<name> SOURCES ... [PUBLIC_INCLUDE dirs...] [LINK libs...] [PRIVATE_LINK libs...]
#               [OBJECTS] [MODULE] [TSAN])
# A shared library (a module with MODULE) with hidden visibility; <NAME>_BUILD is defined while it is compiled,
# so that its export macro marks the symbols it exports.  Internal-error reports name their
# source by its path in the tree ("pgm/fandle/fandle_flash_ini.cpp") in every build folder.
#
# OBJECTS: the sources are compiled once, into the object library <name>_objects, and the
#   shared library is made of those objects.  White-box tests link <name>_objects (with
#   suite_test) and so reach the library's internal functions and headers: the object
#   library carries the definition, the include folders (the source folder privately for
#   the library, publicly for the tests) and the links.
# MODULE: a plug-in that its host loads at run time rather than links: a module library, which
#   nothing links.  With OBJECTS it is made of the object library's objects, which the
#   white-box tests link instead.
# TSAN: a copy of the library's objects built with ThreadSanitizer, the object library
#   <name>_tsan, which race tests (suite_tsan_test) link as white-box tests link
#   <name>_objects.  Built only when SUITE_TSAN_COPIES is on and a race test links it; the base
#   libraries it links stay as they are.
# Every library declared here is a candidate for installation (suite_install_package): its
# public include folders are those its exported headers are read from, its LINK libraries those
# its exported headers need, and an installed library finds the others beside itself.
#
# The sources of each of these targets are compiled in batches of SUITE_LIBRARY_UNITY_BATCH (see
# suite_unity_batches).
function(suite_library name)
  cmake_parse_arguments(ARG "OBJECTS;MODULE;TSAN" "" "SOURCES;PUBLIC_INCLUDE;LINK;PRIVATE_LINK" ${ARGN})
  string(TOUPPER ${name} upper)
  if(ARG_MODULE)
    set(kind MODULE)
  else()
    set(kind SHARED)
  endif()
  set_property(GLOBAL APPEND PROPERTY SUITE_LIBRARIES ${name})
  if(ARG_OBJECTS)
    add_library(${name}_objects OBJECT ${ARG_SOURCES})
    suite_library_setup(${name}_objects ${upper} PUBLIC "${ARG_PUBLIC_INCLUDE}" "${ARG_LINK}" "${ARG_PRIVATE_LINK}")
    # What white-box tests need besides the exported headers: the source folder's headers.
    target_include_directories(${name}_objects PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    suite_unity_batches(${name}_objects ${SUITE_LIBRARY_UNITY_BATCH})
    add_library(${name} ${kind} $<TARGET_OBJECTS:${name}_objects>)
  else()
    add_library(${name} ${kind} ${ARG_SOURCES})
    suite_unity_batches(${name} ${SUITE_LIBRARY_UNITY_BATCH})
  endif()
  suite_library_setup(${name} ${upper} PRIVATE "${ARG_PUBLIC_INCLUDE}" "${ARG_LINK}" "${ARG_PRIVATE_LINK}")
  set_target_properties(${name} PROPERTIES SUITE_PUBLIC_INCLUDE "${ARG_PUBLIC_INCLUDE}" INSTALL_RPATH "$ORIGIN")

  if(ARG_TSAN AND SUITE_TSAN_COPIES)
    # Built only for the race tests that link it (and whatever names it), not by default.
    add_library(${name}_tsan OBJECT EXCLUDE_FROM_ALL ${ARG_SOURCES})
    suite_library_setup(${name}_tsan ${upper} PUBLIC "${ARG_PUBLIC_INCLUDE}" "${ARG_LINK}" "${ARG_PRIVATE_LINK}")
    target_include_directories(${name}_tsan PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_options(${name}_tsan PUBLIC -fsanitize=thread)
    # The level the sanitizer is meant for, and half the compile time of -O2.
    target_compile_options(${name}_tsan PRIVATE $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-O1>)
    target_link_options(${name}_tsan PUBLIC -fsanitize=thread)
    suite_unity_batches(${name}_tsan ${SUITE_LIBRARY_UNITY_BATCH})
  endif()
endfunction()

# The settings that a library's targets share.  The private links of a library are public
# links of its object library, so that tests linking the objects link them too.
function(suite_library_setup target upper private_scope public_include link private_link)
  target_compile_definitions(${target} PRIVATE ${upper}_BUILD)
  # The exported headers are C++20: every caller is compiled so, whatever standard it sets.
  target_compile_features(${target} PUBLIC cxx_std_20)
  foreach(dir IN LISTS public_include)
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${dir}>)
  endforeach()
  if(link)
    target_link_libraries(${target} PUBLIC ${link})
  endif()
  if(private_link)
    target_link_libraries(${target} ${private_scope} ${private_link})
  endif()
  # __FILE__ is the tree's path of the source.  The second map covers builds whose compiler
  # launcher hands the compiler paths relative to the build folder (a compiler cache with a
  # base folder does).  The definition marks objects compiled so; a compiler cache that leaves
  # the prefix maps out of its key keys them by it, and so never hands back an object whose
  # __FILE__ names the source otherwise.
  target_compile_definitions(${target} PRIVATE SUITE_TREE_FILE_NAMES=1)
  target_compile_options(${target} PRIVATE -fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)
  file(RELATIVE_PATH relative_root ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  string(REGEX REPLACE "/+$" "" relative_root "${relative_root}")
  if(relative_root AND NOT IS_ABSOLUTE relative_root)
    target_compile_options(${target} PRIVATE -fmacro-prefix-map=${relative_root}/=)
  endif()
endfunction()

# Library sources (the deliverables, the stand-ins and their ThreadSanitizer copies) are compiled
# in batches of up to this many sources of one folder, as the tests are: the headers that a
# stage's sources share are parsed once per batch.  Eight keeps a rebuild after a one-file change
# and a compiler message's context small.  1 compiles every source on its own.
set(SUITE_LIBRARY_UNITY_BATCH 8 CACHE STRING "Library sources of one folder compiled together as one translation unit (1: each alone)")

# suite_unity_batches(<target> <batch size>)
# The target's sources are compiled in batches, each batch one translation unit made of up to
# <batch size> sources of one folder (a stage of a library), in the order they are listed.  The
# sources of a folder share their names at namespace scope: file-local names (static, or in an
# unnamed namespace) are distinct across them and distinct from the names of the headers they
# include or of namespaces they use, and a macro that a source defines for itself is #undef'd at
# its end.  A source that cannot share a translation unit is marked SKIP_UNITY_BUILD_INCLUSION,
# with its reason, where it is listed.  A batch size of 1 leaves every source on its own.
function(suite_unity_batches target size)
  if(size LESS_EQUAL 1)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # A source included into a batch counts as a header to GCC, which then warns of every class
  # with a member or base from the unnamed namespace; in a source that is as meant.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  get_target_property(sources ${target} SOURCES)
  set(folders)
  foreach(source IN LISTS sources)
    get_source_file_property(skip ${source} SKIP_UNITY_BUILD_INCLUSION)
    if(skip OR NOT source MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    get_filename_component(folder ${source} DIRECTORY)
    if(IS_ABSOLUTE "${folder}")
      file(RELATIVE_PATH folder ${CMAKE_CURRENT_SOURCE_DIR} ${folder})
    endif()
    if(folder STREQUAL "")
      set(folder top)
    endif()
    string(MAKE_C_IDENTIFIER "${folder}" key)
    if(NOT key IN_LIST folders)
      list(APPEND folders ${key})
      set(count_${key} 0)
    endif()
    math(EXPR batch "${count_${key}} / ${size}")
    math(EXPR count_${key} "${count_${key}} + 1")
    set_source_files_properties(${source} PROPERTIES UNITY_GROUP ${key}_${batch})
  endforeach()
endfunction()

# suite_precompile(<target> <header> <minimum sources>)
# A target of at least the given number of sources parses the header once, precompiled, instead
# of once per source.  The compiler cache is told to accept the precompiled header, or it would
# never hand back an object compiled with one.
function(suite_precompile target header minimum)
  get_target_property(sources ${target} SOURCES)
  list(LENGTH sources count)
  if(count LESS minimum)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${header})
  if(CCACHE_PROGRAM)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${CCACHE_PROGRAM}")
  endif()
endfunction()

# Test sources are compiled in batches of this many, each batch one translation unit (a unity
# build): the framework's and the libraries' headers are parsed once per batch instead of once
# per source.  A compiler message still names the source and line it is about.  1 compiles every
# source on its own.  Sixteen halves the batches of eight and saves a quarter of the tests'
# compile time, while the largest executables keep six or more batches to compile side by side.
set(SUITE_TEST_UNITY_BATCH 16 CACHE STRING "Test sources compiled together as one translation unit (1: each alone)")

# How test code is compiled (tests, race tests, corpus drivers): in the optimized builds for build
# time, not for speed (-O0; the code under test, the libraries and their objects, keeps the
# build's level) and without debug information of its own unless FULL_DEBUG_INFO (a failed
# expectation names its file and line by itself; race tests put the line tables back for the
# sanitizer's reports); in batches of SUITE_TEST_UNITY_BATCH sources; and, in an executable of
# several batches, with the test framework precompiled (test/support/test_framework_pch.h).  The
# sources of a batch share one translation unit: names at namespace scope, also in unnamed
# namespaces, are distinct across the sources of one executable.
function(suite_test_code target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-O0>)
  if(NOT FULL_DEBUG_INFO)
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g0>)
  endif()
  if(SUITE_TEST_UNITY_BATCH GREATER 1)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${SUITE_TEST_UNITY_BATCH})
    # A source included into a batch counts as a header to GCC, which then warns of every test
    # whose fixture is a class in the unnamed namespace; in a source that is as meant.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    math(EXPR minimum "2 * ${SUITE_TEST_UNITY_BATCH} + 1")
  else()
    set(minimum 4)
  endif()
  suite_precompile(${target} ${CMAKE_SOURCE_DIR}/test/support/test_framework_pch.h ${minimum})
endfunction()

# suite_tsan_test(<name> SOURCES ... [LINK libs...] [FILTER pattern])
# Race tests built with ThreadSanitizer: they link a library's ThreadSanitizer copy (LINK
# <library>_tsan, see suite_library TSAN) or test code that needs no library; the cases that
# match the filter (default "*Concurrent*") run with the prefix "tsan." and stop at the first
# race.  Nothing when no ThreadSanitizer copies are built or tests are not (BUILD_TESTING).
function(suite_tsan_test name)
  cmake_parse_arguments(ARG "" "FILTER" "SOURCES;LINK" ${ARGN})
  if(NOT SUITE_TSAN_COPIES OR NOT BUILD_TESTING)
    return()
  endif()
  if(NOT ARG_FILTER)
    set(ARG_FILTER "*Concurrent*")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  suite_test_code(${name})
  target_compile_options(${name} PRIVATE -fsanitize=thread $<$<CONFIG:RelWithDebInfo>:-g1>)
  target_link_options(${name} PRIVATE -fsanitize=thread)
  target_link_libraries(${name} PRIVATE ${ARG_LINK} test_support
    GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${name}
    TEST_PREFIX "tsan."
    TEST_FILTER "${ARG_FILTER}"
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120
    ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:suppressions=${CMAKE_SOURCE_DIR}/tools/tsan.supp")
endfunction()

# suite_test(<name> SOURCES ... LINK libs...)
# One GoogleTest executable; every test case is discovered and run in a process of its own.
# Nothing when tests are not built (BUILD_TESTING off): settings made on the test afterwards
# go inside if(TARGET <name>).
function(suite_test name)
  cmake_parse_arguments(ARG "" "WORKING_DIRECTORY" "SOURCES;LINK;PROPERTIES" ${ARGN})
  if(NOT BUILD_TESTING)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  suite_test_code(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} test_support GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  if(SANITIZE_THREAD)
    list(APPEND ARG_PROPERTIES ENVIRONMENT "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tools/tsan.supp")
  endif()
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  # Sanitized code runs several times slower: its cases get five times as long.
  if(SANITIZE_ADDRESS OR SANITIZE_THREAD)
    set(timeout 600)
  else()
    set(timeout 120)
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${timeout} ${ARG_PROPERTIES})
endfunction()

# suite_not_sanitized(REASON <why> TESTS <test>... [LABELS <label>...])
# Tests (by name, also cases that gtest_discover_tests finds) that cannot run in a build under
# the address sanitizer: labelled not_sanitized, which the sanitized run of the suite leaves out
# (ctest -LE not_sanitized); every other build runs them.  LABELS are the tests' other labels,
# kept beside it.  The reason is written beside each call, and into the label file of the build.
# Called in the folder that adds the tests, after them.
function(suite_not_sanitized)
  cmake_parse_arguments(ARG "" "REASON" "TESTS;LABELS" ${ARGN})
  if(NOT BUILD_TESTING)
    return()
  endif()
  if(NOT ARG_REASON OR NOT ARG_TESTS)
    message(FATAL_ERROR "suite_not_sanitized: REASON and TESTS are required")
  endif()
  get_property(count DIRECTORY PROPERTY SUITE_NOT_SANITIZED_COUNT)
  if(NOT count)
    set(count 0)
  endif()
  math(EXPR count "${count} + 1")
  set_property(DIRECTORY PROPERTY SUITE_NOT_SANITIZED_COUNT ${count})
  set(file ${CMAKE_CURRENT_BINARY_DIR}/not_sanitized_${count}.cmake)
  set(labels ${ARG_LABELS} not_sanitized)
  set(text "# ${ARG_REASON}\n")
  foreach(test IN LISTS ARG_TESTS)
    string(APPEND text "set_tests_properties([==[${test}]==] PROPERTIES LABELS \"${labels}\")\n")
  endforeach()
  file(WRITE ${file} "${text}")
  # Read by ctest after the files of the tests discovered before this call.
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# suite_python_test(<name> <script> [args...] [TIMEOUT seconds])
# A test that runs a python script of the tree on python3 where the table of outside programs
# (test/support/test_outside_tools.h) has it, as every other check finds it.  Where that program
# is missing the test is reported skipped, never passed, and OutsideTools.Installed/python3 fails
# the run.
function(suite_python_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "" ${ARGN})
  file(STRINGS ${CMAKE_SOURCE_DIR}/test/support/test_outside_tools.h row REGEX "OUTSIDE_TOOL::PYTHON3, \"")
  if(NOT row MATCHES "OUTSIDE_TOOL::PYTHON3, \"[^\"]*\", \"([^\"]+)\"")
    message(FATAL_ERROR "test_outside_tools.h names no program for python3")
  endif()
  add_test(NAME ${name}
    COMMAND /bin/sh -c "[ -x \"$0\" ] || { echo \"python3 is not installed ($0): not checked\"; exit 77; }; exec \"$0\" \"$@\""
            ${CMAKE_MATCH_1} ${ARG_UNPARSED_ARGUMENTS})
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
  if(ARG_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  endif()
endfunction()

# suite_bench(<name> SOURCES ... LINK libs...)
function(suite_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  if(NOT BUILD_BENCH)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# suite_fuzz(<name> SOURCES ... LINK libs... [INCLUDE dirs...])
# A fuzz target <name> (source <name>_fuzz.cpp, seeds in fuzz/corpus/<name>/). Every build with
# tests makes <name>_corpus, the target linked with the corpus driver, and the test
# fuzz_corpus.<name> that runs it over every seed; with FUZZ the libFuzzer executable
# <name>_fuzz is built as well.
function(suite_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK;INCLUDE" ${ARGN})
  set(seeds ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
  if(NOT IS_DIRECTORY ${seeds})
    message(FATAL_ERROR "fuzz target ${name} has no seed folder fuzz/corpus/${name}/")
  endif()
  set(executables)
  if(BUILD_TESTING)
    list(APPEND executables ${name}_corpus)
  endif()
  if(FUZZ)
    list(APPEND executables ${name}_fuzz)
  endif()
  foreach(exe IN LISTS executables)
    add_executable(${exe} ${ARG_SOURCES})
    target_link_libraries(${exe} PRIVATE ${ARG_LINK} test_support)
    if(ARG_INCLUDE)
      target_include_directories(${exe} PRIVATE ${ARG_INCLUDE})
    endif()
  endforeach()
  if(FUZZ)
    target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
  endif()
  if(BUILD_TESTING)
    suite_test_code(${name}_corpus)
    target_link_libraries(${name}_corpus PRIVATE fuzz_corpus_driver)
    add_test(NAME fuzz_corpus.${name} COMMAND ${name}_corpus ${seeds})
    set_tests_properties(fuzz_corpus.${name} PROPERTIES TIMEOUT 120)
  endif()
endfunction()

# suite_library_data(<library> FILES ...)
# Data files that a library reads beside itself: copied next to the library when it is built or
# when a file changes, and installed next to it.
function(suite_library_data library)
  cmake_parse_arguments(ARG "" "" "FILES" ${ARGN})
  foreach(file IN LISTS ARG_FILES)
    get_filename_component(file_name ${file} NAME)
    add_custom_command(TARGET ${library} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} $<TARGET_FILE_DIR:${library}>/${file_name}
      VERBATIM)
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${library}_data_${file_name}.stamp)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${library}>
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} $<TARGET_FILE_DIR:${library}>/${file_name}
      COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
      DEPENDS ${file}
      VERBATIM)
    add_custom_target(${library}_data_${file_name} DEPENDS ${stamp})
    add_dependencies(${library} ${library}_data_${file_name})
  endforeach()
  install(FILES ${ARG_FILES} DESTINATION ${SUITE_INSTALL_LIBDIR} COMPONENT runtime)
endfunction()

# The libraries that <targets> link, among the suite's libraries: every link (PUBLIC_ONLY off,
# what is loaded at run time) or the links their exported headers need (PUBLIC_ONLY on), and
# so on down; the targets themselves included.
function(suite_link_closure out public_only)
  get_property(libraries GLOBAL PROPERTY SUITE_LIBRARIES)
  set(closure)
  set(pending ${ARGN})
  while(pending)
    list(POP_FRONT pending target)
    if(target IN_LIST closure)
      continue()
    endif()
    list(APPEND closure ${target})
    if(public_only)
      get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${target} LINK_LIBRARIES)
    endif()
    foreach(link IN LISTS links)
      if(link IN_LIST libraries)
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${closure} PARENT_SCOPE)
endfunction()

# suite_install_package()
# Called once, after every library is declared.  Installs the deliverables (the libraries
# declared outside platform/) with the stand-in libraries they load into lib/, the include
# folders of the libraries whose headers a caller reads (a deliverable's and those of the
# libraries its exported headers need) into include/torvane/<folder in the tree>, and the
# package Torvane: the imported targets Torvane::<library>, each with its include folders and the
# libraries its exported headers need, and its version.  An installed library finds the others
# beside itself; the run-time data goes where the libraries look without a setting (the
# folder above lib/, see tools/device_data).
function(suite_install_package)
  get_property(libraries GLOBAL PROPERTY SUITE_LIBRARIES)
  set(deliverables)
  foreach(library IN LISTS libraries)
    get_target_property(source_dir ${library} SOURCE_DIR)
    if(NOT source_dir MATCHES "^${CMAKE_SOURCE_DIR}/platform/")
      list(APPEND deliverables ${library})
    endif()
  endforeach()
  suite_link_closure(installed OFF ${deliverables})
  suite_link_closure(with_headers ON ${deliverables})

  foreach(library IN LISTS with_headers)
    get_target_property(folders ${library} SUITE_PUBLIC_INCLUDE)
    foreach(folder IN LISTS folders)
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${folder})
      set(destination ${SUITE_INSTALL_INCLUDEDIR}/${relative})
      target_include_directories(${library} INTERFACE $<INSTALL_INTERFACE:${destination}>)
      # Test interfaces (*_test.h) are for the tree's own tests: a caller builds its world with
      # the installed builders and the design generator.
      install(DIRECTORY ${folder}/ DESTINATION ${destination} COMPONENT development
        FILES_MATCHING PATTERN "*.h"
        PATTERN "test" EXCLUDE
        PATTERN "*_test.h" EXCLUDE)
    endforeach()
  endforeach()

  install(TARGETS ${installed} EXPORT TorvaneTargets
    LIBRARY DESTINATION ${SUITE_INSTALL_LIBDIR} COMPONENT runtime)
  install(EXPORT TorvaneTargets NAMESPACE Torvane:: DESTINATION ${SUITE_INSTALL_CMAKEDIR}
    COMPONENT development)

  # The outside packages whose targets the exported headers need (Threads::Threads, TBB::tbb).
  set(packages)
  foreach(library IN LISTS installed)
    get_target_property(links ${library} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links)
      if(link MATCHES "^([A-Za-z0-9_]+)::" AND NOT link IN_LIST libraries)
        list(APPEND packages ${CMAKE_MATCH_1})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES packages)
  set(TORVANE_FIND_DEPENDENCIES "")
  foreach(package IN LISTS packages)
    string(APPEND TORVANE_FIND_DEPENDENCIES "find_dependency(${package})\n")
  endforeach()

  include(CMakePackageConfigHelpers)
  configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/TorvaneConfig.cmake.in
    ${CMAKE_BINARY_DIR}/TorvaneConfig.cmake
    INSTALL_DESTINATION ${SUITE_INSTALL_CMAKEDIR})
  write_basic_package_version_file(${CMAKE_BINARY_DIR}/TorvaneConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
  install(FILES ${CMAKE_BINARY_DIR}/TorvaneConfig.cmake ${CMAKE_BINARY_DIR}/TorvaneConfigVersion.cmake
    DESTINATION ${SUITE_INSTALL_CMAKEDIR} COMPONENT development)

  # A module is loaded by its host, never linked: it has no pkg-config file.
  foreach(library IN LISTS deliverables)
    get_target_property(type ${library} TYPE)
    if(NOT type STREQUAL "MODULE_LIBRARY")
      suite_write_pkg_config(${library} "${libraries}")
    endif()
  endforeach()
endfunction()

# suite_write_pkg_config(<library> <suite libraries>)
# lib/pkgconfig/<library>.pc for callers that build without CMake: the same include folders and
# libraries as the imported target Torvane::<library>.  The prefix is found from the file's own
# place, so the installed tree can be moved.
function(suite_write_pkg_config library libraries)
  suite_link_closure(with_headers ON ${library})
  set(cflags)
  set(libs "-L\${libdir} -Wl,-rpath,\${libdir}")
  set(requires)
  foreach(member IN LISTS with_headers)
    get_target_property(folders ${member} SUITE_PUBLIC_INCLUDE)
    foreach(folder IN LISTS folders)
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${folder})
      list(APPEND cflags "-I\${includedir}/${relative}")
    endforeach()
    string(APPEND libs " -l${member}")
    get_target_property(links ${member} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links)
      if(link IN_LIST libraries OR link STREQUAL "links-NOTFOUND")
        continue()
      elseif(link STREQUAL "Threads::Threads")
        list(APPEND cflags "-pthread")
        string(APPEND libs " -pthread")
      elseif(link STREQUAL "TBB::tbb")
        list(APPEND requires tbb)
      else()
        message(FATAL_ERROR "${library}.pc: no pkg-config form for ${link}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES cflags)
  list(REMOVE_DUPLICATES requires)
  list(JOIN cflags " " cflags)
  list(JOIN requires ", " requires)
  file(WRITE ${CMAKE_BINARY_DIR}/pkgconfig/${library}.pc
"prefix=\${pcfiledir}/../..
libdir=\${prefix}/${SUITE_INSTALL_LIBDIR}
includedir=\${prefix}/${SUITE_INSTALL_INCLUDEDIR}

Name: ${library}
Description: Torvane device library ${library}
Version: ${PROJECT_VERSION}
Requires: ${requires}
Cflags: -std=c++20 ${cflags}
Libs: ${libs}
")
  install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/${library}.pc
    DESTINATION ${SUITE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
endfunction()
