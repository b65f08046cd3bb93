# rushdane: the STAPL compiler over arbitrary text; what it accepts is read back by vessick.
suite_fuzz(rushdane_compile
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rushdane_compile_fuzz.cpp
  LINK rushdane vessick)
