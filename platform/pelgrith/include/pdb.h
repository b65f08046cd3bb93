// Persistence framework: persistent classes, their registration records, the
// segment through which objects save and load themselves, and archives.
//
// Records.  Every persistent type has one PDB_THUNK_INFO, built at load and
// destroyed at unload: PDB_CLASS_THUNK<T> for a concrete class,
// PDB_ABSTRACT_CLASS_THUNK<T> for an abstract one, PDB_ELEMENT_THUNK<T> for a
// non-class member type (scalars, containers) that arrays and collections hold.
// Records are told apart by their registered class name (the name of the
// type's run-time type information) together with the class id, so two classes
// that share one id stay two classes.
//
// Virtual classes derive from PDB_VIRTUAL_OBJECT, which must be their primary
// base (single inheritance): the shared callbacks take the address of the
// complete object for the address of its PDB_VIRTUAL_OBJECT part.
//
// Segments.  A serialiser (T::operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>&))
// makes the same calls when it writes and when it reads; each call stores its
// item or restores it, as m_is_reading says.  The item operations carry two sets
// of names that do the same thing (value_int and value_u32, value_ptr and
// object_pointer, begin_group and begin_collection, ...).
//
// Archives.  PDB_ARCHIVE names a path; the segment of name N and extension E is
// the file PDB_BASE_SEGMENT::filename(archive, N, E), that is the archive path
// followed by N and E.  pdb_write_ptr stores the object graph reached from one
// root pointer: every object reached by a pointer is stored once, with its
// dynamic class, however many pointers reach it (cycles included).  The file is
// written whole to a temporary name beside the target and renamed into place, and
// the folder is synced after the rename.
// pdb_read_ptr rebuilds the graph.
//
// Failures.  A missing segment file makes pdb_read_ptr answer false.  A file
// that is damaged, truncated, of another format, of a class that is not
// registered, or that does not fit what the serialisers ask for, throws
// PDB_DATABASE_EXCEPTION; a file written by an older format, or holding a class
// whose class id has changed since (and that keeps no PDB_OLDER_CLASS_THUNK for
// the id it was stored with), throws PDB_OLD_VERSION (derived from
// PDB_DATABASE_EXCEPTION, so catch it first when the two are told apart).  A
// failed write (open, write, flush, rename) throws PDB_DATABASE_EXCEPTION and
// leaves no file behind; a failed sync of the folder, which comes after the
// rename, throws as well, with the new file in place.  The framework's own consistency errors go through
// pdb_internal_error: while writing it posts a non-fatal internal error and
// pdb_write_ptr answers false without writing; while reading it throws
// PDB_DATABASE_EXCEPTION, since what was read comes from outside.
//
// Reading bounds everything by the file: no count, length or offset is used
// before it is checked against the bytes that are there, and the memory taken
// for objects and arrays is bounded by a multiple of the archive's size.  A
// 32-bit value passed with value_enum (count_u32) right before begin_group is
// the collection's element count: begin_group refuses a count larger than the
// bytes left, before the serialiser sizes its container.  (So an enumeration
// item is never directly followed by a group unless it counts it.)  When a
// read fails after objects were created, a half-read graph may not own its parts
// the way a whole one does, so no destructor runs through it: a class that
// declares `void pdb_unlink() noexcept` (public; a derived class inherits it) has
// it called on every such object first, to forget the pointers to other objects
// of the graph that its destructor would release, and then its destructor runs
// (as do those of element types, whose values release no object of the graph).
// Objects of the other classes have their storage released without their
// destructors, so memory they acquired while being read is not returned.  (Objects
// of a chunk allocator are left to it, destructors not run.)
//
// Ownership.  A pointer passed with value_object_ptr owns its target alone; one passed
// with value_owner_ptr owns it while plain pointers (value_ptr) may reach it too; no
// object is owned by two pointers (such an archive is refused).  A root class that
// declares `bool pdb_adopt(void* object, const PDB_THUNK_INFO* record) noexcept` has its
// graphs checked at the end of a read: every object that the read made, other than the
// root, must be owned by such a pointer, or by the graph in a way of its own class (a
// class that declares `bool pdb_owned(bool held) noexcept` is asked, with held telling
// whether an owning pointer holds the object); each object left is offered to the root,
// which takes it (and frees it with itself) or answers false, which refuses the archive.
// So a read that succeeds leaves no object that nothing frees.  The objects of the root
// item are asked pdb_owned too, held, first; a held object whose class answers false
// (what it holds would not be freed once) refuses the archive.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <new>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "mem.h"
#include "pdb_fwd.h"

#define PELGRITH_EXPORT __attribute__((visibility("default")))

// Collections hold fewer elements than this.
constexpr unsigned int PDB_MAX_COLLECTION_SIZE = 0x3FFFFFFFu;

// Argument of the class lookup T::operator<<(PDB_MAGIC), which answers T's record.
struct PDB_MAGIC
{
};

// Compression of a written segment; the level of pdb_write_ptr applies to zlib
// only (-1 is zlib's default level).
enum CLW_COMPRESSION_TYPE : int
{
    CLW_COMPRESSION_NONE = 0,
    CLW_COMPRESSION_ZLIB = 1
};

// ---------------------------------------------------------------------------
// Records

// The record as a class's pdb_thunk_info() answers it.
class PELGRITH_EXPORT PDB_VIRTUAL_THUNK_INFO
{
protected:
    PDB_VIRTUAL_THUNK_INFO() = default;
    ~PDB_VIRTUAL_THUNK_INFO() = default;
};

// The record as the lookup T::operator<<(PDB_MAGIC) answers it.
class PELGRITH_EXPORT PDB_STATIC_THUNK_INFO : public PDB_VIRTUAL_THUNK_INFO
{
protected:
    PDB_STATIC_THUNK_INFO() = default;
    ~PDB_STATIC_THUNK_INFO() = default;
};

