// JTAG register types of the programming library: bit strings (PGM_BIT_ARRAY and its
// bit proxy PGM_BIT), the JTAG description of a device (PGM_JTAG_INFO: instruction
// register, IDCODEs, instruction codes) and the boundary-scan register of a device in a
// chain (PGM_JTAG_BSR), plus the built-in instruction tables of the device families.
//
// Bit order everywhere: bit i of an array is bit (i mod 8), of value 1 << (i mod 8), of
// byte i / 8; a 32-bit word stored little-endian gives bit i of the array = bit i of the
// word.  Misuse (an index out of range, a word wider than 32 bits) is a fatal internal
// error.
#pragma once

#include "dstr_enums_fwd.h"
#include "pdb_fwd.h"
#include "vessick_export.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class PGM_BIT_ARRAY;

// ---------------------------------------------------------------------------
// PGM_BIT: one bit of a buffer, or a stand-alone bit
// ---------------------------------------------------------------------------
class VESSICK_EXPORT PGM_BIT
{
public:
    // A stand-alone bit: it designates its own value byte, index 0, limit 0.
    PGM_BIT(bool value = false);
    // Bit index of data; operator++ stops at limit.
    PGM_BIT(unsigned char* data, unsigned index, unsigned limit);
    // Copies all four fields: a copy of a stand-alone bit designates the value byte of the
    // bit it was copied from.
    PGM_BIT(const PGM_BIT& other);

    operator bool() const;
    PGM_BIT& operator=(bool value);
    // Copies the other bit's value into the designated bit.
    PGM_BIT& operator=(const PGM_BIT& other);

    PGM_BIT& operator++();
    PGM_BIT operator++(int);
    PGM_BIT& next();
    PGM_BIT& operator--();
    PGM_BIT operator--(int);
    PGM_BIT& prev();

private:
    unsigned char m_value;
    unsigned char* m_data;
    unsigned m_index;
    unsigned m_limit;
};

// ---------------------------------------------------------------------------
// PGM_BIT_ARRAY: a bit string
// ---------------------------------------------------------------------------
// Owning (m_n_bytes_allocated > 0) or a wrapper over a caller's buffer
// (m_n_bytes_allocated == 0; the buffer is never freed, writes change it).  Owned
// buffers only grow and are zero-filled when allocated; bits past m_n_bits inside the
// buffer keep whatever they held.  Bit counts and indexes are 32-bit; where a count may
// be 0xFFFFFFFF it means "up to the end".  Copies between any bit offsets work a 64-bit
// word at a time.
class VESSICK_EXPORT PGM_BIT_ARRAY
{
public:
    // A half-read archive frees this object with its destructor (see pdb.h, Failures): it holds
    // no pointer to another object of the archive's graph.
    void pdb_unlink() noexcept {}
    static constexpr unsigned ALL_BITS = 0xFFFFFFFFu;

    PGM_BIT_ARRAY();
    // n_bits bits, every byte 0xFF when value is non-zero, else 0x00.
    PGM_BIT_ARRAY(unsigned n_bits, int value);
    // A wrapper over the caller's buffer: nothing is copied, nothing will be freed.
    PGM_BIT_ARRAY(unsigned n_bits, unsigned char* data);
    // An owned copy of n_bits bits of data, bit i taken from bit start_index + i.
    PGM_BIT_ARRAY(const unsigned char* data, unsigned n_bits, unsigned start_index);
    // Copy and sub-array: an owned copy of n_bits bits of bit_array from start_index.
    PGM_BIT_ARRAY(const PGM_BIT_ARRAY& bit_array, unsigned start_index = 0, unsigned n_bits = ALL_BITS);
    ~PGM_BIT_ARRAY();

    PGM_BIT_ARRAY& operator=(const PGM_BIT_ARRAY& other);

    PGM_BIT operator[](unsigned index) const;
    unsigned n_bits() const { return m_n_bits; }
    unsigned char* data() const { return m_data; }
    unsigned n_bytes_allocated() const { return m_n_bytes_allocated; }

    // Bit k of the result is bit start_index + k, for k below n_bits; bits at or past the
    // end read as 0.
    std::uint32_t get_data_in_dword(unsigned start_index, unsigned n_bits) const;
    std::uint16_t get_data_in_word(unsigned start_index, unsigned n_bits) const;

