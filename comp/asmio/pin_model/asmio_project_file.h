// Files that the pin model writes beside the project.
#pragma once

#include "fio.h"

#include <string>

// The path of the file `file_name` in the folder of the project file `project_path`; "" when
// there is no project path, or when the name is empty, "." or "..", or holds '/' or NUL, so
// that the file can land nowhere but in that folder.
std::string asmio_project_file_path(const FIO_PATH& project_path, const std::string& file_name);
