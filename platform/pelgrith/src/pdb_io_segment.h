// The segment that writes and reads the data segment of an archive.
//
// Payload of a segment file (after decompression), little-endian, "varint" an
// unsigned LEB128 number:
//   segment name, extension     varint length + bytes each
//   class table                 varint n; per class: u32 class id, u8 flags
//                               (bit 0 virtual), varint name length + name
//   object table                varint n; per object: varint class index,
//                               varint length of its data
//   root length                 varint
//   data                        the root's items, then each object's items in
//                               table order (the lengths add up to the rest)
// Items: u8/u16/u32/u64/float/double as their bytes; bool one byte 0 or 1; a
// bit field its width byte and (width + 7) / 8 bytes; a pointer varint object
// number + 1 (0 null); an array u8 0 (null) or 1, varint element class, u32
// count, the elements; a string body its bytes; begin_object 0xB0 and varint
// class; end_object 0xE0; begin_group 0xB1; end_group 0xE1; key_class 0xC1 and
// varint class.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pdb.h"

class PDB_IO_SEGMENT final : public PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>
{
public:
    PDB_IO_SEGMENT(std::string filename, bool reading);
    ~PDB_IO_SEGMENT() override;

    // Writing: runs the root function and serialises every object it reaches.
    void write_graph(PDB_ROOT_FUNC root, void* ptr);
    // True after an internal error while writing.
    bool failed() const { return m_failed; }
    // The payload's tables (everything before the data) and the data.
    void write_tables(std::vector<unsigned char>& out, const char* name, const char* extension) const;
    // The data, as pieces in order.
    std::vector<std::pair<const unsigned char*, std::size_t>> data() const;

    // Reading: takes the payload (kept by the caller), checks its tables against
    // the registered classes, then runs the root function and fills every object
    // it reaches.  Returns the root.  On failure every object created so far is
    // released (storage only) and the exception passes on.
    void* read_graph(const unsigned char* payload, std::size_t size, const char* name, const char* extension,
                     PDB_ROOT_FUNC root, MEM_UTILS_CHUNK_ALLOC* alloc);

    // pdb_internal_error while this segment runs.
    void internal_error(const std::string& text);

    [[noreturn]] void damaged(const std::string& detail) const;

