// The JAM writer: members, array declarations from the APL buffer and the chain-wide state.
#include "pgmio_jam.h"

#include "asherbyl_crc.h"
#include "fio.h"
#include "pgm_chain_element.h"
#include "pgmio_jam_internal.h"
#include "pgmio_msg.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pcf_tree.h"
#include "pgmio_stapl_array.h"
#include "zur_uroice.h"
#include "vessick_internal_error.h"

#include <algorithm>
#include <cstring>
#include <ostream>

// Holds the state of a JAM write and turns the finished APL bit buffer into array text. The
// generators fill svf_apl_buffer and advance svf_apl_buffer_index, which counts bits, not bytes.
// apl_write_buffer then gets the array's number from get_apl_array_number and writes to
// m_data_out, which must be set first. m_algorithm, operation and the loader flags select that
// number, so they have to describe the buffer's contents at the time of the write. Device-data and
// array-write failures are remembered in m_failed.
PGMIO_JAM::PGMIO_JAM()
    : conversion_mode(SVF_JAM_2), operation(0), m_data_out(nullptr), svf_apl_buffer(nullptr),
      svf_apl_buffer_size(0), svf_apl_buffer_index(0), m_loader_flags{}, m_quad_io_count(0),
      m_page1_addr(0xFFFFFFFFu), m_exam_device_index(0), m_keep_apl_buffer(false), m_rmt_upd_file(false),
      m_local_upd_file(false), m_diff_pof(false), m_cmp_file(true), m_exam_only_file(false),
      m_blank_check_only_file(false), m_scratch_declared(false), m_quillstoke_speed_mode(false), m_failed(false)
{
}

PGMIO_JAM::PGMIO_JAM(const PGMIO_JAM& other) = default;

// Members are copied by hand, so a new field in this class or its base needs its own line here.
// The defaulted copy constructor picks such a field up by itself.
PGMIO_JAM& PGMIO_JAM::operator=(const PGMIO_JAM& other)
{
    if (this == &other)
        return *this;
    // The base part first, member by member (the base forbids its own assignment).
    m_chain = other.m_chain;
    m_file_name = other.m_file_name;
    m_n_devices = other.m_n_devices;
    m_pcf_info = other.m_pcf_info;
    m_column_data = other.m_column_data;
    m_column_mask = other.m_column_mask;
    m_column_mask2 = other.m_column_mask2;
    m_column_first_row = other.m_column_first_row;
    m_column_n_rows = other.m_column_n_rows;
    m_ir_buffer = other.m_ir_buffer;
    m_ir_buffer_bits = other.m_ir_buffer_bits;
    m_total_ir_length = other.m_total_ir_length;
    m_n_filler_bits = other.m_n_filler_bits;
    m_chain_data = other.m_chain_data;
    m_chain_mask = other.m_chain_mask;
    m_total_dr_length = other.m_total_dr_length;
    m_shift_source = other.m_shift_source;
    m_device_data = other.m_device_data;
    m_device_mask = other.m_device_mask;
    m_dr_length = other.m_dr_length;
    m_algorithm = other.m_algorithm;
    m_column = other.m_column;
    m_chain_zeros = other.m_chain_zeros;
    m_chain_tdi = other.m_chain_tdi;
    m_n_columns = other.m_n_columns;
    m_n_loaded_bits = other.m_n_loaded_bits;
    m_silicon_id_op = other.m_silicon_id_op;
    m_security_op = other.m_security_op;
    m_erase_op = other.m_erase_op;
    m_sequence_op = other.m_sequence_op;
    m_program_done_op = other.m_program_done_op;

    conversion_mode = other.conversion_mode;
    operation = other.operation;
    m_data_out = other.m_data_out;
    svf_apl_buffer = other.svf_apl_buffer;
    svf_apl_buffer_size = other.svf_apl_buffer_size;
    svf_apl_buffer_index = other.svf_apl_buffer_index;
    // A built-in array cannot be assigned as a whole, so its flags are copied one at a time.
    std::copy(std::begin(other.m_loader_flags), std::end(other.m_loader_flags), std::begin(m_loader_flags));
    m_quad_io_count = other.m_quad_io_count;
    m_old_rmt_base_file = other.m_old_rmt_base_file;
    m_page1_addr = other.m_page1_addr;
    m_exam_device_index = other.m_exam_device_index;
    m_keep_apl_buffer = other.m_keep_apl_buffer;
    m_rmt_upd_file = other.m_rmt_upd_file;
    m_local_upd_file = other.m_local_upd_file;
    m_diff_pof = other.m_diff_pof;
    m_cmp_file = other.m_cmp_file;
    m_exam_only_file = other.m_exam_only_file;
    m_blank_check_only_file = other.m_blank_check_only_file;
    m_scratch_declared = other.m_scratch_declared;
    m_quillstoke_speed_mode = other.m_quillstoke_speed_mode;
    m_failed = other.m_failed;
    m_brannow_prev_column = other.m_brannow_prev_column;
    m_brannow_header = other.m_brannow_header;
    m_brannow_block_bits = other.m_brannow_block_bits;
    m_brannow_total = other.m_brannow_total;
    return *this;
}

