suite_fuzz(runcorrel_srec
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/runcorrel_srec_fuzz.cpp
  LINK runcorrel moltarn)
suite_fuzz(runcorrel_board
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/runcorrel_board_fuzz.cpp
  LINK runcorrel moltarn)
