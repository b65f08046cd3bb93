// The programming constants of one programmable part: the record classes (fuse-array
// descriptors, programming parameters, bitstream-generation, JTAG, device, flash and
// redundancy constants, option descriptors) and the constant set PGMIO_PCF_FILE_INFO that
// holds them.
//
// A part's constants are a list of sets, one per die or image; the first is the one most
// callers use.  Sets are built once (by the database builder's setters, by the control-file
// reader, or by the persistence framework reading a constant database) and afterwards only
// read; the lookups hand out pointers into the set, which the caller never frees.
//
// Ownership.  A "list of P" is a std::vector<P*>* whose holder owns the vector and every
// element; a null list stands for "none".  Every record owns what its pointers reach (its
// arrays, lists and bit arrays) and frees it in its destructor; copying a record copies all
// of it.  A set owns every record, list and array it points at, except the option-register
// preservation record (m_strict_preservation_info), which belongs to whoever set it.
// Copying a set is deep: the copy holds records of its own (the preservation record stays
// shared), so either of the two can be destroyed while the other is in use.
//
// Contract breaches (a null argument where a record is required, an index past an array, a
// lookup of a silicon ID that no record carries) are fatal internal errors with module tag
// "PGMIO".  Text fields of fixed size (16 and 64 bytes) are read only up to a NUL inside the
// field.  One thread at a time per set; distinct sets are independent.
#pragma once

#include "pgmio_pcf_enums.h"
#include "pgmio_pdb_hooks.h"
#include "vessick_export.h"

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <vector>

class PGM_BIT_ARRAY;
enum DEV_FAMILY_ENUM : int;

// Number of JTAG instructions of the instruction numbering (PGM_INSTR_NAME).
constexpr unsigned PGMIO_JTAG_INSTR_COUNT = 67;

// ---------------------------------------------------------------------------
// Fuse-array descriptors
// ---------------------------------------------------------------------------

// A data field of the fuse array.
class VESSICK_EXPORT PGMIO_PCF_FIELD
{
public:
    PGMIO_PCF_FIELD() : PGMIO_PCF_FIELD(0, 0, 0, 0, 0, 0, 0) {}
    // In member order.
    PGMIO_PCF_FIELD(std::uint16_t start_col, std::uint16_t start_row, std::uint16_t n_cols, std::uint16_t n_rows,
                    std::uint32_t mask, std::uint16_t flags, std::uint32_t start_offset)
        : m_start_col(start_col), m_start_row(start_row), m_n_cols(n_cols), m_n_rows(n_rows), m_mask(mask),
          m_flags(flags), m_start_offset(start_offset)
    {
    }

    std::uint16_t get_start_col() const { return m_start_col; }
    std::uint16_t get_start_row() const { return m_start_row; }
    std::uint16_t get_flags() const { return m_flags; }
    // start col, start row, cols, rows, mask, start offset: decimal, tab-separated, then "\n".
    void print(std::ostream& out) const;

    std::uint16_t m_start_col;
    std::uint16_t m_start_row;
    std::uint16_t m_n_cols;
    std::uint16_t m_n_rows;
    std::uint32_t m_mask;  // bits of the 32-bit array word that belong to the field
    std::uint16_t m_flags; // the field kind
    std::uint32_t m_start_offset;

public:
    // Persistence: class record, record lookups, serialiser.
    PGMIO_PDB_MEMBERS(PGMIO_PCF_FIELD);
};

// An exception cell of the fuse array.
class VESSICK_EXPORT PGMIO_PCF_EXCEP
{
public:
    PGMIO_PCF_EXCEP() : PGMIO_PCF_EXCEP(0, 0, 0, 0) {}
    PGMIO_PCF_EXCEP(std::uint16_t col, std::uint16_t row, std::uint32_t mask, std::uint32_t array_addr)
        : m_col(col), m_row(row), m_mask(mask), m_array_addr(array_addr)
    {
    }
    // The four members, decimal, tab-separated, then "\n".
    void print(std::ostream& out) const;

    std::uint16_t m_col;
    std::uint16_t m_row;
    std::uint32_t m_mask;
    std::uint32_t m_array_addr;

public:
    // Persistence: class record, record lookups, serialiser.
    PGMIO_PDB_MEMBERS(PGMIO_PCF_EXCEP);
};

// A JEDEC-to-array mapping record.
class VESSICK_EXPORT PGMIO_PCF_JEDEC
{
public:
    PGMIO_PCF_JEDEC() : PGMIO_PCF_JEDEC(0, 0, 0, 0, 0, 0) {}
    PGMIO_PCF_JEDEC(std::uint16_t col, std::uint16_t row, std::uint16_t n_cols, std::uint16_t n_rows,
                    std::uint32_t mask, std::uint32_t flags)
        : m_col(col), m_row(row), m_n_cols(n_cols), m_n_rows(n_rows), m_mask(mask), m_flags(flags)
    {
    }
    std::uint16_t get_n_rows() const { return m_n_rows; }
    // The six members, decimal, tab-separated, then "\n".
    void print(std::ostream& out) const;

    std::uint16_t m_col;
    std::uint16_t m_row;
    std::uint16_t m_n_cols;
    std::uint16_t m_n_rows;
    std::uint32_t m_mask;
    std::uint32_t m_flags;  // the record kind

public:
    // Persistence: class record, record lookups, serialiser.
    PGMIO_PDB_MEMBERS(PGMIO_PCF_JEDEC);
};

// One programming-parameter record (one per silicon ID).  Bit 7 of `flags` set, or
// device_technology 1, means the erased fuse state reads as one.
class VESSICK_EXPORT PGMIO_PCF_PARAMETERS
{
public:
    PGMIO_PCF_PARAMETERS() = default;

