// The programming constants of a part: record copies and frees, the set's setters, its deep
// copy and its lookups.
#include "pgmio_pcf_info_export.h"

#include "dstr_enums.h"
#include "gen.h"
#include "pgmio_dev_info_manager.h"
#include "vessick_internal_error.h"
#include "pgmio_jtag_info.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <ostream>

namespace
{
// A new array holding the first n entries of src; null for none.
template <class T>
T* pgmio_copy_array(const T* src, std::size_t n)
{
    // The length is taken on trust: `src` must hold at least `n` entries. A zero count gives null
    // even when `src` is not null, so an array without entries in a source record becomes a null
    // pointer in its copy.
    if (src == nullptr || n == 0)
        return nullptr;
    // Made with new[], so whoever stores the result must free it with delete[]; the records below
    // do so in their destructors or in their free_ and release methods.
    T* copy = new T[n];
    std::copy(src, src + n, copy);
    return copy;
}

// Frees a list and its elements.
template <class T>
void pgmio_free_list(std::vector<T*>*& list)
{
    if (list == nullptr)
        return;
    // Null elements need no test, as delete on a null pointer does nothing. The list must be the
    // sole owner of its elements, and a pointer listed twice would be deleted twice.
    for (T* item : *list)
        delete item;
    delete list;
    // `list` is a reference to the owner's slot, so nulling it here lets a second call, or a
    // destructor that runs after a release, find nothing left to free.
    list = nullptr;
}

// A new list of copies of the elements (null elements stay null); null for a null list.
template <class T>
std::vector<T*>* pgmio_copy_list(const std::vector<T*>* list)
{
    if (list == nullptr)
        return nullptr;
    auto copy = std::make_unique<std::vector<T*>>();
    // With the room reserved, push_back does not have to grow the vector, so it cannot fail while
    // a freshly made element has no owner yet.
    copy->reserve(list->size());
    // Order and positions are kept, null entries included. How deep the copy goes is up to the
    // copy constructor of T: a PGMIO_W4_II_STAGE, for one, copies its own nested list through this
    // same template.
    for (const T* item : *list)
        copy->push_back(item != nullptr ? new T(*item) : nullptr);
    return copy.release();
}

// Setters that take what they are given: the old array or list is freed unless it is the
// one given again.
template <class T>
void pgmio_take_array(T*& slot, T* array)
{
    // Without the test, giving back the array already held would store a pointer that had just
    // been freed. A null `array` empties the slot. Anything else must come from new[], to match
    // the delete[] here and in the owner's release.
    if (array != slot)
        delete[] slot;
    slot = array;
}

// Ownership of the vector and of its elements passes to the slot, so the caller must not free
// either afterwards. A null `list` frees the old one and leaves the slot empty.
template <class T>
void pgmio_take_list(std::vector<T*>*& slot, std::vector<T*>* list)
{
    if (list != slot)
        pgmio_free_list(slot);
    slot = list;
}

// Replaces the record in `slot` by a copy of `record`; the old record is freed first, then a
// null `record` stops with `text`.
template <class T>
void pgmio_replace_with_copy(T*& slot, const T* record, const char* text)
{
    // `record` must be a different object from the one in `slot`, because that one is gone before
    // the copy is made.
    delete slot;
    // Nulled before the check, so that the owner is left with an empty slot and not with a pointer
    // to the freed record if the error leaves this function by an exception.
    slot = nullptr;
    if (record == nullptr)
        PGMIO_INTERNAL_ERROR(text);
    slot = new T(*record);
}

// The same for a list: the old list is freed, then replaced by a new list of copies.
template <class T>
void pgmio_replace_with_copies(std::vector<T*>*& slot, const std::vector<T*>* list, const char* text)
{
    // pgmio_free_list also nulls the slot, so a null `list` leaves the owner without a list but in
    // a state its destructor can handle. As with the single record, `list` must not be the one
    // held in the slot.
    pgmio_free_list(slot);
    if (list == nullptr)
        PGMIO_INTERNAL_ERROR(text);
    // The result is not null here, since `list` has been checked; an empty list gives a new empty
    // list, which the lookups treat like a missing one because their loops find no record.
    slot = pgmio_copy_list(list);
}

// The text of a fixed-size field, up to its first NUL.
std::string pgmio_field_text(const char* field, std::size_t size)
{
    // strnlen stops at `size`, so a field filled to its last character without a NUL gives `size`
    // characters instead of reading past its end.
    return std::string(field, ::strnlen(field, size));
}
}  // namespace

// ---------------------------------------------------------------------------
// Descriptors
// ---------------------------------------------------------------------------

void PGMIO_PCF_FIELD::print(std::ostream& out) const
{
    // One record makes one line of tab-separated values without labels. The order of the values is
    // what tells them apart, so moving one changes the meaning of the printed table.
    out << m_start_col << '\t' << m_start_row << '\t' << m_n_cols << '\t' << m_n_rows << '\t' << m_mask << '\t'
        << m_start_offset << '\n';
}

// Prints one tab-separated line in the same style as the field descriptor, with the array address
// last.
void PGMIO_PCF_EXCEP::print(std::ostream& out) const
{
    out << m_col << '\t' << m_row << '\t' << m_mask << '\t' << m_array_addr << '\n';
}

// Has the same layout as the field line up to the mask, then ends with the flags where the field
// line ends with its start offset.
void PGMIO_PCF_JEDEC::print(std::ostream& out) const
{
    out << m_col << '\t' << m_row << '\t' << m_n_cols << '\t' << m_n_rows << '\t' << m_mask << '\t' << m_flags
        << '\n';
}

// ---------------------------------------------------------------------------
// PGMIO_F2P_CONSTANTS
// ---------------------------------------------------------------------------

PGMIO_F2P_CONSTANTS::PGMIO_F2P_CONSTANTS()
    : m_frame_bits(0), m_device_id(0), m_embedded_device_id(0), m_parallel_padding_bits(new std::uint32_t[8]()),
      m_dorlin_cff_bits(new std::uint32_t[8]()), m_parallel_frame_size(0), m_default_cfg_dev{}, m_n_frames(0),
      m_cram_size(0), m_cb_data_width(8)
{
}

// The two array pointers start as null and init() gives them their real values. The other members
// have no initial value before init() sets them, so a member added to the record needs an
// assignment there too.
PGMIO_F2P_CONSTANTS::PGMIO_F2P_CONSTANTS(std::uint32_t frame_bits, std::uint32_t device_id,
                                         std::uint32_t embedded_device_id, std::uint32_t parallel_frame_size,
                                         const char* cfg, std::uint32_t n_frames, std::uint32_t cram_size,
                                         std::uint32_t cb_data_width)
    : m_parallel_padding_bits(nullptr), m_dorlin_cff_bits(nullptr)
{
    init(frame_bits, device_id, embedded_device_id, parallel_frame_size, cfg, n_frames, cram_size, cb_data_width);
}

// The form for a part without an embedded device ID: it passes 0 in that place and otherwise does
// the same as the constructor above.
PGMIO_F2P_CONSTANTS::PGMIO_F2P_CONSTANTS(std::uint32_t frame_bits, std::uint32_t device_id,
                                         std::uint32_t parallel_frame_size, const char* cfg, std::uint32_t n_frames,
                                         std::uint32_t cram_size, std::uint32_t cb_data_width)
    : m_parallel_padding_bits(nullptr), m_dorlin_cff_bits(nullptr)
{
    init(frame_bits, device_id, 0, parallel_frame_size, cfg, n_frames, cram_size, cb_data_width);
}

// Shared by the two constructors that take values. It stores new arrays over the old pointers
// without freeing them, so it must run just once, on a record whose array pointers are still null.
void PGMIO_F2P_CONSTANTS::init(std::uint32_t frame_bits, std::uint32_t device_id, std::uint32_t embedded_device_id,
                               std::uint32_t parallel_frame_size, const char* cfg, std::uint32_t n_frames,
                               std::uint32_t cram_size, std::uint32_t cb_data_width)
{
    m_frame_bits = frame_bits;
    m_device_id = device_id;
    m_embedded_device_id = embedded_device_id;
    m_parallel_frame_size = parallel_frame_size;
    m_n_frames = n_frames;
    m_cram_size = cram_size;
    m_cb_data_width = cb_data_width;
    // Cleared in full first, because the memcpy below copies the characters of `cfg` without the
    // closing NUL; the zeros left behind them end the text for get_default_cfg_dev().
    std::memset(m_default_cfg_dev, 0, sizeof(m_default_cfg_dev));
    // At most 14 characters are accepted: a name of 14 passes, one of 15 does not.
    PGMIO_ASSERT(gen_strlen(cfg) < 15);
    if (cfg != nullptr)
        std::memcpy(m_default_cfg_dev, cfg, gen_strlen(cfg));
    // Both arrays have `cb_data_width` words, and the trailing () sets them to zero. This ties
    // their length to m_cb_data_width, which the copy constructor and the two indexed setters rely
    // on; a width of 0 means no arrays. The default constructor keeps the same rule with 8 words
    // and a width of 8.
    m_parallel_padding_bits = cb_data_width != 0 ? new std::uint32_t[cb_data_width]() : nullptr;
    m_dorlin_cff_bits = cb_data_width != 0 ? new std::uint32_t[cb_data_width]() : nullptr;
}

