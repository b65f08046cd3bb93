# vessick: the reader of the device-information database (raw files, and payloads wrapped in
# a well-formed file so that the parser is reached), and the generator's reader of the source
# table.
suite_fuzz(pgmio_dev_info
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_dev_info_fuzz.cpp
  LINK vessick sorbice garrowy moltarn asherbyl ZLIB::ZLIB)
suite_fuzz(pgmio_dev_info_csv
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_dev_info_csv_fuzz.cpp
  LINK vessick sorbice garrowy moltarn fennock asherbyl)
# Inputs that reach images, file options and flash-map blocks: clamp texts, frequency texts,
# clock divisors and block operations with hostile sizes and offsets.
suite_fuzz(pgmio_image_inputs
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_image_inputs_fuzz.cpp
  LINK vessick moltarn)