    std::uint32_t flags = 0;
    std::uint16_t vcc = 0, vpd = 0, vpg = 0;
    std::uint16_t vcc_siid = 0, vmarg_siid = 0, vpd_siid = 0, vpg_siid = 0;
    std::uint16_t vcc_examine = 0, vmarg_examine = 0, vpd_examine = 0, vpg_examine = 0;
    std::uint16_t vcc_low_verify = 0, vmarg_low_verify = 0, vmarg_low_verify2 = 0, vpd_low_verify = 0,
                  vpg_low_verify = 0;
    std::uint16_t vcc_high_verify = 0, vmarg_high_verify = 0, vmarg_high_verify2 = 0, vpd_high_verify = 0,
                  vpg_high_verify = 0;
    std::uint16_t vcc_blank_check = 0, vmarg_blank_check = 0, vmarg_blank_check2 = 0, vpd_blank_check = 0,
                  vpg_blank_check = 0;
    std::uint16_t vcc_prog1_aim = 0, vmarg_prog1_aim = 0, vpd_prog1_aim = 0, vpg_prog1_aim = 0;
    std::uint16_t vcc_prog1_challenge = 0, vmarg_prog1_challenge = 0, vpd_prog1_challenge = 0,
                  vpg_prog1_challenge = 0;
    std::uint16_t vcc_prog2_aim = 0, vmarg_prog2_aim = 0, vpd_prog2_aim = 0, vpg_prog2_aim = 0;
    std::uint16_t vcc_prog2_challenge = 0, vmarg_prog2_challenge = 0, vpd_prog2_challenge = 0,
                  vpg_prog2_challenge = 0;
    std::uint16_t vcc_prog3_aim = 0, vmarg_prog3_aim = 0, vpd_prog3_aim = 0, vpg_prog3_aim = 0;
    std::uint16_t vcc_prog3_challenge = 0, vmarg_prog3_challenge = 0, vpd_prog3_challenge = 0,
                  vpg_prog3_challenge = 0;
    std::uint16_t vcc_reprog_aim = 0, vmarg_reprog_aim = 0, vpd_reprog_aim = 0, vpg_reprog_aim = 0;
    std::uint16_t vcc_reprog_challenge = 0, vmarg_reprog_challenge = 0, vpd_reprog_challenge = 0,
                  vpg_reprog_challenge = 0;
    std::uint16_t vcc_last_chance = 0, vmarg_last_chance = 0, vpd_last_chance = 0, vpg_last_chance = 0;
    std::uint16_t vcc_final_verify = 0, vmarg_final_verify = 0, vmarg_final_verify2 = 0, vpd_final_verify = 0,
                  vpg_final_verify = 0;
    std::uint16_t prog1_pulse_length = 0, prog1_min_pulses = 0, prog1_max_pulses = 0, prog1_abort_on_fail = 0,
                  prog1_overpulse_add = 0, prog1_overpulse_mult = 0, prog1_overpulse_fail = 0;
    std::uint16_t prog2_pulse_length = 0, prog2_min_pulses = 0, prog2_max_pulses = 0, prog2_abort_on_fail = 0,
                  prog2_overpulse_add = 0, prog2_overpulse_mult = 0, prog2_overpulse_fail = 0;
    std::uint16_t prog3_pulse_length = 0, prog3_min_pulses = 0, prog3_max_pulses = 0, prog3_abort_on_fail = 0,
                  prog3_overpulse_add = 0, prog3_overpulse_mult = 0, prog3_overpulse_fail = 0;
    std::uint16_t reprog_pulse_length = 0, reprog_min_pulses = 0, reprog_max_pulses = 0, reprog_abort_on_fail = 0,
                  reprog_overpulse_add = 0, reprog_overpulse_mult = 0, reprog_overpulse_fail = 0;
    std::uint16_t prog_passes = 0, max_remedial_passes = 0;
    std::uint16_t security_pulse_length = 0, security_pulse_count = 0, security_type = 0;
    std::uint16_t vhh_walk_min = 0, vhh_walk_max = 0, walkout_delay = 0;
    std::uint16_t lp3_ok = 0, turbo_detect = 0, margin_mode_type = 0;
    std::uint16_t jedec_table = 0, exception_table = 0, device_technology = 0;
    std::uint16_t bulk_prog_pulse_length = 0, bulk_prog_max_pulses = 0, bulk_prog_abort_on_fail = 0;
    std::uint16_t bulk_erase_pulse_length = 0, bulk_erase_max_pulses = 0, bulk_erase_abort_on_fail = 0;

public:
    // Persistence: class record, record lookups, serialiser.
    PGMIO_PDB_MEMBERS(PGMIO_PCF_PARAMETERS);
};

// ---------------------------------------------------------------------------
// Bitstream generation, spare rows, redundancy
// ---------------------------------------------------------------------------

// Bitstream-generation constants.  The two per-lane arrays have m_cb_data_width entries.
class VESSICK_EXPORT PGMIO_F2P_CONSTANTS
{
public:
    // A half-read archive frees this object with its destructor (see pdb.h, Failures): it holds
    // no pointer to another object of the archive's graph.
    void pdb_unlink() noexcept {}
    // All zero, bus width 8, both arrays of 8 zero entries.
    PGMIO_F2P_CONSTANTS();
    // Both arrays get bus-width zero entries; a configuration-device name of 15 or more
    // characters is a fatal internal error ("gen_strlen(cfg) < 15").
    PGMIO_F2P_CONSTANTS(std::uint32_t frame_bits, std::uint32_t device_id, std::uint32_t embedded_device_id,
                        std::uint32_t parallel_frame_size, const char* cfg, std::uint32_t n_frames,
                        std::uint32_t cram_size, std::uint32_t cb_data_width);
    // The same with embedded device id 0.
    PGMIO_F2P_CONSTANTS(std::uint32_t frame_bits, std::uint32_t device_id, std::uint32_t parallel_frame_size,
                        const char* cfg, std::uint32_t n_frames, std::uint32_t cram_size,
                        std::uint32_t cb_data_width);
    PGMIO_F2P_CONSTANTS(const PGMIO_F2P_CONSTANTS& other);
    PGMIO_F2P_CONSTANTS& operator=(const PGMIO_F2P_CONSTANTS& other);
    ~PGMIO_F2P_CONSTANTS();

    // Fatal internal error when the value is 0 ("m_cb_data_width != 0", ...).
    std::uint32_t get_cb_data_width() const;
    std::uint32_t get_n_frames() const;
    std::uint32_t get_cram_size() const;
    // One lane entry; an index at or past the bus width is a fatal internal error
    // ("index < m_cb_data_width").
    void set_parallel_padding_data(std::uint32_t index, std::uint32_t value);
    void set_dorlin_cff_data(std::uint32_t index, std::uint32_t value);
    // The default configuration device's name, up to the first NUL of its field.
    std::string get_default_cfg_dev() const;

    std::uint32_t m_frame_bits;
    std::uint32_t m_device_id;
    std::uint32_t m_embedded_device_id;
    std::uint32_t* m_parallel_padding_bits;
    std::uint32_t* m_dorlin_cff_bits;
    std::uint32_t m_parallel_frame_size;
    char m_default_cfg_dev[16];
    std::uint32_t m_n_frames;
    std::uint32_t m_cram_size;
    std::uint32_t m_cb_data_width;  // configuration-bus width, 8 or 32

private:
    void init(std::uint32_t frame_bits, std::uint32_t device_id, std::uint32_t embedded_device_id,
              std::uint32_t parallel_frame_size, const char* cfg, std::uint32_t n_frames, std::uint32_t cram_size,
              std::uint32_t cb_data_width);

public:
    // Persistence: class record, record lookups, serialiser.
    PGMIO_PDB_MEMBERS(PGMIO_F2P_CONSTANTS);
};

// Spare-row constants.
class VESSICK_EXPORT PGMIO_SPARE_ROW_CONSTANTS
{
public:
    // A half-read archive frees this object with its destructor (see pdb.h, Failures): it holds
    // no pointer to another object of the archive's graph.
    void pdb_unlink() noexcept {}
    PGMIO_SPARE_ROW_CONSTANTS() : m_spare_row_size(0) {}
    // The first `count` entries of `rows`.
    PGMIO_SPARE_ROW_CONSTANTS(std::uint8_t count, const std::uint16_t* rows, std::uint16_t row_size)
        : m_spare_rows(rows, rows + (rows != nullptr ? count : 0)), m_spare_row_size(row_size)
    {
    }
    std::uint16_t get_spare_row_size() const { return m_spare_row_size; }

