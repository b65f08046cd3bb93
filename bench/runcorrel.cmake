# Debug link: reading a 16 MB S-record image beside reading the same file's bytes.
suite_bench(runcorrel_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/runcorrel_bench.cpp
  LINK runcorrel moltarn test_support)
