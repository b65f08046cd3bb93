# The timing service's whole run as a caller makes it over generated designs of 10,000, 100,000
# and 1,000,000 atoms, on one thread and on all threads of the processor budget, each in a child
# process of its own (time and peak memory per atom); beside it the RC networks of the run
# simulated again alone and by ngspice like for like, per net.  The caller's run is the end-to-end
# test's (e2e/ombrel_e2e_run.cpp).
suite_bench(ombrel_e2e_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ombrel_e2e_bench.cpp ${CMAKE_SOURCE_DIR}/e2e/ombrel_e2e_run.cpp
          ${CMAKE_SOURCE_DIR}/e2e/ombrel_e2e_spice.cpp
  LINK ombrel design_gen kollardy pewthorn ardwynne ryelandor garrowy moltarn spennard polwyck test_support)
if(TARGET ombrel_e2e_bench)
  target_include_directories(ombrel_e2e_bench PRIVATE ${CMAKE_SOURCE_DIR}/e2e)
endif()

# The stores of a computed design of 100,000 atoms: the first is_tis_manager_valid_on_disk of a
# fresh process beside its second (goal: the first within 0.15 s), and the save of the computed
# slow store beside writing, syncing and renaming the same bytes (goal: within 1.5x).
suite_bench(ombrel_store_computed_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ombrel_store_computed_bench.cpp ${CMAKE_SOURCE_DIR}/e2e/ombrel_e2e_run.cpp
          ${CMAKE_SOURCE_DIR}/e2e/ombrel_e2e_spice.cpp
  LINK ombrel design_gen kollardy pewthorn ardwynne ryelandor garrowy moltarn spennard polwyck test_support)
if(TARGET ombrel_store_computed_bench)
  target_include_directories(ombrel_store_computed_bench PRIVATE ${CMAKE_SOURCE_DIR}/e2e)
endif()