class PELGRITH_EXPORT PDB_THUNK_INFO : public PDB_STATIC_THUNK_INFO
{
public:
    typedef void* (*ALLOCATE_FUNC)(const PDB_THUNK_INFO* record, unsigned n);
    typedef void* (*ALLOCATE_OBJECT_FUNC)(const PDB_THUNK_INFO* record, MEM_UTILS_CHUNK_ALLOC* alloc);
    typedef void* (*ALLOCATE_ARRAY_FUNC)(const PDB_THUNK_INFO* record, unsigned n, MEM_UTILS_CHUNK_ALLOC* alloc);
    typedef void (*CONSTRUCT_FUNC)(void* p);
    typedef void (*DESTROY_FUNC)(void* p);
    typedef void (*SERIALIZE_FUNC)(PDB_BASE_SEGMENT& seg, void* p);
    typedef const PDB_VIRTUAL_THUNK_INFO* (*THUNK_INFO_FUNC)(void* p);
    typedef void* (*THIS_PTR_FUNC)(void* p);
    typedef PDB_VIRTUAL_OBJECT* (*TO_VIRTUAL_FUNC)(void* p);
    typedef void* (*FROM_VIRTUAL_FUNC)(PDB_VIRTUAL_OBJECT* p);
    typedef void (*UNLINK_FUNC)(void* p);
    typedef bool (*OWNED_FUNC)(void* p, bool held);
    typedef bool (*ADOPT_FUNC)(void* root, void* object, const PDB_THUNK_INFO* record);

    // Removes the record from the framework's class list.
    ~PDB_THUNK_INFO();
    PDB_THUNK_INFO(const PDB_THUNK_INFO&) = delete;
    PDB_THUNK_INFO& operator=(const PDB_THUNK_INFO&) = delete;

    // The record behind what pdb_thunk_info() or operator<<(PDB_MAGIC) answered.
    static const PDB_THUNK_INFO* from(const PDB_VIRTUAL_THUNK_INFO* info)
    {
        return static_cast<const PDB_THUNK_INFO*>(info);
    }

    const PDB_THUNK_INFO* get_root() const { return m_root; }
    unsigned int get_class_id() const { return m_class_id; }
    std::uint64_t get_size() const { return m_size; }
    const char* get_module() const { return m_module.c_str(); }
    const char* get_file() const { return m_file.c_str(); }
    int get_line() const { return m_line; }
    const std::type_info& get_type() const { return *m_type; }
    // The registered class name: the type's run-time type name.
    const char* get_type_name() const { return m_type_name; }
    bool is_first() const { return m_first; }
    bool is_virtual() const { return m_virtual; }
    bool is_abstract() const { return m_abstract; }

    // The eight callbacks.
    void* allocate(unsigned n) const { return m_allocate(this, n); }
    void* allocate_object(MEM_UTILS_CHUNK_ALLOC* alloc) const { return m_allocate_object(this, alloc); }
    void* allocate_array(unsigned n, MEM_UTILS_CHUNK_ALLOC* alloc) const { return m_allocate_array(this, n, alloc); }
    void construct(void* p) const { m_construct(p); }
    void destroy(void* p) const { m_destroy(p); }
    void serialize(PDB_BASE_SEGMENT& seg, void* p) const { m_serialize(seg, p); }
    const PDB_THUNK_INFO* thunk_info(void* p) const { return from(m_thunk_info(p)); }
    void* this_ptr(void* p) const { return m_this_ptr(p); }

    // Conversions between an object of a virtual class and its PDB_VIRTUAL_OBJECT
    // part; set by the class record templates, null in other records.
    TO_VIRTUAL_FUNC get_to_virtual() const { return m_to_virtual; }
    FROM_VIRTUAL_FUNC get_from_virtual() const { return m_from_virtual; }

    // True when both records name the same class: same registered name, same id.
    bool same_class(const PDB_THUNK_INFO* other) const;

    // The class's current record when this one reads an older layout of it, else null.
    const PDB_THUNK_INFO* get_current() const { return m_current; }

    // T::pdb_unlink of a class that declares it (see Failures above), else null.
    UNLINK_FUNC get_unlink() const { return m_unlink; }
    // T::pdb_owned and T::pdb_adopt of a class that declares them (see Ownership above), else null.
    OWNED_FUNC get_owned() const { return m_owned; }
    ADOPT_FUNC get_adopt() const { return m_adopt; }

protected:
    // root: the record of the topmost persistent base (a root names itself).
    PDB_THUNK_INFO(const PDB_THUNK_INFO* root, unsigned int class_id, ALLOCATE_FUNC allocate,
                   ALLOCATE_OBJECT_FUNC allocate_object, ALLOCATE_ARRAY_FUNC allocate_array, CONSTRUCT_FUNC construct,
                   DESTROY_FUNC destroy, SERIALIZE_FUNC serialize, THUNK_INFO_FUNC thunk_info, THIS_PTR_FUNC this_ptr,
                   bool first, bool is_virtual, const std::type_info& type, std::uint64_t size, const char* module,
                   const char* file, int line);

    void set_abstract() { m_abstract = true; }
    void set_current(const PDB_THUNK_INFO* current) { m_current = current; }
    void set_unlink(UNLINK_FUNC unlink) { m_unlink = unlink; }
    void set_ownership(OWNED_FUNC owned, ADOPT_FUNC adopt)
    {
        m_owned = owned;
        m_adopt = adopt;
    }
    void set_virtual_casts(TO_VIRTUAL_FUNC to, FROM_VIRTUAL_FUNC from)
    {
        m_to_virtual = to;
        m_from_virtual = from;
    }

private:
    const PDB_THUNK_INFO* m_root;
    unsigned int m_class_id;
    ALLOCATE_FUNC m_allocate;
    ALLOCATE_OBJECT_FUNC m_allocate_object;
    ALLOCATE_ARRAY_FUNC m_allocate_array;
    CONSTRUCT_FUNC m_construct;
    DESTROY_FUNC m_destroy;
    SERIALIZE_FUNC m_serialize;
    THUNK_INFO_FUNC m_thunk_info;
    THIS_PTR_FUNC m_this_ptr;
    bool m_first;
    bool m_virtual;
    bool m_abstract;
    const std::type_info* m_type;
    const char* m_type_name;
    std::uint64_t m_size;
    std::string m_module;
    std::string m_file;
    int m_line;
    TO_VIRTUAL_FUNC m_to_virtual;
    FROM_VIRTUAL_FUNC m_from_virtual;
    const PDB_THUNK_INFO* m_current;
    UNLINK_FUNC m_unlink;
    OWNED_FUNC m_owned;
    ADOPT_FUNC m_adopt;
};

