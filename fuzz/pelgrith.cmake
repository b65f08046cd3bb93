# Persistence framework: the archive reader, on raw files and on payloads wrapped in a
# well-formed header (plain or compressed) so that the checksums do not stop the input.
suite_fuzz(pelgrith_archive
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pelgrith_archive_fuzz.cpp
  LINK pelgrith ZLIB::ZLIB
  INCLUDE ${CMAKE_SOURCE_DIR}/platform/pelgrith/test)
