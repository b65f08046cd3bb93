# ombrel: the store's node registry (add_dtm_node and get_dtm_node of many atoms onto a set of
# shared nodes) beside std::unordered_map<unsigned, int> doing the same, and the record tables'
# insert and find beside std::unordered_map<uint64_t, record>, and the difference of two delay-tree
# netlists beside two std::sort of as many 64-bit keys; the group-A calculator's logic-cell visits
# beside the delay computation alone, with 50 and with 20,000 configurations; the group-B
# calculator's walk over 100,000 lcell_comb atoms of 100 configurations beside their state fills
# alone (goal: within 3x); the group-C IC-table index beside std::unordered_map<uint64_t, int>
# lookups, and its IP-to-IP delays on one core and on all cores; the group-C calculator's walk
# over 200,000 LUT cells and registers of 65 configurations beside building, filling and deleting
# their utils alone (goal: within 2x), and 100,000 unsupported atoms beside 10,000 (goal: the time
# per atom within 1.5x).  It links the library's objects: the group-C benches put a PLL-information
# double in place.
suite_bench(ombrel_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ombrel_bench.cpp
  LINK ombrel_objects ardwynne pewthorn tamselt kollardy scarlowe aylwarth)

# ombrel's hard-block timing: cell-delay lookups over a million atoms beside an
# std::unordered_map of arc vectors, and 20,000 hard blocks annotated on all cores beside the
# parallel switch off and beside a synthetic run of the same shape (the speed-up reported as
# measured; its former goal is retired as beyond this machine).
suite_bench(ombrel_hard_block_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ombrel_hard_block_bench.cpp
          ${CMAKE_SOURCE_DIR}/tsm/tis/test/fixtures/tis_test_hard_block.cpp
  LINK ombrel_objects)
if(TARGET ombrel_hard_block_bench)
  target_include_directories(ombrel_hard_block_bench PRIVATE ${CMAKE_SOURCE_DIR}/tsm/tis/test/fixtures)
endif()

# ombrel's RC simulation: a 50-node delay tree annotated over and over with a warm pool and free
# list, beside the same circuits simulated directly on the simulator (goal: within 1.25x).
suite_bench(ombrel_rc_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ombrel_rc_bench.cpp ${CMAKE_SOURCE_DIR}/tsm/tis/test/fixtures/tis_test_rc.cpp
  LINK ombrel_objects)
if(TARGET ombrel_rc_bench)
  target_include_directories(ombrel_rc_bench PRIVATE ${CMAKE_SOURCE_DIR}/tsm/tis/test/fixtures)
endif()

# ombrel's delay engine front: 4,000 routed nets annotated on every processor beside the serial
# pass of the same trees in the same run (goal: a speed-up of 0.8 x the processors).
suite_bench(ombrel_delay_engine_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ombrel_delay_engine_bench.cpp ${CMAKE_SOURCE_DIR}/tsm/tis/test/fixtures/tis_test_rc.cpp
  LINK ombrel_objects)
if(TARGET ombrel_delay_engine_bench)
  target_include_directories(ombrel_delay_engine_bench PRIVATE ${CMAKE_SOURCE_DIR}/tsm/tis/test/fixtures)
endif()

# ombrel's store files: a util registry of 100,000 utils of every group-B class and 100,000
# delay-tree nodes saved and loaded, beside the persistence framework's test record stored as as
# many objects (goal: within 1.5x); whether a saved store is valid on disk for a generated design
# of 100,000 atoms, beside a read of the store's record file.
suite_bench(ombrel_store_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ombrel_store_bench.cpp
  LINK ombrel_objects pelgrith design_gen)
if(TARGET ombrel_store_bench)
  target_include_directories(ombrel_store_bench PRIVATE ${CMAKE_SOURCE_DIR}/platform/pelgrith/test
                                                        ${CMAKE_SOURCE_DIR}/tsm/tis/persistence)
endif()