PGMIO_JAM::~PGMIO_JAM() = default;

// The value in *crc is both the starting state and the result, so a long text can be fed in
// several calls that pass the same variable. The caller sets the initial value. A null text is
// accepted only with length 0.
void pgmio_jam_crc_update(unsigned short* crc, const char* text, unsigned length)
{
    PGMIO_ASSERT(crc != nullptr && (text != nullptr || length == 0));
    static const ASHERBYL_CRC_ENGINE engine(0x8408u);
    *crc = static_cast<unsigned short>(engine.update(*crc, reinterpret_cast<const unsigned char*>(text), length));
}

void PGMIO_JAM::set_rmt_upd_file(std::string name, bool remote)
{
    // Keeps the text before the first NUL, so a name taken from a padded buffer loses its tail.
    // Without a NUL, find returns npos and substr keeps the whole name.
    m_old_rmt_base_file = name.substr(0, name.find('\0'));
    m_rmt_upd_file = remote;
    m_local_upd_file = !remote;
}

// Reports only the first failure of a writer: once m_failed is set, by this method or elsewhere,
// later calls stay silent. Callers still have to return failure themselves.
void PGMIO_JAM::fail_device_data(const std::string& device_name)
{
    if (!m_failed)
        pgmio_post_message(msg_EPGMIO_DEVICE_HAS_NO_JAMSVF_SUPPORT(device_name));
    m_failed = true;
}

