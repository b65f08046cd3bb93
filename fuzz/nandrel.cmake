# nandrel: the flash override reader, and the option texts of the programmer engine.
suite_fuzz(nandrel_override
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/nandrel_override_fuzz.cpp
  LINK nandrel_objects)
suite_fuzz(nandrel_options
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/nandrel_options_fuzz.cpp
  LINK nandrel_objects)
