# Circuit simulator: one RC tree simulated (maximum and minimum run) beside the Elmore-delay
# pass over the same tree.
suite_bench(spennard_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/spennard_bench.cpp
  LINK spennard)