// Both arrays are copied at the length given by the source's width, so the width must not be
// changed on its own after construction. The record then owns arrays of its own, and the two
// destructors free different memory.
PGMIO_F2P_CONSTANTS::PGMIO_F2P_CONSTANTS(const PGMIO_F2P_CONSTANTS& other)
    : m_frame_bits(other.m_frame_bits), m_device_id(other.m_device_id),
      m_embedded_device_id(other.m_embedded_device_id),
      m_parallel_padding_bits(pgmio_copy_array(other.m_parallel_padding_bits, other.m_cb_data_width)),
      m_dorlin_cff_bits(pgmio_copy_array(other.m_dorlin_cff_bits, other.m_cb_data_width)),
      m_parallel_frame_size(other.m_parallel_frame_size), m_n_frames(other.m_n_frames),
      m_cram_size(other.m_cram_size), m_cb_data_width(other.m_cb_data_width)
{
    std::memcpy(m_default_cfg_dev, other.m_default_cfg_dev, sizeof(m_default_cfg_dev));
}

PGMIO_F2P_CONSTANTS& PGMIO_F2P_CONSTANTS::operator=(const PGMIO_F2P_CONSTANTS& other)
{
    if (this != &other)
    {
        // The copy does the allocating before this record is touched, so a failed allocation
        // leaves it as it was. After the swaps, `copy` holds the old arrays and frees them at the
        // end of the block. The scalars can be assigned afterwards because the destructor does not
        // use the width.
        PGMIO_F2P_CONSTANTS copy(other);
        std::swap(m_parallel_padding_bits, copy.m_parallel_padding_bits);
        std::swap(m_dorlin_cff_bits, copy.m_dorlin_cff_bits);
        m_frame_bits = other.m_frame_bits;
        m_device_id = other.m_device_id;
        m_embedded_device_id = other.m_embedded_device_id;
        m_parallel_frame_size = other.m_parallel_frame_size;
        std::memcpy(m_default_cfg_dev, other.m_default_cfg_dev, sizeof(m_default_cfg_dev));
        m_n_frames = other.m_n_frames;
        m_cram_size = other.m_cram_size;
        m_cb_data_width = other.m_cb_data_width;
    }
    return *this;
}

PGMIO_F2P_CONSTANTS::~PGMIO_F2P_CONSTANTS()
{
    delete[] m_parallel_padding_bits;
    delete[] m_dorlin_cff_bits;
}

std::uint32_t PGMIO_F2P_CONSTANTS::get_cb_data_width() const
{
    // Zero counts as "not set" in this getter and the two after it. A default-built record has a
    // width of 8 but zero frames and a zero CRAM size, so it passes here and trips the assertions
    // of the other two.
    PGMIO_ASSERT(m_cb_data_width != 0);
    return m_cb_data_width;
}

std::uint32_t PGMIO_F2P_CONSTANTS::get_n_frames() const
{
    PGMIO_ASSERT(m_n_frames != 0);
    return m_n_frames;
}

std::uint32_t PGMIO_F2P_CONSTANTS::get_cram_size() const
{
    PGMIO_ASSERT(m_cram_size != 0);
    return m_cram_size;
}

void PGMIO_F2P_CONSTANTS::set_parallel_padding_data(std::uint32_t index, std::uint32_t value)
{
    // The width is the length of the array. With a width of 0 the array is null, and no index can
    // pass this test.
    PGMIO_ASSERT(index < m_cb_data_width);
    m_parallel_padding_bits[index] = value;
}

void PGMIO_F2P_CONSTANTS::set_dorlin_cff_data(std::uint32_t index, std::uint32_t value)
{
    PGMIO_ASSERT(index < m_cb_data_width);
    m_dorlin_cff_bits[index] = value;
}

std::string PGMIO_F2P_CONSTANTS::get_default_cfg_dev() const
{
    // The size of the field is passed along so that the read stays inside it; a record built
    // without a name gives an empty string.
    return pgmio_field_text(m_default_cfg_dev, sizeof(m_default_cfg_dev));
}

// ---------------------------------------------------------------------------
// Redundancy
// ---------------------------------------------------------------------------

PGMIO_W4_II_STAGE::PGMIO_W4_II_STAGE(const PGMIO_W4_II_STAGE& other)
    : m_y_cord(other.m_y_cord), m_first_stage_mux_list(pgmio_copy_list(other.m_first_stage_mux_list))
{
}

// Assigns in the order copy, free, store. The new list exists before the old one is freed, so a
// failed allocation leaves the old list in place.
PGMIO_W4_II_STAGE& PGMIO_W4_II_STAGE::operator=(const PGMIO_W4_II_STAGE& other)
{
    if (this != &other)
    {
        std::vector<PGMIO_W4_I_STAGE_ADDR*>* copy = pgmio_copy_list(other.m_first_stage_mux_list);
        pgmio_free_list(m_first_stage_mux_list);
        m_first_stage_mux_list = copy;
        m_y_cord = other.m_y_cord;
    }
    return *this;
}

PGMIO_W4_II_STAGE::~PGMIO_W4_II_STAGE()
{
    pgmio_free_list(m_first_stage_mux_list);
}

// Delegating to the default constructor first matters for cleanup: once it has finished, the
// object counts as built, and an exception from copy_map() runs the destructor, which frees the
// lists copied so far.
PGMIO_ARM_REDUNDANCY::PGMIO_ARM_REDUNDANCY(const PGMIO_W4_CRAM_MAP& map) : PGMIO_ARM_REDUNDANCY()
{
    copy_map(map);
}

PGMIO_ARM_REDUNDANCY::PGMIO_ARM_REDUNDANCY(const PGMIO_W4_CRAM_MAP& map, std::uint8_t n_spare_rows,
                                           const std::uint16_t* spare_rows)
    : PGMIO_ARM_REDUNDANCY()
{
    // Four is the length the copy operations use for m_spare_rows, so a larger count would let the
    // loop below write past those entries.
    PGMIO_ASSERT(n_spare_rows <= 4);
    copy_map(map);
    m_n_spare_rows = n_spare_rows;
    // With a null `spare_rows` the count is still stored, but the rows keep what the default
    // constructor gave them. The caller can then fill them in with set_spare_row(), which accepts
    // indexes below that count.
    for (unsigned i = 0; i < n_spare_rows && spare_rows != nullptr; ++i)
        m_spare_rows[i] = spare_rows[i];
}

PGMIO_ARM_REDUNDANCY::PGMIO_ARM_REDUNDANCY(const PGMIO_ARM_REDUNDANCY& other) : PGMIO_ARM_REDUNDANCY()
{
    copy_map(other.m_w4_cram_map);
    // All four entries are copied whatever the count is, so a later set_n_spare_rows() with a
    // larger count finds the same values in the copy as in the source.
    std::copy(other.m_spare_rows, other.m_spare_rows + 4, m_spare_rows);
    m_n_spare_rows = other.m_n_spare_rows;
}

PGMIO_ARM_REDUNDANCY& PGMIO_ARM_REDUNDANCY::operator=(const PGMIO_ARM_REDUNDANCY& other)
{
    if (this != &other)
    {
        // set_cram_addr_map() frees the old lists and then copies, so it serves assignment as
        // well; the copy constructor calls copy_map() directly because its map starts out empty.
        set_cram_addr_map(other.m_w4_cram_map);
        std::copy(other.m_spare_rows, other.m_spare_rows + 4, m_spare_rows);
        m_n_spare_rows = other.m_n_spare_rows;
    }
    return *this;
}

PGMIO_ARM_REDUNDANCY::~PGMIO_ARM_REDUNDANCY()
{
    clear_map();
}

void PGMIO_ARM_REDUNDANCY::set_n_spare_rows(std::uint8_t n_spare_rows)
{
    // Changes the count alone. Raising it from 2 to 4 brings whatever is stored in entries 2 and 3
    // into use, so set those rows afterwards.
    PGMIO_ASSERT(n_spare_rows <= 4);
    m_n_spare_rows = n_spare_rows;
}

void PGMIO_ARM_REDUNDANCY::set_spare_row(std::uint8_t index, std::uint16_t value)
{
    // The limit is the current count and not the array length, so set_n_spare_rows() or the
    // counting constructor has to come first. With a count of 2, indexes 0 and 1 are accepted.
    PGMIO_ASSERT(index < m_n_spare_rows);
    m_spare_rows[index] = value;
}

void PGMIO_ARM_REDUNDANCY::set_cram_addr_map(const PGMIO_W4_CRAM_MAP& map)
{
    // Given its own map, the record would free the lists in clear_map() and then have nothing left
    // to copy.
    if (&map == &m_w4_cram_map)
        return;
    clear_map();
    copy_map(map);
}

void PGMIO_ARM_REDUNDANCY::clear_map()
{
    // The map holds raw pointers, so clear() alone would drop the lists without freeing them.
    // pgmio_free_list accepts the null lists that may stand under some keys.
    for (auto& entry : m_w4_cram_map)
        pgmio_free_list(entry.second);
    m_w4_cram_map.clear();
}

// Expects m_w4_cram_map to be empty: it stores over the slot of a key without freeing what was
// there. The constructors start with an empty map, and set_cram_addr_map() clears it first. A null
// list in the source keeps its key and stays null.
void PGMIO_ARM_REDUNDANCY::copy_map(const PGMIO_W4_CRAM_MAP& map)
{
    for (const auto& entry : map)
    {
        // Inserted before it is filled, so that the record frees it if a copy fails.
        std::vector<PGMIO_W4_II_STAGE*>*& slot = m_w4_cram_map[entry.first];
        slot = pgmio_copy_list(entry.second);
    }
}

// ---------------------------------------------------------------------------
// PGMIO_JTAG_CONSTANTS
// ---------------------------------------------------------------------------

PGMIO_JTAG_CONSTANTS::PGMIO_JTAG_CONSTANTS()
    : m_jtag_user_code_bytes(0), m_dr_length(0), m_condone_index(0), m_nstatus_index(0), m_instr_set{}
{
}