    void value_object_ptr(void** pp, const PDB_THUNK_INFO* record) override;
    void value_array(void** pp, const PDB_THUNK_INFO* element, unsigned count, bool flag) override;
    void value_ptr(void** pp, const PDB_THUNK_INFO* record) override;
    void value_uchar(unsigned char* p) override;
    void value_short(short* p) override;
    void value_int(int* p) override;
    void value_uint64(unsigned long long* p) override;
    void value_enum(unsigned int* p) override;
    void value_float(float* p) override;
    void value_double(double* p) override;
    bool value_bool(bool value) override;
    void value_bool_ref(bool* p) override;
    unsigned int value_bit_field(unsigned int value, unsigned int width, unsigned int image) override;
    void* begin_object(const PDB_THUNK_INFO* record, void* object) override;
    void end_object() override;
    void begin_group() override;
    void end_group() override;
    void key_class(const void* position, const PDB_THUNK_INFO* key_record) override;
    void string_body(unsigned length, std::string& text) override;
    void value_owner_ptr(void** pp, const PDB_THUNK_INFO* record) override;

private:
    // Objects already in the table, by address and dynamic record: open
    // addressing, linear probing by address alone, at most half full.  A slot
    // holds the object's number plus one (0: empty) and the low 32 bits of its
    // address's hash, which give its first slot in any table of up to 2^32 slots and
    // are compared before the object itself is; the address and record are the object's.
    struct OBJECT_SLOT
    {
        std::uint32_t number = 0;
        std::uint32_t hash = 0;
    };
    // The first slot to try for an address: the objects of one 256-byte stretch of memory go
    // to one stretch of 16 slots, in the order of their addresses, so that objects made one
    // after the other (and met so) touch few lines of the table.
    static std::size_t object_hash(const void* object)
    {
        const std::uint64_t a = reinterpret_cast<std::uintptr_t>(object);
        const std::uint64_t h = (a >> 8) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>((h ^ (h >> 29)) + ((a >> 4) & 0xF));
    }
    static std::size_t slot_hash(const void* object, const PDB_THUNK_INFO* record)
    {
        const std::uint64_t a = reinterpret_cast<std::uintptr_t>(object);
        const std::uint64_t b = reinterpret_cast<std::uintptr_t>(record);
        std::uint64_t h = (a ^ (b * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
        return static_cast<std::size_t>(h ^ (h >> 31));
    }
    // The slot of (object, record), whose address hashes to `hash`: the one holding it, or the
    // empty one where it goes.
    OBJECT_SLOT& find_slot(void* object, const PDB_THUNK_INFO* record, std::uint32_t hash);
    void grow_slots();

    // An object of the table.  Writing: its address, record and data length.
    // Reading: its stored class, data, and the object once created.
    struct OBJECT
    {
        void* object = nullptr;
        const PDB_THUNK_INFO* record = nullptr;
        std::uint32_t class_index = 0;
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
        bool referenced = false;
        bool owned = false;  // by a pointer that owns it alone
        bool held = false;   // by a pointer that owns it beside plain ones
    };
    // How a pointer item reaches its target.
    enum POINTER_KIND
    {
        PLAIN,
        OWNS_ALONE,
        OWNS
    };
    // A class of the table.
    struct CLASS
    {
        std::string name;
        std::uint32_t id = 0;
        bool is_virtual = false;
        const PDB_THUNK_INFO* record = nullptr;  // the registered record
        const PDB_THUNK_INFO* matched = nullptr;  // last record found to name the same class
    };

    // Writing
    // Puts objects known..count-1 on the stack of objects to write, the first on top.
    static void queue_depth_first(std::vector<std::uint32_t>& pending, std::size_t count, std::size_t known)
    {
        for (std::size_t i = count; i-- > known;)
            pending.push_back(static_cast<std::uint32_t>(i));
    }
    std::uint32_t class_index(const PDB_THUNK_INFO* record);
    void put(const void* bytes, std::size_t n)
    {
        if (static_cast<std::size_t>(m_wend - m_wcur) >= n) {
            std::memcpy(m_wcur, bytes, n);
            m_wcur += n;
        } else {
            put_slow(static_cast<const unsigned char*>(bytes), n);
        }
    }
    void put_slow(const unsigned char* bytes, std::size_t n);
    void put_u8(unsigned v)
    {
        if (m_wcur != m_wend)
            *m_wcur++ = static_cast<unsigned char>(v);
        else
            put_slow(reinterpret_cast<const unsigned char*>(&v), 1);
    }
    std::uint64_t written() const { return m_flushed + static_cast<std::uint64_t>(m_wcur - m_wbase); }
    void put_u32(std::uint32_t v);
    void put_varint(std::uint64_t v);
    void write_pointer(void* p, const PDB_THUNK_INFO* record, bool owned);

    // A fixed-size value as its little-endian bytes, either way.
    template <class T>
    void value_scalar(T* p);

    // Reading
    void need(std::size_t n) const
    {
        if (static_cast<std::size_t>(m_end - m_cur) < n)
            data_ends();
    }
    const unsigned char* take(std::size_t n)
    {
        need(n);
        const unsigned char* p = m_cur;
        m_cur += n;
        return p;
    }
    unsigned get_u8()
    {
        need(1);
        return *m_cur++;
    }
    [[noreturn, gnu::cold, gnu::noinline]] void data_ends() const;
    [[noreturn, gnu::cold, gnu::noinline]] void damaged_bool() const;
    std::uint32_t get_u32();
    std::uint64_t get_varint();
    void expect_marker(unsigned marker, const char* what);
    const CLASS& get_class(const PDB_THUNK_INFO* expected, const char* what);
    // True when the record names the stored class (found once, then remembered).
    bool names_class(CLASS& c, const PDB_THUNK_INFO* record)
    {
        if (record == nullptr)
            return false;
        if (c.matched == record)
            return true;
        return record->get_class_id() == c.id && matches_class(c, record);
    }
    // The same for a record of the stored class id: compares the names.
    [[gnu::noinline]] bool matches_class(CLASS& c, const PDB_THUNK_INFO* record);
    void read_tables(const unsigned char* payload, std::size_t size, const char* name, const char* extension);
    void pointer_item(void** pp, const PDB_THUNK_INFO* record, POINTER_KIND kind);
    void read_pointer(void** pp, const PDB_THUNK_INFO* record, POINTER_KIND kind);
    // The end of a read whose root takes part in ownership: every object made must be owned,
    // or is offered to the root.  `roots` objects were made by the root item.
    void check_ownership(std::size_t roots);
    void create_object(std::uint32_t index, const PDB_THUNK_INFO* declared);
    void* convert_object(const OBJECT& o, const PDB_THUNK_INFO* declared);
    void* find_conversion(const OBJECT& o, const PDB_THUNK_INFO* declared);
    void charge(std::uint64_t bytes);
    void release_created() noexcept;
    std::string where() const;

    // Names the object of `record` (the root item when null) when a scope is left open.
    void check_scopes_closed(const PDB_THUNK_INFO* record);
    // The item operations whose usual case, read as it is written, is answered inline:
    // everything else, with every check.
    [[gnu::noinline]] unsigned int bit_field_item(unsigned int value, unsigned int width);
    [[gnu::noinline]] void* begin_object_item(const PDB_THUNK_INFO* record, void* object);
    [[gnu::noinline]] void end_object_item();
    [[gnu::noinline]] void begin_group_item();
    [[gnu::noinline]] void end_group_item();
    void open_scope(char kind);
    void close_scope(char kind, const char* what);

    std::string m_filename;
    bool m_failed = false;

    // The kinds of the scopes open ('o' an object, 'g' a collection), innermost last: the first
    // m_scope_depth entries.
    std::vector<char> m_scopes;
    std::vector<OBJECT> m_objects;

    // Writing: the data in blocks; the last one is being filled.
    std::vector<std::unique_ptr<unsigned char[]>> m_blocks;
    std::vector<std::size_t> m_block_used;
    unsigned char* m_wbase = nullptr;
    std::uint64_t m_flushed = 0;
    std::vector<const PDB_THUNK_INFO*> m_write_classes;
    std::unordered_map<const PDB_THUNK_INFO*, std::uint32_t> m_class_index;
    const PDB_THUNK_INFO* m_last_class = nullptr;
    std::uint32_t m_last_class_index = 0;
    // Classes met lately, direct-mapped by record: an object's scope alternates with its bases'.
    struct CLASS_SLOT
    {
        const PDB_THUNK_INFO* record = nullptr;
        std::uint32_t index = 0;
    };
    static constexpr std::size_t CLASS_SLOTS = 64;
    CLASS_SLOT m_class_slots[CLASS_SLOTS];
    std::vector<OBJECT_SLOT> m_slots;
    // The last pointer written (its value and declared record) and the number of its object:
    // many objects name the same one in turn.
    const void* m_last_pointer = nullptr;
    const PDB_THUNK_INFO* m_last_declared = nullptr;
    std::uint32_t m_last_pointer_index = 0;
    std::uint64_t m_root_length = 0;

    // Reading
    // Conversions found from an object's class to a declared class: the distance from the
    // complete object to the declared part.  Direct-mapped by the pair.
    struct CONVERSION
    {
        const PDB_THUNK_INFO* from = nullptr;
        const PDB_THUNK_INFO* to = nullptr;
        std::ptrdiff_t offset = 0;
    };
    static constexpr std::size_t CONVERSION_SLOTS = 256;
    static std::size_t conversion_slot(const PDB_THUNK_INFO* from, const PDB_THUNK_INFO* to)
    {
        return slot_hash(from, to) & (CONVERSION_SLOTS - 1);
    }
    CONVERSION m_conversions[CONVERSION_SLOTS];
    CONVERSION m_last_conversion;
    std::vector<CLASS> m_read_classes;
    // The records found to name the classes of one-byte indices (null until one is).
    const PDB_THUNK_INFO* m_short_matched[SHORT_CLASS_INDICES] = {};
    const unsigned char* m_data = nullptr;
    MEM_UTILS_CHUNK_ALLOC* m_alloc = nullptr;
    std::uint64_t m_budget = 0;
    std::vector<std::uint32_t> m_created;
    std::uint32_t m_last_count = 0;
};