    // Writes bits src_start_index .. src_start_index + n_bits - 1 of the 32-bit word data
    // at start_index onward; false (nothing written) when they do not fit.
    bool copy(unsigned long data, unsigned start_index, unsigned src_start_index, unsigned n_bits);

    // Appends n_bits bits of bit_array taken from start_index, growing the buffer.
    PGM_BIT_ARRAY& cat(const PGM_BIT_ARRAY& bit_array, unsigned start_index = 0, unsigned n_bits = ALL_BITS);

    // True when every bit below n_bits at which mask has a 1 is equal in *this and other.
    bool compare(const PGM_BIT_ARRAY& other, const PGM_BIT_ARRAY& mask, unsigned n_bits = ALL_BITS) const;

    PGM_BIT_ARRAY& resize(unsigned n_bits);
    // An owned copy of the first n_bits bits of data.
    PGM_BIT_ARRAY& init_array(const unsigned char* data, unsigned n_bits);
    // The count becomes start_index + n_bits; bit start_index + i receives bit
    // src_start_index + i of data; the bits below start_index keep their values.
    PGM_BIT_ARRAY& init_array(const unsigned char* data, unsigned src_start_index, unsigned start_index,
                              unsigned n_bits);
    // Sets the first n_bits bits (all bits with ALL_BITS) to value; the count is kept.
    PGM_BIT_ARRAY& init_array(bool value, unsigned n_bits = ALL_BITS);
    // Bits below start_index become 0, the n_bits from start_index become value.
    PGM_BIT_ARRAY& init_partial_array(bool value, unsigned start_index, unsigned n_bits = ALL_BITS);
    // Frees an owned buffer; the array becomes empty.
    void erase();

    // Persistence: the class record, the record lookups, and the serialiser that writes
    // or reads the bit count, the buffer size and the buffer's bytes.  A wrapper is
    // written as the owned copy of its bits that it reads back as.
    static PDB_CLASS_THUNK<PGM_BIT_ARRAY> s_thunk;
    void serialize(PDB_SEGMENT& seg);
    const PDB_VIRTUAL_THUNK_INFO* pdb_thunk_info() const;
    void* pdb_this_ptr() const;
    const PDB_STATIC_THUNK_INFO* operator<<(PDB_MAGIC) const;
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);

private:
    unsigned capacity() const;
    void grow(unsigned n_bytes);
    void release();

    unsigned m_n_bits;
    unsigned m_n_bytes_allocated;
    unsigned char* m_data;
};

// ---------------------------------------------------------------------------
// IDCODEs and instruction slots
// ---------------------------------------------------------------------------
// An IDCODE and its mask; passed by value as one 64-bit quantity (IDCODE low, mask high).
struct PGM_IDCODE
{
    std::uint32_t m_idcode;
    std::uint32_t m_mask;
};

// Instruction slots of a device's JTAG description; slot 0 is BYPASS, the all-ones code.
enum PGM_INSTR_NAME : int
{
    BYPASS = 0,
    PGM_INSTR_1, PGM_INSTR_2, PGM_INSTR_3, PGM_INSTR_4, PGM_INSTR_5, PGM_INSTR_6, PGM_INSTR_7, PGM_INSTR_8,
    PGM_INSTR_9, PGM_INSTR_10, PGM_INSTR_11, PGM_INSTR_12, PGM_INSTR_13, PGM_INSTR_14, PGM_INSTR_15,
    PGM_INSTR_16, PGM_INSTR_17, PGM_INSTR_18, PGM_INSTR_19, PGM_INSTR_20, PGM_INSTR_21, PGM_INSTR_22,
    PGM_INSTR_23, PGM_INSTR_24, PGM_INSTR_25, PGM_INSTR_26, PGM_INSTR_27, PGM_INSTR_28, PGM_INSTR_29,
    PGM_INSTR_30, PGM_INSTR_31, PGM_INSTR_32, PGM_INSTR_33, PGM_INSTR_34, PGM_INSTR_35, PGM_INSTR_36,
    PGM_INSTR_37, PGM_INSTR_38, PGM_INSTR_39, PGM_INSTR_40, PGM_INSTR_41, PGM_INSTR_42, PGM_INSTR_43,
    PGM_INSTR_44, PGM_INSTR_45, PGM_INSTR_46, PGM_INSTR_47, PGM_INSTR_48, PGM_INSTR_49, PGM_INSTR_50,
    PGM_INSTR_51, PGM_INSTR_52, PGM_INSTR_53, PGM_INSTR_54, PGM_INSTR_55, PGM_INSTR_56, PGM_INSTR_57,
    PGM_INSTR_58, PGM_INSTR_59, PGM_INSTR_60, PGM_INSTR_61, PGM_INSTR_62, PGM_INSTR_63, PGM_INSTR_64,
    PGM_INSTR_65, PGM_INSTR_66,
    PGM_INSTR_MAX
};
static_assert(PGM_INSTR_MAX == 67);

