/*
 * Turns a graph of objects linked by pointers into bytes and back, with the same item calls for
 * both directions; m_is_reading selects which. A pointer is stored as a number: 0 is null and n is
 * entry n - 1 of the object table. For writing, write_graph runs the root function and then
 * serializes the objects it meets into memory blocks; only afterwards can write_tables and data()
 * give the tables and the bytes that go with them. For reading, read_graph parses the tables,
 * makes each object when a pointer first names it, fills the objects depth first and releases them
 * if a step throws.
 */
#include "pdb_io_segment.h"

#include <cxxabi.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "msg.h"
#include "pdb_internal.h"

namespace {

// Marker bytes for collections and key classes. A read that finds another byte in their place
// stops, so a class whose items no longer agree with the data is noticed close to where the two
// part. They belong to the stored form: a changed value makes existing files unreadable.
constexpr unsigned MARK_BEGIN_GROUP = 0xB1;
constexpr unsigned MARK_END_GROUP = 0xE1;
constexpr unsigned MARK_KEY_CLASS = 0xC1;

// Memory that a read may take for objects and arrays: this many times the
// payload's size, and at least the floor.
constexpr std::uint64_t BUDGET_FACTOR = 64;
// Up to a payload of 1 MiB the floor decides, since 64 times 1 MiB is the same 64 MiB; a payload
// of 3 MiB may take 192 MiB.
constexpr std::uint64_t BUDGET_FLOOR = 64ull << 20;

// Scopes (objects and collections) open at once while reading.
constexpr std::size_t MAX_NESTING = 1000;


// Numbers are stored lowest byte first whatever the host's order, so 0x01020304 becomes 04 03 02
// 01. The copy goes through memcpy because `out` may have no alignment that suits T.
template <class T>
void store_le(unsigned char* out, T v)
{
    static_assert(std::is_trivially_copyable_v<T>);
    if constexpr (std::endian::native == std::endian::big) {
        unsigned char tmp[sizeof(T)];
        std::memcpy(tmp, &v, sizeof(T));
        for (std::size_t i = 0; i < sizeof(T); ++i)
            out[i] = tmp[sizeof(T) - 1 - i];
    } else {
        std::memcpy(out, &v, sizeof(T));
    }
}

// The reverse of store_le. It checks no bounds: the caller must have made sure that sizeof(T)
// bytes are there, as value_scalar does with need().
template <class T>
T load_le(const unsigned char* in)
{
    T v;
    if constexpr (std::endian::native == std::endian::big) {
        unsigned char tmp[sizeof(T)];
        for (std::size_t i = 0; i < sizeof(T); ++i)
            tmp[i] = in[sizeof(T) - 1 - i];
        std::memcpy(&v, tmp, sizeof(T));
    } else {
        std::memcpy(&v, in, sizeof(T));
    }
    return v;
}

// Writing buffer blocks: the first is small, so that a small archive costs little; each next
// one doubles, up to the largest.
constexpr std::size_t FIRST_OUT_BLOCK = 64u << 10;
// The blocks run 64 KiB, 128 KiB, 256 KiB and so on; the seventh is the first of 4 MiB, and later
// ones stay at that size.
constexpr std::size_t OUT_BLOCK = 4u << 20;

// Seven bits to a byte, lowest first, with the high bit set while more follow. 300 gives AC 02:
// the low seven bits 0x2C with the high bit set, then 300 >> 7 = 2. get_varint reads this form.
void append_varint(std::vector<unsigned char>& out, std::uint64_t v)
{
    while (v >= 0x80) {
        out.push_back(static_cast<unsigned char>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<unsigned char>(v));
}

// The length comes first and no closing zero is stored; get_text in read_tables is the
// counterpart.
void append_text(std::vector<unsigned char>& out, const char* text)
{
    const std::size_t n = std::strlen(text);
    append_varint(out, n);
    out.insert(out.end(), text, text + n);
}

std::string hex32(std::uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof(buf), "0x%08X", v);
    return buf;
}

// A registered class name as people read it.
std::string display(const char* name)
{
    int status = 0;
    // The readable name is allocated with malloc, hence the free below. A name that cannot be
    // demangled gives null and is shown as it stands.
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (readable == nullptr)
        return name;
    std::string s(readable);
    std::free(readable);
    return s;
}

// For names out of the class table once pdb_find_record has recognised them; a name it does not
// know must go through quoted() instead.
std::string display(const std::string& name)
{
    return display(name.c_str());
}

// A text taken from the file, for a message: quoted, control and non-ASCII
// bytes escaped, cut after a few dozen characters.  Names from the file are never
// demangled: a short hostile name can expand to gigabytes.
std::string quoted(const std::string& text)
{
    // The limit counts bytes of the text, not characters of the result: an escaped byte takes
    // four, so 80 control bytes make 320 characters between the quotes.
    constexpr std::size_t MAX_SHOWN = 80;
    std::string s = "\"";
    for (std::size_t i = 0; i < text.size() && i < MAX_SHOWN; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The quote and the backslash are escaped too, so that the end of the text and an escape
        // such as \x0A can't be confused with bytes of the name itself.
        if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
            char buf[8];
            std::snprintf(buf, sizeof(buf), "\\x%02X", c);
            s += buf;
        } else {
            s += static_cast<char>(c);
        }
    }
    s += text.size() > MAX_SHOWN ? "\"..." : "\"";
    return s;
}

const char* marker_name(unsigned m)
{
    switch (m) {
    case PDB_SEGMENT::MARK_BEGIN_OBJECT:
        return "the begin of an object";
    case PDB_SEGMENT::MARK_END_OBJECT:
        return "the end of an object";
    case MARK_BEGIN_GROUP:
        return "the begin of a collection";
    case MARK_END_GROUP:
        return "the end of a collection";
    default:
        return "a key class";
    }
}

}  // namespace

PDB_IO_SEGMENT::PDB_IO_SEGMENT(std::string filename, bool reading) : m_filename(std::move(filename))
{
    m_is_reading = reading;
    // From here both names lead to one table: a class that matches_class enters in m_short_matched
    // is seen through m_short_records.
    m_short_records = m_short_matched;
}

PDB_IO_SEGMENT::~PDB_IO_SEGMENT() = default;

// ---------------------------------------------------------------------------
// Common

std::string PDB_IO_SEGMENT::where() const
{
    // A null member name means that no single item is to blame. Code that reports on a whole
    // object clears the name first, so that the message does not point at the last item handled.
    if (m_member_name == nullptr)
        return std::string();
    return " (item \"" + std::string(m_member_name) + "\", line " + std::to_string(m_line) + ")";
}

