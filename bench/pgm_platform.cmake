# Programmer libraries: CRC throughput beside memcpy and zlib's crc32 of the same bytes.
suite_bench(pgm_platform_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgm_platform_bench.cpp
  LINK asherbyl ZLIB::ZLIB)
