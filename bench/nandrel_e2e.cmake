# The flash programmer on the debug link's simulated boards through the exported engine: a 16 MB
# serial configuration flash image and a 64 KB on-chip flash image programmed and verified, and
# the run that finds nothing to change, beside each board's own lower bound for the same bytes.
suite_bench(nandrel_e2e_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/nandrel_e2e_bench.cpp
  LINK nandrel runcorrel moltarn)
if(TARGET nandrel_e2e_bench)
  add_dependencies(nandrel_e2e_bench device_data device_boards)
  target_compile_definitions(nandrel_e2e_bench PRIVATE BENCH_BOARD_DIR="${CMAKE_BINARY_DIR}/devices/boards")
endif()
