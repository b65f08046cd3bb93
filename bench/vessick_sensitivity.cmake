# SEU sensitivity maps: create_asd_data of a 100-Mbit CRAM with 4 regions beside ORing four
# CRAM bitmaps of the same size.
suite_bench(vessick_sensitivity_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vessick_sensitivity_bench.cpp
  LINK vessick moltarn)
