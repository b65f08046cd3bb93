# nandrel: the flash override reader, the option texts of the programmer engine, and the CFI
# tables of the flash driver.
suite_fuzz(nandrel_override
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/nandrel_override_fuzz.cpp
  LINK nandrel_objects)
suite_fuzz(nandrel_options
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/nandrel_options_fuzz.cpp
  LINK nandrel_objects)
suite_fuzz(nandrel_cfi
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/nandrel_cfi_fuzz.cpp
  LINK nandrel_objects)
