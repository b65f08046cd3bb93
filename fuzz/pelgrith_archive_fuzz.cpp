// Fuzz target of the archive reader.  The first input byte picks how the rest is
// used (low two bits: a whole segment file, a plain payload or a compressed payload
// given a correct header) and which class the root pointer expects (next bits: the
// test family's root, a shape through its abstract base, a bit array, a tree that
// nests itself by value).  Every input must read into a graph or be refused with
// PDB_DATABASE_EXCEPTION.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "pdb.h"
#include "pdb_test_classes.h"
#include "pdb_test_util.h"

namespace {

// A file of its own for one input, removed after it was read.
class SCRATCH_FILE
{
public:
    explicit SCRATCH_FILE(const std::vector<unsigned char>& bytes)
    {
        m_path = (std::filesystem::temp_directory_path() / "pdbfuzzXXXXXX").string();
        const int fd = mkstemp(m_path.data());
        if (fd < 0)
            std::abort();
        ::close(fd);
        test_write_bytes(m_path, bytes);
    }
    ~SCRATCH_FILE() { ::unlink(m_path.c_str()); }
    SCRATCH_FILE(const SCRATCH_FILE&) = delete;
    SCRATCH_FILE& operator=(const SCRATCH_FILE&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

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
    const SCRATCH_FILE scratch(file);
    switch (root) {
    case 0:
        read_as<TEST_ROOT>(scratch.path());
        break;
    case 1:
        read_as<TEST_SHAPE>(scratch.path());
        break;
    case 2:
        read_as<TEST_BITS>(scratch.path());
        break;
    default:
        read_as<TEST_TREE>(scratch.path());
        break;
    }
    return 0;
}