    std::vector<std::uint16_t> m_spare_rows;
    std::uint16_t m_spare_row_size;

public:
    // Persistence: class record, record lookups, serialiser.
    PGMIO_PDB_MEMBERS(PGMIO_SPARE_ROW_CONSTANTS);
};

// A first-stage redundancy multiplexer address.
class VESSICK_EXPORT PGMIO_W4_I_STAGE_ADDR
{
public:
    PGMIO_W4_I_STAGE_ADDR() : PGMIO_W4_I_STAGE_ADDR(0, 0, 0, false) {}
    PGMIO_W4_I_STAGE_ADDR(std::uint16_t x_cord, std::uint16_t y_cord, std::uint8_t dist, bool dir_up)
        : m_x_cord(x_cord), m_y_cord(y_cord), m_dist(dist), m_dir_up(dir_up)
    {
    }

    std::uint16_t m_x_cord;
    std::uint16_t m_y_cord;
    std::uint8_t m_dist;
    bool m_dir_up;

public:
    // Persistence: class record, record lookups, serialiser.
    PGMIO_PDB_MEMBERS(PGMIO_W4_I_STAGE_ADDR);
};

// A second-stage redundancy entry; owns its multiplexer list (null when empty).
class VESSICK_EXPORT PGMIO_W4_II_STAGE
{
public:
    // A half-read archive frees this object with its destructor (see pdb.h, Failures): first it
    // forgets the objects of the archive's graph it points at, which are released on their own.
    void pdb_unlink() noexcept;
    PGMIO_W4_II_STAGE() : m_y_cord(0), m_first_stage_mux_list(nullptr) {}
    // Takes the list.
    PGMIO_W4_II_STAGE(std::uint16_t y_cord, std::vector<PGMIO_W4_I_STAGE_ADDR*>* first_stage_mux_list)
        : m_y_cord(y_cord), m_first_stage_mux_list(first_stage_mux_list)
    {
    }
    PGMIO_W4_II_STAGE(const PGMIO_W4_II_STAGE& other);
    PGMIO_W4_II_STAGE& operator=(const PGMIO_W4_II_STAGE& other);
    ~PGMIO_W4_II_STAGE();

    std::uint16_t m_y_cord;
    std::vector<PGMIO_W4_I_STAGE_ADDR*>* m_first_stage_mux_list;

public:
    // Persistence: class record, record lookups, serialiser.
    PGMIO_PDB_MEMBERS(PGMIO_W4_II_STAGE);
};

// Frame or row key -> the second-stage entries of that key (owned lists).
typedef std::map<std::uint16_t, std::vector<PGMIO_W4_II_STAGE*>*> PGMIO_W4_CRAM_MAP;

// CRAM redundancy map and up to four spare rows.
class VESSICK_EXPORT PGMIO_ARM_REDUNDANCY
{
public:
    // A half-read archive frees this object with its destructor (see pdb.h, Failures): first it
    // forgets the objects of the archive's graph it points at, which are released on their own.
    void pdb_unlink() noexcept;
    PGMIO_ARM_REDUNDANCY() : m_spare_rows{0, 0, 0, 0}, m_n_spare_rows(0) {}
    // Copies the map (lists and entries); no spare rows.
    explicit PGMIO_ARM_REDUNDANCY(const PGMIO_W4_CRAM_MAP& map);
    // Copies the map and the first `n_spare_rows` rows; more than 4 is a fatal internal
    // error ("n_spare_rows <= 4").
    PGMIO_ARM_REDUNDANCY(const PGMIO_W4_CRAM_MAP& map, std::uint8_t n_spare_rows, const std::uint16_t* spare_rows);
    PGMIO_ARM_REDUNDANCY(const PGMIO_ARM_REDUNDANCY& other);
    PGMIO_ARM_REDUNDANCY& operator=(const PGMIO_ARM_REDUNDANCY& other);
    ~PGMIO_ARM_REDUNDANCY();

    std::uint8_t getn_spare_rows() const { return m_n_spare_rows; }
    // More than 4 is a fatal internal error ("n_spare_rows <= 4").
    void set_n_spare_rows(std::uint8_t n_spare_rows);
    // An index at or past the count is a fatal internal error ("index < m_n_spare_rows").
    void set_spare_row(std::uint8_t index, std::uint16_t value);
    // Replaces the map by a copy of `map`.
    void set_cram_addr_map(const PGMIO_W4_CRAM_MAP& map);

    PGMIO_W4_CRAM_MAP m_w4_cram_map;
    std::uint16_t m_spare_rows[4];
    std::uint8_t m_n_spare_rows;

private:
    void clear_map();
    void copy_map(const PGMIO_W4_CRAM_MAP& map);

public:
    // Persistence: class record, record lookups, serialiser.
    PGMIO_PDB_MEMBERS(PGMIO_ARM_REDUNDANCY);
};

// ---------------------------------------------------------------------------
// JTAG and general device constants
// ---------------------------------------------------------------------------

class VESSICK_EXPORT PGMIO_JTAG_CONSTANTS
{
public:
    // A half-read archive frees this object with its destructor (see pdb.h, Failures): first it
    // forgets the objects of the archive's graph it points at, which are released on their own.
    void pdb_unlink() noexcept;
    // The record read back from a database: everything zero, no instruction patterns yet.
    PGMIO_JTAG_CONSTANTS();
    // Each of the 67 instruction patterns is a copy of the given entry; without an array (or
    // for a null entry) it is a new 2-bit array of ones.
    PGMIO_JTAG_CONSTANTS(std::uint32_t jtag_user_code_bytes, std::uint32_t dr_length, std::uint32_t condone_index,
                         const PGM_BIT_ARRAY* const* instr_set, std::uint32_t nstatus_index);
    PGMIO_JTAG_CONSTANTS(const PGMIO_JTAG_CONSTANTS& other);
    PGMIO_JTAG_CONSTANTS& operator=(const PGMIO_JTAG_CONSTANTS& other);
    ~PGMIO_JTAG_CONSTANTS();

    std::uint32_t m_jtag_user_code_bytes;
    std::uint32_t m_dr_length;
    std::uint32_t m_condone_index;  // index of the CONF_DONE bit
    std::uint32_t m_nstatus_index;  // index of the nSTATUS bit
    PGM_BIT_ARRAY* m_instr_set[PGMIO_JTAG_INSTR_COUNT];  // owned, one per instruction

private:
    void copy_instr_set(const PGM_BIT_ARRAY* const* instr_set);
    void free_instr_set();

public:
    // Persistence: class record, record lookups, serialiser.
    PGMIO_PDB_MEMBERS(PGMIO_JTAG_CONSTANTS);
};

