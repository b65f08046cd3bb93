// Fuzz target of the archive reader.  The first input byte picks how the rest is
// used (low two bits: a whole segment file, a plain payload or a compressed payload
// given a correct header), which class the root pointer expects (next two bits: the
// test family's root, a shape through its abstract base, a bit array, a tree that
// nests itself by value) and the reader's bounds (bit 4: bounds on the file's size and
// on its payload's length, as a caller that knows what its object holds passes them;
// bit 5: the file bound one byte short of the file; bit 6: the payload bound one byte
// short of the length the file's header gives).  Every input must read into a graph
// or be refused with PDB_DATABASE_EXCEPTION.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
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

// A graph that was read is freed whole.  The test classes own only what their lists and
// owning pointers hold; a root's map and self pointer and a shape's next pointer may reach
// objects that nothing else holds (a graph they own by contract only), so every root and
// shape the graph reaches is freed here, once.
void release(TEST_ROOT* top, TEST_SHAPE* first_shape)
{
    std::set<TEST_ROOT*> roots;
    std::set<TEST_SHAPE*> shapes;
    std::vector<TEST_ROOT*> root_stack{top};
    std::vector<TEST_SHAPE*> shape_stack{first_shape};
    while (!root_stack.empty() || !shape_stack.empty()) {
        if (!root_stack.empty()) {
            TEST_ROOT* r = root_stack.back();
            root_stack.pop_back();
            if (r == nullptr || !roots.insert(r).second)
                continue;
            root_stack.push_back(r->m_self);
            shape_stack.insert(shape_stack.end(), r->m_shapes.begin(), r->m_shapes.end());
            for (const auto& [id, shape] : r->m_by_id)
                shape_stack.push_back(shape);
            continue;
        }
        TEST_SHAPE* s = shape_stack.back();
        shape_stack.pop_back();
        if (s != nullptr && shapes.insert(s).second)
            shape_stack.push_back(s->m_next);
    }
    // The shapes a root holds in its list and those it adopted from the read are among them.
    for (TEST_ROOT* r : roots)
    {
        r->m_shapes.clear();
        r->m_adopted.clear();
    }
    for (TEST_SHAPE* s : shapes)
        delete s;
    for (TEST_ROOT* r : roots)
        delete r;
}

void release(TEST_ROOT* root) { release(root, nullptr); }
void release(TEST_SHAPE* shape) { release(nullptr, shape); }
void release(TEST_BITS* bits) { delete bits; }
void release(TEST_TREE* tree) { delete tree; }

template <class T>
void read_as(const std::string& path, const PDB_FILE_OPTIONS* options)
{
    PDB_ARCHIVE archive(path.c_str());
    void* p = nullptr;
    try {
        if (pdb_read_ptr(&archive, "", PDB_DDB_SEG_BASE::extension(), &test_root<T>, &p, nullptr, __FILE__, __LINE__,
                         "FUZZ", options))
            release(static_cast<T*>(p));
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
    PDB_FILE_OPTIONS bounds;
    bounds.max_file_size = file.size() - ((data[0] >> 5) & 1);
    std::uint64_t payload_length = 0;
    for (std::size_t i = 0; i < 8 && 16 + i < file.size(); ++i)
        payload_length |= std::uint64_t(file[16 + i]) << (8 * i);
    bounds.max_payload_size = payload_length - ((data[0] >> 6) & 1);
    const PDB_FILE_OPTIONS* options = (data[0] & 0x10) != 0 ? &bounds : nullptr;
    switch (root) {
    case 0:
        read_as<TEST_ROOT>(path, options);
        break;
    case 1:
        read_as<TEST_SHAPE>(path, options);
        break;
    case 2:
        read_as<TEST_BITS>(path, options);
        break;
    default:
        read_as<TEST_TREE>(path, options);
        break;
    }
    return 0;
}