// `instr_set` is copied and stays with the caller. If not null, it must have
// PGMIO_JTAG_INSTR_COUNT entries, some of which may be null.
PGMIO_JTAG_CONSTANTS::PGMIO_JTAG_CONSTANTS(std::uint32_t jtag_user_code_bytes, std::uint32_t dr_length,
                                           std::uint32_t condone_index, const PGM_BIT_ARRAY* const* instr_set,
                                           std::uint32_t nstatus_index)
    : m_jtag_user_code_bytes(jtag_user_code_bytes), m_dr_length(dr_length), m_condone_index(condone_index),
      m_nstatus_index(nstatus_index), m_instr_set{}
{
    copy_instr_set(instr_set);
}

PGMIO_JTAG_CONSTANTS::PGMIO_JTAG_CONSTANTS(const PGMIO_JTAG_CONSTANTS& other)
    : m_jtag_user_code_bytes(other.m_jtag_user_code_bytes), m_dr_length(other.m_dr_length),
      m_condone_index(other.m_condone_index), m_nstatus_index(other.m_nstatus_index), m_instr_set{}
{
    // Copying goes through the same filling of gaps as the constructor above. A default-built
    // record, whose entries are null, therefore yields a copy whose entries are placeholder
    // arrays.
    copy_instr_set(other.m_instr_set);
}

PGMIO_JTAG_CONSTANTS& PGMIO_JTAG_CONSTANTS::operator=(const PGMIO_JTAG_CONSTANTS& other)
{
    if (this != &other)
    {
        PGMIO_JTAG_CONSTANTS copy(other);
        // Swapping the pointers one by one moves the new arrays in and the old ones into `copy`,
        // whose destructor frees them. An exception while `copy` is being built leaves this record
        // unchanged.
        std::swap_ranges(m_instr_set, m_instr_set + PGMIO_JTAG_INSTR_COUNT, copy.m_instr_set);
        m_jtag_user_code_bytes = other.m_jtag_user_code_bytes;
        m_dr_length = other.m_dr_length;
        m_condone_index = other.m_condone_index;
        m_nstatus_index = other.m_nstatus_index;
    }
    return *this;
}

PGMIO_JTAG_CONSTANTS::~PGMIO_JTAG_CONSTANTS()
{
    free_instr_set();
}

// Fills the table from the start and frees nothing, so the entries must be null on entry, as the
// constructors' m_instr_set{} makes them.
void PGMIO_JTAG_CONSTANTS::copy_instr_set(const PGM_BIT_ARRAY* const* instr_set)
{
    for (unsigned i = 0; i < PGMIO_JTAG_INSTR_COUNT; ++i)
    {
        // A missing table and a missing entry are treated alike: both end in a PGM_BIT_ARRAY(2,
        // 1). After this loop no entry is null, so code that reads a record filled here need not
        // test for it.
        const PGM_BIT_ARRAY* source = instr_set != nullptr ? instr_set[i] : nullptr;
        m_instr_set[i] = source != nullptr ? new PGM_BIT_ARRAY(*source, 0, PGM_BIT_ARRAY::ALL_BITS)
                                           : new PGM_BIT_ARRAY(2, 1);
    }
}

void PGMIO_JTAG_CONSTANTS::free_instr_set()
{
    // Iterates by reference, as the pointer in the table itself has to be nulled after the delete.
    for (PGM_BIT_ARRAY*& entry : m_instr_set)
    {
        delete entry;
        entry = nullptr;
    }
}

// ---------------------------------------------------------------------------
// PGMIO_DEVICE_CONSTANTS
// ---------------------------------------------------------------------------

PGMIO_DEVICE_CONSTANTS::PGMIO_DEVICE_CONSTANTS()
    : PGMIO_DEVICE_CONSTANTS(0, 0, false, true, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr)
{
}

// The short form leaves the part not programmable, whereas the default constructor sets that flag
// to true. The counts are 0 and there is no mask list in both.
PGMIO_DEVICE_CONSTANTS::PGMIO_DEVICE_CONSTANTS(std::uint32_t mode, std::int32_t jam_device_type,
                                               bool sram_configurable)
    : PGMIO_DEVICE_CONSTANTS(mode, jam_device_type, sram_configurable, false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                             nullptr)
{
}

// Takes over `gia_mask_list`, which may be null: the destructor deletes it, so it must come from
// new and must not be given to a second record. The other constructors delegate to this one, which
// makes it the place where a new member gets its first value.
PGMIO_DEVICE_CONSTANTS::PGMIO_DEVICE_CONSTANTS(
    std::uint32_t mode, std::int32_t jam_device_type, bool sram_configurable, bool programmable,
    std::uint32_t n_labs_in_device, std::uint32_t n_rows_in_device, std::int32_t n_gia_bits, std::int32_t n_adsr_bits,
    std::int32_t n_pdsr_bits, std::int32_t n_mcsc_bits, std::int32_t n_wlsr_bits, std::int32_t n_msrwl_bits,
    std::int32_t n_status_bits, std::int32_t n_ghdsr_bits, std::int32_t n_ghiodsr_bits,
    std::vector<PGMIO_GIA_MASK>* gia_mask_list)
    : m_mode(mode), m_jam_device_type(jam_device_type), m_sram_configurable(sram_configurable),
      m_programmable(programmable), m_n_labs_in_device(n_labs_in_device), m_n_rows_in_device(n_rows_in_device),
      m_n_gia_bits(n_gia_bits), m_n_adsr_bits(n_adsr_bits), m_n_pdsr_bits(n_pdsr_bits), m_n_mcsc_bits(n_mcsc_bits),
      m_n_wlsr_bits(n_wlsr_bits), m_n_msrwl_bits(n_msrwl_bits), m_n_status_bits(n_status_bits),
      m_n_ghdsr_bits(n_ghdsr_bits), m_n_ghiodsr_bits(n_ghiodsr_bits), m_gia_mask_list(gia_mask_list)
{
}

// Passes null for the list and copies it in the body. Handing over the source's pointer would make
// two records delete the same list.
PGMIO_DEVICE_CONSTANTS::PGMIO_DEVICE_CONSTANTS(const PGMIO_DEVICE_CONSTANTS& other)
    : PGMIO_DEVICE_CONSTANTS(other.m_mode, other.m_jam_device_type, other.m_sram_configurable, other.m_programmable,
                             other.m_n_labs_in_device, other.m_n_rows_in_device, other.m_n_gia_bits,
                             other.m_n_adsr_bits, other.m_n_pdsr_bits, other.m_n_mcsc_bits, other.m_n_wlsr_bits,
                             other.m_n_msrwl_bits, other.m_n_status_bits, other.m_n_ghdsr_bits,
                             other.m_n_ghiodsr_bits, nullptr)
{
    if (other.m_gia_mask_list != nullptr)
        m_gia_mask_list = new std::vector<PGMIO_GIA_MASK>(*other.m_gia_mask_list);
}

PGMIO_DEVICE_CONSTANTS& PGMIO_DEVICE_CONSTANTS::operator=(const PGMIO_DEVICE_CONSTANTS& other)
{
    if (this != &other)
    {
        // The new list is made before the old one is deleted, so a failed allocation changes
        // nothing. The scalars follow one by one; a member added to the record must be added here
        // and in the copy constructor as well.
        std::vector<PGMIO_GIA_MASK>* list =
            other.m_gia_mask_list != nullptr ? new std::vector<PGMIO_GIA_MASK>(*other.m_gia_mask_list) : nullptr;
        delete m_gia_mask_list;
        m_gia_mask_list = list;
        m_mode = other.m_mode;
        m_jam_device_type = other.m_jam_device_type;
        m_sram_configurable = other.m_sram_configurable;
        m_programmable = other.m_programmable;
        m_n_labs_in_device = other.m_n_labs_in_device;
        m_n_rows_in_device = other.m_n_rows_in_device;
        m_n_gia_bits = other.m_n_gia_bits;
        m_n_adsr_bits = other.m_n_adsr_bits;
        m_n_pdsr_bits = other.m_n_pdsr_bits;
        m_n_mcsc_bits = other.m_n_mcsc_bits;
        m_n_wlsr_bits = other.m_n_wlsr_bits;
        m_n_msrwl_bits = other.m_n_msrwl_bits;
        m_n_status_bits = other.m_n_status_bits;
        m_n_ghdsr_bits = other.m_n_ghdsr_bits;
        m_n_ghiodsr_bits = other.m_n_ghiodsr_bits;
    }
    return *this;
}

PGMIO_DEVICE_CONSTANTS::~PGMIO_DEVICE_CONSTANTS()
{
    delete m_gia_mask_list;
}

// ---------------------------------------------------------------------------
// PGMIO_HOLLERD_CONSTANTS
// ---------------------------------------------------------------------------

PGMIO_HOLLERD_CONSTANTS::PGMIO_HOLLERD_CONSTANTS()
    : PGMIO_HOLLERD_CONSTANTS(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr)
{
}

// Takes ownership of `siid` and `siid_type`, either of which may be null. The first is freed with
// delete and the second with delete[], so they must come from new and new[]. `siid_type` needs at
// least `n_siid` entries, since copying the record reads that many.
PGMIO_HOLLERD_CONSTANTS::PGMIO_HOLLERD_CONSTANTS(
    std::uint16_t n_cols, std::uint16_t n_rows, std::uint16_t n_long_cols, std::uint8_t n_words_per_short_col,
    std::uint8_t n_words_per_long_col, std::uint8_t n_bits_per_shift, std::uint8_t n_error_verify_bits,
    std::uint16_t n_cff_bits, std::uint32_t total_unvm_size, std::uint32_t unvm_start_addr, std::uint8_t cff_bit_index,
    std::uint8_t addr_reg_length, std::uint8_t program_done_index, std::uint8_t security_index,
    std::uint8_t test_security_index, std::uint8_t n_siid, std::uint16_t n_siid_bits, PGM_BIT_ARRAY* siid,
    std::uint8_t* siid_type)
    : m_n_cols(n_cols), m_n_rows(n_rows), m_n_long_cols(n_long_cols), m_n_words_per_short_col(n_words_per_short_col),
      m_n_words_per_long_col(n_words_per_long_col), m_n_bits_per_shift(n_bits_per_shift),
      m_n_error_verify_bits(n_error_verify_bits), m_n_cff_bits(n_cff_bits), m_total_unvm_size(total_unvm_size),
      m_unvm_start_addr(unvm_start_addr), m_cff_bit_index(cff_bit_index), m_addr_reg_length(addr_reg_length),
      m_program_done_index(program_done_index), m_security_index(security_index),
      m_test_security_index(test_security_index), m_n_siid(n_siid), m_n_siid_bits(n_siid_bits), m_siid(siid),
      m_siid_type(siid_type)
{
}

