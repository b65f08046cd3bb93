// The path of the pin model's files beside the project, from an arbitrary project path and
// chip name: either no path, or a file directly in the project's folder whose name is the
// chip name followed by the suffix.
//
// Input: a length byte, that many bytes of project path, then the chip name (any bytes,
// NUL included) up to the end.
#include "asmio_project_file.h"
#include "fio.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t path_size = data[0] < size - 1 ? data[0] : size - 1;
    const std::string project(reinterpret_cast<const char*>(data + 1), path_size);
    const std::string chip_name(reinterpret_cast<const char*>(data + 1 + path_size), size - 1 - path_size);
    const FIO_PATH project_path(project);
    for (const std::string& file_name : {chip_name + "_asmio_model.txt", chip_name})
    {
        const std::string path = asmio_project_file_path(project_path, file_name);
        if (path.empty())
            continue;
        const std::string folder = project_path.full_directory();
        if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0)
            __builtin_trap();  // outside the project's folder
        const std::string name = path.substr(folder.size());
        if (name != file_name || name.find('/') != std::string::npos || name.find('\0') != std::string::npos ||
            name == "." || name == "..")
            __builtin_trap();  // not a plain file directly in that folder
    }
    return 0;
}
