# Programmer libraries: readers of outside files.
suite_fuzz(hex_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/hex_reader_fuzz.cpp LINK asherbyl moltarn)
suite_fuzz(mif_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/mif_reader_fuzz.cpp LINK asherbyl moltarn)
suite_fuzz(hex_string_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/hex_string_reader_fuzz.cpp LINK asherbyl moltarn)
# The registry store file.
suite_fuzz(winreg_store_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/winreg_store_reader_fuzz.cpp LINK winreg)