PGMIO_HOLLERD_CONSTANTS::PGMIO_HOLLERD_CONSTANTS(const PGMIO_HOLLERD_CONSTANTS& other)
    : PGMIO_HOLLERD_CONSTANTS(other.m_n_cols, other.m_n_rows, other.m_n_long_cols, other.m_n_words_per_short_col,
                              other.m_n_words_per_long_col, other.m_n_bits_per_shift, other.m_n_error_verify_bits,
                              other.m_n_cff_bits, other.m_total_unvm_size, other.m_unvm_start_addr,
                              other.m_cff_bit_index, other.m_addr_reg_length, other.m_program_done_index,
                              other.m_security_index, other.m_test_security_index, other.m_n_siid,
                              other.m_n_siid_bits, nullptr, nullptr)
{
    // Runs after the delegated constructor has set both pointers to null, so there is nothing to
    // free first, and the destructor cleans up if the second of the two copies fails.
    copy_arrays(other);
}

PGMIO_HOLLERD_CONSTANTS& PGMIO_HOLLERD_CONSTANTS::operator=(const PGMIO_HOLLERD_CONSTANTS& other)
{
    if (this != &other)
    {
        // Building a full copy and swapping the two pointers leaves the old arrays to the
        // destructor of `copy`. As free_arrays() does not look at the counts, it does not matter
        // that the scalars are assigned and not swapped.
        PGMIO_HOLLERD_CONSTANTS copy(other);
        std::swap(m_siid, copy.m_siid);
        std::swap(m_siid_type, copy.m_siid_type);
        m_n_cols = other.m_n_cols;
        m_n_rows = other.m_n_rows;
        m_n_long_cols = other.m_n_long_cols;
        m_n_words_per_short_col = other.m_n_words_per_short_col;
        m_n_words_per_long_col = other.m_n_words_per_long_col;
        m_n_bits_per_shift = other.m_n_bits_per_shift;
        m_n_error_verify_bits = other.m_n_error_verify_bits;
        m_n_cff_bits = other.m_n_cff_bits;
        m_total_unvm_size = other.m_total_unvm_size;
        m_unvm_start_addr = other.m_unvm_start_addr;
        m_cff_bit_index = other.m_cff_bit_index;
        m_addr_reg_length = other.m_addr_reg_length;
        m_program_done_index = other.m_program_done_index;
        m_security_index = other.m_security_index;
        m_test_security_index = other.m_test_security_index;
        m_n_siid = other.m_n_siid;
        m_n_siid_bits = other.m_n_siid_bits;
    }
    return *this;
}

PGMIO_HOLLERD_CONSTANTS::~PGMIO_HOLLERD_CONSTANTS()
{
    free_arrays();
}

// Meant for a record whose pointers are null: it overwrites them without freeing, and a null
// m_siid in `other` leaves this record's pointer as it is. The type array is copied at m_n_siid
// entries, so a count of 0 gives null.
void PGMIO_HOLLERD_CONSTANTS::copy_arrays(const PGMIO_HOLLERD_CONSTANTS& other)
{
    if (other.m_siid != nullptr)
        m_siid = new PGM_BIT_ARRAY(*other.m_siid, 0, PGM_BIT_ARRAY::ALL_BITS);
    m_siid_type = pgmio_copy_array(other.m_siid_type, other.m_n_siid);
}

void PGMIO_HOLLERD_CONSTANTS::free_arrays()
{
    delete m_siid;
    m_siid = nullptr;
    delete[] m_siid_type;
    m_siid_type = nullptr;
}

// ---------------------------------------------------------------------------
// PGMIO_BRANNOW_CONSTANTS
// ---------------------------------------------------------------------------

PGMIO_BRANNOW_CONSTANTS::PGMIO_BRANNOW_CONSTANTS(std::uint32_t option_bits_addr, std::uint32_t top_address,
                                                 std::int16_t n_blocks, const std::uint32_t* block_address,
                                                 std::uint16_t siid)
    : m_option_bits_addr(option_bits_addr), m_top_address(top_address), m_n_blocks(n_blocks), m_siid(siid),
      m_block_address(pgmio_copy_array(block_address, n_blocks > 0 ? std::size_t(n_blocks) : 0))
{
}

// The table is copied here and in the constructor from values, so the caller's array stays the
// caller's. There a count of zero or less gives a null table, which keeps a negative `n_blocks`
// from turning into a huge unsigned size.
PGMIO_BRANNOW_CONSTANTS::PGMIO_BRANNOW_CONSTANTS(const PGMIO_BRANNOW_CONSTANTS& other)
    : m_option_bits_addr(other.m_option_bits_addr), m_top_address(other.m_top_address),
      m_n_blocks(other.m_n_blocks), m_siid(other.m_siid),
      m_block_address(pgmio_copy_array(other.m_block_address, other.block_count()))
{
}

PGMIO_BRANNOW_CONSTANTS& PGMIO_BRANNOW_CONSTANTS::operator=(const PGMIO_BRANNOW_CONSTANTS& other)
{
    if (this != &other)
    {
        // Allocated before the old table is deleted, so that a failure leaves table and count
        // still matching.
        std::uint32_t* table = pgmio_copy_array(other.m_block_address, other.block_count());
        delete[] m_block_address;
        m_block_address = table;
        m_option_bits_addr = other.m_option_bits_addr;
        m_top_address = other.m_top_address;
        m_n_blocks = other.m_n_blocks;
        m_siid = other.m_siid;
    }
    return *this;
}

PGMIO_BRANNOW_CONSTANTS::~PGMIO_BRANNOW_CONSTANTS()
{
    delete[] m_block_address;
}

// ---------------------------------------------------------------------------
// PGMIO_CFI_CONSTANTS
// ---------------------------------------------------------------------------

PGMIO_CFI_CONSTANTS::PGMIO_CFI_CONSTANTS(const std::uint32_t* siid, const char* device_name)
    : PGMIO_CFI_CONSTANTS(siid, device_name, 0, 0, 0, 0, false, 0, false, 0, 0, 0, 0, 0, false, false)
{
}

// `siid` may be null, which gives two zeros; otherwise it must point to two values. Nothing is
// kept of either pointer, so the record owns no heap memory.
PGMIO_CFI_CONSTANTS::PGMIO_CFI_CONSTANTS(const std::uint32_t* siid, const char* device_name,
                                         std::uint32_t word_typ_pgm_time_us, std::uint32_t word_max_pgm_time_us,
                                         std::uint32_t buff_typ_pgm_time_us, std::uint32_t buff_max_pgm_time_us,
                                         bool check_pgm_status, std::uint32_t buffer_size_byte, bool top_boot_device,
                                         std::uint32_t nand_total_block, std::uint32_t nand_total_page_per_block,
                                         std::uint32_t nand_bus_width, std::uint32_t nand_single_page_size_spare,
                                         std::uint32_t nand_bad_block_info_location,
                                         bool nand_numonyx_compatible_command_set, bool is_nand)
    : m_siid{siid != nullptr ? siid[0] : 0u, siid != nullptr ? siid[1] : 0u}, m_device_name{},
      m_word_typ_pgm_time_us(word_typ_pgm_time_us), m_word_max_pgm_time_us(word_max_pgm_time_us),
      m_buff_typ_pgm_time_us(buff_typ_pgm_time_us), m_buff_max_pgm_time_us(buff_max_pgm_time_us),
      m_check_pgm_status(check_pgm_status), m_buffer_size_byte(buffer_size_byte), m_top_boot_device(top_boot_device),
      m_nand_total_block(nand_total_block), m_nand_total_page_per_block(nand_total_page_per_block),
      m_nand_bus_width(nand_bus_width), m_nand_single_page_size_spare(nand_single_page_size_spare),
      m_nand_bad_block_info_location(nand_bad_block_info_location),
      m_nand_numonyx_compatible_command_set(nand_numonyx_compatible_command_set), m_is_nand(is_nand)
{
    // The length passed is one less than the field, which m_device_name{} has already filled with
    // zeros. This leaves the last byte for the closing NUL, so a longer name is cut.
    gen_strncpy(m_device_name, device_name, sizeof(m_device_name) - 1);
}

std::string PGMIO_CFI_CONSTANTS::get_device_name() const
{
    return pgmio_field_text(m_device_name, sizeof(m_device_name));
}

// ---------------------------------------------------------------------------
// PGMIO_INTERNAL_FLASH_CONSTANTS
// ---------------------------------------------------------------------------

PGMIO_INTERNAL_FLASH_CONSTANTS::PGMIO_INTERNAL_FLASH_CONSTANTS(std::uint32_t count, std::uint32_t* enums,
                                                               std::uint32_t* sizes, std::uint32_t* addrs)
    : m_block_count(count), m_block_enums(enums), m_block_sizes(sizes), m_block_addresses(addrs)
{
    // This constructor takes over the three arrays, which free_arrays() later frees with delete[].
    // They are parallel: entry i of each describes the same block, and each needs at least `count`
    // entries.
    PGMIO_ASSERT(count > 0);
    PGMIO_ASSERT(enums != NULL);
    PGMIO_ASSERT(sizes != NULL);
    PGMIO_ASSERT(addrs != NULL);
}

