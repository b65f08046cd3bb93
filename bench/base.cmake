# Base libraries: MD5 and gzip-stream throughput beside memcpy and zlib on the same bytes.
suite_bench(base_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/base_bench.cpp
  LINK nestrell fennock garrowy ZLIB::ZLIB)