// Does not return. Callers build on that: get_class, for example, indexes the class table right
// after its range check.
void PDB_IO_SEGMENT::damaged(const std::string& detail) const
{
    throw PDB_DATABASE_EXCEPTION(m_filename, detail + where());
}

// Throws while reading, but returns while writing, with m_failed set. Code that writes must
// therefore carry on with something well formed after the call, as write_pointer does by storing a
// null pointer.
void PDB_IO_SEGMENT::internal_error(const std::string& text)
{
    if (m_is_reading)
        damaged("consistency check failed: " + text);
    MSG_INTERNAL_ERROR::report_non_fatal(text.c_str(), "PDB", m_filename.c_str(), m_line);
    m_failed = true;
}

void PDB_IO_SEGMENT::open_scope(char kind)
{
    // Objects held by value and collections nest only as deep as their classes;
    // an archive that nests deeper would take the reader's stack with it.
    if (m_is_reading && m_scope_depth >= MAX_NESTING)
        damaged("objects and collections are nested more than " + std::to_string(MAX_NESTING) + " deep");
    // The stack grows 16, 32, 64 and so on while writing. In a read it already has its full
    // MAX_NESTING places from read_graph, so the limit above is met before this growth is.
    if (m_scope_depth == m_scopes.size()) {
        m_scopes.resize(std::max<std::size_t>(16, 2 * m_scopes.size()));
        // The resize may have moved the array, so the pointer to it has to be taken again.
        m_scope_kinds = m_scopes.data();
        m_scope_room = m_is_reading ? std::min(m_scopes.size(), MAX_NESTING) : m_scopes.size();
    }
    m_scopes[m_scope_depth++] = kind;
}

void PDB_IO_SEGMENT::close_scope(char kind, const char* what)
{
    // The innermost open scope must be of the same kind: an object can't be closed while a
    // collection inside it is still open. On a mismatch the depth is left alone, and
    // check_scopes_closed finds what remains open.
    if (m_scope_depth == 0 || m_scopes[m_scope_depth - 1] != kind) {
        internal_error(std::string(what) + " without its begin");
        return;
    }
    --m_scope_depth;
}

void PDB_IO_SEGMENT::check_scopes_closed(const PDB_THUNK_INFO* record)
{
    if (m_scope_depth != 0) {
        // Reset before the report, because a write goes on after it: the next object must start
        // with no open scopes, or it would be blamed for this one.
        m_scope_depth = 0;
        internal_error((record != nullptr ? display(record->get_type_name()) : std::string("the root item")) +
                       " leaves an object or collection open");
    }
}

// ---------------------------------------------------------------------------
// Writing helpers

void PDB_IO_SEGMENT::put_slow(const unsigned char* bytes, std::size_t n)
{
    // Fills up the current block before it opens another, so one item may lie across two blocks.
    // data() then hands it out in parts.
    while (n > 0) {
        if (m_wcur == m_wend) {
            if (m_wbase != nullptr) {
                // A block's count is entered only when the block is left. Until then its entry is
                // 0, which is why data() works out the last block's size from m_wcur.
                m_block_used.back() = static_cast<std::size_t>(m_wcur - m_wbase);
                m_flushed += m_block_used.back();
            }
            const std::size_t size =
                m_blocks.empty() ? FIRST_OUT_BLOCK : std::min(OUT_BLOCK, 2 * static_cast<std::size_t>(m_wend - m_wbase));
            // The block is left uninitialised, since only bytes that have been written are ever
            // handed out. Adding blocks moves the pointers to them but not the blocks, so
            // addresses inside earlier ones stay valid.
            m_blocks.push_back(std::make_unique_for_overwrite<unsigned char[]>(size));
            m_block_used.push_back(0);
            m_wbase = m_wcur = m_blocks.back().get();
            m_wend = m_wbase + size;
        }
        const std::size_t step = std::min(n, static_cast<std::size_t>(m_wend - m_wcur));
        std::memcpy(m_wcur, bytes, step);
        m_wcur += step;
        bytes += step;
        n -= step;
    }
}

// The pieces point into the blocks and are not copies, so they can be used only as long as this
// segment exists. It needs the lengths and offsets that write_graph enters.
std::vector<std::pair<const unsigned char*, std::size_t>> PDB_IO_SEGMENT::data() const
{
    // The objects were written in the order they were filled, which is not the table's: each
    // one's bytes are found in the blocks by their place in what was written, and bytes that
    // follow each other in a block make one piece.
    std::vector<std::uint64_t> starts(m_blocks.size());
    std::vector<std::size_t> used(m_blocks.size());
    std::uint64_t at = 0;
    for (std::size_t i = 0; i < m_blocks.size(); ++i) {
        starts[i] = at;
        used[i] = i + 1 == m_blocks.size() ? static_cast<std::size_t>(m_wcur - m_wbase) : m_block_used[i];
        at += used[i];
    }
    std::vector<std::pair<const unsigned char*, std::size_t>> pieces;
    std::size_t b = 0;  // the block of the last piece: the next one is mostly there too
    auto add = [&](std::uint64_t from, std::uint64_t length) {
        while (length > 0) {
            // upper_bound finds the first block that starts after `from`; the one before it holds
            // the byte. With starts 0, 65536 and 196608, place 70000 gives block 1 and `inside` =
            // 4464.
            if (from < starts[b] || from - starts[b] >= used[b])
                b = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), from) - starts.begin()) -
                    1;
            const std::size_t inside = static_cast<std::size_t>(from - starts[b]);
            const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(length, used[b] - inside));
            const unsigned char* p = m_blocks[b].get() + inside;
            if (!pieces.empty() && pieces.back().first + pieces.back().second == p)
                pieces.back().second += step;
            else
                pieces.emplace_back(p, step);
            from += step;
            length -= step;
        }
    };
    // The root's bytes first, then the objects in table order: read_tables derives each object's
    // offset from exactly this order.
    add(0, m_root_length);
    for (const OBJECT& o : m_objects)
        add(o.offset, o.length);
    return pieces;
}

void PDB_IO_SEGMENT::put_u32(std::uint32_t v)
{
    unsigned char b[4];
    store_le(b, v);
    put(b, 4);
}

void PDB_IO_SEGMENT::put_varint(std::uint64_t v)
{
    // 64 bits at seven to a byte need at most ten bytes.
    unsigned char b[10];
    std::size_t n = 0;
    while (v >= 0x80) {
        b[n++] = static_cast<unsigned char>(v | 0x80);
        v >>= 7;
    }
    b[n++] = static_cast<unsigned char>(v);
    put(b, n);
}

