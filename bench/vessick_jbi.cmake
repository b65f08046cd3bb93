# Byte-code reader: expansion of a 16 MB compressed array beside zlib inflate of the same bytes.
suite_bench(vessick_jbi_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vessick_jbi_bench.cpp
  LINK vessick ZLIB::ZLIB)