// Maps the algorithm, the current operation and, for algorithms 128 and 512, the loader flags to
// the number in the array's name. Algorithm 1 with operation 0 gives 21, so the array is written
// as A21. A new generator needs its combination here before it can write an array.
unsigned PGMIO_JAM::get_apl_array_number() const
{
    const bool* f = m_loader_flags;
    switch (m_algorithm)
    {
    case 1:
        return operation == 0 ? 21 : 22;
    case 2:
        return operation == 0 ? 23 : 24;
    case 4:
        return operation == 5 ? 93 : 42;
    case 8:
        return operation == 8 ? 98 : 50;
    case 16:
        return 53;
    case 32:
        return operation == 0 ? 62 : 63;
    case 64:
        return operation == 8 ? 106 : (operation == 6 ? 99 : 100);
    case 128:
        if (operation == 0)
        {
            // The sector flag is tested first and the page map second, so LF_ENHANCED matters only
            // when both are clear: 122 with it, 103 without.
            if (f[LF_SECTOR])
                return f[LF_PAGE_MAP] ? 129 : 130;
            return f[LF_PAGE_MAP] ? 116 : (f[LF_ENHANCED] ? 122 : 103);
        }
        // Operation 9 is the one create_vectors sets while it generates the sector-erase array.
        // Four-byte addressing takes priority over the sector flags; otherwise LF_SECTOR must be
        // set, together with LF_SECTOR_ERASE or LF_SECTOR_MAP.
        if (operation == 9)
        {
            if (f[LF_4BYTE_ADDRESS])
                return 138;
            if (!f[LF_SECTOR])
                PGMIO_INTERNAL_ERROR("Invalid JAM Array Number");
            if (f[LF_SECTOR_ERASE])
                return 128;
            if (!f[LF_SECTOR_MAP])
                PGMIO_INTERNAL_ERROR("Invalid JAM Array Number");
            return 127;
        }
        return f[LF_CRC] ? 117 : (f[LF_RAW_DATA] ? 118 : (f[LF_VERIFY_ADDRESS] ? 123 : 104));
    case 256:
        if (operation == 1)
            return 108;
        if (operation != SVF_PROGRAM_KEY)
            PGMIO_INTERNAL_ERROR("this->operation == SVF_PROGRAM_KEY");
        return 110;
    case 512:
        if (!f[LF_QUAD_IO])
            return f[LF_BYPASS_PAGE] ? 124 : (operation == 3 ? 114 : 112);
        // Only operation 3 depends on the number of quad devices, and just 1, 2 and 4 have an
        // array number. Other operations look at the page-address flag alone.
        if (operation == 3)
        {
            switch (m_quad_io_count)
            {
            case 1:
                return 131;
            case 2:
                return 132;
            case 4:
                return 133;
            default:
                PGMIO_INTERNAL_ERROR("Invalid Quad IO Flash count");
            }
        }
        return f[LF_QUAD_IO_PAGE_ADDRESS] ? 134 : 137;
    case 1024:
        return operation == 8 ? 173 : 172;
    case 2048:
        return operation == 2 ? 176 : (operation == 0 ? 177 : 178);
    default:
        PGMIO_INTERNAL_ERROR("Unsupported mode");
    }
}

// Writes the current array to m_data_out, preceded on the first call by the scratch declarations
// A96 and A97. Examine-only and blank-check-only files get an array of the right size without
// contents; other files get the buffer's bits. It returns false on missing device data or a failed
// write, and leaves the buffer in place for the caller to free or reuse.
bool PGMIO_JAM::apl_write_buffer()
{
    PGMIO_ASSERT(m_data_out != nullptr);
    std::ostream& out = *m_data_out;
    const unsigned number = get_apl_array_number();
    const bool declaration_only = m_exam_only_file || m_blank_check_only_file;
    if (!m_scratch_declared)
    {
        // The flag is set before the sizes are worked out, so the declarations are attempted once
        // per writer, and a later array does not declare the same names again.
        m_scratch_declared = true;
        std::uint64_t d = 1;
        if (m_exam_only_file || m_blank_check_only_file)
        {
            // Sizes from the devices' first constant set.
            d = m_exam_only_file ? 0 : 1;
            std::uint64_t largest = 0;
            for (std::uint32_t i = 0; i < m_n_devices && m_pcf_info != nullptr; ++i)
            {
                // m_pcf_info runs opposite to the chain: with three devices, entry 0 belongs to
                // chain position 2. Both orders are needed here, since m_exam_device_index and
                // m_chain use chain positions.
                const std::uint32_t chain_pos = m_n_devices - 1 - i;
                if (m_exam_only_file && chain_pos != m_exam_device_index)
                    continue;
                if (!m_exam_only_file && m_chain != nullptr && chain_pos < m_chain->size() &&
                    (*m_chain)[chain_pos] != nullptr && (*m_chain)[chain_pos]->get_device() != nullptr &&
                    static_cast<int>((*m_chain)[chain_pos]->get_device()->get_user_family_type()) == 62)
                    continue;
                PGMIO_PCF_INFO* info = m_pcf_info[i];
                const auto* tree = info ? info->get_tree() : nullptr;
                const std::string name = info ? info->get_jtag_device_name() : std::string();
                if (tree == nullptr || tree->empty() || (*tree)[0] == nullptr ||
                    (*tree)[0]->get_device_constants() == nullptr)
                {
                    fail_device_data(name);
                    return false;
                }
                const PGMIO_PCF_FILE_INFO* first = (*tree)[0];
                const std::int32_t raw_size = first->get_size_of_shift_register();
                const std::uint64_t shift_size = raw_size > 0 ? std::uint64_t(raw_size) : 0;
                if (m_exam_only_file)
                {
                    const std::int64_t wl = first->get_device_constants()->m_n_wlsr_bits;
                    // Two of the word-line bits are left out, and a count of 2 or less gives size
                    // 0 instead of wrapping around. A 100-bit register with 10 word-line bits
                    // gives 800.
                    d = wl > 2 ? shift_size * std::uint64_t(wl - 2) : 0;
                }
                else
                {
                    largest = std::max(largest, shift_size);
                }
            }
            // Blank check needs room for the longest register plus one bit per device in the
            // chain: a longest register of 500 bits and three devices give 503. With no usable
            // register the size is still at least 1 plus the device count.
            if (m_blank_check_only_file && !m_exam_only_file)
                d = std::max<std::uint64_t>(1, largest) + m_n_devices;
        }
        out << "BOOLEAN A96[" << d << "];\nINTEGER A97 = " << d << ";\n";
    }
    if (declaration_only)
    {
        out << "BOOLEAN A" << number << "[" << svf_apl_buffer_index << "];\n";
        return out.good();
    }
    // Rounds the bit count up to whole bytes, so 13 bits need 2. The sum is done in 64 bits so
    // that a count near the 32-bit limit cannot wrap to a small number and pass the check below.
    const std::uint32_t n_bytes = static_cast<std::uint32_t>((std::uint64_t(svf_apl_buffer_index) + 7) / 8);
    if (n_bytes > svf_apl_buffer_size || (n_bytes > 0 && svf_apl_buffer == nullptr))
        PGMIO_INTERNAL_ERROR("svf_apl_buffer_index <= 8 * svf_apl_buffer_size");
    // A compressed array under 128 bytes is accepted only in the two version-2 conversion modes.
    if (m_cmp_file && n_bytes < 128 && conversion_mode != SVF_JAM_2 && conversion_mode != SVF_JBC_2)
        PGMIO_INTERNAL_ERROR("(this->conversion_mode == SVF_JAM_2) || (this->conversion_mode == SVF_JBC_2)");
    if (!pgmio_stapl_write_array(out, "A" + std::to_string(number), svf_apl_buffer, svf_apl_buffer_index, m_cmp_file,
                                 conversion_mode))
    {
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(m_file_name));
        m_failed = true;
        return false;
    }
    return out.good();
}

