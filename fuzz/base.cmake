suite_fuzz(brumwick_big_time
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/brumwick_big_time_fuzz.cpp
  LINK brumwick)

suite_fuzz(base_readers
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/base_readers_fuzz.cpp
  LINK gristowe nestrell)

suite_fuzz(base_text
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/base_text_fuzz.cpp
  LINK umbrith moltarn nestrell fennock garrowy)
suite_fuzz(elmsallow_fid
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/elmsallow_fid_fuzz.cpp
  LINK elmsallow)
