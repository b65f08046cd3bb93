# Device string translator: arbitrary text through every text lookup, older enumerations, part
# names and per-enumeration translators.
suite_fuzz(sorbice_lookup_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sorbice_lookup_fuzz.cpp
  LINK sorbice)
target_include_directories(sorbice_lookup_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/h/test)
