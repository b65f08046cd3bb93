// Fuzz target of the archive reader.  The first input byte picks how the rest is
// used (low two bits: a whole segment file, a plain payload or a compressed payload
// given a correct header) and which class the root pointer expects (next bits: the
// test family's root, a shape through its abstract base, a bit array, a tree that
// nests itself by value).  Every input must read into a graph or be refused with
// PDB_DATABASE_EXCEPTION.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_scratch_folder.h"
#include "pdb.h"
#include "pdb_test_classes.h"
#include "pdb_test_util.h"

namespace {

// The input's file: one path in the process's scratch folder, rewritten for every input.
const std::string& input_path(const std::vector<unsigned char>& bytes)
{
    static const std::string path = fuzz_scratch_folder("pelgrith_archive_fuzz") + "/in";
    test_write_bytes(path, bytes);
    return path;
}

template <class T>
void read_as(const std::string& path)
{
    PDB_ARCHIVE archive(path.c_str());
    void* p = nullptr;
    try {
        if (pdb_read_ptr(&archive, "", PDB_DDB_SEG_BASE::extension(), &test_root<T>, &p, nullptr, __FILE__, __LINE__,
                         "FUZZ"))
            delete static_cast<T*>(p);
    } catch (const PDB_DATABASE_EXCEPTION&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const unsigned mode = data[0] & 3;
    const unsigned root = (data[0] >> 2) % 4;
    const std::vector<unsigned char> rest(data + 1, data + size);
    const std::vector<unsigned char> file = mode == 0 ? rest : test_segment_file(rest, mode == 2);
    const std::string& path = input_path(file);
    switch (root) {
    case 0:
        read_as<TEST_ROOT>(path);
        break;
    case 1:
        read_as<TEST_SHAPE>(path);
        break;
    case 2:
        read_as<TEST_BITS>(path);
        break;
    default:
        read_as<TEST_TREE>(path);
        break;
    }
    return 0;
}
