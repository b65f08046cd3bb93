# fandle: building the catalogue's five name maps at load, and ordering-code lookups beside a
# hash map holding the same keys.  It links the library's objects to reach the catalogue's rows.
suite_bench(fandle_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fandle_bench.cpp
  LINK fandle_objects)
