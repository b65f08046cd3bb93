# Helpers shared by every library of the tree.

# ThreadSanitizer copies of libraries and their race tests (suite_library TSAN, suite_tsan_test)
# are built with GCC when no sanitizer is configured for the whole build.
if(NOT SANITIZE_THREAD AND NOT FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
   AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  set(SUITE_TSAN_COPIES ON)
else()
  set(SUITE_TSAN_COPIES OFF)
endif()

# suite_library(<name> SOURCES ... [PUBLIC_INCLUDE dirs...] [LINK libs...] [PRIVATE_LINK libs...]
#               [OBJECTS] [TSAN])
# A shared library with hidden visibility; <NAME>_BUILD is defined while it is compiled,
# so that its export macro marks the symbols it exports.  Internal-error reports name their
# source by its path in the tree ("pgm/fandle/fandle_flash_ini.cpp") in every build folder.
#
# OBJECTS: the sources are compiled once, into the object library <name>_objects, and the
#   shared library is made of those objects.  White-box tests link <name>_objects (with
#   suite_test) and so reach the library's internal functions and headers: the object
#   library carries the definition, the include folders (the source folder privately for
#   the library, publicly for the tests) and the links.
# TSAN: a copy of the library's objects built with ThreadSanitizer, the object library
#   <name>_tsan, which race tests (suite_tsan_test) link as white-box tests link
#   <name>_objects.  Built only when SUITE_TSAN_COPIES is on; the base libraries it links
#   stay as they are.
function(suite_library name)
  cmake_parse_arguments(ARG "OBJECTS;TSAN" "" "SOURCES;PUBLIC_INCLUDE;LINK;PRIVATE_LINK" ${ARGN})
  string(TOUPPER ${name} upper)
  if(ARG_OBJECTS)
    add_library(${name}_objects OBJECT ${ARG_SOURCES})
    suite_library_setup(${name}_objects ${upper} PUBLIC "${ARG_PUBLIC_INCLUDE}" "${ARG_LINK}" "${ARG_PRIVATE_LINK}")
    # What white-box tests need besides the exported headers: the source folder's headers.
    target_include_directories(${name}_objects PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objects>)
  else()
    add_library(${name} SHARED ${ARG_SOURCES})
  endif()
  suite_library_setup(${name} ${upper} PRIVATE "${ARG_PUBLIC_INCLUDE}" "${ARG_LINK}" "${ARG_PRIVATE_LINK}")

  if(ARG_TSAN AND SUITE_TSAN_COPIES)
    add_library(${name}_tsan OBJECT ${ARG_SOURCES})
    suite_library_setup(${name}_tsan ${upper} PUBLIC "${ARG_PUBLIC_INCLUDE}" "${ARG_LINK}" "${ARG_PRIVATE_LINK}")
    target_include_directories(${name}_tsan PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_options(${name}_tsan PUBLIC -fsanitize=thread)
    target_link_options(${name}_tsan PUBLIC -fsanitize=thread)
  endif()
endfunction()

# The settings that a library's targets share.  The private links of a library are public
# links of its object library, so that tests linking the objects link them too.
function(suite_library_setup target upper private_scope public_include link private_link)
  target_compile_definitions(${target} PRIVATE ${upper}_BUILD)
  if(public_include)
    target_include_directories(${target} PUBLIC ${public_include})
  endif()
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

# suite_tsan_test(<name> SOURCES ... [LINK libs...] [FILTER pattern])
# Race tests built with ThreadSanitizer: they link a library's ThreadSanitizer copy (LINK
# <library>_tsan, see suite_library TSAN) or test code that needs no library; the cases that
# match the filter (default "*Concurrent*") run with the prefix "tsan." and stop at the first
# race.  Nothing when no ThreadSanitizer copies are built.
function(suite_tsan_test name)
  cmake_parse_arguments(ARG "" "FILTER" "SOURCES;LINK" ${ARGN})
  if(NOT SUITE_TSAN_COPIES)
    return()
  endif()
  if(NOT ARG_FILTER)
    set(ARG_FILTER "*Concurrent*")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=thread)
  target_link_options(${name} PRIVATE -fsanitize=thread)
  target_link_libraries(${name} PRIVATE ${ARG_LINK} test_support
    GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${name}
    TEST_PREFIX "tsan."
    TEST_FILTER "${ARG_FILTER}"
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1")
endfunction()

# suite_test(<name> SOURCES ... LINK libs...)
# One GoogleTest executable; every test case is discovered and run in a process of its own.
function(suite_test name)
  cmake_parse_arguments(ARG "" "WORKING_DIRECTORY" "SOURCES;LINK;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} test_support GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  if(SANITIZE_THREAD)
    list(APPEND ARG_PROPERTIES ENVIRONMENT "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tools/tsan.supp")
  endif()
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 ${ARG_PROPERTIES})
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
# A fuzz target <name> (source <name>_fuzz.cpp, seeds in fuzz/corpus/<name>/). Every build makes
# <name>_corpus, the target linked with the corpus driver, and the test fuzz_corpus.<name> that
# runs it over every seed; with FUZZ the libFuzzer executable <name>_fuzz is built as well.
function(suite_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK;INCLUDE" ${ARGN})
  set(seeds ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
  if(NOT IS_DIRECTORY ${seeds})
    message(FATAL_ERROR "fuzz target ${name} has no seed folder fuzz/corpus/${name}/")
  endif()
  set(executables ${name}_corpus)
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
  target_link_libraries(${name}_corpus PRIVATE fuzz_corpus_driver)
  if(FUZZ)
    target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
  endif()
  add_test(NAME fuzz_corpus.${name} COMMAND ${name}_corpus ${seeds})
  set_tests_properties(fuzz_corpus.${name} PROPERTIES TIMEOUT 120)
endfunction()
