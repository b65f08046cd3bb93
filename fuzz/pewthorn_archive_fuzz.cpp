// Fuzz target of the reader of saved timing-model nodes. The first input byte picks how the
// rest is used: bit 0 clear, a whole segment file; set, a plain payload given a correct
// header (so that the checksums do not stop the input). Every input must read into a node
// graph or be refused with PDB_DATABASE_EXCEPTION. A graph that is read must dump, save and
// read back to the same dump.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "dtm.h"
#include "fuzz_scratch_folder.h"
#include "pdb.h"
#include "pdb_test_util.h"

namespace {

// The archives of an input: fixed names in the process's scratch folder, written over by the
// next input.
std::string archive_base(const char* name)
{
    return fuzz_scratch_folder("pewthorn_archive_fuzz") + "/" + name;
}

void root_ptr(PDB_BASE_SEGMENT& seg, void*& root)
{
    DTM_NODE* node = static_cast<DTM_NODE*>(root);
    auto& s = static_cast<PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>&>(seg);
    s.m_line = 151;
    s.m_member_name = "ptr";
    s.value_ptr(&node, &DTM_NODE::s_thunk);
    root = node;
}

// The node read from the archive at `base`; null when the read refused it.
DTM_NODE* read_node(const std::string& base)
{
    PDB_ARCHIVE archive(base.c_str());
    void* p = nullptr;
    try {
        if (!pdb_read_ptr(&archive, "", PDB_DDB_SEG_BASE::extension(), &root_ptr, &p, nullptr, __FILE__, __LINE__,
                          "FUZZ"))
            return nullptr;
    } catch (const PDB_DATABASE_EXCEPTION&) {
        return nullptr;
    }
    if (p == nullptr)
        std::abort();  // a read that succeeds gives its root
    return static_cast<DTM_NODE*>(p);
}

std::string dump_of(const DTM_NODE* node)
{
    std::ostringstream text;
    node->dump(text, 1, 1.0, 1.0);
    return text.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::vector<unsigned char> rest(data + 1, data + size);
    const std::vector<unsigned char> file = (data[0] & 1) == 0 ? rest : test_segment_file(rest);
    static const std::string in = archive_base("in");
    test_write_bytes(in + PDB_DDB_SEG_BASE::extension(), file);
    DTM_NODE* node = read_node(in);
    if (node == nullptr)
        return 0;

    // What was read is a tree the library can walk, save and read again unchanged.
    const std::string dump = dump_of(node);
    static const std::string out = archive_base("out");
    {
        PDB_ARCHIVE archive(out.c_str());
        void* p = node;
        if (!pdb_write_ptr(&archive, "", PDB_DDB_SEG_BASE::extension(), &root_ptr, &p, -1, CLW_COMPRESSION_NONE))
            std::abort();
    }
    DTM_NODE* again = read_node(out);
    if (again == nullptr || dump_of(again) != dump)
        std::abort();
    delete again;
    delete node;
    return 0;
}