// One entry of the GIA mask list: covers the GIA indices below m_index.
struct VESSICK_EXPORT PGMIO_GIA_MASK
{
    std::uint32_t m_index;
    std::uint32_t m_gia_mask;

public:
    // Persistence: class record, record lookups, serialiser.
    PGMIO_PDB_MEMBERS(PGMIO_GIA_MASK);
};

class VESSICK_EXPORT PGMIO_DEVICE_CONSTANTS
{
public:
    // A half-read archive frees this object with its destructor (see pdb.h, Failures): first it
    // forgets the objects of the archive's graph it points at, which are released on their own.
    void pdb_unlink() noexcept;
    // The record read back from a database: programmable, everything else zero.
    PGMIO_DEVICE_CONSTANTS();
    // Not programmable, everything else zero.
    PGMIO_DEVICE_CONSTANTS(std::uint32_t mode, std::int32_t jam_device_type, bool sram_configurable);
    // All sixteen values in member order; the GIA mask list is taken (may be null).
    PGMIO_DEVICE_CONSTANTS(std::uint32_t mode, std::int32_t jam_device_type, bool sram_configurable,
                           bool programmable, std::uint32_t n_labs_in_device, std::uint32_t n_rows_in_device,
                           std::int32_t n_gia_bits, std::int32_t n_adsr_bits, std::int32_t n_pdsr_bits,
                           std::int32_t n_mcsc_bits, std::int32_t n_wlsr_bits, std::int32_t n_msrwl_bits,
                           std::int32_t n_status_bits, std::int32_t n_ghdsr_bits, std::int32_t n_ghiodsr_bits,
                           std::vector<PGMIO_GIA_MASK>* gia_mask_list);
    PGMIO_DEVICE_CONSTANTS(const PGMIO_DEVICE_CONSTANTS& other);
    PGMIO_DEVICE_CONSTANTS& operator=(const PGMIO_DEVICE_CONSTANTS& other);
    ~PGMIO_DEVICE_CONSTANTS();

    std::uint32_t m_mode;
    std::int32_t m_jam_device_type;
    bool m_sram_configurable;
    bool m_programmable;
    std::uint32_t m_n_labs_in_device;
    std::uint32_t m_n_rows_in_device;
    std::int32_t m_n_gia_bits;
    std::int32_t m_n_adsr_bits;
    std::int32_t m_n_pdsr_bits;
    std::int32_t m_n_mcsc_bits;
    std::int32_t m_n_wlsr_bits;
    std::int32_t m_n_msrwl_bits;
    std::int32_t m_n_status_bits;
    std::int32_t m_n_ghdsr_bits;
    std::int32_t m_n_ghiodsr_bits;
    std::vector<PGMIO_GIA_MASK>* m_gia_mask_list;  // ordered by m_index; owned, null when none

public:
    // Persistence: class record, record lookups, serialiser.
    PGMIO_PDB_MEMBERS(PGMIO_DEVICE_CONSTANTS);
};

// One embedded-RAM location.
class VESSICK_EXPORT PGMIO_ERAM_LOCATIONS
{
public:
    PGMIO_ERAM_LOCATIONS()
        : PGMIO_ERAM_LOCATIONS(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false, PGMIO_MEMORY_TYPE_ENUM(0))
    {
    }
    // m_do_edcrc true, the other members zero.
    PGMIO_ERAM_LOCATIONS(std::uint16_t start_column, std::uint16_t start_row, std::uint16_t row_step,
                         std::uint16_t n_row, std::uint16_t col_size, std::uint16_t row_size)
        : PGMIO_ERAM_LOCATIONS(start_column, start_row, row_step, n_row, col_size, row_size, 0, 0, 0, 0, true,
                               PGMIO_MEMORY_TYPE_ENUM(0))
    {
    }
    PGMIO_ERAM_LOCATIONS(std::uint16_t start_column, std::uint16_t start_row, std::uint16_t row_step,
                         std::uint16_t n_row, std::uint16_t col_size, std::uint16_t row_size,
                         std::uint16_t add_cnt_rev_offset, std::uint16_t n_add_cnt_bits, std::uint16_t eram_offset,
                         std::uint16_t n_col, bool do_edcrc, PGMIO_MEMORY_TYPE_ENUM mem_type)
        : m_start_column(start_column), m_start_row(start_row), m_row_step(row_step), m_n_row(n_row),
          m_col_size(col_size), m_eram_offset(eram_offset), m_row_size(row_size),
          m_add_cnt_rev_offset(add_cnt_rev_offset), m_n_add_cnt_bits(n_add_cnt_bits), m_n_col(n_col),
          m_mem_type(mem_type), m_do_edcrc(do_edcrc)
    {
    }

    std::uint16_t m_start_column;
    std::uint16_t m_start_row;
    std::uint16_t m_row_step;
    std::uint16_t m_n_row;
    std::uint16_t m_col_size;
    std::uint16_t m_eram_offset;
    std::uint16_t m_row_size;
    std::uint16_t m_add_cnt_rev_offset;
    std::uint16_t m_n_add_cnt_bits;
    std::uint16_t m_n_col;
    PGMIO_MEMORY_TYPE_ENUM m_mem_type;
    bool m_do_edcrc;  // the location takes part in error-detection CRC

public:
    // Persistence: class record, record lookups, serialiser.
    PGMIO_PDB_MEMBERS(PGMIO_ERAM_LOCATIONS);
};

// ---------------------------------------------------------------------------
// Flash constants
// ---------------------------------------------------------------------------

// Constants of the flash-based device family.  Owns its silicon-ID bit array (m_n_siid_bits
// bits) and its ID-type bytes (m_n_siid bytes).
class VESSICK_EXPORT PGMIO_HOLLERD_CONSTANTS
{
public:
    // A half-read archive frees this object with its destructor (see pdb.h, Failures): it holds
    // no pointer to another object of the archive's graph.
    void pdb_unlink() noexcept {}
    PGMIO_HOLLERD_CONSTANTS();
    // All nineteen values in member order; takes `siid` and `siid_type`.
    PGMIO_HOLLERD_CONSTANTS(std::uint16_t n_cols, std::uint16_t n_rows, std::uint16_t n_long_cols,
                            std::uint8_t n_words_per_short_col, std::uint8_t n_words_per_long_col,
                            std::uint8_t n_bits_per_shift, std::uint8_t n_error_verify_bits, std::uint16_t n_cff_bits,
                            std::uint32_t total_unvm_size, std::uint32_t unvm_start_addr, std::uint8_t cff_bit_index,
                            std::uint8_t addr_reg_length, std::uint8_t program_done_index,
                            std::uint8_t security_index, std::uint8_t test_security_index, std::uint8_t n_siid,
                            std::uint16_t n_siid_bits, PGM_BIT_ARRAY* siid, std::uint8_t* siid_type);
    PGMIO_HOLLERD_CONSTANTS(const PGMIO_HOLLERD_CONSTANTS& other);
    PGMIO_HOLLERD_CONSTANTS& operator=(const PGMIO_HOLLERD_CONSTANTS& other);
    ~PGMIO_HOLLERD_CONSTANTS();

