// The option-bit data file of the device database (the family descriptions a programmer
// finds without registering them).
#ifndef NPCF_DATA_FILE_H
#define NPCF_DATA_FILE_H

#include "npcf.h"

#include <map>
#include <memory>
#include <string>

// "<device database>/npcf/npcf_families.txt".
std::string newholme_data_file_path();

// The descriptions of a data file by upper-case name.  A missing file gives none; a file that
// is too large or has a malformed line gives none and posts an error naming the line.
bool newholme_read_data_file(const std::string& path, std::map<std::string, std::unique_ptr<NPCF_DEVICE_INFO>>& families);

#endif