// ---------------------------------------------------------------------------
// Persistent objects

class PELGRITH_EXPORT PDB_OBJECT_BASE
{
};

class PELGRITH_EXPORT PDB_VIRTUAL_OBJECT_BASE : public PDB_OBJECT_BASE
{
public:
    virtual ~PDB_VIRTUAL_OBJECT_BASE();
};

// Base of every persistent class with virtual functions.  Virtual operations,
// in order: destructor, serialize, pdb_thunk_info, pdb_this_ptr.
class PELGRITH_EXPORT PDB_VIRTUAL_OBJECT : public PDB_VIRTUAL_OBJECT_BASE
{
public:
    ~PDB_VIRTUAL_OBJECT() override;
    // Writes or reads the object's persisted members through the segment.
    virtual void serialize(PDB_SEGMENT& seg) = 0;
    // The record of the object's dynamic class.
    virtual const PDB_VIRTUAL_THUNK_INFO* pdb_thunk_info() const = 0;
    // The address of the complete object.
    virtual void* pdb_this_ptr() const;
};

// ---------------------------------------------------------------------------
// Callbacks of the records

// Chunk-allocator access for the callbacks.
PELGRITH_EXPORT void* pdb_chunk_malloc(MEM_UTILS_CHUNK_ALLOC* alloc, std::size_t bytes, std::size_t alignment);
PELGRITH_EXPORT bool pdb_chunk_allocation_is_enabled(MEM_UTILS_CHUNK_ALLOC* alloc);

// n bytes, zero-filled, from the global allocation function.
PELGRITH_EXPORT void* pdb_allocate_zeroed(const PDB_THUNK_INFO* record, unsigned n);
// Storage for one object of the record's size: chunk_malloc(size, 8) when alloc is
// given (not cleared), else zero-filled from the global allocation function.
PELGRITH_EXPORT void* pdb_allocate_object(const PDB_THUNK_INFO* record, MEM_UTILS_CHUNK_ALLOC* alloc);
// Releases storage from pdb_allocate_object or pdb_allocate_zeroed taken from the heap.
PELGRITH_EXPORT void pdb_free_object(void* p);
// The shared callbacks of virtual classes.
PELGRITH_EXPORT void pdb_destroy_virtual(void* p);
PELGRITH_EXPORT void pdb_serialize_virtual(PDB_BASE_SEGMENT& seg, void* p);
PELGRITH_EXPORT const PDB_VIRTUAL_THUNK_INFO* pdb_thunk_info_virtual(void* p);
PELGRITH_EXPORT void* pdb_this_ptr_virtual(void* p);
// this_ptr of plain classes and element types: p itself.
PELGRITH_EXPORT void* pdb_this_ptr_plain(void* p);
// Fatal internal error of an abstract class's creation callbacks (role 2, 3 or 4).
[[noreturn]] PELGRITH_EXPORT void pdb_abstract_class_error(const PDB_THUNK_INFO* record, int role);

// Array new whose block is zero-filled whole before the elements are built;
// released with the ordinary array delete.
struct PDB_ZEROED_TAG
{
};
inline constexpr PDB_ZEROED_TAG pdb_zeroed{};


inline void* operator new[](std::size_t bytes, const PDB_ZEROED_TAG&)
{
    void* p = ::operator new[](bytes);
    std::memset(p, 0, bytes);
    return p;
}

inline void operator delete[](void* p, const PDB_ZEROED_TAG&) noexcept
{
    ::operator delete[](p);
}

// n default-constructed objects: from the chunk allocator when one is given and
// its chunk allocation is enabled (the count as an unsigned 64-bit value in the 8
// bytes before the first element), else an array new of T on zero-filled memory.
template <class T>
void* pdb_allocate_array(const PDB_THUNK_INFO*, unsigned n, MEM_UTILS_CHUNK_ALLOC* alloc)
{
    if (alloc != nullptr && alignof(T) <= 8 && pdb_chunk_allocation_is_enabled(alloc)) {
        unsigned char* block =
            static_cast<unsigned char*>(pdb_chunk_malloc(alloc, std::size_t(n) * sizeof(T) + 8, alignof(T)));
        const std::uint64_t count = n;
        std::memcpy(block, &count, sizeof(count));
        T* first = reinterpret_cast<T*>(block + 8);
        for (unsigned i = 0; i < n; ++i)
            ::new (static_cast<void*>(first + i)) T;
        return first;
    }
    return new (pdb_zeroed) T[n];
}

// Default-constructs one T at p; a null p does nothing.
template <class T>
void pdb_construct(void* p)
{
    if (p != nullptr)
        ::new (p) T;
}

// Plain classes: destructor in place, serialiser, own record.
template <class T>
void pdb_destroy(void* p)
{
    static_cast<T*>(p)->~T();
}

template <class T>
void pdb_serialize(PDB_BASE_SEGMENT& seg, void* p);

// Classes whose objects a refused read destroys (see Failures above).
template <class T>
inline constexpr bool pdb_has_unlink = requires(T& object) {
    { object.pdb_unlink() } noexcept;
};

template <class T>
void pdb_unlink_object(void* p)
{
    static_cast<T*>(p)->pdb_unlink();
}

// Classes that take part in the ownership check of a read (see Ownership above).
template <class T>
inline constexpr bool pdb_has_owned = requires(T& object, bool held) {
    { object.pdb_owned(held) } noexcept -> std::same_as<bool>;
};

template <class T>
inline constexpr bool pdb_has_adopt = requires(T& root, void* object, const PDB_THUNK_INFO* record) {
    { root.pdb_adopt(object, record) } noexcept -> std::same_as<bool>;
};

template <class T>
bool pdb_owned_object(void* p, bool held)
{
    if constexpr (pdb_has_owned<T>)
        return static_cast<T*>(p)->pdb_owned(held);
    else
        return held;
}

template <class T>
bool pdb_adopt_object(void* root, void* object, const PDB_THUNK_INFO* record)
{
    if constexpr (pdb_has_adopt<T>)
        return static_cast<T*>(root)->pdb_adopt(object, record);
    else
        return false;
}

template <class T>
const PDB_VIRTUAL_THUNK_INFO* pdb_static_thunk_info(void*)
{
    return &T::s_thunk;
}

