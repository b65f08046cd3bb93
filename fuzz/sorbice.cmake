# Device string translator: arbitrary text through every text lookup, older enumerations, part
# names and per-enumeration translators.
suite_fuzz(sorbice_lookup
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sorbice_lookup_fuzz.cpp
  LINK sorbice
  INCLUDE ${CMAKE_SOURCE_DIR}/h/test)
