// PGMIO_PCF_DATA: the working state that the JTAG programming-file writers (STAPL/JBC/ISC
// and SVF) share while they turn a chain of devices and their programming constants into scan
// vectors.  Only objects of the writers are made.
//
// Per-device arrays have m_n_devices entries in reverse chain order (entry 0 is the last
// element of the chain).  A bit buffer holds bit i in byte i / 8 at bit i mod 8; a chain-wide
// buffer holds m_total_dr_length bits.  The arrays and buffers live for one run of a writer's
// create_output_file, which allocates them and releases them (setting every pointer back to
// null) before it returns; the object itself releases only its file name.  A copy therefore
// shares every array, buffer and the chain with its source, and destroying either leaves
// them untouched.  One thread at a time.
#pragma once

#include "vessick_export.h"

#include <cstdint>
#include <string>
#include <vector>

class PGM_CHAIN_ELEMENT;
class PGMIO_PCF_INFO;

class VESSICK_EXPORT PGMIO_PCF_DATA
{
public:
    // The instruction argument of the writers' commands; stored as one byte, -1 for a command
    // without an instruction.  The writers fix the codes they pass.
    enum PGMIO_CONF_DMA_INSTRUCTION : int
    {
        PGMIO_CONF_DMA_NO_INSTRUCTION = -1
    };

    // Algorithm kinds of m_algorithm, one bit per programming-algorithm family.
    static constexpr std::uint32_t ALGORITHM_ZPD = 16;  // configuration devices, the default

    PGMIO_PCF_DATA();
    PGMIO_PCF_DATA(const PGMIO_PCF_DATA& other);
    PGMIO_PCF_DATA& operator=(const PGMIO_PCF_DATA&) = delete;
    virtual ~PGMIO_PCF_DATA();

    virtual bool create_verify_vectors();
    virtual bool create_program_vectors();
    virtual bool create_vectors();
    virtual bool read_bytes_on_column(std::uint32_t** data, std::uint32_t** mask, const std::uint32_t* first_row,
                                      const std::uint32_t* n_rows);
    virtual void generate_zpd_data(std::uint32_t** data, const std::uint32_t* words);
    virtual void load_dr(const std::uint32_t* dr_length, unsigned char** device_data);
    virtual void read_dr(std::uint32_t* dr_length, unsigned char** device_data, unsigned char** device_mask,
                         const char* comment);

    // The data-register length that device `device` (per-device index) shifts in column
    // `column` (-1: every column) for register kind `kind` (0 WLSR, 1 ADSR, 2 GIA, 3 GHDSR,
    // 4 GHIODSR, 5 PDSR, 6 MCSC, 7 MSRWL, 8 one bit, 9 status); 1 when it is bypassed.
    // Device data that cannot answer (no constant set, no mapped data for the set) gives 1.
    unsigned get_register_length(unsigned device, int column, int kind);
    // Whether the current column (m_column) starts a new data block after `previous_column`.
    bool brannow_needs_new_block(int previous_column);

    std::vector<PGM_CHAIN_ELEMENT*>* m_chain;  // not owned
    std::string m_file_name;
    std::uint32_t m_n_devices;
    PGMIO_PCF_INFO** m_pcf_info;
    std::uint32_t** m_column_data;
    std::uint32_t** m_column_mask;
    std::uint32_t** m_column_mask2;
    std::uint32_t* m_column_first_row;
    std::uint32_t* m_column_n_rows;
    unsigned char* m_ir_buffer;
    std::uint32_t m_ir_buffer_bits;
    std::uint32_t m_total_ir_length;
    std::uint32_t m_n_filler_bits;
    unsigned char* m_chain_data;
    unsigned char* m_chain_mask;
    std::uint32_t m_total_dr_length;
    unsigned char** m_shift_source;
    unsigned char** m_device_data;
    unsigned char** m_device_mask;
    std::uint32_t* m_dr_length;
    std::uint32_t m_algorithm;
    std::uint32_t m_column;
    unsigned char* m_chain_zeros;
    unsigned char* m_chain_tdi;
    std::uint32_t m_n_columns;
    std::uint32_t m_n_loaded_bits;
    bool m_silicon_id_op;
    bool m_security_op;
    bool m_erase_op;
    bool m_sequence_op;
    bool m_program_done_op;

protected:
    // Builds the constant tree of every element of `chain` that holds a programming file read
    // into its image but has only the empty tree it starts with (a chain taken from a
    // conversion setup, whose elements are read without one): the writers find a device's configuration data through it.  False
    // when a tree cannot be built.
    static bool build_constant_trees(std::vector<PGM_CHAIN_ELEMENT*>* chain);
    // The per-file arrays of a writer run: m_pcf_info, the column arrays, m_dr_length,
    // m_shift_source, m_device_data and m_device_mask with `n` zeroed entries each (the device
    // buffers themselves stay null); false when memory cannot be had.
    bool allocate_device_arrays(std::uint32_t n);
    // The chain-wide buffers for `total_ir` instruction bits (at least 60) and `total_dr` data
    // bits: m_ir_buffer, m_chain_data, m_chain_mask and m_chain_zeros zeroed, m_chain_tdi all
    // ones; the three totals are set.  False when memory cannot be had.
    bool allocate_chain_buffers(std::uint32_t total_ir, std::uint32_t total_dr);
    // Frees the per-file arrays above (with the m_n_devices device buffers) and the chain-wide
    // buffers, and sets every pointer back to null.
    void free_device_arrays();
};
