# Persistence framework: saving and loading 5 million small records through an archive,
# beside fwrite/fread and zlib level 1 of the same bytes.
suite_bench(pelgrith_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pelgrith_bench.cpp
  LINK pelgrith ZLIB::ZLIB)
target_include_directories(pelgrith_bench PRIVATE ${CMAKE_SOURCE_DIR}/platform/pelgrith/test)
