# pellory: the fitter plug-in's DQ/DQS placement from arbitrary user assignments and switches on a
# small fitted design (the plug-in's test world), its pre-fit flow under arbitrary switches, and
# whole fits under arbitrary user locations (the fitter framework's placement, instrumented for
# coverage): messages and results, never a fatal internal error.
suite_fuzz(pellory_dq_placement
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pellory_dq_placement_fuzz.cpp ${CMAKE_SOURCE_DIR}/fitter/fhulm/test/fhulm_test_fit.cpp
          ${CMAKE_SOURCE_DIR}/fitter/fhulm/test/flow/fhulm_main_flow_fit.cpp
  INCLUDE ${CMAKE_SOURCE_DIR}/fitter/fhulm/test
  LINK pellory_objects)
