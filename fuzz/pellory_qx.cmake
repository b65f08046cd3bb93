# pellory: the fitter plug-in's DQS group placement of family 61 from arbitrary user assignments and
# switches on the generated fitted design (design_gen_fitter): messages and results, never a fatal
# internal error.
if(TARGET design_gen_fitter)
  suite_fuzz(pellory_qx_dq_placement
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/pellory_qx_dq_placement_fuzz.cpp
    LINK pellory_objects design_gen_fitter halvardt pemberlyn lirrenby umbrith moltarn)
endif()
