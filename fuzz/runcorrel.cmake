suite_fuzz(runcorrel_srec
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/runcorrel_srec_fuzz.cpp
  LINK runcorrel moltarn)
