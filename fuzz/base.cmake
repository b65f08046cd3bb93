suite_fuzz(brumwick_big_time_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/brumwick_big_time_fuzz.cpp
  LINK brumwick)