// The creation callbacks of an abstract class: fatal internal errors.
template <class T>
void* pdb_abstract_allocate_object(const PDB_THUNK_INFO*, MEM_UTILS_CHUNK_ALLOC*)
{
    pdb_abstract_class_error(&T::s_thunk, 2);
}

template <class T>
void* pdb_abstract_allocate_array(const PDB_THUNK_INFO*, unsigned, MEM_UTILS_CHUNK_ALLOC*)
{
    pdb_abstract_class_error(&T::s_thunk, 3);
}

template <class T>
void pdb_abstract_construct(void*)
{
    pdb_abstract_class_error(&T::s_thunk, 4);
}

template <class T>
PDB_VIRTUAL_OBJECT* pdb_to_virtual_object(void* p)
{
    return static_cast<PDB_VIRTUAL_OBJECT*>(static_cast<T*>(p));
}

template <class T>
void* pdb_from_virtual_object(PDB_VIRTUAL_OBJECT* p)
{
    return dynamic_cast<T*>(p);
}

// Element types: arrays of value-initialised T on zero-filled heap memory (a chunk
// allocator is ignored), value-initialisation in place, destructor in place.
template <class T>
void* pdb_element_allocate_array(const PDB_THUNK_INFO*, unsigned n, MEM_UTILS_CHUNK_ALLOC*)
{
    return new (pdb_zeroed) T[n]();
}

template <class T>
void pdb_element_unlink(void*)
{
}

template <class T>
void pdb_element_construct(void* p)
{
    if (p != nullptr)
        ::new (p) T();
}

template <class T>
void pdb_element_destroy(void* p)
{
    using U = T;
    static_cast<U*>(p)->~U();
}

// Passes one T through the segment; specialised for each element type by the
// module that registers its element records.
template <class T>
void pdb_element_serialize(PDB_BASE_SEGMENT& seg, void* p);

// The element record of T in this module (set by PDB_ELEMENT_THUNK<T>).
template <class T>
inline const PDB_THUNK_INFO* pdb_element_record = nullptr;

template <class T>
const PDB_VIRTUAL_THUNK_INFO* pdb_element_thunk_info(void*)
{
    return pdb_element_record<T>;
}

// ---------------------------------------------------------------------------
// Record templates

template <class T>
inline constexpr bool pdb_is_virtual_class = std::is_base_of_v<PDB_VIRTUAL_OBJECT, T>;

// The record of a concrete persistent class T (its static member s_thunk).  The
// root defaults to the record itself; a derived class names its hierarchy's root.
template <class T>
class PDB_CLASS_THUNK : public PDB_THUNK_INFO
{
public:
    PDB_CLASS_THUNK(unsigned int class_id, const char* module, const char* file, int line)
        : PDB_CLASS_THUNK(nullptr, class_id, module, file, line)
    {
    }

    PDB_CLASS_THUNK(const PDB_THUNK_INFO* root, unsigned int class_id, const char* module, const char* file, int line)
        : PDB_THUNK_INFO(root != nullptr ? root : this, class_id, &pdb_allocate_zeroed, &pdb_allocate_object,
                         &pdb_allocate_array<T>, &pdb_construct<T>, destroy_callback(), serialize_callback(),
                         thunk_info_callback(), this_ptr_callback(), false, pdb_is_virtual_class<T>, typeid(T),
                         sizeof(T), module, file, line)
    {
        if constexpr (pdb_is_virtual_class<T>)
            set_virtual_casts(&pdb_to_virtual_object<T>, &pdb_from_virtual_object<T>);
        if constexpr (pdb_has_unlink<T>)
            set_unlink(&pdb_unlink_object<T>);
        set_ownership(pdb_has_owned<T> ? &pdb_owned_object<T> : nullptr,
                      pdb_has_adopt<T> ? &pdb_adopt_object<T> : nullptr);
    }

private:
    static DESTROY_FUNC destroy_callback()
    {
        if constexpr (pdb_is_virtual_class<T>)
            return &pdb_destroy_virtual;
        else
            return &pdb_destroy<T>;
    }
    static SERIALIZE_FUNC serialize_callback()
    {
        if constexpr (pdb_is_virtual_class<T>)
            return &pdb_serialize_virtual;
        else
            return &pdb_serialize<T>;
    }
    static THUNK_INFO_FUNC thunk_info_callback()
    {
        if constexpr (pdb_is_virtual_class<T>)
            return &pdb_thunk_info_virtual;
        else
            return &pdb_static_thunk_info<T>;
    }
    static THIS_PTR_FUNC this_ptr_callback()
    {
        if constexpr (pdb_is_virtual_class<T>)
            return &pdb_this_ptr_virtual;
        else
            return &pdb_this_ptr_plain;
    }
};

// The record of an older layout of the plain (not virtual) class T, which keeps archives
// stored under the class's former id readable.  Such an object is created as a T and read
// by `read`, which passes the items of the older layout and opens the object with this
// record; a pointer declared with `current` (T's own record, which writes) takes it.
template <class T>
class PDB_OLDER_CLASS_THUNK : public PDB_THUNK_INFO
{
public:
    PDB_OLDER_CLASS_THUNK(const PDB_THUNK_INFO* current, unsigned int class_id, SERIALIZE_FUNC read,
                          const char* module, const char* file, int line)
        : PDB_THUNK_INFO(this, class_id, &pdb_allocate_zeroed, &pdb_allocate_object, &pdb_allocate_array<T>,
                         &pdb_construct<T>, &pdb_destroy<T>, read, &pdb_static_thunk_info<T>, &pdb_this_ptr_plain,
                         false, false, typeid(T), sizeof(T), module, file, line)
    {
        static_assert(!pdb_is_virtual_class<T>, "older layouts are kept for plain classes");
        set_current(current);
        if constexpr (pdb_has_unlink<T>)
            set_unlink(&pdb_unlink_object<T>);
    }
};

// The record of an abstract persistent class T: its creation callbacks are the
// fatal traps; the framework never asks them (an archive that names an abstract
// class for an object is refused as damaged).
template <class T>
class PDB_ABSTRACT_CLASS_THUNK : public PDB_THUNK_INFO
{
public:
    PDB_ABSTRACT_CLASS_THUNK(unsigned int class_id, const char* module, const char* file, int line)
        : PDB_ABSTRACT_CLASS_THUNK(nullptr, class_id, module, file, line)
    {
    }

