# The whole conversion of the 64 Mbit catalogue device as a caller makes it (SOF read,
# bitstream, every output: RBF, TTF, HEX, JAM, JBC, SVF), each output alone, and the same bytes
# written with fwrite to the same folder.  The device comes from the build's default data (tools/device_data).
suite_bench(vessick_e2e_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vessick_e2e_bench.cpp
  LINK vessick fennock)
if(TARGET vessick_e2e_bench)
  add_dependencies(vessick_e2e_bench device_data)
endif()