PGMIO_INTERNAL_FLASH_CONSTANTS::PGMIO_INTERNAL_FLASH_CONSTANTS(const PGMIO_INTERNAL_FLASH_CONSTANTS& other)
    : PGMIO_INTERNAL_FLASH_CONSTANTS()
{
    // Delegates to the default constructor first, so that a failed allocation in copy_arrays()
    // still runs the destructor and frees the arrays already copied.
    copy_arrays(other);
}

PGMIO_INTERNAL_FLASH_CONSTANTS& PGMIO_INTERNAL_FLASH_CONSTANTS::operator=(const PGMIO_INTERNAL_FLASH_CONSTANTS& other)
{
    if (this != &other)
    {
        // All four members are swapped, so count and arrays move together, and the old arrays are
        // freed along with `copy`.
        PGMIO_INTERNAL_FLASH_CONSTANTS copy(other);
        std::swap(m_block_count, copy.m_block_count);
        std::swap(m_block_enums, copy.m_block_enums);
        std::swap(m_block_sizes, copy.m_block_sizes);
        std::swap(m_block_addresses, copy.m_block_addresses);
    }
    return *this;
}

PGMIO_INTERNAL_FLASH_CONSTANTS::~PGMIO_INTERNAL_FLASH_CONSTANTS()
{
    free_arrays();
}

// Stores over the three pointers without freeing them, so it is for a new record. Assignment
// avoids the problem by copying into a temporary object.
void PGMIO_INTERNAL_FLASH_CONSTANTS::copy_arrays(const PGMIO_INTERNAL_FLASH_CONSTANTS& other)
{
    m_block_enums = pgmio_copy_array(other.m_block_enums, other.m_block_count);
    m_block_sizes = pgmio_copy_array(other.m_block_sizes, other.m_block_count);
    m_block_addresses = pgmio_copy_array(other.m_block_addresses, other.m_block_count);
    m_block_count = other.m_block_count;
}

void PGMIO_INTERNAL_FLASH_CONSTANTS::free_arrays()
{
    delete[] m_block_enums;
    delete[] m_block_sizes;
    delete[] m_block_addresses;
    // Nulling the pointers and the count together keeps the record consistent: get_block_info() on
    // it then reports that no block was found.
    m_block_enums = m_block_sizes = m_block_addresses = nullptr;
    m_block_count = 0;
}

// Looks a block up by its enum value, not by its position. With enums {3, 5}, sizes {0x100, 0x200}
// and addresses {0, 0x100}, block 5 gives size 0x200 and address 0x100, while block 4 gives size 0
// and address 0xFFFFFFFF.
void PGMIO_INTERNAL_FLASH_CONSTANTS::get_block_info(unsigned block, unsigned& size, unsigned& address) const
{
    // The "not found" answer is stored first, so the early return and a search without a match
    // both leave the outputs defined.
    size = 0;
    address = 0xFFFFFFFFu;
    if (m_block_enums == nullptr || m_block_sizes == nullptr || m_block_addresses == nullptr)
        return;
    for (std::uint32_t i = 0; i < m_block_count; ++i)
    {
        // The loop goes on after a match, so if an enum value appears twice, the last entry
        // decides.
        if (m_block_enums[i] == block)
        {
            size = m_block_sizes[i];
            address = m_block_addresses[i];
        }
    }
}

// ---------------------------------------------------------------------------
// Preservation mask and option descriptors
// ---------------------------------------------------------------------------

void PGMIO_PRESERVATION_INFO::register_not_preserved_options(const std::vector<PGMIO_PCF_OPTIONS*>* options_list,
                                                             const std::set<PGMIO_PCF_OPTIONS_ENUM>& not_preserved)
{
    PGMIO_ASSERT(options_list != NULL);
    // The mask has one bit for each bit of the option register, eight to a byte, so its size in
    // bytes times 8 is the limit for bit positions.
    const std::uint64_t n_mask_bits = std::uint64_t(m_option_reg_mask.size()) * 8;
    for (const PGMIO_PCF_OPTIONS* option : *options_list)
    {
        // Null entries and options outside the given set are left alone, so their mask bits keep
        // their present value. Bits are cleared here and not set, which means repeated calls add
        // up.
        if (option == nullptr || not_preserved.count(option->m_option) == 0)
            continue;
        // Position and size both count bits, and an option of size 0 clears nothing. For position
        // 10 and size 3 the bits are 10, 11 and 12, which are bits 2 to 4 of byte 1, so a byte of
        // 0xFF there becomes 0xE3.
        for (std::uint64_t bit = option->m_position; bit < std::uint64_t(option->m_position) + option->m_size; ++bit)
        {
            PGMIO_ASSERT(bit < n_mask_bits);
            m_option_reg_mask[bit / 8] &= std::uint8_t(~(1u << (bit % 8)));
        }
    }
}

PGMIO_PCF_OPTIONS::PGMIO_PCF_OPTIONS()
    : m_option(PGMIO_PCF_OPTIONS_ENUM(0)), m_addr(0), m_size(0), m_default_data(nullptr), m_n_default_data_bits(1),
      m_mask(0xFF), m_position(0), m_polarity(false)
{
}

// Without default data given, the option gets one byte of its own set to zero and a data length of
// 1 bit, whatever its size is.
PGMIO_PCF_OPTIONS::PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM option, std::int32_t addr, std::uint16_t size,
                                     bool polarity, std::uint8_t mask, std::uint16_t position)
    : m_option(option), m_addr(addr), m_size(size), m_default_data(new std::uint8_t[1]()), m_n_default_data_bits(1),
      m_mask(mask), m_position(position), m_polarity(polarity)
{
}

// Takes over `default_data`, which is later freed with delete[]. The data length is set to `size`
// bits, so the array needs that number rounded up to whole bytes: 2 bytes for a size of 12.
PGMIO_PCF_OPTIONS::PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM option, std::int32_t addr, std::uint16_t size,
                                     bool polarity, std::uint8_t* default_data, std::uint8_t mask,
                                     std::uint16_t position)
    : m_option(option), m_addr(addr), m_size(size), m_default_data(default_data), m_n_default_data_bits(size),
      m_mask(mask), m_position(position), m_polarity(polarity)
{
}

PGMIO_PCF_OPTIONS::PGMIO_PCF_OPTIONS(const PGMIO_PCF_OPTIONS& other)
    : m_option(other.m_option), m_addr(other.m_addr), m_size(other.m_size), m_default_data(nullptr),
      m_n_default_data_bits(other.m_n_default_data_bits), m_mask(other.m_mask), m_position(other.m_position),
      m_polarity(other.m_polarity)
{
    // The pointer is null up to this point, as copy_default_data() replaces it without freeing
    // anything.
    copy_default_data(other);
}

PGMIO_PCF_OPTIONS& PGMIO_PCF_OPTIONS::operator=(const PGMIO_PCF_OPTIONS& other)
{
    if (this != &other)
    {
        // The temporary object does the allocating and afterwards frees the old default data,
        // which the swap hands to it. Until then this option is unchanged.
        PGMIO_PCF_OPTIONS copy(other);
        std::swap(m_default_data, copy.m_default_data);
        m_option = other.m_option;
        m_addr = other.m_addr;
        m_size = other.m_size;
        m_n_default_data_bits = other.m_n_default_data_bits;
        m_mask = other.m_mask;
        m_position = other.m_position;
        m_polarity = other.m_polarity;
    }
    return *this;
}

PGMIO_PCF_OPTIONS::~PGMIO_PCF_OPTIONS()
{
    delete[] m_default_data;
}

void PGMIO_PCF_OPTIONS::copy_default_data(const PGMIO_PCF_OPTIONS& other)
{
    // Turns the length in bits into bytes, rounded up: 1 bit gives 1 byte, 8 give 1, 9 give 2. A
    // length of 0 gives null, and so does a source without data.
    m_default_data = pgmio_copy_array(other.m_default_data, (std::size_t(other.m_n_default_data_bits) + 7) / 8);
}

// ---------------------------------------------------------------------------
// PGMIO_PCF_FILE_INFO: life cycle
// ---------------------------------------------------------------------------

PGMIO_PCF_FILE_INFO::PGMIO_PCF_FILE_INFO()
    : m_n_fields(0), m_n_sid_values(0), m_n_exceptions(0), m_n_jedec_fields(0), m_sid_length(0), m_sequence_length(0),
      m_flags(0), m_data_fields(nullptr), m_sid_values(nullptr), m_parameters(nullptr), m_f2p_constants(nullptr),
      m_spare_row_constants(nullptr), m_jtag_constants(nullptr), m_device_constants(nullptr),
      m_exception_list(nullptr), m_jedec_list(nullptr), m_sequence(nullptr), m_options_list(nullptr),
      m_data_position_table_size(0), m_size_of_shift_register(0), m_data_position_table(nullptr),
      m_prog_mode_mask(0), m_virtual_prog_mode_mask(0), m_1532_compliant(false), m_enable_f2p(true),
      m_cmp_supported(false), m_usercode_list(nullptr), m_brannow_constants(nullptr), m_cfi_constants(nullptr),
      m_eram_locations(nullptr), m_n_eram_locations(0), m_n_option_bits(0), m_jtag_idcode(0), m_jtag_idmask(0),
      m_asc_info(nullptr), m_redundancy_info(nullptr), m_hlr_constants(nullptr), m_internal_flash_constant(nullptr),
      m_n_lutram_map(0), m_lutram_map_offset(nullptr), m_n_soc_iocsr_segment_count(0), m_soc_iocsr_infos(nullptr),
      m_strict_preservation_info(nullptr), meab_ram_column_info(nullptr), m_n_meab_ram_column_info(0)
{
}

