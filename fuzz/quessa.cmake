# quessa: pin models built from arbitrary device information trees, pads and chip data (trusted
# device data: the model's fatal internal errors are accepted ends).
suite_fuzz(quessa_pin_model
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/quessa_pin_model_fuzz.cpp
  LINK quessa_objects ashwentil tollandry tamselt kelmarsk moltarn)

# quessa: the path of a file written beside the project, from arbitrary project paths and chip
# names (the user's project: the path must stay in the project folder or be none).
suite_fuzz(quessa_project_file
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/quessa_project_file_fuzz.cpp
  INCLUDE ${CMAKE_SOURCE_DIR}/comp/asmio/pin_model
  LINK quessa_objects fennock)

# quessa: the forced buffer settings from arbitrary switch texts and pad names (the user's
# switches: a value, an error message or nothing).
suite_fuzz(quessa_forced_settings
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/quessa_forced_settings_fuzz.cpp
  INCLUDE ${CMAKE_SOURCE_DIR}/comp/asmio
  LINK quessa_objects umbrith moltarn)

# quessa: the I/O setting classes over a stand-in chip from arbitrary atom data, user assignments
# and switches (the netlist is the assembler's own; the user's assignments never make a good run
# fatal).  The chip is the buffer classes' test compile.
suite_fuzz(quessa_setting_classes
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/quessa_setting_classes_fuzz.cpp
  INCLUDE ${CMAKE_SOURCE_DIR}/comp/asmio
  LINK quessa_objects ardwynne ryelandor koskelm scarlowe dunsopel bramwelk lirrenby kollardy)
