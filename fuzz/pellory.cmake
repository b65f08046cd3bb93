# pellory: the fitter plug-in's DQ/DQS placement from arbitrary user assignments and switches on a
# small fitted design (the plug-in's test world), its pre-fit flow under arbitrary switches, and
# whole fits under arbitrary user locations (the fitter framework's placement, instrumented for
# coverage): messages and results, never a fatal internal error.
suite_fuzz(pellory_dq_placement
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pellory_dq_placement_fuzz.cpp ${CMAKE_SOURCE_DIR}/fitter/fhulm/test/fhulm_test_fit.cpp
          ${CMAKE_SOURCE_DIR}/fitter/fhulm/test/flow/fhulm_main_flow_fit.cpp
  INCLUDE ${CMAKE_SOURCE_DIR}/fitter/fhulm/test
  LINK pellory_objects)

# pellory_placement: the fitter framework's placement under the plug-in's LAB rule on small
# devices and designs made from the input (gapped grids, pairs, chains, DDIO groups, lone atoms,
# clocks, the users' locations, regions and preferences), checked against the placement tests'
# plain reference and the plug-in's LAB check.
suite_fuzz(pellory_placement
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pellory_placement_fuzz.cpp
  INCLUDE ${CMAKE_SOURCE_DIR}/platform/halvardt/test ${CMAKE_SOURCE_DIR}/fitter/fhulm/netlist
  LINK pellory_objects)