// ---------------------------------------------------------------------------
// PGM_JTAG_INFO: the JTAG description of one catalogue device
// ---------------------------------------------------------------------------
class VESSICK_EXPORT PGM_JTAG_INFO
{
public:
    // One IDCODE/mask pair; allow none false.
    PGM_JTAG_INFO(unsigned ir_length, unsigned idcode, unsigned idcode_mask, unsigned ir_capture,
                  unsigned ir_capture_mask, unsigned jsrv_flags);
    // No IDCODE.
    PGM_JTAG_INFO(unsigned ir_length, bool allow_none, unsigned ir_capture, unsigned ir_capture_mask,
                  unsigned jsrv_flags);
    // Copies the fields, the IDCODE list and the slots; a slot that held the source's own
    // all-ones pattern holds the copy's own pattern.
    PGM_JTAG_INFO(const PGM_JTAG_INFO& other);
    // Not supported: a fatal internal error.
    PGM_JTAG_INFO& operator=(const PGM_JTAG_INFO& other);

    bool add_idcode(unsigned idcode, unsigned mask);
    bool add_idcode(PGM_IDCODE idcode);
    bool add_front_idcode(unsigned idcode, unsigned mask);
    // Removes every entry equal to the pair.
    bool del_idcode(unsigned idcode, unsigned mask);
    bool del_idcode(PGM_IDCODE idcode);

    // True when some entry (id, mask) has (idcode AND mask) == (id AND mask).
    bool compare_idcode(unsigned idcode) const;
    bool compare_idcode(PGM_IDCODE idcode) const;
    // The array must hold exactly 32 bits; byte 0 is the lowest byte of the IDCODE.
    bool compare_idcode(const PGM_BIT_ARRAY& idcode) const;

    unsigned long n_idcodes() const;
    // The entry, or {0, 0} past the list.
    PGM_IDCODE idcode(unsigned index) const;

    // The code of an instruction slot (never null).
    const PGM_BIT_ARRAY* instr(PGM_INSTR_NAME name) const;
    // The IR-length all-ones pattern that unfilled slots point at.
    const PGM_BIT_ARRAY* bypass_pattern() const { return &m_bypass; }

    unsigned ir_length() const { return m_ir_length; }
    unsigned ir_capture() const { return m_ir_capture; }
    unsigned ir_capture_mask() const { return m_ir_capture_mask; }
    unsigned jsrv_flags() const { return m_jsrv_flags; }
    bool allow_none() const { return m_allow_none; }

    // Instruction slots, indexed by PGM_INSTR_NAME; not owned.  The catalogue points them
    // at the built-in tables (pgmio_set_jtag_instr_table) or at arrays that outlive this
    // object.
    const PGM_BIT_ARRAY* m_instr[PGM_INSTR_MAX];

private:
    unsigned m_ir_length;
    unsigned m_ir_capture;
    unsigned m_ir_capture_mask;
    unsigned m_jsrv_flags;
    PGM_BIT_ARRAY m_bypass;
    std::vector<PGM_IDCODE> m_idcodes;
    bool m_allow_none;
};

