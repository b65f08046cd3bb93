// The shared state of the JTAG programming-file writers: defaults, the sharing copy and the
// base bodies of the writers' operations.
#include "pgmio_pcf_data.h"

#include "fio.h"
#include "pgm_chain_element.h"
#include "pgmio_bitfield.h"
#include "pgmio_jam_internal.h"
#include "pgmio_msg.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pcf_tree.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <algorithm>
#include <cstring>
#include <new>

// The array pointers start as null, which lets free_device_arrays run at any time, even when no
// allocation took place or one failed halfway.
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

// Frees nothing, because copies share the arrays. One object has to act as the owner and call
// free_device_arrays, after which the pointers in the copies must not be used.
PGMIO_PCF_DATA::~PGMIO_PCF_DATA() = default;

// This and the next two bodies write nothing and report success, so a caller cannot tell from the
// result whether vectors were produced.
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

// Reports success but leaves the output arrays as they were, so their content must not be taken as
// fresh data.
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

// Finds the length of one shift register from the device's constants. Whatever is missing or does
// not apply gives 1, so the result is never 0 and a device that takes no part still counts as one
// bit.
unsigned PGMIO_PCF_DATA::get_register_length(unsigned device, int column, int kind)
{
    // The mask 0x3B leaves out bit 2, so an algorithm value of 4 yields 1 for every device.
    if ((m_algorithm & 0x3Bu) == 0 || device >= m_n_devices || m_pcf_info == nullptr)
        return 1;
    PGMIO_PCF_INFO* info = m_pcf_info[device];
    if (info == nullptr)
        return 1;
    const bool whole_device = m_silicon_id_op || m_security_op || m_erase_op || m_sequence_op || m_program_done_op;
    // These operations do not depend on a column. With -1, both the range check and the test for
    // column arrays below are passed over.
    if (whole_device)
        column = -1;
    if (!info->is_obj_loaded())
        return 1;
    const std::vector<PGMIO_PCF_FILE_INFO*>* tree = info->get_tree();
    if (tree == nullptr || tree->empty() || (*tree)[0] == nullptr)
        return 1;
    const PGMIO_DEVICE_CONSTANTS* constants = (*tree)[0]->get_device_constants();
    // The constants come from the first file of the tree and apply only if their mode shares a bit
    // with the current algorithm.
    if (constants == nullptr || (m_algorithm & constants->m_mode) == 0)
        return 1;
    std::vector<PGMIO_PCF_MAPPED_DATA*>* mapped_tree = info->get_mapped_tree();
    if (mapped_tree == nullptr || info->get_device_tree() >= mapped_tree->size() ||
        (*mapped_tree)[info->get_device_tree()] == nullptr)
        return 1;
    const PGMIO_PCF_MAPPED_DATA* entry = (*mapped_tree)[info->get_device_tree()];
    if (column != -1 && (column < 0 || std::uint32_t(column) >= entry->m_n_columns))
        return 1;
    // The column list is checked by its own size, since the range check above uses the separate
    // count m_n_columns.
    const bool takes_part = column == -1 || (std::uint32_t(column) < entry->m_columns.size() &&
                                             entry->m_columns[std::uint32_t(column)].has_arrays());
    if (!takes_part || (m_security_op && !info->is_obj_security()))
        return 1;
    // A negative count cast straight to unsigned would become a huge length: -1 would turn into
    // 4294967295. Zero and negative counts give 1 instead.
    auto length = [](std::int32_t bits) { return bits > 0 ? unsigned(bits) : 1u; };
    switch (kind)
    {
    case 0:
        return length(constants->m_n_wlsr_bits);
    case 1:
        return length(constants->m_n_adsr_bits);
    case 2:
        return length(constants->m_n_gia_bits);
    case 3:
        return length(constants->m_n_ghdsr_bits);
    case 4:
        return length(constants->m_n_ghiodsr_bits);
    case 5:
        return length(constants->m_n_pdsr_bits);
    case 6:
        return length(constants->m_n_mcsc_bits);
    case 7:
        return length(constants->m_n_msrwl_bits);
    case 9:
        return length(constants->m_n_status_bits);
    default:
        return 1;
    }
}