    PDB_ABSTRACT_CLASS_THUNK(const PDB_THUNK_INFO* root, unsigned int class_id, const char* module, const char* file,
                             int line)
        : PDB_THUNK_INFO(root != nullptr ? root : this, class_id, &pdb_allocate_zeroed,
                         &pdb_abstract_allocate_object<T>, &pdb_abstract_allocate_array<T>,
                         &pdb_abstract_construct<T>, &pdb_destroy_virtual, &pdb_serialize_virtual,
                         &pdb_thunk_info_virtual, &pdb_this_ptr_virtual, false, pdb_is_virtual_class<T>, typeid(T),
                         sizeof(T), module, file, line)
    {
        static_assert(pdb_is_virtual_class<T>, "abstract persistent classes derive from PDB_VIRTUAL_OBJECT");
        set_abstract();
        set_virtual_casts(&pdb_to_virtual_object<T>, &pdb_from_virtual_object<T>);
    }
};

// The record of an element type T (class id 0, its own root), with the function
// that passes one T through the segment (pdb_element_serialize<T> unless given).
template <class T>
class PDB_ELEMENT_THUNK : public PDB_THUNK_INFO
{
public:
    PDB_ELEMENT_THUNK(const char* module, const char* file, int line)
        : PDB_ELEMENT_THUNK(&pdb_element_serialize<T>, module, file, line)
    {
    }

    PDB_ELEMENT_THUNK(SERIALIZE_FUNC serialize, const char* module, const char* file, int line)
        : PDB_THUNK_INFO(this, 0, &pdb_allocate_zeroed, &pdb_allocate_object, &pdb_element_allocate_array<T>,
                         &pdb_element_construct<T>, &pdb_element_destroy<T>, serialize, &pdb_element_thunk_info<T>,
                         &pdb_this_ptr_plain, false, false, typeid(T), sizeof(T), module, file, line)
    {
        pdb_element_record<T> = this;
        set_unlink(&pdb_element_unlink<T>);
    }

    ~PDB_ELEMENT_THUNK()
    {
        if (pdb_element_record<T> == this)
            pdb_element_record<T> = nullptr;
    }
};

// ---------------------------------------------------------------------------
// Segments

class PELGRITH_EXPORT PDB_BASE_SEGMENT
{
public:
    virtual ~PDB_BASE_SEGMENT();
    PDB_BASE_SEGMENT(const PDB_BASE_SEGMENT&) = delete;
    PDB_BASE_SEGMENT& operator=(const PDB_BASE_SEGMENT&) = delete;

    // The file of the segment `segment_name` + `extension` of an archive.
    static std::string filename(const char* archive, const char* segment_name, const char* extension);
    static std::string filename(const PDB_ARCHIVE& archive, const char* segment_name, const char* extension);

    // State that serialisers set, or save and restore.  The framework reads
    // m_member_name and m_line for its messages and sets m_is_reading.
    const char* m_member_name;
    int m_line;
    int m_element_index;
    int m_row_index;
    std::int64_t m_displacement;
    const void* m_position;
    std::uint64_t m_context;
    bool m_is_reading;

protected:
    PDB_BASE_SEGMENT();
};

class PELGRITH_EXPORT PDB_SEGMENT : public PDB_BASE_SEGMENT
{
public:
    ~PDB_SEGMENT() override;

    // Item operations, in the order of the virtual table.
    // A pointer that owns its target alone: no other pointer of the archive may
    // reach the same object.
    virtual void value_object_ptr(void** pp, const PDB_THUNK_INFO* record) = 0;
    // A heap array of count elements of the element record; reading allocates it
    // through the record's allocate_array and stores its address before it reads
    // the elements.
    virtual void value_array(void** pp, const PDB_THUNK_INFO* element, unsigned count, bool flag) = 0;
    // A pointer to an object of the record's class or of a class derived from it.
    virtual void value_ptr(void** pp, const PDB_THUNK_INFO* record) = 0;
    virtual void value_uchar(unsigned char* p) = 0;
    virtual void value_short(short* p) = 0;
    virtual void value_int(int* p) = 0;
    virtual void value_uint64(unsigned long long* p) = 0;
    // A 32-bit enumeration value or element count.
    virtual void value_enum(unsigned int* p) = 0;
    virtual void value_float(float* p) = 0;
    virtual void value_double(double* p) = 0;
    // Returns the value to store into the member.
    virtual bool value_bool(bool value) = 0;
    virtual void value_bool_ref(bool* p) = 0;
    // A bit field of `width` bits (1 to 32); returns the value to store.
    virtual unsigned int value_bit_field(unsigned int value, unsigned int width, unsigned int image) = 0;
    // Opens the scope of one object of the record's class; returns the object's
    // stored image (the object itself).
    virtual void* begin_object(const PDB_THUNK_INFO* record, void* object) = 0;
    virtual void end_object() = 0;
    virtual void begin_group() = 0;
    virtual void end_group() = 0;
    // Names the key type of the keyed collection just passed.
    virtual void key_class(const void* position, const PDB_THUNK_INFO* key_record) = 0;
    // The characters of a string whose length was passed just before.
    virtual void string_body(unsigned length, std::string& text) = 0;
    // A pointer that owns its target, which plain pointers may reach too (see Ownership
    // above); stored as value_ptr stores it.
    virtual void value_owner_ptr(void** pp, const PDB_THUNK_INFO* record) { value_ptr(pp, record); }