// Gives the class's place in the class table and adds the class at its first use. Callers must
// keep null out, since write_tables asks each entry for its id and name.
std::uint32_t PDB_IO_SEGMENT::class_index(const PDB_THUNK_INFO* record)
{
    if (record == m_last_class && record != nullptr)
        return m_last_class_index;
    // The mask requires CLASS_SLOTS to be a power of two. Two classes that share a slot push each
    // other out, which costs a lookup in the map but never gives a wrong index, because the record
    // is compared.
    CLASS_SLOT& slot = m_class_slots[slot_hash(record, nullptr) & (CLASS_SLOTS - 1)];
    if (slot.record != record || record == nullptr) {
        auto [it, inserted] = m_class_index.try_emplace(record, static_cast<std::uint32_t>(m_write_classes.size()));
        if (inserted)
            m_write_classes.push_back(record);
        slot.record = record;
        slot.index = it->second;
    }
    m_last_class = record;
    m_last_class_index = slot.index;
    return slot.index;
}

// Finds the slot of this object, or the free slot where it belongs and which the caller then
// fills. The address alone is not enough: an object and its first member can share it, so the
// record must agree too. The search ends only because write_pointer keeps part of the table free,
// and the reference holds only until grow_slots runs.
PDB_IO_SEGMENT::OBJECT_SLOT& PDB_IO_SEGMENT::find_slot(void* object, const PDB_THUNK_INFO* record,
                                                      std::uint32_t hash)
{
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        OBJECT_SLOT& slot = m_slots[i];
        if (slot.number == 0)
            return slot;
        // The hash is compared first, so that most foreign slots are passed over without a look at
        // the object table.
        if (slot.hash == hash) {
            const OBJECT& o = m_objects[slot.number - 1];
            if (o.object == object && o.record == record)
                return slot;
        }
    }
}

void PDB_IO_SEGMENT::grow_slots()
{
    // The slots move in the order of the old table, which is the order of their first choices:
    // each first choice in the larger table is the old one or the old one plus the old size, so
    // the moves run through both tables front to back instead of scattering over the new one.
    std::vector<OBJECT_SLOT> slots(m_slots.empty() ? 1024 : m_slots.size() * 2);
    // Sizes must stay powers of two for the mask to work. From 1024 to 2048 slots, hash 1500 moves
    // from first choice 476 to 1500, which is 476 + 1024.
    const std::size_t mask = slots.size() - 1;
    for (const OBJECT_SLOT& old : m_slots) {
        if (old.number == 0)
            continue;
        // The stored hash makes a second look at the object unnecessary. The entries are known to
        // differ, so any free slot will do and nothing is compared.
        std::size_t i = old.hash & mask;
        while (slots[i].number != 0)
            i = (i + 1) & mask;
        slots[i] = old;
    }
    m_slots.swap(slots);
}

// Stores only the object's number and enters the object in the table when it is first met;
// write_graph serializes it later. Shared objects are thus stored once, and a ring of pointers
// comes to an end.
void PDB_IO_SEGMENT::write_pointer(void* p, const PDB_THUNK_INFO* declared, bool owned)
{
    if (p == nullptr) {
        put_varint(0);
        return;
    }
    if (declared == nullptr) {
        // The null stored here keeps the data well formed while the failure is on record.
        internal_error("pointer item without a class record");
        put_varint(0);
        return;
    }
    std::uint32_t index;
    // The same pointer as last time, declared the same way, has the same number, so the lookup is
    // skipped. The declared class must agree as well, since record and object address are both
    // derived from it.
    if (p == m_last_pointer && declared == m_last_declared && !m_objects.empty()) {
        index = m_last_pointer_index;
        OBJECT& o = m_objects[index];
        // The object has been reached before, so a sub-record pointer on either side, the old one
        // or this one, means that two pointers lead to a sub-record.
        if (owned || o.owned)
            internal_error("object of class " + display(o.record->get_type_name()) +
                           " is reached by a sub-record pointer and by another pointer");
        o.owned = o.owned || owned;
    } else {
        // The table is keyed by what the record answers, not by `p` itself: pointers that yield
        // the same record and address share one number. Where there is no answer, the declared
        // record and `p` serve.
        const PDB_THUNK_INFO* record = declared->thunk_info(p);
        if (record == nullptr)
            record = declared;
        void* object = declared->this_ptr(p);
        if (object == nullptr)
            object = p;
        // Must come before find_slot, whose reference would not outlive a growth. It keeps more
        // than half of the slots free beforehand: a table of 1024 grows when 512 objects are
        // already known, since 2 * 513 is more than 1024. An empty table gets its first slots here
        // too.
        if (2 * (m_objects.size() + 1) > m_slots.size())
            grow_slots();
        const std::uint32_t hash = static_cast<std::uint32_t>(object_hash(object));
        OBJECT_SLOT& slot = find_slot(object, record, hash);
        if (slot.number == 0) {
            slot.number = static_cast<std::uint32_t>(m_objects.size() + 1);
            slot.hash = hash;
            OBJECT o;
            o.object = object;
            o.record = record;
            o.class_index = class_index(record);
            o.referenced = true;
            o.owned = owned;
            m_objects.push_back(o);
        } else {
            OBJECT& o = m_objects[slot.number - 1];
            if (owned || o.owned)
                internal_error("object of class " + display(record->get_type_name()) +
                               " is reached by a sub-record pointer and by another pointer");
            o.owned = o.owned || owned;
        }
        index = slot.number - 1;
        m_last_pointer = p;
        m_last_declared = declared;
        m_last_pointer_index = index;
    }
    // One more than the index, because 0 stands for null.
    put_varint(std::uint64_t(index) + 1);
}

void PDB_IO_SEGMENT::write_graph(PDB_ROOT_FUNC root, void* ptr)
{
    m_member_name = nullptr;
    // The root function takes a variable that it fills when reading. When writing it gets this
    // copy, so the caller's pointer is untouched.
    void* local = ptr;
    root(*this, local);
    check_scopes_closed(nullptr);
    // What the root function wrote ends here; the objects' own data starts behind it.
    m_root_length = written();
    // Depth first, as the reader fills them (see read_graph): the objects that one object meets
    // first are numbered, and so stored, right after it.
    std::vector<std::uint32_t> pending;
    queue_depth_first(pending, m_objects.size(), 0);
    while (!pending.empty()) {
        const std::uint32_t i = pending.back();
        pending.pop_back();
        const std::size_t known = m_objects.size();
        // Copied out because serializing may meet new objects and make m_objects move. For the
        // same reason the entry is looked up again by index below, and no reference is kept across
        // the call.
        void* object = m_objects[i].object;
        const PDB_THUNK_INFO* record = m_objects[i].record;
        const std::uint64_t start = written();
        m_member_name = nullptr;
        // Line and indices still describe the previous object and would send an error message to
        // the wrong place.
        m_line = 0;
        m_element_index = -1;
        m_row_index = -1;
        record->serialize(*this, object);
        check_scopes_closed(record);
        // The offset is a place in the order of writing. It is not stored in the file: data() uses
        // it to put the bytes in table order, and the reader adds up the lengths.
        m_objects[i].offset = start;
        m_objects[i].length = written() - start;
        queue_depth_first(pending, m_objects.size(), known);
    }
}

