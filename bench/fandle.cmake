# fandle: building the catalogue's five name maps at load, and ordering-code lookups beside a
# hash map holding the same keys.
suite_bench(fandle_bench
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/fandle_bench.cpp
    ${CMAKE_SOURCE_DIR}/pgm/fandle/fandle_package_name_rows_auto.cpp
    ${CMAKE_SOURCE_DIR}/pgm/fandle/fandle_device_grammar_rows_auto.cpp
  LINK fandle)
