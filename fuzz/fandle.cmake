# fandle: the reader of the flash-parameter file and the managers that decode its sections.
suite_fuzz(fandle_flash_ini
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fandle_flash_ini_fuzz.cpp
  LINK fandle garrowy umbrith moltarn)

# fandle: typed device names through the catalogue's name lookups and the programming type-name
# checks.
suite_fuzz(fandle_device_names
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fandle_device_names_fuzz.cpp
  LINK fandle garrowy tessalyn moltarn)