    std::uint16_t m_n_cols;
    std::uint16_t m_n_rows;
    std::uint16_t m_n_long_cols;
    std::uint8_t m_n_words_per_short_col;
    std::uint8_t m_n_words_per_long_col;
    std::uint8_t m_n_bits_per_shift;
    std::uint8_t m_n_error_verify_bits;
    std::uint16_t m_n_cff_bits;
    std::uint32_t m_total_unvm_size;
    std::uint32_t m_unvm_start_addr;
    std::uint8_t m_cff_bit_index;
    std::uint8_t m_addr_reg_length;
    std::uint8_t m_program_done_index;
    std::uint8_t m_security_index;
    std::uint8_t m_test_security_index;
    std::uint8_t m_n_siid;
    std::uint16_t m_n_siid_bits;
    PGM_BIT_ARRAY* m_siid;
    std::uint8_t* m_siid_type;

private:
    void copy_arrays(const PGMIO_HOLLERD_CONSTANTS& other);
    void free_arrays();

public:
    // Persistence: class record, record lookups, serialiser.
    PGMIO_PDB_MEMBERS(PGMIO_HOLLERD_CONSTANTS);
};

// One configuration-flash device.  The block table has m_n_blocks entries (a negative count
// is taken as none); the flash-block lookups of the set double the entries.
class VESSICK_EXPORT PGMIO_BRANNOW_CONSTANTS
{
public:
    // A half-read archive frees this object with its destructor (see pdb.h, Failures): it holds
    // no pointer to another object of the archive's graph.
    void pdb_unlink() noexcept {}
    PGMIO_BRANNOW_CONSTANTS() : m_option_bits_addr(0), m_top_address(0), m_n_blocks(0), m_siid(0), m_block_address(nullptr) {}
    // Copies the first `n_blocks` entries of `block_address`.
    PGMIO_BRANNOW_CONSTANTS(std::uint32_t option_bits_addr, std::uint32_t top_address, std::int16_t n_blocks,
                            const std::uint32_t* block_address, std::uint16_t siid);
    PGMIO_BRANNOW_CONSTANTS(const PGMIO_BRANNOW_CONSTANTS& other);
    PGMIO_BRANNOW_CONSTANTS& operator=(const PGMIO_BRANNOW_CONSTANTS& other);
    ~PGMIO_BRANNOW_CONSTANTS();

    // The usable length of the block table: m_n_blocks, 0 when negative or without a table.
    unsigned block_count() const { return (m_block_address != nullptr && m_n_blocks > 0) ? unsigned(m_n_blocks) : 0; }

    std::uint32_t m_option_bits_addr;  // byte address of the option-bits area
    std::uint32_t m_top_address;
    std::int16_t m_n_blocks;
    std::uint16_t m_siid;              // silicon ID
    std::uint32_t* m_block_address;

public:
    // Persistence: class record, record lookups, serialiser.
    PGMIO_PDB_MEMBERS(PGMIO_BRANNOW_CONSTANTS);
};

// One parallel (CFI) flash.
class VESSICK_EXPORT PGMIO_CFI_CONSTANTS
{
public:
    PGMIO_CFI_CONSTANTS() : PGMIO_CFI_CONSTANTS(nullptr, nullptr) {}
    // The silicon-ID pair (null: 0, 0) and the name (at most 63 characters are kept);
    // everything else zero.
    PGMIO_CFI_CONSTANTS(const std::uint32_t* siid, const char* device_name);
    PGMIO_CFI_CONSTANTS(const std::uint32_t* siid, const char* device_name, std::uint32_t word_typ_pgm_time_us,
                        std::uint32_t word_max_pgm_time_us, std::uint32_t buff_typ_pgm_time_us,
                        std::uint32_t buff_max_pgm_time_us, bool check_pgm_status, std::uint32_t buffer_size_byte,
                        bool top_boot_device, std::uint32_t nand_total_block, std::uint32_t nand_total_page_per_block,
                        std::uint32_t nand_bus_width, std::uint32_t nand_single_page_size_spare,
                        std::uint32_t nand_bad_block_info_location, bool nand_numonyx_compatible_command_set,
                        bool is_nand);

    // The name, up to the first NUL of its field.
    std::string get_device_name() const;

    std::uint32_t m_siid[2];  // identification words; lookups compare the first
    char m_device_name[64];
    std::uint32_t m_word_typ_pgm_time_us;
    std::uint32_t m_word_max_pgm_time_us;
    std::uint32_t m_buff_typ_pgm_time_us;
    std::uint32_t m_buff_max_pgm_time_us;
    bool m_check_pgm_status;
    std::uint32_t m_buffer_size_byte;
    bool m_top_boot_device;
    std::uint32_t m_nand_total_block;
    std::uint32_t m_nand_total_page_per_block;
    std::uint32_t m_nand_bus_width;
    std::uint32_t m_nand_single_page_size_spare;
    std::uint32_t m_nand_bad_block_info_location;
    bool m_nand_numonyx_compatible_command_set;
    bool m_is_nand;

public:
    // Persistence: class record, record lookups, serialiser.
    PGMIO_PDB_MEMBERS(PGMIO_CFI_CONSTANTS);
};

// Active-serial configuration-device information.
class VESSICK_EXPORT PGMIO_ASC_INFO
{
public:
    PGMIO_ASC_INFO() : PGMIO_ASC_INFO(0, 0, 0, 0, 0) {}
    PGMIO_ASC_INFO(std::uint32_t asc_info, std::uint16_t page_size, std::uint16_t sector_size, std::uint8_t siid,
                   std::uint8_t protection)
        : m_asc_info(asc_info), m_page_size(page_size), m_sector_size(sector_size), m_siid(siid),
          m_protection(protection)
    {
    }

    std::uint32_t m_asc_info;  // flag word
    std::uint16_t m_page_size;
    std::uint16_t m_sector_size;
    std::uint8_t m_siid;
    std::uint8_t m_protection;

public:
    // Persistence: class record, record lookups, serialiser.
    PGMIO_PDB_INTERNAL_MEMBERS(PGMIO_ASC_INFO);
};

// On-chip flash blocks: three parallel arrays of m_block_count entries, owned.
class VESSICK_EXPORT PGMIO_INTERNAL_FLASH_CONSTANTS
{
public:
    // A half-read archive frees this object with its destructor (see pdb.h, Failures): it holds
    // no pointer to another object of the archive's graph.
    void pdb_unlink() noexcept {}
    PGMIO_INTERNAL_FLASH_CONSTANTS()
        : m_block_count(0), m_block_enums(nullptr), m_block_sizes(nullptr), m_block_addresses(nullptr)
    {
    }
    // Takes the three arrays; a count of 0 or a null array is a fatal internal error
    // ("count > 0", "enums != NULL", "sizes != NULL", "addrs != NULL").
    PGMIO_INTERNAL_FLASH_CONSTANTS(std::uint32_t count, std::uint32_t* enums, std::uint32_t* sizes,
                                   std::uint32_t* addrs);
    PGMIO_INTERNAL_FLASH_CONSTANTS(const PGMIO_INTERNAL_FLASH_CONSTANTS& other);
    PGMIO_INTERNAL_FLASH_CONSTANTS& operator=(const PGMIO_INTERNAL_FLASH_CONSTANTS& other);
    ~PGMIO_INTERNAL_FLASH_CONSTANTS();