// A block continues only while columns rise by one: column 5 after 4 may stay in the block, column
// 5 after 3 starts a new one. A previous column of -1 means there is none yet.
bool PGMIO_PCF_DATA::brannow_needs_new_block(int previous_column)
{
    // The comparison is made in 64 bits so that adding 1 to the largest int cannot overflow.
    if (previous_column == -1 || std::int64_t(std::int32_t(m_column)) != std::int64_t(previous_column) + 1)
        return true;
    for (std::uint32_t i = 0; i < m_n_devices && m_pcf_info != nullptr; ++i)
    {
        PGMIO_PCF_INFO* info = m_pcf_info[i];
        if (info == nullptr || !info->is_obj_loaded())
            continue;
        const ZUR_UROICE* device = ZUR_UROICE_INDEX::lookup_device(info->get_jtag_device_name());
        if (device == nullptr || static_cast<int>(device->get_family_type()) != 58)
            continue;
        std::vector<PGMIO_PCF_MAPPED_DATA*>* mapped_tree = info->get_mapped_tree();
        // Columns count from 0, so equality means the current column lies just past this device's
        // last one. With 100 columns, column 100 forces a new block even though it follows 99
        // directly.
        if (info->get_device_tree() < mapped_tree->size() && (*mapped_tree)[info->get_device_tree()] != nullptr &&
            (*mapped_tree)[info->get_device_tree()]->m_n_columns == m_column)
            return true;
    }
    return false;
}

// An element needs a device, and a loaded tree if it names a file and has no bitfield. An element
// without a file passes on its device alone. The message counts positions from 1, so index 0 is
// reported as 1.
bool pgmio_jtag_element_is_ready(const PGM_CHAIN_ELEMENT* element, std::size_t index)
{
    bool ready = element != nullptr && element->get_device() != nullptr;
    if (ready && !element->get_path().fullpath().empty() && element->get_bitfield() == nullptr)
    {
        const PGMIO_PCF_INFO* tree = element->get_pcf_info();
        ready = tree != nullptr && tree->is_obj_loaded();
    }
    if (!ready)
        pgmio_post_message(msg_EPGMIO_CONFIGURATION_FILE_MISSING(static_cast<int>(index + 1)));
    return ready;
}

// Builds trees for elements that have both a file and a bitfield, the case for which
// pgmio_jtag_element_is_ready does not ask for a loaded tree.
bool PGMIO_PCF_DATA::build_constant_trees(std::vector<PGM_CHAIN_ELEMENT*>* chain)
{
    bool ok = true;
    for (PGM_CHAIN_ELEMENT* element : *chain)
    {
        if (element == nullptr || element->get_bitfield() == nullptr || element->get_path().fullpath().empty())
            continue;
        // A device without constant sets has no tree to build; the writers refuse it themselves.
        if (element->get_device() == nullptr || element->get_device()->get_pcf_info() == nullptr)
            continue;
        // An element starts with an empty tree that names no file.
        const PGMIO_PCF_INFO* tree = element->get_pcf_info();
        // A tree that is loaded or already names a file is left alone. The call stands before "&&
        // ok" so that it is still made for later elements after one has failed.
        if (tree == nullptr || (!tree->is_obj_loaded() && tree->get_pof_filename().fullpath().empty()))
            ok = element->create_pcf_tree(false) && ok;
    }
    return ok;
}

