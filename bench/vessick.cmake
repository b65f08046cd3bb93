# Programming-file library: bit-array copies at an unaligned bit offset beside memcpy of
# the same bytes.
suite_bench(vessick_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vessick_bench.cpp
  LINK vessick)