// The default constructor nulls the pointers before copy_from() runs. That gives copy_from() the
// empty set it needs, and if a copy fails halfway, the destructor frees what has been made.
PGMIO_PCF_FILE_INFO::PGMIO_PCF_FILE_INFO(const PGMIO_PCF_FILE_INFO& other) : PGMIO_PCF_FILE_INFO()
{
    copy_from(other);
}

PGMIO_PCF_FILE_INFO& PGMIO_PCF_FILE_INFO::operator=(const PGMIO_PCF_FILE_INFO& other)
{
    if (this != &other)
    {
        // copy_from() overwrites pointers without freeing them, so release() has to come first.
        // The self-assignment test is needed because release() would otherwise destroy the very
        // data to be copied.
        release();
        copy_from(other);
    }
    return *this;
}

PGMIO_PCF_FILE_INFO::~PGMIO_PCF_FILE_INFO()
{
    release();
}

// Frees everything the set owns and leaves every pointer null (the scalars are kept).
void PGMIO_PCF_FILE_INFO::release()
{
    // Three kinds of members need three ways of freeing: lists through pgmio_free_list, arrays
    // with delete[], single records with delete. A new owning member must be added here, in
    // copy_from() and in the default constructor's null list. The counts still show their old
    // values afterwards, so they say nothing about a released set.
    pgmio_free_list(m_data_fields);
    delete[] m_sid_values;
    m_sid_values = nullptr;
    delete[] m_parameters;
    m_parameters = nullptr;
    delete m_f2p_constants;
    m_f2p_constants = nullptr;
    delete m_spare_row_constants;
    m_spare_row_constants = nullptr;
    delete m_jtag_constants;
    m_jtag_constants = nullptr;
    delete m_device_constants;
    m_device_constants = nullptr;
    pgmio_free_list(m_exception_list);
    pgmio_free_list(m_jedec_list);
    delete[] m_sequence;
    m_sequence = nullptr;
    pgmio_free_list(m_options_list);
    delete[] m_data_position_table;
    m_data_position_table = nullptr;
    pgmio_free_list(m_usercode_list);
    pgmio_free_list(m_brannow_constants);
    pgmio_free_list(m_cfi_constants);
    delete[] m_eram_locations;
    m_eram_locations = nullptr;
    delete m_asc_info;
    m_asc_info = nullptr;
    delete m_redundancy_info;
    m_redundancy_info = nullptr;
    delete m_hlr_constants;
    m_hlr_constants = nullptr;
    delete m_internal_flash_constant;
    m_internal_flash_constant = nullptr;
    delete[] m_lutram_map_offset;
    m_lutram_map_offset = nullptr;
    pgmio_free_list(m_soc_iocsr_infos);
    delete[] meab_ram_column_info;
    meab_ram_column_info = nullptr;
    // The preservation record belongs to whoever set it.
    m_strict_preservation_info = nullptr;
}

// Copies every member of `other` into a released set: records, lists and arrays as copies of
// their own, the preservation record as the same pointer.
void PGMIO_PCF_FILE_INFO::copy_from(const PGMIO_PCF_FILE_INFO& other)
{
    // Counts and flags come first as plain values. The array copies below take their lengths from
    // `other`, so they do not depend on these assignments having been made.
    m_n_fields = other.m_n_fields;
    m_n_sid_values = other.m_n_sid_values;
    m_n_exceptions = other.m_n_exceptions;
    m_n_jedec_fields = other.m_n_jedec_fields;
    m_sid_length = other.m_sid_length;
    m_sequence_length = other.m_sequence_length;
    m_flags = other.m_flags;
    m_data_position_table_size = other.m_data_position_table_size;
    m_size_of_shift_register = other.m_size_of_shift_register;
    m_prog_mode_mask = other.m_prog_mode_mask;
    m_virtual_prog_mode_mask = other.m_virtual_prog_mode_mask;
    m_1532_compliant = other.m_1532_compliant;
    m_enable_f2p = other.m_enable_f2p;
    m_cmp_supported = other.m_cmp_supported;
    m_n_eram_locations = other.m_n_eram_locations;
    m_n_option_bits = other.m_n_option_bits;
    m_jtag_idcode = other.m_jtag_idcode;
    m_jtag_idmask = other.m_jtag_idmask;
    m_n_lutram_map = other.m_n_lutram_map;
    m_n_soc_iocsr_segment_count = other.m_n_soc_iocsr_segment_count;
    m_n_meab_ram_column_info = other.m_n_meab_ram_column_info;
    m_pgmio_ptag_list_map = other.m_pgmio_ptag_list_map;
    m_strict_preservation_info = other.m_strict_preservation_info;

    m_data_fields = pgmio_copy_list(other.m_data_fields);
    // The values form a block of m_n_sid_values groups of m_sid_length entries: 3 groups of 4 make
    // 12. The cast makes the product a std::size_t. Wrong counts in `other` would make this read
    // too far or copy too little.
    m_sid_values = pgmio_copy_array(other.m_sid_values, std::size_t(other.m_sid_length) * other.m_n_sid_values);
    // There is one parameter record for each SID value, so the count is shared with the array
    // above.
    m_parameters = pgmio_copy_array(other.m_parameters, other.m_n_sid_values);
    // The copy constructors of the records do the deep part. A record that `other` lacks needs no
    // action, because the pointer here is already null.
    if (other.m_f2p_constants != nullptr)
        m_f2p_constants = new PGMIO_F2P_CONSTANTS(*other.m_f2p_constants);
    if (other.m_spare_row_constants != nullptr)
        m_spare_row_constants = new PGMIO_SPARE_ROW_CONSTANTS(*other.m_spare_row_constants);
    if (other.m_jtag_constants != nullptr)
        m_jtag_constants = new PGMIO_JTAG_CONSTANTS(*other.m_jtag_constants);
    if (other.m_device_constants != nullptr)
        m_device_constants = new PGMIO_DEVICE_CONSTANTS(*other.m_device_constants);
    m_exception_list = pgmio_copy_list(other.m_exception_list);
    m_jedec_list = pgmio_copy_list(other.m_jedec_list);
    m_sequence = pgmio_copy_array(other.m_sequence, other.m_sequence_length);
    m_options_list = pgmio_copy_list(other.m_options_list);
    // The table is square, so its length is the size times itself. Testing the signed size first
    // keeps a negative value from being converted to a huge std::size_t.
    if (other.m_data_position_table_size > 0)
        m_data_position_table =
            pgmio_copy_array(other.m_data_position_table, std::size_t(other.m_data_position_table_size) *
                                                              std::size_t(other.m_data_position_table_size));
    m_usercode_list = pgmio_copy_list(other.m_usercode_list);
    m_brannow_constants = pgmio_copy_list(other.m_brannow_constants);
    m_cfi_constants = pgmio_copy_list(other.m_cfi_constants);
    m_eram_locations = pgmio_copy_array(other.m_eram_locations, other.m_n_eram_locations);
    if (other.m_asc_info != nullptr)
        m_asc_info = new PGMIO_ASC_INFO(*other.m_asc_info);
    if (other.m_redundancy_info != nullptr)
        m_redundancy_info = new PGMIO_ARM_REDUNDANCY(*other.m_redundancy_info);
    if (other.m_hlr_constants != nullptr)
        m_hlr_constants = new PGMIO_HOLLERD_CONSTANTS(*other.m_hlr_constants);
    if (other.m_internal_flash_constant != nullptr)
        m_internal_flash_constant = new PGMIO_INTERNAL_FLASH_CONSTANTS(*other.m_internal_flash_constant);
    m_lutram_map_offset = pgmio_copy_array(other.m_lutram_map_offset, other.m_n_lutram_map);
    m_soc_iocsr_infos = pgmio_copy_list(other.m_soc_iocsr_infos);
    // The setter makes the copy and works out the count again, and this 0 replaces the value
    // copied above until it does. If `other` has a count but no table, the count ends as 0 here.
    m_n_meab_ram_column_info = 0;
    set_meab_ram_column_info(other.m_n_meab_ram_column_info, other.meab_ram_column_info);
}

// ---------------------------------------------------------------------------
// PGMIO_PCF_FILE_INFO: setters
// ---------------------------------------------------------------------------

void PGMIO_PCF_FILE_INFO::set_sid_values(std::uint16_t* values)
{
    // The set now owns the array, which must come from new[]. The lengths are not touched:
    // m_sid_length times m_n_sid_values has to match the array before the set is copied.
    pgmio_take_array(m_sid_values, values);
}

void PGMIO_PCF_FILE_INFO::set_sequence(std::uint16_t* sequence)
{
    // Taken over, not copied. m_sequence_length is kept separately and must match, since
    // copy_from() reads that many entries.
    pgmio_take_array(m_sequence, sequence);
}

void PGMIO_PCF_FILE_INFO::set_parameters(PGMIO_PCF_PARAMETERS* parameters)
{
    // Taken over like the SID values. copy_from() expects m_n_sid_values entries, so this array
    // and the SID values have to change together.
    pgmio_take_array(m_parameters, parameters);
}

void PGMIO_PCF_FILE_INFO::set_pcf_field_list(std::vector<PGMIO_PCF_FIELD*>* list)
{
    // The list and its field records now belong to the set. m_n_fields is not updated here;
    // get_device_bit_count() reads the first field of this list and does not use that count.
    pgmio_take_list(m_data_fields, list);
}

