# Base libraries: MD5 and gzip-stream throughput beside memcpy and zlib on the same bytes; the
# whole-file write by folder depth beside a plain write, sync and rename.
suite_bench(base_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/base_bench.cpp
  LINK nestrell fennock garrowy suite_common ZLIB::ZLIB)
