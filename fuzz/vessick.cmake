# vessick: the reader of the device-information database (raw files, and payloads wrapped in
# a well-formed file so that the parser is reached), and the generator's reader of the source
# table.
suite_fuzz(pgmio_dev_info
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_dev_info_fuzz.cpp
  LINK vessick sorbice garrowy moltarn asherbyl ZLIB::ZLIB)
suite_fuzz(pgmio_dev_info_csv
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_dev_info_csv_fuzz.cpp
  LINK vessick sorbice garrowy moltarn fennock asherbyl)
# The control-file reader with the mapped-tree build and both mappings; the constant and
# adapter database readers.
suite_fuzz(pgmio_pcf_control
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_pcf_control_fuzz.cpp
  LINK vessick sorbice garrowy moltarn)
suite_fuzz(pgmio_pcf_archive
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_pcf_archive_fuzz.cpp
  LINK vessick sorbice garrowy moltarn pelgrith)
