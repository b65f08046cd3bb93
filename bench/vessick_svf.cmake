# SVF writer: one 100-Mbit SDR with TDI, TDO and MASK through the statement writer beside a
# plain byte-to-hex loop over the same 3 x 12.5 MB written to the same kind of stream.
suite_bench(vessick_svf_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vessick_svf_bench.cpp
  LINK vessick)