// ---------------------------------------------------------------------------
// Built-in instruction tables
// ---------------------------------------------------------------------------
// 67 codes each, indexed by PGM_INSTR_NAME: slots 0 to 39 hold 10-bit codes, slots 40 to
// 66 are empty arrays.  Built at load, never changed.
VESSICK_EXPORT extern const PGM_BIT_ARRAY PGM_INSTR_SET_COMMON[PGM_INSTR_MAX];
VESSICK_EXPORT extern const PGM_BIT_ARRAY PGM_INSTR_SET_ASC[PGM_INSTR_MAX];
VESSICK_EXPORT extern const PGM_BIT_ARRAY PGM_INSTR_SET_ZPD[PGM_INSTR_MAX];
VESSICK_EXPORT extern const PGM_BIT_ARRAY PGM_INSTR_SET_QEV7000[PGM_INSTR_MAX];
VESSICK_EXPORT extern const PGM_BIT_ARRAY PGM_INSTR_SET_QEVV[PGM_INSTR_MAX];
VESSICK_EXPORT extern const PGM_BIT_ARRAY PGM_INSTR_SET_BRANNOW[PGM_INSTR_MAX];

// The built-in table that serves a user family, or null.
VESSICK_EXPORT const PGM_BIT_ARRAY* pgmio_get_jtag_instr_table(DEV_FAMILY_ENUM user_family);
// Points the 67 slots of info at the table of the user family, with the family
// exceptions of slots 29 to 37 and 40; without a table every slot points at info's own
// all-ones pattern.
VESSICK_EXPORT void pgmio_set_jtag_instr_table(PGM_JTAG_INFO& info, DEV_FAMILY_ENUM user_family);

// ---------------------------------------------------------------------------
// PGM_JTAG_BSR: the boundary-scan register of one device, pin by pin
// ---------------------------------------------------------------------------
// Each boundary-scan position i holds three cells at bits 3i + input offset,
// 3i + output-enable offset and 3i + output offset.  Settings: 'S' sampled (input 1),
// 'Z' (all 0), '0' and '1' driven (output enable 1, output the value).
class VESSICK_EXPORT PGM_JTAG_BSR
{
public:
    static constexpr unsigned ILLEGAL_INDEX = 0xFFFFFFFFu;

    PGM_JTAG_BSR(unsigned n_bsr_cells, unsigned char polarity_mask, unsigned input_offset, unsigned oe_offset,
                 unsigned output_offset);
    PGM_JTAG_BSR(const PGM_JTAG_BSR& other);
    PGM_JTAG_BSR& operator=(const PGM_JTAG_BSR& other);
    ~PGM_JTAG_BSR();

    unsigned n_bsr_cells() const { return m_n_bsr_cells; }

    char get_bsr_setting(unsigned index) const;
    // '0', '1', 'S'/'s', 'Z'/'z'; any other character is a fatal internal error.
    void set_bsr_setting(unsigned index, char setting);

    unsigned get_input_offset(unsigned index) const;
    unsigned get_oe_offset(unsigned index) const;
    unsigned get_output_offset(unsigned index) const;

    bool get_is_editable(unsigned index) const;
    void set_is_editable(unsigned index, bool editable);

    const char* get_pin_name(unsigned index) const;
    // Null when never set.
    const char* get_user_name(unsigned index) const;
    void set_user_name(unsigned index, const char* name);

    // The first position whose pin name equals pin_name ignoring case, or ILLEGAL_INDEX.
    unsigned get_bsr_index(const char* pin_name) const;

    char get_default_bsr_setting() const { return m_default_setting; }
    void set_default_bsr_setting(char setting) { m_default_setting = setting; }

    // True when some pin is set to '0', '1' or 'S'.
    bool use_isp_clamp() const;
    // Writes the register's pins into vector, which holds at least 3 x n_bsr_cells bits.
    void make_bsr_vector(PGM_BIT_ARRAY& vector, bool mark_samples) const;

private:
    friend class PGM_CHAIN_ELEMENT;

    void set_pin_name(unsigned index, const char* name);
    bool get_input(unsigned index) const;
    bool get_oe(unsigned index) const;
    bool get_output(unsigned index) const;
    void set_input(unsigned index, bool value);
    void set_oe(unsigned index, bool value);
    void set_output(unsigned index, bool value);
    void check_index(unsigned index) const;

    PGM_BIT_ARRAY m_cells;
    unsigned m_n_bsr_cells;
    unsigned m_input_offset;
    unsigned m_oe_offset;
    unsigned m_output_offset;
    char m_default_setting;
    std::vector<std::string> m_pin_names;
    std::vector<std::optional<std::string>> m_user_names;
    PGM_BIT_ARRAY m_editable;
    unsigned char m_polarity_mask;
};
