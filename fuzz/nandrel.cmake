# nandrel: the flash override reader, the option texts of the programmer engine, the CFI
# tables of the flash driver, the region driver, and the engine's whole run on the simulated
# target.
suite_fuzz(nandrel_override
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/nandrel_override_fuzz.cpp
  LINK nandrel_objects)
suite_fuzz(nandrel_options
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/nandrel_options_fuzz.cpp
  LINK nandrel_objects)
suite_fuzz(nandrel_cfi
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/nandrel_cfi_fuzz.cpp
  LINK nandrel_objects)
# The region driver on an in-memory flash (the library's test fixture).
suite_fuzz(nandrel_region
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/nandrel_region_fuzz.cpp
  LINK nandrel_objects runcorrel
  INCLUDE ${CMAKE_SOURCE_DIR}/pgm/kivo2/kivo2_flash_programmer/test/fixtures)
# The engine as a user runs it, on a simulated target whose answers come from the input (the
# on-chip flash's FPGA in the stand-in JTAG chain).
suite_fuzz(nandrel_engine
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/nandrel_engine_fuzz.cpp
  LINK nandrel_objects runcorrel tarrocky)
