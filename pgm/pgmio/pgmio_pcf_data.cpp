// The shared state of the JTAG programming-file writers: defaults, the sharing copy and the
// base bodies of the writers' operations.
#include "pgmio_pcf_data.h"

PGMIO_PCF_DATA::PGMIO_PCF_DATA()
    : m_chain(nullptr), m_n_devices(0), m_pcf_info(nullptr), m_column_data(nullptr), m_column_mask(nullptr),
      m_column_mask2(nullptr), m_column_first_row(nullptr), m_column_n_rows(nullptr), m_ir_buffer(nullptr),
      m_ir_buffer_bits(0), m_total_ir_length(0), m_n_filler_bits(32), m_chain_data(nullptr), m_chain_mask(nullptr),
      m_total_dr_length(0), m_shift_source(nullptr), m_device_data(nullptr), m_device_mask(nullptr),
      m_dr_length(nullptr), m_algorithm(ALGORITHM_ZPD), m_column(0), m_chain_zeros(nullptr), m_chain_tdi(nullptr),
      m_n_columns(0), m_n_loaded_bits(0), m_silicon_id_op(false), m_security_op(false), m_erase_op(false),
      m_sequence_op(false), m_program_done_op(false)
{
}

// Member by member: the file name becomes a string of its own, every pointer is shared.
PGMIO_PCF_DATA::PGMIO_PCF_DATA(const PGMIO_PCF_DATA& other) = default;

PGMIO_PCF_DATA::~PGMIO_PCF_DATA() = default;

bool PGMIO_PCF_DATA::create_verify_vectors()
{
    return true;
}

bool PGMIO_PCF_DATA::create_program_vectors()
{
    return true;
}

bool PGMIO_PCF_DATA::create_vectors()
{
    return true;
}

bool PGMIO_PCF_DATA::read_bytes_on_column(std::uint32_t**, std::uint32_t**, const std::uint32_t*, const std::uint32_t*)
{
    return true;
}

void PGMIO_PCF_DATA::generate_zpd_data(std::uint32_t**, const std::uint32_t*)
{
}

void PGMIO_PCF_DATA::load_dr(const std::uint32_t*, unsigned char**)
{
}

void PGMIO_PCF_DATA::read_dr(std::uint32_t*, unsigned char**, unsigned char**, const char*)
{
}