    // Typed forms.
    template <class T>
    void value_object_ptr(T** pp, const PDB_THUNK_INFO* record)
    {
        typed_pointer(pp, record, static_cast<POINTER_ITEM>(&PDB_SEGMENT::value_object_ptr));
    }
    template <class T>
    void value_ptr(T** pp, const PDB_THUNK_INFO* record)
    {
        typed_pointer(pp, record, static_cast<POINTER_ITEM>(&PDB_SEGMENT::value_ptr));
    }
    template <class T>
    void value_owner_ptr(T** pp, const PDB_THUNK_INFO* record)
    {
        typed_pointer(pp, record, static_cast<POINTER_ITEM>(&PDB_SEGMENT::value_owner_ptr));
    }
    // A new array reaches *pp even when its elements refuse the file, so that its
    // holder frees it.
    template <class T>
    void value_array(T** pp, const PDB_THUNK_INFO* element, unsigned count, bool flag)
    {
        void* v = const_cast<void*>(static_cast<const void*>(*pp));
        try {
            value_array(&v, element, count, flag);
        } catch (...) {
            *pp = static_cast<T*>(v);
            throw;
        }
        *pp = static_cast<T*>(v);
    }
    void value_uchar(char* p) { value_uchar(reinterpret_cast<unsigned char*>(p)); }
    void value_uchar(signed char* p) { value_uchar(reinterpret_cast<unsigned char*>(p)); }
    void value_short(unsigned short* p) { value_short(reinterpret_cast<short*>(p)); }
    void value_int(unsigned int* p) { value_int(reinterpret_cast<int*>(p)); }
    template <class T>
        requires(sizeof(T) == 8 && std::is_integral_v<T>)
    void value_uint64(T* p)
    {
        unsigned long long v;
        std::memcpy(&v, p, sizeof(v));
        value_uint64(&v);
        std::memcpy(p, &v, sizeof(v));
    }
    template <class E>
        requires(sizeof(E) == 4 && (std::is_enum_v<E> || std::is_integral_v<E>))
    void value_enum(E* p)
    {
        unsigned int v;
        std::memcpy(&v, p, sizeof(v));
        value_enum(&v);
        std::memcpy(p, &v, sizeof(v));
    }

    // The same operations under their second names.
    template <class T>
    void value_u8(T& v)
    {
        static_assert(sizeof(T) == 1 && std::is_integral_v<T>, "value_u8 takes an 8-bit integer");
        value_uchar(reinterpret_cast<unsigned char*>(&v));
    }
    template <class T>
    void value_u16(T& v)
    {
        static_assert(sizeof(T) == 2 && std::is_integral_v<T>, "value_u16 takes a 16-bit integer");
        value_short(reinterpret_cast<short*>(&v));
    }
    template <class T>
    void value_u32(T& v)
    {
        static_assert(sizeof(T) == 4 && std::is_integral_v<T>, "value_u32 takes a 32-bit integer");
        int x;
        std::memcpy(&x, &v, sizeof(x));
        value_int(&x);
        std::memcpy(&v, &x, sizeof(x));
    }
    template <class T>
    void count_u16(T& v)
    {
        value_u16(v);
    }
    template <class T>
    void count_u32(T& v)
    {
        value_enum(&v);
    }
    template <class T>
    void dynamic_array(T*& p, const PDB_THUNK_INFO* element, unsigned count, bool flag)
    {
        value_array(&p, element, count, flag);
    }
    template <class T>
    void object_pointer(T*& p, const PDB_THUNK_INFO* record)
    {
        value_ptr(&p, record);
    }
    template <class T>
    void subrecord_pointer(T*& p, const PDB_THUNK_INFO* record)
    {
        value_object_ptr(&p, record);
    }
    template <class T>
    void collection_pointer(T*& p, const PDB_THUNK_INFO* record)
    {
        value_ptr(&p, record);
    }
    void map_key_type(const void* default_reference, const PDB_THUNK_INFO* key_record)
    {
        key_class(default_reference, key_record);
    }
    void begin_collection() { begin_group(); }
    void end_collection() { end_group(); }

    // value_bit_field, with a field that a reading segment holds in its usual form taken,
    // and one that a writing segment has room for put, here without a call.
    unsigned int bit_field(unsigned int value, unsigned int width, unsigned int image)
    {
        unsigned int v;
        if (take_short_bit_field(width, v))
            return v;
        if (put_short_bit_field(value, width))
            return value;
        return value_bit_field(value, width, image);
    }
    // Reading: a run of fields of W... bits (1 to 16 each), taken at once into `values` when the
    // unread bytes hold the whole run as it is written (each field its width byte, then its one
    // or two bytes, no bit above the width).  Otherwise nothing is taken and the answer is false:
    // the caller then passes the fields one by one (bit_field), which names what is wrong.
    template <unsigned int... W>
    bool bit_fields(unsigned int (&values)[sizeof...(W)])
    {
        static_assert(((W >= 1 && W <= 16) && ...), "bit_fields takes fields of 1 to 16 bits");
        constexpr std::size_t length = ((W > 8 ? 3u : 2u) + ...);
        const unsigned char* p = m_cur;
        if (static_cast<std::size_t>(m_end - p) < length)
            return false;
        std::size_t i = 0;
        if (!(take_usual_field<W>(p, values[i++]) && ...))
            return false;
        m_cur = p;
        m_last_was_count = false;
        return true;
    }
    // Writing: the same run of fields put at once when the room left holds it (each value cut
    // to its width, as bit_field stores it); otherwise nothing is put and the answer is false.
    template <unsigned int... W>
    bool put_bit_fields(const unsigned int (&values)[sizeof...(W)])
    {
        static_assert(((W >= 1 && W <= 16) && ...), "put_bit_fields takes fields of 1 to 16 bits");
        constexpr std::size_t length = ((W > 8 ? 3u : 2u) + ...);
        unsigned char* p = m_wcur;
        if (static_cast<std::size_t>(m_wend - p) < length)
            return false;
        std::size_t i = 0;
        (put_usual_field<W>(p, values[i++]), ...);
        m_wcur = p;
        m_last_was_count = false;
        return true;
    }
    // begin_object and end_object, with a scope that a reading segment holds in its usual form,
    // or that a writing segment puts in its short form, opened or closed here without a call.
    void* open_object(const PDB_THUNK_INFO* record, void* object)
    {
        if (take_short_begin_object(record) || put_short_begin_object(record))
            return object;
        return begin_object(record, object);
    }
    void close_object()
    {
        if (!take_end_object() && !put_end_object())
            end_object();
    }

    // The stored form that the fast paths below read (the segment's file layout).
    static constexpr unsigned MARK_BEGIN_OBJECT = 0xB0;
    static constexpr unsigned MARK_END_OBJECT = 0xE0;
    // Class indices below this take one byte; m_short_records holds the record found to name
    // each (null until one is).
    static constexpr unsigned SHORT_CLASS_INDICES = 0x80;

protected:
    PDB_SEGMENT();

