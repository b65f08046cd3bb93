// Records of persistent types, the class list, the shared callbacks and the
// persistent object bases.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <vector>

#include "msg.h"
#include "pdb.h"
#include "pdb_internal.h"

namespace {

// Records by registered class name.  Never destroyed: records of libraries that
// unload late still find it.
struct PDB_CLASS_LIST
{
    std::mutex mutex;
    // One name can hold several records, for instance the same class registered with different ids
    // for different stored layouts. The keys are views, so the characters belong to the type's
    // name and not to the map.
    std::map<std::string_view, std::vector<const PDB_THUNK_INFO*>> by_name;
};

PDB_CLASS_LIST& class_list()
{
    // Built by the first call, so a record constructed during static initialisation finds the list
    // whatever the order of the translation units. The language makes concurrent first calls wait
    // for one construction.
    static PDB_CLASS_LIST* list = new PDB_CLASS_LIST;
    return *list;
}

const char* registered_name(const std::type_info& type)
{
    const char* name = type.name();
    // Types with internal linkage carry a '*' in front of their name.
    return name[0] == '*' ? name + 1 : name;
}

}  // namespace

// A null root makes the record its own root. The conversion, unlink, ownership and adoption
// callbacks start null.
PDB_THUNK_INFO::PDB_THUNK_INFO(const PDB_THUNK_INFO* root, unsigned int class_id, ALLOCATE_FUNC allocate,
                               ALLOCATE_OBJECT_FUNC allocate_object, ALLOCATE_ARRAY_FUNC allocate_array,
                               CONSTRUCT_FUNC construct, DESTROY_FUNC destroy, SERIALIZE_FUNC serialize,
                               THUNK_INFO_FUNC thunk_info, THIS_PTR_FUNC this_ptr, bool first, bool is_virtual,
                               const std::type_info& type, std::uint64_t size, const char* module, const char* file,
                               int line)
    : m_root(root != nullptr ? root : this),
      m_class_id(class_id),
      m_allocate(allocate),
      m_allocate_object(allocate_object),
      m_allocate_array(allocate_array),
      m_construct(construct),
      m_destroy(destroy),
      m_serialize(serialize),
      m_thunk_info(thunk_info),
      m_this_ptr(this_ptr),
      m_first(first),
      m_virtual(is_virtual),
      m_abstract(false),
      m_type(&type),
      m_type_name(registered_name(type)),
      m_size(size),
      m_module(module != nullptr ? module : ""),
      m_file(file != nullptr ? file : ""),
      m_line(line),
      m_to_virtual(nullptr),
      m_from_virtual(nullptr),
      m_current(nullptr),
      m_unlink(nullptr),
      m_owned(nullptr),
      m_adopt(nullptr)
{
    // The initialiser list has already set m_type_name, which is the key here, and the fields that
    // lookups compare.
    PDB_CLASS_LIST& list = class_list();
    std::lock_guard<std::mutex> lock(list.mutex);
    list.by_name[m_type_name].push_back(this);
}

PDB_THUNK_INFO::~PDB_THUNK_INFO()
{
    PDB_CLASS_LIST& list = class_list();
    std::lock_guard<std::mutex> lock(list.mutex);
    auto it = list.by_name.find(m_type_name);
    if (it == list.by_name.end())
        return;
    std::vector<const PDB_THUNK_INFO*>& records = it->second;
    for (auto r = records.begin(); r != records.end(); ++r) {
        if (*r == this) {
            records.erase(r);
            // The erase invalidates r, so the loop must end here.
            break;
        }
    }
    // Dropping an empty entry keeps pdb_find_record from reporting a name as known when no record
    // carries it any more.
    if (records.empty())
        list.by_name.erase(it);
}

// Two records at different addresses can describe one class, so id and name decide when the
// pointers differ. The name is compared by its characters, and null is never the same class.
bool PDB_THUNK_INFO::same_class(const PDB_THUNK_INFO* other) const
{
    return other == this ||
           (other != nullptr && other->m_class_id == m_class_id && std::strcmp(other->m_type_name, m_type_name) == 0);
}