// Allocates zeroed arrays with one slot per device, and one slot for an empty chain. A failure
// leaves the other arrays in place for free_device_arrays to release. It does not set m_n_devices,
// which must not exceed n when the arrays are freed. Arrays from an earlier call have to be freed
// first.
bool PGMIO_PCF_DATA::allocate_device_arrays(std::uint32_t n)
{
    const std::size_t count = n ? n : 1;
    m_pcf_info = new (std::nothrow) PGMIO_PCF_INFO*[count]();
    m_column_data = new (std::nothrow) std::uint32_t*[count]();
    m_column_mask = new (std::nothrow) std::uint32_t*[count]();
    m_column_mask2 = new (std::nothrow) std::uint32_t*[count]();
    m_column_first_row = new (std::nothrow) std::uint32_t[count]();
    m_column_n_rows = new (std::nothrow) std::uint32_t[count]();
    m_dr_length = new (std::nothrow) std::uint32_t[count]();
    m_shift_source = new (std::nothrow) unsigned char*[count]();
    m_device_data = new (std::nothrow) unsigned char*[count]();
    m_device_mask = new (std::nothrow) unsigned char*[count]();
    return m_pcf_info && m_column_data && m_column_mask && m_column_mask2 && m_column_first_row && m_column_n_rows &&
           m_dr_length && m_shift_source && m_device_data && m_device_mask;
}

// Frees the buffers from both allocation methods. The data and mask buffers of each device are
// owned here, while for the shift sources, column arrays and file infos just the pointer arrays go
// and the objects behind them stay. The pointers are cleared at the end, so a second call does no
// harm.
void PGMIO_PCF_DATA::free_device_arrays()
{
    for (std::uint32_t i = 0; i < m_n_devices; ++i)
    {
        if (m_device_data)
            delete[] m_device_data[i];
        if (m_device_mask)
            delete[] m_device_mask[i];
    }
    delete[] m_device_data;
    delete[] m_device_mask;
    delete[] m_shift_source;
    delete[] m_pcf_info;
    delete[] m_column_data;
    delete[] m_column_mask;
    delete[] m_column_mask2;
    delete[] m_column_first_row;
    delete[] m_column_n_rows;
    delete[] m_dr_length;
    delete[] m_ir_buffer;
    delete[] m_chain_data;
    delete[] m_chain_mask;
    delete[] m_chain_zeros;
    delete[] m_chain_tdi;
    m_device_data = m_device_mask = m_shift_source = nullptr;
    m_pcf_info = nullptr;
    m_column_data = m_column_mask = m_column_mask2 = nullptr;
    m_column_first_row = m_column_n_rows = m_dr_length = nullptr;
    m_ir_buffer = m_chain_data = m_chain_mask = m_chain_zeros = m_chain_tdi = nullptr;
}

// Creates the buffers that span the whole chain. If one allocation fails, the others stay until
// free_device_arrays is called.
bool PGMIO_PCF_DATA::allocate_chain_buffers(std::uint32_t total_ir, std::uint32_t total_dr)
{
    m_total_ir_length = total_ir;
    // The instruction buffer has at least 60 bits: a total of 10 gives 60 bits, or 8 bytes.
    m_ir_buffer_bits = std::max<std::uint32_t>(total_ir, 60);
    m_total_dr_length = total_dr;
    // One byte is added beyond the rounded size, so 16 bits take 3 bytes and an empty register
    // still gets 1. Widening first keeps the rounding from wrapping.
    const std::size_t dr_bytes = (std::size_t(total_dr) + 7) / 8 + 1;
    m_ir_buffer = new (std::nothrow) unsigned char[(m_ir_buffer_bits + 7) / 8]();
    m_chain_data = new (std::nothrow) unsigned char[dr_bytes]();
    m_chain_mask = new (std::nothrow) unsigned char[dr_bytes]();
    m_chain_zeros = new (std::nothrow) unsigned char[dr_bytes]();
    m_chain_tdi = new (std::nothrow) unsigned char[dr_bytes];
    if (!(m_ir_buffer && m_chain_data && m_chain_mask && m_chain_zeros && m_chain_tdi))
        return false;
    // This buffer holds ones where m_chain_zeros holds zeros. It is filled only after the null
    // check, which is why its allocation leaves out the zeroing.
    std::memset(m_chain_tdi, 0xFF, dr_bytes);
    return true;
}
