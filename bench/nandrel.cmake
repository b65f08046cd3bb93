# nandrel: the word sum of the region driver's checksums over 16 MB beside memcpy of the same
# bytes.  It links the library's objects to reach checksum_words.
suite_bench(nandrel_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/nandrel_bench.cpp
  LINK nandrel_objects)