// Must run after write_graph, since classes are numbered and lengths become known only while the
// objects are written. read_tables takes the fields in the same order, so the two have to change
// together.
void PDB_IO_SEGMENT::write_tables(std::vector<unsigned char>& out, const char* name, const char* extension) const
{
    append_text(out, name);
    append_text(out, extension);
    append_varint(out, m_write_classes.size());
    for (const PDB_THUNK_INFO* c : m_write_classes) {
        unsigned char id[4];
        store_le(id, static_cast<std::uint32_t>(c->get_class_id()));
        out.insert(out.end(), id, id + 4);
        out.push_back(c->is_virtual() ? 1 : 0);
        append_text(out, c->get_type_name());
    }
    append_varint(out, m_objects.size());
    for (const OBJECT& o : m_objects) {
        append_varint(out, o.class_index);
        append_varint(out, o.length);
    }
    append_varint(out, m_root_length);
}

// ---------------------------------------------------------------------------
// Reading helpers

void PDB_IO_SEGMENT::data_ends() const
{
    damaged("the data ends before the item");
}

std::uint32_t PDB_IO_SEGMENT::get_u32()
{
    return load_le<std::uint32_t>(take(4));
}

std::uint64_t PDB_IO_SEGMENT::get_varint()
{
    // Most numbers (object numbers, class indices, small lengths) take one byte.
    if (m_cur != m_end && *m_cur < 0x80)
        return *m_cur++;
    std::uint64_t v = 0;
    for (unsigned shift = 0;; shift += 7) {
        const unsigned b = get_u8();
        // The tenth byte has room for one bit only. Anything above 1, including a mark that more
        // bytes follow, is refused, which also ends the loop. Longer forms than needed are
        // accepted: 80 00 reads as 0.
        if (shift == 63 && b > 1)
            damaged("a number is too large");
        v |= std::uint64_t(b & 0x7F) << shift;
        if ((b & 0x80) == 0)
            return v;
    }
}

void PDB_IO_SEGMENT::expect_marker(unsigned marker, const char* what)
{
    const unsigned b = get_u8();
    if (b != marker)
        damaged(std::string("the data does not hold ") + what + " where the class expects it");
}

bool PDB_IO_SEGMENT::matches_class(CLASS& c, const PDB_THUNK_INFO* record)
{
    // Names are compared, not record addresses. A match is remembered in the class and, for small
    // indices, in the short table, so that later items need not compare text. `c` must be an
    // element of m_read_classes, since its index is worked out from its address.
    if (c.name == record->get_type_name()) {
        c.matched = record;
        const std::size_t index = static_cast<std::size_t>(&c - m_read_classes.data());
        if (index < SHORT_CLASS_INDICES)
            m_short_matched[index] = record;
        return true;
    }
    return false;
}

const PDB_IO_SEGMENT::CLASS& PDB_IO_SEGMENT::get_class(const PDB_THUNK_INFO* expected, const char* what)
{
    const std::uint64_t index = get_varint();
    if (index >= m_read_classes.size())
        damaged(std::string("the class of ") + what + " is not in the class table");
    CLASS& c = m_read_classes[index];
    // This throws while reading, so `expected` is not null from here on.
    if (expected == nullptr)
        internal_error(std::string(what) + " without a class record");
    if (!names_class(c, expected)) {
        // The right name with a mismatch all the same is reported as an old version, not as
        // damage, and both ids are named. Any other name means that the data does not fit the
        // class.
        if (c.name == expected->get_type_name())
            throw PDB_OLD_VERSION(m_filename, "class " + display(c.name) + " was stored with class id " + hex32(c.id) +
                                                  " and is now " + hex32(expected->get_class_id()) + where());
        damaged(std::string("stored ") + what + " of class " + display(c.name) + " where class " +
                display(expected->get_type_name()) + " is expected");
    }
    return c;
}

// Called before memory is taken. The budget only shrinks during a read, and the comparison comes
// first because the unsigned subtraction would otherwise wrap.
void PDB_IO_SEGMENT::charge(std::uint64_t bytes)
{
    if (bytes > m_budget)
        damaged("the archive asks for more memory than its size can describe");
    m_budget -= bytes;
}

