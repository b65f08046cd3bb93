# The constant tree's fuse-array mapping of a 4-Mbit set, forward then backward, beside a
# plain loop that moves the same bits one at a time between two buffers.
suite_bench(vessick_pcf_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vessick_pcf_bench.cpp
  LINK vessick)