    // Size (bits) and address of the block whose identifier is `block`: the last matching
    // entry wins; without one, size 0 and address 0xFFFFFFFF.
    void get_block_info(unsigned block, unsigned& size, unsigned& address) const;

    std::uint32_t m_block_count;
    std::uint32_t* m_block_enums;      // block identifiers
    std::uint32_t* m_block_sizes;      // bits
    std::uint32_t* m_block_addresses;

private:
    void copy_arrays(const PGMIO_INTERNAL_FLASH_CONSTANTS& other);
    void free_arrays();

public:
    // Persistence: class record, record lookups, serialiser.
    PGMIO_PDB_MEMBERS(PGMIO_INTERNAL_FLASH_CONSTANTS);
};

// ---------------------------------------------------------------------------
// User code, SoC I/O segments, preservation mask, option descriptors
// ---------------------------------------------------------------------------

struct VESSICK_EXPORT PGMIO_USERCODE_INFO
{
    std::uint8_t m_bit_index;
    std::uint8_t m_word_line;
    std::uint8_t m_gia;
    std::uint8_t m_gia_offset;

public:
    // Persistence: class record, record lookups, serialiser.
    PGMIO_PDB_MEMBERS(PGMIO_USERCODE_INFO);
};

struct VESSICK_EXPORT PGMIO_SOC_IOCSR_INFO
{
    std::uint32_t m_start_index;  // inclusive bit indexes
    std::uint32_t m_end_index;
    bool m_continuity;            // the segment joins the next

public:
    // Persistence: class record, record lookups, serialiser.
    PGMIO_PDB_MEMBERS(PGMIO_SOC_IOCSR_INFO);
};

class PGMIO_PCF_OPTIONS;

// Option-register preservation mask: bit i (bit i mod 8 of byte i / 8) set means option-register
// bit i is preserved.
class VESSICK_EXPORT PGMIO_PRESERVATION_INFO
{
public:
    // A half-read archive frees this object with its destructor (see pdb.h, Failures): it holds
    // no pointer to another object of the archive's graph.
    void pdb_unlink() noexcept {}
    PGMIO_PRESERVATION_INFO() = default;
    // ceil(n_bits / 8) bytes of 0xFF: every bit preserved.
    explicit PGMIO_PRESERVATION_INFO(std::uint32_t n_bits) : m_option_reg_mask((n_bits + 7) / 8, 0xFF) {}
    PGMIO_PRESERVATION_INFO(std::uint32_t n_bytes, const std::uint8_t* bytes)
        : m_option_reg_mask(bytes, bytes + (bytes != nullptr ? n_bytes : 0))
    {
    }

    // Clears, for every option of the list whose kind is in `not_preserved`, its m_size bits
    // from bit m_position on.  A null list ("options_list != NULL") or a bit at or past the
    // mask's end is a fatal internal error.
    void register_not_preserved_options(const std::vector<PGMIO_PCF_OPTIONS*>* options_list,
                                        const std::set<PGMIO_PCF_OPTIONS_ENUM>& not_preserved);

    std::vector<std::uint8_t> m_option_reg_mask;

public:
    // Persistence: class record, record lookups, serialiser.
    PGMIO_PDB_MEMBERS(PGMIO_PRESERVATION_INFO);
};

// One option of the option register.  Owns its default bits ((m_n_default_data_bits + 7) / 8
// bytes, null when it has none).
class VESSICK_EXPORT PGMIO_PCF_OPTIONS
{
public:
    // A half-read archive frees this object with its destructor (see pdb.h, Failures): it holds
    // no pointer to another object of the archive's graph.
    void pdb_unlink() noexcept {}
    // One default bit, mask 0xFF, the rest zero, no default data.
    PGMIO_PCF_OPTIONS();
    // A one-bit default of 0 in a byte of its own.
    PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM option, std::int32_t addr, std::uint16_t size, bool polarity,
                      std::uint8_t mask, std::uint16_t position);
    // Takes `default_data` (at least (size + 7) / 8 bytes); the default has `size` bits.
    PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM option, std::int32_t addr, std::uint16_t size, bool polarity,
                      std::uint8_t* default_data, std::uint8_t mask, std::uint16_t position);
    PGMIO_PCF_OPTIONS(const PGMIO_PCF_OPTIONS& other);
    PGMIO_PCF_OPTIONS& operator=(const PGMIO_PCF_OPTIONS& other);
    ~PGMIO_PCF_OPTIONS();

    PGMIO_PCF_OPTIONS_ENUM m_option;
    std::int32_t m_addr;
    std::uint16_t m_size;                 // bit count
    std::uint8_t* m_default_data;
    std::uint32_t m_n_default_data_bits;
    std::uint8_t m_mask;                  // also the backup bit count of a flash option
    std::uint16_t m_position;             // first bit in the option register (0xFFFF: none); also the
                                          // backup bit address of a flash option
    bool m_polarity;

private:
    void copy_default_data(const PGMIO_PCF_OPTIONS& other);

public:
    // Persistence: class record, record lookups, serialiser.
    PGMIO_PDB_MEMBERS(PGMIO_PCF_OPTIONS);
};

// One embedded-RAM column description: fourteen values (bit offset, first line, group step,
// group count, segment width, -, lines per group, ...).
typedef std::uint16_t PGMIO_MEAB_RAM_COLUMN_INFO[14];

// ---------------------------------------------------------------------------
// PGMIO_PCF_FILE_INFO: one constant set
// ---------------------------------------------------------------------------

class VESSICK_EXPORT PGMIO_PCF_FILE_INFO
{
public:
    // A half-read archive frees this object with its destructor (see pdb.h, Failures): first it
    // forgets the objects of the archive's graph it points at, which are released on their own.
    void pdb_unlink() noexcept;
    typedef std::map<std::string, std::deque<std::uint16_t>> PTAG_MAP;

    // Every count, mask, size and pointer zero or null, an empty tag map, not 1532-compliant,
    // no compression, bitstream generation enabled.
    PGMIO_PCF_FILE_INFO();
    // Deep copy (see the ownership rules above).
    PGMIO_PCF_FILE_INFO(const PGMIO_PCF_FILE_INFO& other);
    PGMIO_PCF_FILE_INFO& operator=(const PGMIO_PCF_FILE_INFO& other);
    ~PGMIO_PCF_FILE_INFO();