void PDB_IO_SEGMENT::read_tables(const unsigned char* payload, std::size_t size, const char* name,
                                 const char* extension)
{
    m_cur = payload;
    m_end = payload + size;
    m_budget = std::max<std::uint64_t>(BUDGET_FLOOR, BUDGET_FACTOR * size);

    auto get_text = [this]() {
        const std::uint64_t n = get_varint();
        // The length comes from the file, so it is held against the bytes left before a string of
        // that size is made.
        need(n);
        const char* p = reinterpret_cast<const char*>(take(n));
        return std::string(p, n);
    };
    const std::string stored_name = get_text();
    const std::string stored_extension = get_text();
    if (stored_name != name || stored_extension != extension)
        damaged("the file holds segment " + quoted(stored_name + stored_extension) + ", not \"" + name + extension +
                "\"");

    // Each class takes at least 6 bytes, each object at least 2.
    const std::uint64_t n_classes = get_varint();
    // Checked before the resize, so that a damaged count can't ask for a huge table. The bytes
    // left are divided rather than the count multiplied, which could overflow: 60 bytes left allow
    // at most 10 classes. The 6 are the id's 4, the flag and the name's length.
    if (n_classes > std::uint64_t(m_end - m_cur) / 6)
        damaged("the class table is larger than the file");
    m_read_classes.resize(n_classes);
    for (CLASS& c : m_read_classes) {
        c.id = get_u32();
        const unsigned flags = get_u8();
        if (flags > 1)
            damaged("a class entry is damaged");
        c.is_virtual = flags != 0;
        c.name = get_text();
        // The lookup below takes the name as a C string, so a zero inside it would make the lookup
        // see a shorter name than the one kept here.
        if (c.name.empty() || c.name.find('\0') != std::string::npos)
            damaged("a class name is damaged");
        bool known = false;
        c.record = pdb_find_record(c.name.c_str(), c.id, &known);
        if (c.record == nullptr) {
            if (known)
                throw PDB_OLD_VERSION(m_filename, "class " + display(c.name) + " was stored with class id " + hex32(c.id) +
                                                      ", which it no longer has");
            damaged("class " + quoted(c.name) + " is not registered");
        }
        if (c.record->is_virtual() != c.is_virtual)
            throw PDB_OLD_VERSION(m_filename, "class " + display(c.name) + " has changed its kind since it was stored");
    }

    const std::uint64_t n_objects = get_varint();
    if (n_objects > std::uint64_t(m_end - m_cur) / 2)
        damaged("the object table is larger than the file");
    m_objects.resize(n_objects);
    // Each object is made at most once, so create_object's push_back needs no new memory and can't
    // fail when an object has just been constructed but is not yet listed for release.
    m_created.reserve(n_objects);
    for (OBJECT& o : m_objects) {
        const std::uint64_t c = get_varint();
        if (c >= n_classes)
            damaged("an object's class is not in the class table");
        o.class_index = static_cast<std::uint32_t>(c);
        o.length = get_varint();
    }
    const std::uint64_t root_length = get_varint();

    m_data = m_cur;
    const std::uint64_t data_size = std::uint64_t(m_end - m_cur);
    if (root_length > data_size)
        damaged("the root item is longer than the data");
    std::uint64_t at = root_length;
    for (OBJECT& o : m_objects) {
        // Comparing with what is left keeps `at` within data_size, so neither the subtraction nor
        // the sum can wrap. With a root of 10 bytes, objects of 20 and 5, and 35 bytes of data,
        // the offsets are 10 and 30 and `at` ends at 35.
        if (o.length > data_size - at)
            damaged("an object's data runs past the end of the file");
        o.offset = at;
        at += o.length;
    }
    if (at != data_size)
        damaged("the data holds bytes that belong to no object");
    // Until now m_end was the end of the payload. From here it bounds the root item alone, which
    // so can't read on into the first object.
    m_end = m_data + root_length;
}

// Makes the object but does not fill it; read_graph does that later. Pointers can therefore refer
// to an object whose data has not been read yet, which rings of pointers need.
void PDB_IO_SEGMENT::create_object(std::uint32_t index, const PDB_THUNK_INFO* declared)
{
    OBJECT& o = m_objects[index];
    CLASS& c = m_read_classes[o.class_index];
    // The declared record is preferred when it stands for the stored class; otherwise, as when a
    // base class is declared, the record found for the class table is used.
    const PDB_THUNK_INFO* record = names_class(c, declared) ? declared : c.record;
    if (record->is_abstract())
        damaged("an object of abstract class " + display(c.name) + " is stored");
    charge(record->get_size());
    void* storage = record->allocate_object(m_alloc);
    try {
        record->construct(storage);
    } catch (...) {
        // The object is not in m_created yet, so release_created would miss this storage. Storage
        // from m_alloc is left to that allocator.
        if (m_alloc == nullptr)
            pdb_free_object(storage);
        throw;
    }
    o.object = storage;
    o.record = record;
    m_created.push_back(index);
}

void* PDB_IO_SEGMENT::convert_object(const OBJECT& o, const PDB_THUNK_INFO* declared)
{
    if (o.record == declared)
        return o.object;
    // The address of a base part lies at a fixed distance from the complete object for each pair
    // of object class and declared class: found once, then reused.  Pointers come in runs of one
    // pair (the elements of a collection, the links of a tree), so the last pair is tried first.
    if (m_last_conversion.from == o.record && m_last_conversion.to == declared)
        return static_cast<char*>(o.object) + m_last_conversion.offset;
    CONVERSION& known = m_conversions[conversion_slot(o.record, declared)];
    if (known.from != o.record || known.to != declared) {
        // Runs before the slot is changed, so a conversion that throws leaves the old entry whole.
        void* p = find_conversion(o, declared);
        known.from = o.record;
        known.to = declared;
        // A distance is kept and not the address, since the next object of this pair lies
        // elsewhere: a base part found 16 bytes in is 16 bytes in for that one too.
        known.offset = static_cast<char*>(p) - static_cast<char*>(o.object);
    }
    m_last_conversion = known;
    return static_cast<char*>(o.object) + known.offset;
}

// Tries the cheapest answer first: the same class needs no shift; then the way through
// PDB_VIRTUAL_OBJECT; last, for a declared record that has no conversion, a check of the hierarchy
// only. Each failure throws through wrong(), so a returned pointer has passed one of these tests.
void* PDB_IO_SEGMENT::find_conversion(const OBJECT& o, const PDB_THUNK_INFO* declared)
{
    if (o.record->same_class(declared) || o.record->get_current() == declared)
        return o.object;
    auto wrong = [&]() {
        damaged("a pointer to class " + display(declared->get_type_name()) + " reaches an object of class " +
                display(o.record->get_type_name()));
    };
    if (!declared->is_virtual() || !o.record->is_virtual())
        wrong();
    // Without a conversion function, the PDB_VIRTUAL_OBJECT part is taken to lie at the start of
    // the object.
    PDB_VIRTUAL_OBJECT* vo = o.record->get_to_virtual() != nullptr ? o.record->get_to_virtual()(o.object)
                                                                   : static_cast<PDB_VIRTUAL_OBJECT*>(o.object);
    if (declared->get_from_virtual() != nullptr) {
        void* p = declared->get_from_virtual()(vo);
        // Null means that the object is not of the declared class.
        if (p == nullptr)
            wrong();
        return p;
    }
    // A record without conversions: a class of the same hierarchy is taken.
    if (o.record->get_root() != declared && o.record->get_root() != declared->get_root())
        wrong();
    return o.object;
}

void PDB_IO_SEGMENT::read_pointer(void** pp, const PDB_THUNK_INFO* declared, POINTER_KIND kind)
{
    const bool owned = kind == OWNS_ALONE;
    const std::uint64_t n = get_varint();
    if (n == 0) {
        *pp = nullptr;
        return;
    }
    // Numbers start at 1, so one equal to the table's size is still valid and names the last
    // object.
    if (n > m_objects.size())
        damaged("a pointer names an object that is not in the object table");
    if (declared == nullptr)
        internal_error("pointer item without a class record");
    const std::uint32_t index = static_cast<std::uint32_t>(n - 1);
    OBJECT& o = m_objects[index];
    // Catches both orders: a sub-record pointer to an object that some pointer has already
    // reached, and any pointer to an object that a sub-record pointer has reached.
    if (o.referenced && (owned || o.owned))
        damaged("a sub-record is reached by more than one pointer");
    if (kind == OWNS) {
        // Two owners would free it twice.
        if (o.held)
            damaged("an object is owned by two pointers");
        o.held = true;
    }
    o.referenced = true;
    o.owned = o.owned || owned;
    // Only the first pointer makes the object; later ones get the same address, shifted to their
    // own declared class.
    if (o.object == nullptr)
        create_object(index, declared);
    *pp = convert_object(o, declared);
}