    // A pointer item through one of the pointer operations, a null one that a reading segment
    // holds taken here without a call.
    using POINTER_ITEM = void (PDB_SEGMENT::*)(void**, const PDB_THUNK_INFO*);
    template <class T>
    void typed_pointer(T** pp, const PDB_THUNK_INFO* record, POINTER_ITEM item)
    {
        if (take_null_pointer() || (*pp == nullptr && put_null_pointer())) {
            *pp = nullptr;
            return;
        }
        void* v = const_cast<void*>(static_cast<const void*>(*pp));
        (this->*item)(&v, record);
        *pp = static_cast<T*>(v);
    }

    // A null pointer item.
    bool take_null_pointer()
    {
        if (m_cur != m_end && *m_cur == 0) {
            ++m_cur;
            m_last_was_count = false;
            return true;
        }
        return false;
    }
    // The begin of an object of a class whose one-byte index was found to name `record` before.
    bool take_short_begin_object(const PDB_THUNK_INFO* record)
    {
        const unsigned char* p = m_cur;
        if (m_end - p >= 2 && p[0] == MARK_BEGIN_OBJECT && p[1] < SHORT_CLASS_INDICES && record != nullptr &&
            m_short_records[p[1]] == record && m_scope_depth < m_scope_room) {
            m_cur = p + 2;
            m_last_was_count = false;
            m_scope_kinds[m_scope_depth++] = 'o';
            return true;
        }
        return false;
    }
    // The end of the innermost scope, an object.
    bool take_end_object()
    {
        if (m_cur != m_end && *m_cur == MARK_END_OBJECT && m_scope_depth != 0 &&
            m_scope_kinds[m_scope_depth - 1] == 'o') {
            ++m_cur;
            m_last_was_count = false;
            --m_scope_depth;
            return true;
        }
        return false;
    }

    // Writing: a null pointer item (object number 0), when the room left holds it.
    bool put_null_pointer()
    {
        if (m_wcur != m_wend) {
            *m_wcur++ = 0;
            m_last_was_count = false;
            return true;
        }
        return false;
    }
    // Writing: the begin of an object of a class that this segment gave a one-byte index lately.
    bool put_short_begin_object(const PDB_THUNK_INFO* record)
    {
        const std::size_t k = written_class_slot(record);
        if (m_wend - m_wcur >= 2 && record != nullptr && m_written_records[k] == record &&
            m_scope_depth < m_scope_room) {
            m_wcur[0] = static_cast<unsigned char>(MARK_BEGIN_OBJECT);
            m_wcur[1] = m_written_indices[k];
            m_wcur += 2;
            m_last_was_count = false;
            m_scope_kinds[m_scope_depth++] = 'o';
            return true;
        }
        return false;
    }
    // Writing: the end of the innermost scope, an object.
    bool put_end_object()
    {
        if (m_wcur != m_wend && m_scope_depth != 0 && m_scope_kinds[m_scope_depth - 1] == 'o') {
            *m_wcur++ = static_cast<unsigned char>(MARK_END_OBJECT);
            m_last_was_count = false;
            --m_scope_depth;
            return true;
        }
        return false;
    }
    // The slot of m_written_records that may hold a record.
    static std::size_t written_class_slot(const PDB_THUNK_INFO* record)
    {
        return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(record) * 0x9E3779B97F4A7C15ull) >>
                                        (64 - 3));
    }
    // One field of put_bit_fields, at p (which the run's length was checked to cover).
    template <unsigned int W>
    static void put_usual_field(unsigned char*& p, unsigned int v)
    {
        v &= (1u << W) - 1;
        p[0] = static_cast<unsigned char>(W);
        p[1] = static_cast<unsigned char>(v);
        if constexpr (W > 8)
            p[2] = static_cast<unsigned char>(v >> 8);
        p += W > 8 ? 3 : 2;
    }

    // One field of bit_fields, at p (which the run's length was checked to cover).
    template <unsigned int W>
    static bool take_usual_field(const unsigned char*& p, unsigned int& v)
    {
        if (p[0] != W)
            return false;
        v = p[1];
        if constexpr (W > 8)
            v |= unsigned(p[2]) << 8;
        if ((v >> W) != 0)
            return false;
        p += W > 8 ? 3 : 2;
        return true;
    }
    // A field of up to 16 bits as it is written (its width byte, then its one or two bytes, no
    // bit above the width), when the unread bytes hold one: taken into v.
    bool take_short_bit_field(unsigned int width, unsigned int& v)
    {
        const unsigned char* p = m_cur;
        if (width - 1 < 16 && m_end - p >= 3 && p[0] == width) {
            v = p[1];
            std::size_t used = 2;
            if (width > 8) {
                v |= unsigned(p[2]) << 8;
                used = 3;
            }
            if ((v >> width) == 0) {
                m_cur = p + used;
                m_last_was_count = false;
                return true;
            }
        }
        return false;
    }

    // Writing: a field of a valid width (1 to 32 bits) as it is written, its width byte and
    // then its (width + 7) / 8 bytes, when the room left holds it.
    bool put_short_bit_field(unsigned int value, unsigned int width)
    {
        if (width - 1 >= 32 || m_wend - m_wcur < 5)
            return false;
        const std::uint32_t v = value & static_cast<std::uint32_t>((std::uint64_t(1) << width) - 1);
        const unsigned bytes = (width + 7) / 8;
        m_wcur[0] = static_cast<unsigned char>(width);
        for (unsigned i = 0; i < bytes; ++i)
            m_wcur[1 + i] = static_cast<unsigned char>(v >> (8 * i));
        m_wcur += 1 + bytes;
        m_last_was_count = false;
        return true;
    }

    // A writing segment's room in the block it fills (null in other segments).
    unsigned char* m_wcur = nullptr;
    unsigned char* m_wend = nullptr;
    // A reading segment's unread bytes of the piece it reads (null in other segments), and
    // whether the item just read was a count.
    const unsigned char* m_cur = nullptr;
    const unsigned char* m_end = nullptr;
    bool m_last_was_count = false;
    // The kinds of the open scopes ('o' an object, 'g' a collection), innermost last,
    // m_scope_depth of them in room for m_scope_room; reading: the records of one-byte class
    // indices.
    char* m_scope_kinds = nullptr;
    std::size_t m_scope_depth = 0;
    std::size_t m_scope_room = 0;
    const PDB_THUNK_INFO* const* m_short_records = nullptr;
    // Writing: classes given a one-byte index lately, and their indices, by written_class_slot.
    static constexpr std::size_t WRITTEN_CLASS_SLOTS = 8;
    const PDB_THUNK_INFO* m_written_records[WRITTEN_CLASS_SLOTS] = {};
    unsigned char m_written_indices[WRITTEN_CLASS_SLOTS] = {};
};