void PGMIO_PCF_FILE_INFO::set_pcf_excep_list(std::vector<PGMIO_PCF_EXCEP*>* list)
{
    pgmio_take_list(m_exception_list, list);
}

void PGMIO_PCF_FILE_INFO::set_pcf_jedec_list(std::vector<PGMIO_PCF_JEDEC*>* list)
{
    pgmio_take_list(m_jedec_list, list);
}

void PGMIO_PCF_FILE_INFO::set_options_list(std::vector<PGMIO_PCF_OPTIONS*>* list)
{
    // Takes over the option records as well. Their sizes must add up to whole bytes for
    // get_size_of_option_register().
    pgmio_take_list(m_options_list, list);
}

void PGMIO_PCF_FILE_INFO::set_redundancy_info(PGMIO_ARM_REDUNDANCY* info)
{
    // This setter takes the record itself, unlike the ones below it that copy. Null is allowed and
    // removes the present record.
    if (info != m_redundancy_info)
        delete m_redundancy_info;
    m_redundancy_info = info;
}

void PGMIO_PCF_FILE_INFO::set_f2p_constants(const PGMIO_F2P_CONSTANTS* f2p_constants)
{
    // The caller keeps its record, and later changes to it do not reach the set. A pointer
    // obtained earlier to the set's own record is no longer valid after this call.
    pgmio_replace_with_copy(m_f2p_constants, f2p_constants, "f2p_constants != NULL");
}

void PGMIO_PCF_FILE_INFO::set_jtag_constants(const PGMIO_JTAG_CONSTANTS* jtag_constants)
{
    pgmio_replace_with_copy(m_jtag_constants, jtag_constants, "jtag_constants != NULL");
}

void PGMIO_PCF_FILE_INFO::set_device_constants(const PGMIO_DEVICE_CONSTANTS* device_constants)
{
    pgmio_replace_with_copy(m_device_constants, device_constants, "device_constants != NULL");
}

void PGMIO_PCF_FILE_INFO::set_asc_info(const PGMIO_ASC_INFO* asc_info)
{
    pgmio_replace_with_copy(m_asc_info, asc_info, "asc_info != NULL");
}

void PGMIO_PCF_FILE_INFO::set_cfi_constants(const std::vector<PGMIO_CFI_CONSTANTS*>* cfi_constants_list)
{
    // Replacing the list frees the old records, so a pointer returned earlier by
    // get_cfi_constants() must not be used after this.
    pgmio_replace_with_copies(m_cfi_constants, cfi_constants_list, "cfi_constants_list != NULL");
}

void PGMIO_PCF_FILE_INFO::set_brannow_constants(const std::vector<PGMIO_BRANNOW_CONSTANTS*>* brannow_constants_list)
{
    // As with the CFI records, pointers from get_brannow_constants() end their life here. The
    // order of the list matters, since the flash block methods use its first record.
    pgmio_replace_with_copies(m_brannow_constants, brannow_constants_list, "brannow_constants_list != NULL");
}

void PGMIO_PCF_FILE_INFO::set_usercode_list(const std::vector<PGMIO_USERCODE_INFO*>* usercode)
{
    pgmio_replace_with_copies(m_usercode_list, usercode, "usercode != NULL");
}

void PGMIO_PCF_FILE_INFO::set_hollerd_constants(const PGMIO_HOLLERD_CONSTANTS* hlr_data)
{
    pgmio_replace_with_copy(m_hlr_constants, hlr_data, "hlr_data != NULL");
}

void PGMIO_PCF_FILE_INFO::set_spare_row_constants(PGMIO_SPARE_ROW_CONSTANTS* spare_row_constants)
{
    // The record is taken over. If it is the one already held, it is not deleted, and the last
    // line puts it back.
    if (spare_row_constants != m_spare_row_constants)
        delete m_spare_row_constants;
    // Emptied before the assertion, so that a null argument does not leave the set holding a
    // pointer to the record just deleted.
    m_spare_row_constants = nullptr;
    PGMIO_ASSERT(spare_row_constants != NULL);
    m_spare_row_constants = spare_row_constants;
}

void PGMIO_PCF_FILE_INFO::set_internal_flash_constants(PGMIO_INTERNAL_FLASH_CONSTANTS* constants)
{
    // Can be set once: the slot must be empty, as nothing here frees an earlier record. The set
    // takes ownership, and release() empties the slot again.
    PGMIO_ASSERT(m_internal_flash_constant == NULL);
    m_internal_flash_constant = constants;
}

void PGMIO_PCF_FILE_INFO::set_eram_locations(const PGMIO_ERAM_LOCATIONS* locations)
{
    delete[] m_eram_locations;
    m_eram_locations = nullptr;
    // The length is not a parameter, so m_n_eram_locations has to be set before this call, and
    // `locations` must hold at least that many entries. They are copied, and a null pointer leaves
    // the set without locations.
    PGMIO_ASSERT(m_n_eram_locations > 0);
    m_eram_locations = pgmio_copy_array(locations, m_n_eram_locations);
}

void PGMIO_PCF_FILE_INFO::set_lutram_map_offset(std::uint16_t count, const std::int32_t* offsets)
{
    delete[] m_lutram_map_offset;
    m_lutram_map_offset = nullptr;
    // Count and array are set together here, unlike in the ERAM setter, so no earlier step is
    // needed. `offsets` is copied and remains the caller's.
    m_n_lutram_map = count;
    PGMIO_ASSERT(m_n_lutram_map > 0);
    m_lutram_map_offset = pgmio_copy_array(offsets, count);
}

void PGMIO_PCF_FILE_INFO::set_soc_iocsr_infos(std::uint16_t size, const std::uint32_t* info, const bool* continuity)
{
    pgmio_free_list(m_soc_iocsr_infos);
    m_n_soc_iocsr_segment_count = size;
    PGMIO_ASSERT(size > 0);
    PGMIO_ASSERT(info != NULL);
    // `info` holds two values for each segment, one pair after the other, so it needs 2 * size
    // entries. For a size of 2, the first record gets info[0] and info[1], the second info[2] and
    // info[3]. `continuity` has one flag for each segment, and a null pointer means false
    // throughout.
    auto list = std::make_unique<std::vector<PGMIO_SOC_IOCSR_INFO*>>();
    for (unsigned i = 0; i < size; ++i)
        list->push_back(new PGMIO_SOC_IOCSR_INFO{info[2 * i], info[2 * i + 1], continuity != nullptr && continuity[i]});
    m_soc_iocsr_infos = list.release();
}

void PGMIO_PCF_FILE_INFO::set_data_position_table(const std::int32_t* table, std::int32_t n)
{
    delete[] m_data_position_table;
    m_data_position_table = nullptr;
    // A null table or a size of zero or less is taken as "no table" and stored as size 0, which
    // makes get_data_position() answer -100. Otherwise `table` must hold n * n entries.
    m_data_position_table_size = n > 0 && table != nullptr ? n : 0;
    if (m_data_position_table_size > 0)
        m_data_position_table = pgmio_copy_array(table, std::size_t(n) * std::size_t(n));
}

void PGMIO_PCF_FILE_INFO::set_ptag_list(const PTAG_MAP& map)
{
    // The keys are stored as given. get_ptag_list() searches with a lower-case key, so an entry
    // whose key has capitals would not be found.
    m_pgmio_ptag_list_map = map;
}

void PGMIO_PCF_FILE_INFO::set_meab_ram_column_info(std::uint16_t count, const PGMIO_MEAB_RAM_COLUMN_INFO* entries)
{
    // The copy is finished before the old table is deleted, so `entries` may even be the set's own
    // table.
    PGMIO_MEAB_RAM_COLUMN_INFO* copy = nullptr;
    if (count > 0 && entries != nullptr)
    {
        copy = new PGMIO_MEAB_RAM_COLUMN_INFO[count];
        // The entries are arrays themselves and cannot be assigned as a whole, which rules out
        // pgmio_copy_array; the 14 values of each are copied instead.
        for (unsigned i = 0; i < count; ++i)
            std::copy(entries[i], entries[i] + 14, copy[i]);
    }
    delete[] meab_ram_column_info;
    meab_ram_column_info = copy;
    // The count follows the copy and not the argument, so a null `entries` with a count of 5 is
    // stored as 0 and the count cannot promise entries that are not there.
    m_n_meab_ram_column_info = copy != nullptr ? count : 0;
}

// ---------------------------------------------------------------------------
// PGMIO_PCF_FILE_INFO: lookups
// ---------------------------------------------------------------------------

PGMIO_CFI_CONSTANTS* PGMIO_PCF_FILE_INFO::get_cfi_constants(std::uint32_t siid) const
{
    // 0xFFFFFFFF stands for any ID and gives the first record that is not null. Otherwise the
    // first of a record's two ID values must match; the second is not compared. The set keeps
    // ownership of the record returned.
    if (m_cfi_constants != nullptr)
    {
        for (PGMIO_CFI_CONSTANTS* record : *m_cfi_constants)
            if (record != nullptr && (siid == 0xFFFFFFFFu || record->m_siid[0] == siid))
                return record;
    }
    // There is no return after this point, so the function depends on the error macro not coming
    // back. Callers therefore get a record or no result, but not a null pointer.
    PGMIO_INTERNAL_ERROR("Invalid Silicon ID");
}

PGMIO_BRANNOW_CONSTANTS* PGMIO_PCF_FILE_INFO::get_brannow_constants(std::uint16_t siid) const
{
    // The same search with a 16-bit ID, where 0xFFFF gives the first record that is not null.
    // get_local_upd_page1_top_addr() asks for its record that way.
    if (m_brannow_constants != nullptr)
    {
        for (PGMIO_BRANNOW_CONSTANTS* record : *m_brannow_constants)
            if (record != nullptr && (siid == 0xFFFF || record->m_siid == siid))
                return record;
    }
    PGMIO_INTERNAL_ERROR("Invalid Silicon ID");
}