    // ---- Plain accessors: getters hand out what the set holds, setters store the value
    // ---- (arrays and lists given to a setter pass to the set).
    std::uint16_t get_flags() const { return m_flags; }
    void set_flags(std::uint16_t flags) { m_flags = flags; }
    std::uint16_t get_n_exceptions() const { return m_n_exceptions; }
    void set_n_exceptions(std::uint16_t n) { m_n_exceptions = n; }
    void set_n_fields(std::uint16_t n) { m_n_fields = n; }
    void set_n_jedec_fields(std::uint16_t n) { m_n_jedec_fields = n; }
    void set_n_sid_values(std::uint16_t n) { m_n_sid_values = n; }
    std::uint16_t get_sid_length() const { return m_sid_length; }
    void set_sid_length(std::uint16_t n) { m_sid_length = n; }
    std::uint16_t* get_sid_values() const { return m_sid_values; }
    void set_sid_values(std::uint16_t* values);
    std::uint16_t get_sequence_length() const { return m_sequence_length; }
    void set_sequence_length(std::uint16_t n) { m_sequence_length = n; }
    std::uint16_t* get_sequence() const { return m_sequence; }
    void set_sequence(std::uint16_t* sequence);
    void set_parameters(PGMIO_PCF_PARAMETERS* parameters);
    void set_pcf_field_list(std::vector<PGMIO_PCF_FIELD*>* list);
    void set_pcf_excep_list(std::vector<PGMIO_PCF_EXCEP*>* list);
    void set_pcf_jedec_list(std::vector<PGMIO_PCF_JEDEC*>* list);
    std::vector<PGMIO_PCF_OPTIONS*>* get_options_list() const { return m_options_list; }
    void set_options_list(std::vector<PGMIO_PCF_OPTIONS*>* list);
    std::uint32_t get_n_options_bits() const { return m_n_option_bits; }
    void set_n_options_bits(std::uint32_t n) { m_n_option_bits = n; }
    std::uint32_t get_jtag_idcode() const { return m_jtag_idcode; }
    void set_jtag_idcode(std::uint32_t idcode) { m_jtag_idcode = idcode; }
    std::uint32_t get_jtag_idmask() const { return m_jtag_idmask; }
    void set_jtag_idmask(std::uint32_t mask) { m_jtag_idmask = mask; }
    std::uint32_t get_prog_mode_mask() const { return m_prog_mode_mask; }
    std::uint32_t get_virtual_prog_mode_mask() const { return m_virtual_prog_mode_mask; }
    void set_prog_mode_mask(std::uint32_t mask, std::uint32_t virtual_mask)
    {
        m_prog_mode_mask = mask;
        m_virtual_prog_mode_mask = virtual_mask;
    }
    bool is_1532_compliant() const { return m_1532_compliant; }
    void set_1532_compliant(bool value) { m_1532_compliant = value; }
    bool get_enable_f2p() const { return m_enable_f2p; }
    void set_enable_f2p(bool value) { m_enable_f2p = value; }
    bool compression_supported() const { return m_cmp_supported; }
    void set_compression_support(bool value) { m_cmp_supported = value; }
    std::int32_t get_size_of_shift_register() const { return m_size_of_shift_register; }
    void set_size_of_shift_register(std::int32_t n) { m_size_of_shift_register = n; }
    std::vector<PGMIO_USERCODE_INFO*>* get_usercode_list() const { return m_usercode_list; }
    std::vector<PGMIO_CFI_CONSTANTS*>* get_cfi_constants_list() const { return m_cfi_constants; }
    std::vector<PGMIO_BRANNOW_CONSTANTS*>* get_brannow_constants_list() const { return m_brannow_constants; }
    PGMIO_ERAM_LOCATIONS* get_eram_locations() const { return m_eram_locations; }
    std::uint16_t get_n_eram_locations() const { return m_n_eram_locations; }
    void set_n_eram_locations(std::uint16_t n) { m_n_eram_locations = n; }
    PGMIO_ASC_INFO* get_asc_info() const { return m_asc_info; }
    PGMIO_ARM_REDUNDANCY* get_redundancy_info() const { return m_redundancy_info; }
    void set_redundancy_info(PGMIO_ARM_REDUNDANCY* info);
    PGMIO_HOLLERD_CONSTANTS* get_hollerd_constants() const { return m_hlr_constants; }
    PGMIO_INTERNAL_FLASH_CONSTANTS* get_internal_flash_constants() const { return m_internal_flash_constant; }
    PGMIO_SPARE_ROW_CONSTANTS* get_spare_row_constants() const { return m_spare_row_constants; }
    PGMIO_F2P_CONSTANTS* get_f2p_constants() const { return m_f2p_constants; }
    PGMIO_JTAG_CONSTANTS* get_jtag_constants() const { return m_jtag_constants; }
    std::uint16_t get_lutram_map_size() const { return m_n_lutram_map; }
    std::int32_t* get_lutram_map_offset() const { return m_lutram_map_offset; }
    std::uint16_t get_soc_iocsr_segment_count() const { return m_n_soc_iocsr_segment_count; }
    std::vector<PGMIO_SOC_IOCSR_INFO*>* get_soc_iocsr_start_index() const { return m_soc_iocsr_infos; }
    // The preservation record is not owned by the set.
    PGMIO_PRESERVATION_INFO* get_preservation_info() const { return m_strict_preservation_info; }
    void set_preservation_info(PGMIO_PRESERVATION_INFO* info) { m_strict_preservation_info = info; }
    PGMIO_DEVICE_CONSTANTS* get_device_constants() const { return m_device_constants; }
    std::vector<PGMIO_PCF_JEDEC*>* get_jedec_list() const { return m_jedec_list; }
    std::vector<PGMIO_PCF_FIELD*>* get_data_fields() const { return m_data_fields; }
    std::uint16_t get_n_meab_ram_column_info() const { return m_n_meab_ram_column_info; }
    const PGMIO_MEAB_RAM_COLUMN_INFO* get_meab_ram_column_info() const { return meab_ram_column_info; }

    // ---- Setters that copy or take records; each first frees what it replaces.  A null
    // ---- argument is a fatal internal error, raised after the old record was freed.
    void set_f2p_constants(const PGMIO_F2P_CONSTANTS* f2p_constants);       // a copy
    void set_jtag_constants(const PGMIO_JTAG_CONSTANTS* jtag_constants);    // a copy
    void set_device_constants(const PGMIO_DEVICE_CONSTANTS* device_constants);  // a copy
    void set_asc_info(const PGMIO_ASC_INFO* asc_info);                      // a copy
    void set_cfi_constants(const std::vector<PGMIO_CFI_CONSTANTS*>* cfi_constants_list);          // copies
    void set_brannow_constants(const std::vector<PGMIO_BRANNOW_CONSTANTS*>* brannow_constants_list);  // copies
    void set_usercode_list(const std::vector<PGMIO_USERCODE_INFO*>* usercode);  // copies
    void set_hollerd_constants(const PGMIO_HOLLERD_CONSTANTS* hlr_data);     // a copy
    void set_spare_row_constants(PGMIO_SPARE_ROW_CONSTANTS* spare_row_constants);  // taken
    // Taken; only once per set ("m_internal_flash_constant == NULL").
    void set_internal_flash_constants(PGMIO_INTERNAL_FLASH_CONSTANTS* constants);
    // Copies m_n_eram_locations entries, so the count is set first ("m_n_eram_locations > 0").
    void set_eram_locations(const PGMIO_ERAM_LOCATIONS* locations);
    // The count and a copy ("m_n_lutram_map > 0").
    void set_lutram_map_offset(std::uint16_t count, const std::int32_t* offsets);
    // Segment i takes start and end from words 2i and 2i + 1 and continuity from flag i
    // ("size > 0"; "info != NULL").
    void set_soc_iocsr_infos(std::uint16_t size, const std::uint32_t* info, const bool* continuity);
    // n and a copy of n x n entries.
    void set_data_position_table(const std::int32_t* table, std::int32_t n);
    void set_ptag_list(const PTAG_MAP& map);
    // The count and a copy of `count` entries (none for 0 or null).
    void set_meab_ram_column_info(std::uint16_t count, const PGMIO_MEAB_RAM_COLUMN_INFO* entries);