// The segment type that serialisers take.  B names the segment kind.
template <class B>
class PDB_SEGMENT_TEMPLATE : public PDB_SEGMENT
{
protected:
    PDB_SEGMENT_TEMPLATE() = default;
};

// The data segment kind; its files carry no suffix of their own.
class PELGRITH_EXPORT PDB_DDB_SEG_BASE
{
public:
    static const char* extension();
};

template <class T>
void pdb_serialize(PDB_BASE_SEGMENT& seg, void* p)
{
    static_cast<T*>(p)->operator<<(static_cast<PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>&>(seg));
}

// ---------------------------------------------------------------------------
// Archives

class PELGRITH_EXPORT PDB_ARCHIVE
{
public:
    // Names the archive at `path`; nothing is read or created until a segment is.
    explicit PDB_ARCHIVE(const char* path);
    ~PDB_ARCHIVE();
    PDB_ARCHIVE(const PDB_ARCHIVE&) = delete;
    PDB_ARCHIVE& operator=(const PDB_ARCHIVE&) = delete;

    // Ends the use of the archive; later reads and writes are refused.
    bool close();
    bool is_open() const { return m_open; }
    const std::string& get_name() const { return m_path; }

private:
    std::string m_path;
    bool m_open;
};

// Passes the root pointer through the segment (e.g. value_ptr under "ptr").
typedef void (*PDB_ROOT_FUNC)(PDB_BASE_SEGMENT& seg, void*& root);

// What a caller asks of one segment file besides its graph.
struct PDB_FILE_OPTIONS
{
    // Reading: a file larger than this many bytes is refused (PDB_DATABASE_EXCEPTION naming
    // it) before any of it is taken in memory.  The caller sets what a file of its kind holds.
    std::uint64_t max_file_size = UINT64_MAX;
    // Reading: a file whose payload (the graph's bytes, inflated when the file is compressed) is
    // longer than this many bytes is refused (PDB_DATABASE_EXCEPTION naming it and the bound)
    // by the length its header gives, before the rest of the file is read.  The caller sets what
    // the object it reads can make.  Left at UINT64_MAX, the bound is sixteen times the file's
    // size, or 16 MiB when that is more, so that a small compressed file cannot take memory
    // far beyond its size.  A compressed payload is inflated into one buffer of the header's
    // length; a stream that yields more or less is refused as damaged.
    std::uint64_t max_payload_size = UINT64_MAX;
    // Given the file's bytes in order, in pieces: reading, the bytes that were read (before the
    // graph is built from them); writing, the bytes of the written temporary file, read back
    // through its own descriptor before it is renamed into place.  So a digest taken here is
    // of the very bytes that were read or written, whatever another process puts under the
    // file's name before or after.
    std::function<void(const unsigned char* data, std::size_t size)> file_bytes;
    // An open folder (such as the one a lock's walk of the file's path opened), or -1: when set,
    // the file (the last part of the segment's path, which names it in messages) is read,
    // written and renamed into place relative to this folder, never looked up by its path again;
    // a symbolic link at its name is refused.  Left at -1, the path is walked as every write's is.
    int folder = -1;
    // Writing: asked right before the written file is renamed into place.  False (with `why`)
    // abandons the write: the temporary is removed, the file under the name stays as it was, and
    // PDB_DATABASE_EXCEPTION(file, why) is thrown.  A writer under a lock checks there that it
    // still holds it.
    std::function<bool(std::string& why)> before_replace;
};

// Reads the segment `name` + `extension` of the archive: runs `root` on a reading
// segment, creates every object the root reaches (from `alloc` when given) and
// fills it.  True with *ptr the root object when one was read; false when the
// segment file does not exist or holds a null root.  file, line and module say
// who asks (for messages).  A file that does not begin with a valid header of its
// length is refused before the rest of it is read; memory that cannot be had while
// reading throws PDB_DATABASE_EXCEPTION, never std::bad_alloc.
PELGRITH_EXPORT bool pdb_read_ptr(PDB_ARCHIVE* archive, const char* name, const char* extension, PDB_ROOT_FUNC root,
                                  void** ptr, MEM_UTILS_CHUNK_ALLOC* alloc, const char* file, int line,
                                  const char* module, const PDB_FILE_OPTIONS* options = nullptr);
// Writes the object graph of *ptr as the segment `name` + `extension`.  True when
// the file was written; false (nothing written) after an internal error.
PELGRITH_EXPORT bool pdb_write_ptr(PDB_ARCHIVE* archive, const char* name, const char* extension, PDB_ROOT_FUNC root,
                                   void** ptr, int level, CLW_COMPRESSION_TYPE compression,
                                   const PDB_FILE_OPTIONS* options = nullptr);

// The framework's consistency error (printf format): see the file comment.
PELGRITH_EXPORT void pdb_internal_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---------------------------------------------------------------------------
// Exceptions

class PELGRITH_EXPORT PDB_DATABASE_EXCEPTION : public std::exception
{
public:
    PDB_DATABASE_EXCEPTION(std::string filename, std::string detail);
    ~PDB_DATABASE_EXCEPTION() override;
    const char* what() const noexcept override;
    const std::string& get_filename() const noexcept { return m_filename; }
    const std::string& get_detail() const noexcept { return m_detail; }
    // Posts the failure as an error message.
    virtual void report() const;

private:
    std::string m_filename;
    std::string m_detail;
    std::string m_what;
};

class PELGRITH_EXPORT PDB_OLD_VERSION : public PDB_DATABASE_EXCEPTION
{
public:
    PDB_OLD_VERSION(std::string filename, std::string detail);
    ~PDB_OLD_VERSION() override;
    void report() const override;
};