// Separates two kinds of miss: an unregistered name returns null with *name_known false, while a
// known name without this id returns null with *name_known true. If a name is registered only with
// id 5, asking for id 6 gives the second. The name must not be null.
const PDB_THUNK_INFO* pdb_find_record(const char* name, unsigned int id, bool* name_known)
{
    PDB_CLASS_LIST& list = class_list();
    std::lock_guard<std::mutex> lock(list.mutex);
    *name_known = false;
    auto it = list.by_name.find(std::string_view(name));
    if (it == list.by_name.end())
        return nullptr;
    *name_known = true;
    // Records are tried in order of registration, so the first with the id wins.
    for (const PDB_THUNK_INFO* r : it->second) {
        if (r->get_class_id() == id)
            return r;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------

PDB_VIRTUAL_OBJECT_BASE::~PDB_VIRTUAL_OBJECT_BASE() = default;

PDB_VIRTUAL_OBJECT::~PDB_VIRTUAL_OBJECT() = default;

void* PDB_VIRTUAL_OBJECT::pdb_this_ptr() const
{
    // dynamic_cast to void* yields the start of the most derived object, which may differ from
    // this under multiple inheritance. It cannot remove const, hence the inner cast.
    return dynamic_cast<void*>(const_cast<PDB_VIRTUAL_OBJECT*>(this));
}

// ---------------------------------------------------------------------------

void* pdb_chunk_malloc(MEM_UTILS_CHUNK_ALLOC* alloc, std::size_t bytes, std::size_t alignment)
{
    return alloc->chunk_malloc(bytes, alignment);
}

bool pdb_chunk_allocation_is_enabled(MEM_UTILS_CHUNK_ALLOC* alloc)
{
    return alloc->chunk_allocation_is_enabled();
}

// n counts bytes, not elements.
void* pdb_allocate_zeroed(const PDB_THUNK_INFO*, unsigned n)
{
    void* p = ::operator new(n);
    std::memset(p, 0, n);
    return p;
}

void* pdb_allocate_object(const PDB_THUNK_INFO* record, MEM_UTILS_CHUNK_ALLOC* alloc)
{
    const std::size_t size = static_cast<std::size_t>(record->get_size());
    // This path does not clear the storage itself, unlike the heap path below.
    if (alloc != nullptr)
        return alloc->chunk_malloc(size, 8);
    void* p = ::operator new(size);
    std::memset(p, 0, size);
    return p;
}

// Releases storage without running a destructor, so a live object must be destroyed first. It fits
// the operator new storage above, not chunk storage.
void pdb_free_object(void* p)
{
    ::operator delete(p);
}

// Ends the object's lifetime but keeps its storage. As in the other virtual callbacks, p must
// point at the PDB_VIRTUAL_OBJECT part, because a cast from void* adjusts nothing.
void pdb_destroy_virtual(void* p)
{
    static_cast<PDB_VIRTUAL_OBJECT*>(p)->~PDB_VIRTUAL_OBJECT();
}

void pdb_serialize_virtual(PDB_BASE_SEGMENT& seg, void* p)
{
    static_cast<PDB_VIRTUAL_OBJECT*>(p)->serialize(static_cast<PDB_SEGMENT&>(seg));
}

const PDB_VIRTUAL_THUNK_INFO* pdb_thunk_info_virtual(void* p)
{
    return static_cast<PDB_VIRTUAL_OBJECT*>(p)->pdb_thunk_info();
}

void* pdb_this_ptr_virtual(void* p)
{
    return static_cast<PDB_VIRTUAL_OBJECT*>(p)->pdb_this_ptr();
}

void* pdb_this_ptr_plain(void* p)
{
    return p;
}

// Roles 2 and 3 have their own texts; any other role gets the last one.
void pdb_abstract_class_error(const PDB_THUNK_INFO* record, int role)
{
    const char* text = role == 2   ? "Class was declared abstract, but it is not.\n"
                       : role == 3 ? "Class was declared abstract, but it is not 2.\n"
                                   : "Class was declared abstract, but it is not 3.\n";
    MSG_INTERNAL_ERROR::report(text, record->get_module(), record->get_file(), record->get_line());
}

// ---------------------------------------------------------------------------

PDB_DATABASE_EXCEPTION::PDB_DATABASE_EXCEPTION(std::string filename, std::string detail)
    : m_filename(std::move(filename)), m_detail(std::move(detail)), m_what(m_filename + ": " + m_detail)
{
}

PDB_DATABASE_EXCEPTION::~PDB_DATABASE_EXCEPTION() = default;

// The text is joined in the constructor, so nothing is allocated here; the pointer lasts as long
// as the exception.
const char* PDB_DATABASE_EXCEPTION::what() const noexcept
{
    return m_what.c_str();
}

void PDB_DATABASE_EXCEPTION::report() const
{
    MSG_E msg;
    msg.fill_args("Persistent database %1!s! cannot be used: %2!s!", m_filename, m_detail);
    msg.post();
}

// A handler for the base class catches this too, so code that tells stale from damaged must list
// this type first.
PDB_OLD_VERSION::PDB_OLD_VERSION(std::string filename, std::string detail)
    : PDB_DATABASE_EXCEPTION(std::move(filename), std::move(detail))
{
}

PDB_OLD_VERSION::~PDB_OLD_VERSION() = default;

void PDB_OLD_VERSION::report() const
{
    MSG_E msg;
    msg.fill_args("Persistent database %1!s! was written by an older version: %2!s!", get_filename(), get_detail());
    msg.post();
}