std::uint32_t PGMIO_PCF_FILE_INFO::get_gia_mask(std::uint32_t index) const
{
    if (m_device_constants != nullptr && m_device_constants->m_gia_mask_list != nullptr)
    {
        // m_index is the first index an entry no longer covers, so the list must be in ascending
        // order. With entries at 4 and 8, indexes 0 to 3 get the first mask, 4 to 7 the second,
        // and 8 ends in the error below.
        for (const PGMIO_GIA_MASK& entry : *m_device_constants->m_gia_mask_list)
            if (entry.m_index > index)
                return entry.m_gia_mask;
    }
    PGMIO_INTERNAL_ERROR("invalid gia mask");
}

std::int32_t PGMIO_PCF_FILE_INFO::get_data_position(std::int32_t i, std::int32_t j) const
{
    const std::int32_t n = m_data_position_table_size;
    // Positions count from 1. An index outside 1 to n, or a set without a table, gives -100, which
    // callers must tell apart from a real position.
    if (m_data_position_table == nullptr || n <= 0 || i < 1 || j < 1 || i > n || j > n)
        return -100;
    // The table is stored row by row with `i` as the row. For n = 3, i = 2 and j = 3 the entry is
    // 3 * 1 + 2 = 5.
    return m_data_position_table[std::size_t(n) * std::size_t(i - 1) + std::size_t(j - 1)];
}

std::uint32_t PGMIO_PCF_FILE_INFO::get_device_bit_count() const
{
    if (m_data_fields == nullptr || m_data_fields->empty() || m_data_fields->front() == nullptr)
        return 0;
    // The first field alone decides. Its row count is used as the upper part of the number, in
    // steps of 65536, and its column count as the rest: 2 rows and 5 columns give 131077.
    const PGMIO_PCF_FIELD& field = *m_data_fields->front();
    return std::uint32_t(field.m_n_rows) * 65536u + field.m_n_cols;
}

std::uint32_t PGMIO_PCF_FILE_INFO::get_size_of_option_register() const
{
    // Adds up the sizes in bits and does not look at positions, so gaps between options are not
    // counted. Sizes of 3, 5 and 8 give 16. A set without options gives 0, which also passes the
    // check for whole bytes.
    std::uint32_t size_of_option_register = 0;
    if (m_options_list != nullptr)
        for (const PGMIO_PCF_OPTIONS* option : *m_options_list)
            if (option != nullptr)
                size_of_option_register += option->m_size;
    PGMIO_ASSERT((size_of_option_register % 8) == 0);
    return size_of_option_register;
}

std::deque<std::uint16_t> PGMIO_PCF_FILE_INFO::get_ptag_list(const std::string& kind) const
{
    // Works on a copy because the search key is changed to lower case, which makes the lookup
    // independent of how the caller writes `kind`. An unknown kind gives an empty list and no
    // error.
    std::string key = kind;
    gen_tolower(key);
    const auto found = m_pgmio_ptag_list_map.find(key);
    return found != m_pgmio_ptag_list_map.end() ? found->second : std::deque<std::uint16_t>();
}

void PGMIO_PCF_FILE_INFO::get_default_cfg_dev(DEV_FAMILY_ENUM family, PGMIO_CONFIG_SCHEME scheme,
                                              std::string* out) const
{
    PGMIO_ASSERT(out != NULL);
    // A database that could not be read has posted its error already; the device then has
    // no name from it.
    std::string name;
    {
        // The name is found in three steps: the family's database, then the F2P record if that
        // gave nothing, then the fixed names for certain families, which replace either. The inner
        // block ends the manager and the device info once the name is copied; `info` is declared
        // second and so is destroyed first.
        PGMIO_DEV_INFO_MANAGER manager;
        std::unique_ptr<PGMIO_DEVICE_INFO> info(manager.get_db_by_family(family));
        if (info != nullptr)
        {
            PGMIO_ASSERT(info->cfg_dev.size() <= 16);
            name = info->cfg_dev;
        }
    }
    // Runs for a missing database as well as for one that holds an empty name. If there is no F2P
    // record either, the name stays empty.
    if (name.empty() && m_f2p_constants != nullptr)
        name = m_f2p_constants->get_default_cfg_dev();

    const int scheme_value = static_cast<int>(scheme);
    // Here the scheme decides whether the name found above survives. For the families listed,
    // scheme 7 keeps it and other schemes replace it; the second group has a name of its own for
    // scheme 13. Families not listed keep what was found, even if it is empty.
    switch (static_cast<int>(family))
    {
    case 6: case 7: case 45: case 47: case 49: case 50: case 53: case 54: case 55:
        if (scheme_value != 7)
            name = "ZPD16";
        break;
    case 8: case 9: case 18: case 51:
        if (scheme_value == 13)
            name = "ZPDQ256";
        else if (scheme_value != 7)
            name = "ZPD16";
        break;
    case 14: case 15: case 16: case 17: case 56:
        if (scheme_value != 7)
            name = "ZPD4";
        break;
    default:
        break;
    }
    *out = name;
}

bool PGMIO_PCF_FILE_INFO::check_for_flash_boundry(DEV_FAMILY_ENUM family, std::uint32_t address) const
{
    // For this family the blocks are evenly spaced, so no table is needed: 0 and 0x4000 are
    // boundaries, 0x4100 is not.
    if (static_cast<int>(family) == 34)
        return (address % 0x2000) == 0;
    if (static_cast<int>(family) != 58 || m_brannow_constants == nullptr || m_brannow_constants->empty())
        return false;
    const PGMIO_BRANNOW_CONSTANTS* record = m_brannow_constants->front();
    if (record == nullptr)
        return false;
    // For family 58 an address is a boundary if it equals an entry of the first record's table.
    // The entries are compared as stored, while get_next_physical_flash_block() doubles them
    // first, so the two methods do not take addresses on the same scale.
    for (unsigned i = 0; i < record->block_count(); ++i)
        if (record->m_block_address[i] == address)
            return true;
    return false;
}

std::uint32_t PGMIO_PCF_FILE_INFO::get_next_physical_flash_block(std::uint32_t address) const
{
    const PGMIO_BRANNOW_CONSTANTS* record =
        (m_brannow_constants != nullptr && !m_brannow_constants->empty()) ? m_brannow_constants->front() : nullptr;
    if (record != nullptr)
    {
        // Returns the first doubled entry above `address`, which is the nearest one if the table
        // is in ascending order. With entries 0x1000 and 0x2000, address 0x2000 gives 0x4000,
        // because an address that lies on a boundary moves on to the next.
        for (unsigned i = 0; i < record->block_count(); ++i)
        {
            const std::uint64_t block = 2 * std::uint64_t(record->m_block_address[i]);
            if (block > address)
                return std::uint32_t(block);
        }
    }
    // Reached without a table or beyond its last block. The result is still larger than the
    // address given, except that 0xFFFFFFFF wraps to 0.
    return address + 1;
}

std::uint64_t PGMIO_PCF_FILE_INFO::get_local_upd_page1_top_addr(bool flag, std::uint32_t start,
                                                                std::uint32_t end) const
{
    // 0xFFFF picks the first record that is not null; without one, the lookup ends in its error.
    // The values are then held as signed 64-bit numbers, so that differences can go below zero and
    // be caught at the end.
    const PGMIO_BRANNOW_CONSTANTS* record = get_brannow_constants(0xFFFF);
    const std::int64_t c = record->m_option_bits_addr;
    const std::int64_t t = record->m_top_address;
    std::int64_t value;
    // An `end` of 0xFFFFFFFF means that no end was given, and the size is then worked out from the
    // top address and the block table.
    if (end != 0xFFFFFFFFu)
    {
        // An end at or past the option area gives a plain inclusive length: start 100, end 299 and
        // option area 200 give 200. An end before it is taken as wrapped round the top, so the
        // part from `start` to the top is added to the part from 0 to `end`. With the option area
        // at 400 and the top at 999, that is 300 + 900 = 1200.
        value = std::int64_t(end) >= c ? std::int64_t(end) - start + 1
                                       : std::int64_t(end) + 1 + (t - std::int64_t(start) + 1);
    }
    else
    {
        value = t - std::int64_t(start) + 1;
        if (!flag)
        {
            // The entry just before the first one whose double lies past the option area;
            // when none does, the last entry but one.  Nothing when there is no such entry.
            const unsigned n = record->block_count();
            // Starting at `n` marks "none found", which the choice below tells apart from a real
            // index.
            unsigned first_past = n;
            for (unsigned i = 0; i < n; ++i)
            {
                if (2 * std::int64_t(record->m_block_address[i]) > c)
                {
                    first_past = i;
                    break;
                }
            }
            // With option area 5000 and entries {0, 1000, 2000, 3000}, the doubles are 0, 2000,
            // 4000 and 6000, so first_past is 3 and 4000 is added. For an empty table n - 1 wraps
            // to a huge number, but the n > 0 test keeps it from being used as an index.
            const unsigned before = first_past < n ? first_past : n - 1;
            if (n > 0 && before >= 1)
                value += 2 * std::int64_t(record->m_block_address[before - 1]);
        }
    }
    // A start beyond the top address can make the size zero or negative. It must be caught before
    // the conversion to unsigned, which would turn it into a huge number.
    if (value <= 0)
        return 0;
    // Integer division drops the remainder, so the result is `value` rounded down to a multiple of
    // 10: 1234 gives 9872 / 80 = 123 and then 1230, while a value below 10 gives 0. Keep the order
    // of the steps, as the rounding comes from dividing before the last multiplication.
    return ((std::uint64_t(value) * 8) / 80) * 10;
}