    // ---- Lookups
    // 0xFFFFFFFF: the first record; otherwise the first whose first silicon-ID word equals
    // siid; none is a fatal internal error ("Invalid Silicon ID").
    PGMIO_CFI_CONSTANTS* get_cfi_constants(std::uint32_t siid) const;
    // 0xFFFF: the first record; otherwise the first whose m_siid equals siid; none is a fatal
    // internal error ("Invalid Silicon ID").
    PGMIO_BRANNOW_CONSTANTS* get_brannow_constants(std::uint16_t siid) const;
    // The mask of the first GIA entry whose m_index is above `index` ("invalid gia mask").
    std::uint32_t get_gia_mask(std::uint32_t index) const;
    // Entry (i, j) of the data-position table, both counted from 1; -100 without a table or
    // outside 1..n.
    std::int32_t get_data_position(std::int32_t i, std::int32_t j) const;
    // Rows x 65536 + columns of the first data field; 0 without fields.
    std::uint32_t get_device_bit_count() const;
    // Sum of the options' sizes; not a multiple of 8 is a fatal internal error.
    std::uint32_t get_size_of_option_register() const;
    // A copy of the tags stored under the lower-cased kind; empty when none.
    std::deque<std::uint16_t> get_ptag_list(const std::string& kind) const;
    // The family's default configuration device for a configuration scheme, from the
    // device-information database, else from the bitstream-generation constants, then
    // overridden by family group and scheme.
    void get_default_cfg_dev(DEV_FAMILY_ENUM family, PGMIO_CONFIG_SCHEME scheme, std::string* out) const;
    // Family 34: multiples of 0x2000; family 58: entries of the first configuration-flash
    // record's block table (not doubled); other families: false.
    bool check_for_flash_boundry(DEV_FAMILY_ENUM family, std::uint32_t address) const;
    // The first doubled block-table entry above `address`; address + 1 when none.
    std::uint32_t get_next_physical_flash_block(std::uint32_t address) const;
    // Top byte address of local-update page 1, rounded down to a multiple of 10; computed in
    // 64 bits.  Needs a configuration-flash record ("Invalid Silicon ID").
    std::uint64_t get_local_upd_page1_top_addr(bool flag, std::uint32_t start, std::uint32_t end) const;

    // ---- Members, in declaration order
    std::uint16_t m_n_fields;
    std::uint16_t m_n_sid_values;
    std::uint16_t m_n_exceptions;
    std::uint16_t m_n_jedec_fields;
    std::uint16_t m_sid_length;
    std::uint16_t m_sequence_length;
    std::uint16_t m_flags;
    std::vector<PGMIO_PCF_FIELD*>* m_data_fields;
    std::uint16_t* m_sid_values;             // m_sid_length x m_n_sid_values words
    PGMIO_PCF_PARAMETERS* m_parameters;      // m_n_sid_values records
    PGMIO_F2P_CONSTANTS* m_f2p_constants;
    PGMIO_SPARE_ROW_CONSTANTS* m_spare_row_constants;
    PGMIO_JTAG_CONSTANTS* m_jtag_constants;
    PGMIO_DEVICE_CONSTANTS* m_device_constants;
    std::vector<PGMIO_PCF_EXCEP*>* m_exception_list;
    std::vector<PGMIO_PCF_JEDEC*>* m_jedec_list;
    std::uint16_t* m_sequence;               // m_sequence_length words
    std::vector<PGMIO_PCF_OPTIONS*>* m_options_list;
    std::int32_t m_data_position_table_size;
    std::int32_t m_size_of_shift_register;
    std::int32_t* m_data_position_table;     // n x n, row-major
    PTAG_MAP m_pgmio_ptag_list_map;          // lower-case file kind -> packet tags
    std::uint32_t m_prog_mode_mask;
    std::uint32_t m_virtual_prog_mode_mask;
    bool m_1532_compliant;
    bool m_enable_f2p;
    bool m_cmp_supported;
    std::vector<PGMIO_USERCODE_INFO*>* m_usercode_list;
    std::vector<PGMIO_BRANNOW_CONSTANTS*>* m_brannow_constants;
    std::vector<PGMIO_CFI_CONSTANTS*>* m_cfi_constants;
    PGMIO_ERAM_LOCATIONS* m_eram_locations;  // m_n_eram_locations entries
    std::uint16_t m_n_eram_locations;
    std::uint32_t m_n_option_bits;
    std::uint32_t m_jtag_idcode;
    std::uint32_t m_jtag_idmask;
    PGMIO_ASC_INFO* m_asc_info;
    PGMIO_ARM_REDUNDANCY* m_redundancy_info;
    PGMIO_HOLLERD_CONSTANTS* m_hlr_constants;
    PGMIO_INTERNAL_FLASH_CONSTANTS* m_internal_flash_constant;
    std::uint16_t m_n_lutram_map;
    std::int32_t* m_lutram_map_offset;
    std::uint16_t m_n_soc_iocsr_segment_count;
    std::vector<PGMIO_SOC_IOCSR_INFO*>* m_soc_iocsr_infos;
    PGMIO_PRESERVATION_INFO* m_strict_preservation_info;  // not owned
    // Embedded-RAM column descriptions (owned, null when none).
    PGMIO_MEAB_RAM_COLUMN_INFO* meab_ram_column_info;
    std::uint16_t m_n_meab_ram_column_info;

private:
    void release();
    void copy_from(const PGMIO_PCF_FILE_INFO& other);

    // The persisted members, opened with `record`; the embedded-RAM column table is left
    // out for the layout stored before it was kept.
    PGMIO_PDB_HIDDEN void pdb_items(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg, const PDB_THUNK_INFO* record,
                                    bool meab_ram_columns);
    PGMIO_PDB_HIDDEN static void pdb_read_without_meab_ram_columns(PDB_BASE_SEGMENT& seg, void* p);

public:
    // Persistence: class record, record lookups, serialiser.  Sets stored before the
    // embedded-RAM column table was kept are read through s_thunk_without_meab_ram_columns.
    PGMIO_PDB_MEMBERS(PGMIO_PCF_FILE_INFO);
    PGMIO_PDB_HIDDEN static PDB_OLDER_CLASS_THUNK<PGMIO_PCF_FILE_INFO> s_thunk_without_meab_ram_columns;
};