// Called when a read fails, on objects that may be half filled. With an allocator nothing is
// destroyed or freed here, because the storage belongs to it.
void PDB_IO_SEGMENT::release_created() noexcept
{
    if (m_alloc == nullptr) {
        // Every object forgets the others before any destructor runs, so that no destructor
        // reaches an object that is released on its own, before or after it.
        for (std::uint32_t index : m_created) {
            const OBJECT& o = m_objects[index];
            if (o.record->get_unlink() != nullptr)
                o.record->get_unlink()(o.object);
        }
        for (std::uint32_t index : m_created) {
            const OBJECT& o = m_objects[index];
            // An object that can't be told to forget its pointers is freed without its destructor,
            // which might otherwise follow them into objects already freed.
            if (o.record->get_unlink() != nullptr)
                o.record->destroy(o.object);
            pdb_free_object(o.object);
        }
    }
    m_created.clear();
}

// Needs at least one created object, whose record has an adopt function; read_graph checks both.
// The first `roots` entries of m_created are those the root function itself reached. One pass
// collects the objects that no owning pointer reaches, and then the first root object is asked to
// adopt them.
void PDB_IO_SEGMENT::check_ownership(std::size_t roots)
{
    const OBJECT& root = m_objects[m_created[0]];
    std::vector<std::uint32_t> unowned;
    for (std::size_t q = 0; q < m_created.size(); ++q) {
        const OBJECT& o = m_objects[m_created[q]];
        if (o.record->get_owned() == nullptr) {
            if (q >= roots && !o.owned && !o.held)
                unowned.push_back(m_created[q]);
            continue;
        }
        // The root item's objects belong to the caller.
        const bool held = q < roots || o.owned || o.held;
        // A refusal means damage for an object that has an owner. One without an owner is only put
        // aside for adoption.
        if (o.record->get_owned()(o.object, held))
            continue;
        m_member_name = nullptr;
        if (held)
            damaged("an object of class " + display(o.record->get_type_name()) +
                    " would not free the objects it holds exactly once");
        unowned.push_back(m_created[q]);
    }
    // Adoption waits until all objects have been checked, so those checks see the graph as it was
    // read.
    for (std::uint32_t index : unowned) {
        const OBJECT& o = m_objects[index];
        m_member_name = nullptr;
        if (!root.record->get_adopt()(root.object, o.object, o.record))
            damaged("an object of class " + display(o.record->get_type_name()) +
                    " is reached only by pointers that do not own it");
    }
}

void* PDB_IO_SEGMENT::read_graph(const unsigned char* payload, std::size_t size, const char* name,
                                 const char* extension, PDB_ROOT_FUNC root, MEM_UTILS_CHUNK_ALLOC* alloc)
{
    m_alloc = alloc;
    // The full size at once: the stack then never moves during the read, and m_scope_kinds stays
    // valid.
    m_scopes.resize(MAX_NESTING);
    m_scope_kinds = m_scopes.data();
    m_scope_room = MAX_NESTING;
    try {
        read_tables(payload, size, name, extension);
        m_member_name = nullptr;
        void* local = nullptr;
        root(*this, local);
        if (m_cur != m_end)
            damaged("the root item does not use up its data");
        check_scopes_closed(nullptr);
        const std::size_t roots = m_created.size();
        // Depth first, each object's new objects in the order it met them: the objects that a
        // chain of pointers reaches (a list, the nodes of a tree) are made one after another,
        // so they lie together in memory as they are walked, and a file written the same way
        // is read front to back.  Each object goes on the stack once, when it is made.
        const auto pending = std::make_unique_for_overwrite<std::uint32_t[]>(m_objects.size());
        std::size_t top = 0;
        // Pushed from last to first, so that the first one met comes off first. If the root meets
        // 0, 1 and 2 and object 0 then meets 3, the order of filling is 0, 3, 1, 2.
        for (std::size_t q = roots; q-- > 0;)
            pending[top++] = m_created[q];
        while (top != 0) {
            // A reference may be kept across serialize here, unlike in write_graph: the table has
            // its final size since read_tables.
            OBJECT& o = m_objects[pending[--top]];
            const std::size_t made = m_created.size();
            // Each object gets its own window of the data. Reading past it is an error, and so is
            // stopping short of its end, which the check below finds.
            m_cur = m_data + o.offset;
            m_end = m_cur + o.length;
            m_member_name = nullptr;
            m_line = 0;
            m_element_index = -1;
            m_row_index = -1;
            m_last_was_count = false;
            o.record->serialize(*this, o.object);
            m_member_name = nullptr;
            if (m_cur != m_end)
                damaged("an object of class " + display(o.record->get_type_name()) + " does not use up its data");
            check_scopes_closed(o.record);
            for (std::size_t q = m_created.size(); q-- > made;)
                pending[top++] = m_created[q];
        }
        // Each table entry must have been made by some pointer; a smaller count means that entries
        // were never reached.
        if (m_created.size() != m_objects.size())
            damaged("the archive holds objects that the root does not reach");
        if (roots != 0 && m_objects[m_created[0]].record->get_adopt() != nullptr)
            check_ownership(roots);
        // From here the objects belong to the caller, and the list that release_created works from
        // is emptied.
        m_created.clear();
        return local;
    } catch (...) {
        release_created();
        throw;
    }
}

// ---------------------------------------------------------------------------
// Item operations

void PDB_IO_SEGMENT::pointer_item(void** pp, const PDB_THUNK_INFO* record, POINTER_KIND kind)
{
    // A count applies only to a collection that follows it directly, so an item in between cancels
    // it; value_enum sets the flag.
    m_last_was_count = false;
    if (!m_is_reading)
        write_pointer(*pp, record, kind == OWNS_ALONE);
    else if (take_null_pointer())
        *pp = nullptr;
    else
        read_pointer(pp, record, kind);
}

// For a sub-record: no other pointer of any kind may lead to the same object, which is checked in
// both directions.
void PDB_IO_SEGMENT::value_object_ptr(void** pp, const PDB_THUNK_INFO* record)
{
    pointer_item(pp, record, OWNS_ALONE);
}