// Writes the low six bits of value as one character: 0 to 9 are digits, 10 is A, 36 is a, 62 is _
// and 63 is @. Higher bits are dropped.
void PGMIO_JAM::put_apl_data(int value, int* column)
{
    static const char CHARS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_@";
    put_apl_char(CHARS[value & 63], column);
}

// The caller owns the column counter and passes the same one for the whole run of data. The line
// breaks right after its 64th character and the counter returns to 0.
void PGMIO_JAM::put_apl_char(int ch, int* column)
{
    PGMIO_ASSERT(m_data_out != nullptr);
    m_data_out->put(static_cast<char>(ch));
    if (++*column >= 64)
    {
        m_data_out->put('\n');
        *column = 0;
    }
}

// Writes n_bits of data as hex digits and ends the statement with a semicolon. A negative count is
// treated as 0, but data must not be null even then.
void PGMIO_JAM::svf_align_data(const char* data, int n_bits)
{
    if (data == nullptr)
        PGMIO_INTERNAL_ERROR("in_data != NULL");
    PGMIO_ASSERT(m_data_out != nullptr);
    pgmio_stapl_write_hex_digits(*m_data_out, reinterpret_cast<const unsigned char*>(data),
                                 n_bits > 0 ? static_cast<std::uint32_t>(n_bits) : 0);
    *m_data_out << ";\n";
}

// Families 35, 37 and 38 get a count of 31; any other family, a null element or an element without
// a device gets 0.
unsigned PGMIO_JAM::get_init_count(PGM_CHAIN_ELEMENT* element) const
{
    if (element == nullptr || element->get_device() == nullptr)
        return 0;
    const int family = static_cast<int>(element->get_device()->get_family_type());
    return (family == 35 || family == 37 || family == 38) ? 31 : 0;
}
