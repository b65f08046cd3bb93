# SVF writer: the program file of a 32-MiB image behind an enhanced serial flash loader beside
# the plain byte-to-hex loop over the same bytes in the three page clauses the file carries.
# The chain element's test world supplies the devices.
suite_bench(vessick_svf_sfl_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vessick_svf_sfl_bench.cpp
          ${CMAKE_SOURCE_DIR}/pgm/pgmio/test/pgmio_pcf_fixtures.cpp
  LINK vessick_objects test_support)
if(TARGET vessick_svf_sfl_bench)
  target_include_directories(vessick_svf_sfl_bench PRIVATE ${CMAKE_SOURCE_DIR}/pgm/pgmio/test)
endif()