// Here plain pointers to the same object are allowed beside the owner. Writing stores it just like
// a plain pointer; a second owner is refused when the data is read.
void PDB_IO_SEGMENT::value_owner_ptr(void** pp, const PDB_THUNK_INFO* record)
{
    pointer_item(pp, record, OWNS);
}

void PDB_IO_SEGMENT::value_ptr(void** pp, const PDB_THUNK_INFO* record)
{
    pointer_item(pp, record, PLAIN);
}

// Stores a byte for null or present, the element class, the count in four bytes and then the
// elements. The count is also known to the caller, and a read requires the two to agree.
void PDB_IO_SEGMENT::value_array(void** pp, const PDB_THUNK_INFO* element, unsigned count, bool)
{
    m_last_was_count = false;
    // An element may hold arrays of its own, so the outer index is put back at the end for later
    // messages.
    const int saved_index = m_element_index;
    if (!m_is_reading) {
        unsigned char* p = static_cast<unsigned char*>(*pp);
        if (p == nullptr || element == nullptr) {
            if (p != nullptr)
                internal_error("array item without an element record");
            put_u8(0);
            return;
        }
        put_u8(1);
        put_varint(class_index(element));
        put_u32(count);
        const std::size_t size = static_cast<std::size_t>(element->get_size());
        for (unsigned i = 0; i < count; ++i) {
            m_element_index = static_cast<int>(i);
            element->serialize(*this, p + std::size_t(i) * size);
        }
        m_element_index = saved_index;
        return;
    }

    const unsigned present = get_u8();
    if (present == 0) {
        *pp = nullptr;
        return;
    }
    if (present != 1)
        damaged("an array item is damaged");
    // Refuses data whose elements are of another class, before any memory is taken for them.
    get_class(element, "array element");
    const std::uint32_t stored = get_u32();
    if (stored != count)
        damaged("an array of " + std::to_string(stored) + " elements is stored where " + std::to_string(count) +
                " are expected");
    // Every element takes at least one byte.
    if (count > std::uint64_t(m_end - m_cur))
        damaged("an array is longer than the data left");
    if (element->is_abstract())
        damaged("an array of abstract class " + display(element->get_type_name()) + " is stored");
    // Multiplied in 64 bits, so that a large count can't wrap to a small charge.
    charge(std::uint64_t(count) * element->get_size());
    // The address is stored in the owner before the elements are filled, so the owner already
    // holds the array if reading an element throws.
    unsigned char* p = static_cast<unsigned char*>(element->allocate_array(count, m_alloc));
    *pp = p;
    const std::size_t size = static_cast<std::size_t>(element->get_size());
    for (unsigned i = 0; i < count; ++i) {
        m_element_index = static_cast<int>(i);
        element->serialize(*this, p + std::size_t(i) * size);
    }
    m_element_index = saved_index;
}

void PDB_IO_SEGMENT::value_uchar(unsigned char* p)
{
    m_last_was_count = false;
    if (m_is_reading)
        *p = *take(1);
    else
        put_u8(*p);
}

// Only the value's bytes are stored, neither type nor width. A member that changes from short to
// int therefore shifts everything read after it.
template <class T>
void PDB_IO_SEGMENT::value_scalar(T* p)
{
    m_last_was_count = false;
    if (m_is_reading) {
        need(sizeof(T));
        *p = load_le<T>(m_cur);
        m_cur += sizeof(T);
    } else {
        unsigned char b[sizeof(T)];
        store_le(b, *p);
        put(b, sizeof(T));
    }
}

void PDB_IO_SEGMENT::value_short(short* p)
{
    value_scalar(p);
}

void PDB_IO_SEGMENT::value_int(int* p)
{
    value_scalar(p);
}

void PDB_IO_SEGMENT::value_uint64(unsigned long long* p)
{
    value_scalar(p);
}

void PDB_IO_SEGMENT::value_enum(unsigned int* p)
{
    if (m_is_reading) {
        need(4);
        *p = load_le<std::uint32_t>(m_cur);
        m_cur += 4;
    } else {
        put_u32(*p);
    }
    // An enum item may be the count of a collection, so its value is kept. If begin_group comes
    // next, it compares this count with the bytes left.
    m_last_count = *p;
    m_last_was_count = true;
}

void PDB_IO_SEGMENT::value_float(float* p)
{
    value_scalar(p);
}

void PDB_IO_SEGMENT::value_double(double* p)
{
    value_scalar(p);
}

bool PDB_IO_SEGMENT::value_bool(bool value)
{
    m_last_was_count = false;
    if (!m_is_reading) {
        put_u8(value ? 1 : 0);
        return value;
    }
    // Read as a number and checked first: a bool must hold only 0 or 1, so another byte can't
    // simply be copied into one.
    const unsigned b = get_u8();
    if (b > 1)
        damaged_bool();
    return b != 0;
}

void PDB_IO_SEGMENT::damaged_bool() const
{
    damaged("a bool item is damaged");
}

void PDB_IO_SEGMENT::value_bool_ref(bool* p)
{
    *p = value_bool(*p);
}

// C++ has no pointers to bit fields, so the value comes in and goes out by value, and the caller
// assigns the result. Writing returns the value it was given.
unsigned int PDB_IO_SEGMENT::value_bit_field(unsigned int value, unsigned int width, unsigned int)
{
    // Reading: wider fields, and anything but the usual form, are left to the checks of
    // bit_field_item, which name what is wrong.
    if (m_is_reading) {
        unsigned int v;
        if (take_short_bit_field(width, v))
            return v;
        return bit_field_item(value, width);
    }
    if (put_short_bit_field(value, width))
        return value;
    return bit_field_item(value, width);
}

