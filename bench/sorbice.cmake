# sorbice: first-use build of the all-in-one translator and of the per-enumeration translators,
# text-to-value and value-to-text lookups on one thread and on all cores, each beside a standard
# hash map holding the same keys.
suite_bench(sorbice_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sorbice_bench.cpp
  LINK sorbice garrowy)
