// Shared setup of the fuzz targets of the saved timing stores: the project folder of the run
// and the file an input stands for.
#pragma once

#include "fuzz_scratch_folder.h"
#include "gen.h"
#include "kelmarsk_test.h"
#include "pdb_test_util.h"
#include "test_folder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The process's scratch folder (in memory where it can be), set as the project path over a reset
// design database.  Hold it in a static made before the store database, so that the database
// ends before the folder goes at exit.
struct OMBREL_FUZZ_PROJECT
{
    explicit OMBREL_FUZZ_PROJECT(const char* prefix) : folder(fuzz_scratch_folder(prefix))
    {
        cdb_test_reset();
        gen_set_project_dir_path(folder);
    }
    const std::string& folder;
};

// The file of an input of at least one byte.  The first byte picks how the rest is used: bit 0
// clear, as a whole file; set, as the payload of a file whose header (lengths, checksums) is
// correct.
inline std::vector<unsigned char> ombrel_fuzz_file_of(const std::uint8_t* data, std::size_t size)
{
    const std::vector<unsigned char> rest(data + 1, data + size);
    return (data[0] & 1) == 0 ? rest : test_segment_file(rest);
}