unsigned int PDB_IO_SEGMENT::bit_field_item(unsigned int value, unsigned int width)
{
    m_last_was_count = false;
    if (width == 0 || width > 32) {
        internal_error("bit field of " + std::to_string(width) + " bits");
        // Reached only while writing, since the error throws on a read. The width is brought into
        // 1 to 32 so that the shifts and the byte count below stay defined.
        width = width == 0 ? 1 : 32;
    }
    const unsigned bytes = (width + 7) / 8;
    // Width 32 is a case of its own, because shifting a 32-bit number by 32 is undefined. Width 10
    // gives mask 0x3FF and 2 bytes, so 0x2A5 is stored as 0A A5 02, the width first.
    const unsigned int mask = width == 32 ? 0xFFFFFFFFu : ((1u << width) - 1);
    if (!m_is_reading) {
        put_u8(width);
        const unsigned int v = value & mask;
        for (unsigned i = 0; i < bytes; ++i)
            put_u8((v >> (8 * i)) & 0xFF);
        return value;
    }
    const unsigned stored_width = get_u8();
    if (stored_width != width)
        damaged("a bit field of " + std::to_string(stored_width) + " bits is stored where " + std::to_string(width) +
                " are expected");
    const unsigned char* b = take(bytes);
    unsigned int v = 0;
    for (unsigned i = 0; i < bytes; ++i)
        v |= unsigned(b[i]) << (8 * i);
    // The unused bits of the last byte must be zero. At width 10 the bytes FF 07 give 0x7FF, whose
    // bit 10 lies outside the mask.
    if ((v & ~mask) != 0)
        damaged("a bit field is damaged");
    return v;
}

void* PDB_IO_SEGMENT::begin_object(const PDB_THUNK_INFO* record, void* object)
{
    // Most scopes name a class of the table by a one-byte index that was found to be the
    // record's before; the others go through the full checks.  (While reading, the scope stack
    // holds MAX_NESTING kinds.)  Writing, a class given a one-byte index lately is put so.
    if (m_is_reading ? take_short_begin_object(record) : put_short_begin_object(record))
        return object;
    return begin_object_item(record, object);
}

void* PDB_IO_SEGMENT::begin_object_item(const PDB_THUNK_INFO* record, void* object)
{
    m_last_was_count = false;
    if (m_is_reading) {
        expect_marker(MARK_BEGIN_OBJECT, marker_name(MARK_BEGIN_OBJECT));
        get_class(record, "object");
    } else {
        if (record == nullptr)
            internal_error("object without a class record");
        // Without a record, index 0 keeps the form of the item; the failure has been noted above.
        const std::uint32_t index = record != nullptr ? class_index(record) : 0;
        put_u8(MARK_BEGIN_OBJECT);
        put_varint(index);
        // The next scopes of the class are put inline (PDB_SEGMENT::put_short_begin_object).
        if (record != nullptr && index < SHORT_CLASS_INDICES) {
            const std::size_t k = written_class_slot(record);
            m_written_records[k] = record;
            m_written_indices[k] = static_cast<unsigned char>(index);
        }
    }
    open_scope('o');
    return object;
}

void PDB_IO_SEGMENT::end_object()
{
    // The short way needs room for one byte in the block and an object as the innermost scope.
    // Everything else, mistakes included, goes to end_object_item, which opens a new block or
    // reports.
    if (!m_is_reading && m_wcur != m_wend && m_scope_depth != 0 && m_scopes[m_scope_depth - 1] == 'o') {
        *m_wcur++ = MARK_END_OBJECT;
        m_last_was_count = false;
        --m_scope_depth;
        return;
    }
    if (m_is_reading && take_end_object())
        return;
    end_object_item();
}

void PDB_IO_SEGMENT::end_object_item()
{
    m_last_was_count = false;
    if (m_is_reading)
        expect_marker(MARK_END_OBJECT, marker_name(MARK_END_OBJECT));
    else
        put_u8(MARK_END_OBJECT);
    close_scope('o', "end of an object");
}

void PDB_IO_SEGMENT::begin_group()
{
    // A collection that the count before it (if any) fits in the data left.
    if (m_is_reading && m_cur != m_end && *m_cur == MARK_BEGIN_GROUP &&
        (!m_last_was_count || m_last_count <= std::uint64_t(m_end - m_cur - 1)) && m_scope_depth < MAX_NESTING &&
        m_scope_depth < m_scopes.size()) {
        // The marker is taken only after all conditions hold, so begin_group_item finds the data
        // untouched and can name the fault. The 1 subtracted above is the marker itself: with 4
        // bytes left, a count of 3 still fits.
        ++m_cur;
        m_last_was_count = false;
        m_scopes[m_scope_depth++] = 'g';
        return;
    }
    begin_group_item();
}

void PDB_IO_SEGMENT::begin_group_item()
{
    if (m_is_reading) {
        expect_marker(MARK_BEGIN_GROUP, marker_name(MARK_BEGIN_GROUP));
        // Every element of a collection takes at least one byte.
        if (m_last_was_count && m_last_count > std::uint64_t(m_end - m_cur))
            damaged("a collection of " + std::to_string(m_last_count) + " elements is longer than the data left");
    } else {
        put_u8(MARK_BEGIN_GROUP);
    }
    // Cleared only now, since the check above still needs the flag.
    m_last_was_count = false;
    open_scope('g');
}

void PDB_IO_SEGMENT::end_group()
{
    if (m_is_reading && m_cur != m_end && *m_cur == MARK_END_GROUP && m_scope_depth != 0 &&
        m_scopes[m_scope_depth - 1] == 'g') {
        // Nothing has been taken if a condition fails, so end_group_item starts at the same byte
        // and gives the message.
        ++m_cur;
        m_last_was_count = false;
        --m_scope_depth;
        return;
    }
    end_group_item();
}

void PDB_IO_SEGMENT::end_group_item()
{
    m_last_was_count = false;
    if (m_is_reading)
        expect_marker(MARK_END_GROUP, marker_name(MARK_END_GROUP));
    else
        put_u8(MARK_END_GROUP);
    close_scope('g', "end of a collection");
}

// Records which class the keys have, so that a collection with keys of another class is refused at
// its key class and not somewhere inside the keys.
void PDB_IO_SEGMENT::key_class(const void*, const PDB_THUNK_INFO* key_record)
{
    m_last_was_count = false;
    if (m_is_reading) {
        expect_marker(MARK_KEY_CLASS, marker_name(MARK_KEY_CLASS));
        get_class(key_record, "key");
    } else {
        if (key_record == nullptr)
            internal_error("key item without a class record");
        put_u8(MARK_KEY_CLASS);
        put_varint(key_record != nullptr ? class_index(key_record) : 0);
    }
}

// The length is not stored here. The caller must have stored it as an item of its own and passes
// it in for both directions.
void PDB_IO_SEGMENT::string_body(unsigned length, std::string& text)
{
    m_last_was_count = false;
    if (m_is_reading) {
        const char* p = reinterpret_cast<const char*>(take(length));
        text.assign(p, length);
        return;
    }
    // Copying `length` bytes out of a shorter text would run past its end, so on a mismatch no
    // bytes are put and the write counts as failed.
    if (length != text.size()) {
        internal_error("string body of " + std::to_string(length) + " characters for a string of " +
                       std::to_string(text.size()));
        return;
    }
    put(text.data(), length);
}
