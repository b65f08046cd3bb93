// Column data of the word-line families and of the configuration devices: the program and
// verify loops over the mapped columns, the data-register append into the APL buffer, and the
// per-family formatters that put a column's words into shift order.
//
// The column words come from the device's mapped data, which is built from outside data: every
// word and bit a formatter reads is bounded by the column (COLUMN_BITS) and every bit it
// writes by the device's register length (SHIFT).  A device whose data does not fit fails the
// write with EPGMIO_DEVICE_HAS_NO_JAMSVF_SUPPORT and its name.
#include "pgmio_jam.h"

#include "pgmio_jam_chain_view.h"
#include "pgmio_jam_family.h"
#include "pgmio_jtag_unified_engine.h"
#include "vessick_internal_error.h"

#include <algorithm>
#include <cstring>

namespace {

// Builds the program and verify bit streams in the APL buffer. create_vectors either hands the job
// to a whole-device generator or runs the program loop and then, for most column algorithms, the
// verify loop. Each loop starts a fresh array, gathers a column's words from the devices and
// passes them to the formatter for the algorithm. The formatters here arrange the words in shift
// buffers, which load_dr appends at svf_apl_buffer_index. The helpers at the top own the buffer's
// growth and release, and index j runs opposite to chain order throughout.
constexpr std::uint32_t GROW_STEP = 1048576;

}  // namespace

// ---- Shared helpers (pgmio_jam_family.h)

std::string pgmio_jam_device_name(PGMIO_JAM& jam, std::uint32_t j)
{
    // Turns the reversed index j into a chain position: with three devices, j = 0 is position 2.
    // If the chain is absent or too short, the name comes from the constant data, or is empty when
    // there is none.
    const std::uint32_t k = jam.m_n_devices - 1 - j;
    PGMIO_JAM_CHAIN_VIEW chain{jam};
    if (jam.m_chain != nullptr && k < jam.m_chain->size())
        return chain.name(k);
    PGMIO_PCF_INFO* info = jam.m_pcf_info != nullptr ? jam.m_pcf_info[j] : nullptr;
    return info != nullptr ? info->get_jtag_device_name() : std::string();
}

// Returns the constants of the first constant set, or null. When file_info is given it is filled
// as soon as that set exists, even if its constants turn out to be null, so test the return value
// and not file_info.
const PGMIO_DEVICE_CONSTANTS* pgmio_jam_constants(PGMIO_PCF_INFO* info, const PGMIO_PCF_FILE_INFO** file_info)
{
    const auto* tree = info != nullptr ? info->get_tree() : nullptr;
    if (tree == nullptr || tree->empty() || (*tree)[0] == nullptr)
        return nullptr;
    if (file_info != nullptr)
        *file_info = (*tree)[0];
    return (*tree)[0]->get_device_constants();
}

// The device's own tree index selects the entry. The result is null when the index is out of
// range, and may also be null when the slot itself is empty.
PGMIO_PCF_MAPPED_DATA* pgmio_jam_mapped_entry(PGMIO_PCF_INFO* info)
{
    if (info == nullptr)
        return nullptr;
    std::vector<PGMIO_PCF_MAPPED_DATA*>* tree = info->get_mapped_tree();
    if (tree == nullptr || info->get_device_tree() >= tree->size())
        return nullptr;
    return (*tree)[info->get_device_tree()];
}

// Takes the first entry whose m_index is greater than index, so the list has to be in ascending
// order. With entries at 4 and 8, index 3 picks the first, index 4 the second, and index 8 finds
// nothing; *mask is then left untouched.
bool pgmio_jam_gia_mask(const PGMIO_DEVICE_CONSTANTS* constants, std::uint32_t index, std::uint32_t* mask)
{
    if (constants == nullptr || constants->m_gia_mask_list == nullptr)
        return false;
    for (const PGMIO_GIA_MASK& entry : *constants->m_gia_mask_list)
    {
        if (entry.m_index > index)
        {
            *mask = entry.m_gia_mask;
            return true;
        }
    }
    return false;
}

// Makes room for n_bits in total, not n_bits more, and does nothing if they already fit. It leaves
// svf_apl_buffer_index alone. Callers must not hold on to a pointer into the buffer across this
// call, because growth can replace it.
bool pgmio_jam_grow_apl(PGMIO_JAM& jam, std::uint64_t n_bits)
{
    const std::uint64_t need = (n_bits + 7) / 8;
    if (need <= jam.svf_apl_buffer_size)
        return true;
    // A new buffer is made to the size asked for; a buffer that grows at least doubles, by at
    // most GROW_STEP a time, so that bit-by-bit appends copy little.
    const std::uint64_t have = jam.svf_apl_buffer_size;
    // A 1000-byte buffer asked for 1001 bytes grows to 2000, while one of 3000000 bytes grows by
    // the step to 4048576. An empty buffer gets exactly what was asked for.
    const std::uint64_t size = std::max<std::uint64_t>(need, have + std::min<std::uint64_t>(have, GROW_STEP));
    if (size > 0xFFFFFFFFu)
        return false;
    // The allocator works on local copies, so the writer's pointer and size change only after it
    // reports success.
    char* buffer = reinterpret_cast<char*>(jam.svf_apl_buffer);
    unsigned length = jam.svf_apl_buffer_size;
    if (!PGMIO_JTAG_UNI_ENGINE::jam2_apl_alloc_buffer(&buffer, &length, static_cast<unsigned>(size)))
        return false;
    jam.svf_apl_buffer = reinterpret_cast<unsigned char*>(buffer);
    jam.svf_apl_buffer_size = length;
    return true;
}

bool pgmio_jam_new_apl(PGMIO_JAM& jam, std::uint64_t n_bits)
{
    delete[] jam.svf_apl_buffer;
    jam.svf_apl_buffer = nullptr;
    jam.svf_apl_buffer_size = 0;
    jam.svf_apl_buffer_index = 0;
    // At least 8 bits are requested, so that even an array of zero bits gets a buffer of one byte
    // instead of a null pointer.
    return pgmio_jam_grow_apl(jam, std::max<std::uint64_t>(n_bits, 8));
}

// Clears the pointer and both counts along with the memory, so a second call does nothing and the
// next growth starts from an empty buffer.
void pgmio_jam_free_apl(PGMIO_JAM& jam)
{
    delete[] jam.svf_apl_buffer;
    jam.svf_apl_buffer = nullptr;
    jam.svf_apl_buffer_size = 0;
    jam.svf_apl_buffer_index = 0;
}

// Appends n_bits of source, starting at first_bit, right behind the bits already there, with no
// alignment to bytes. The position that copy_bits leaves in the target variable becomes the new
// append index.
void pgmio_jam_append_bits(PGMIO_JAM& jam, const unsigned char* source, std::uint64_t first_bit, std::uint32_t n_bits)
{
    if (n_bits == 0 || !pgmio_jam_grow_apl(jam, std::uint64_t(jam.svf_apl_buffer_index) + n_bits))
        return;
    unsigned long to = jam.svf_apl_buffer_index;
    unsigned long from = static_cast<unsigned long>(first_bit);
    PGMIO_JTAG_UNI_ENGINE::copy_bits(reinterpret_cast<char*>(jam.svf_apl_buffer), &to,
                                     reinterpret_cast<const char*>(source), &from, n_bits);
    jam.svf_apl_buffer_index = static_cast<std::uint32_t>(to);
}

// Packs the value into bytes lowest bit first and appends them. msb_first reverses the order
// within the n_bits: the value 6 in 3 bits is appended as 0, 1, 1 by default and as 1, 1, 0 with
// msb_first.
void pgmio_jam_append_value(PGMIO_JAM& jam, std::uint64_t value, unsigned n_bits, bool msb_first)
{
    unsigned char bytes[8] = {};
    for (unsigned i = 0; i < n_bits && i < 64; ++i)
    {
        const unsigned from = msb_first ? n_bits - 1 - i : i;
        if ((value >> from) & 1u)
            bytes[i / 8] |= static_cast<unsigned char>(1u << (i % 8));
    }
    pgmio_jam_append_bits(jam, bytes, 0, n_bits);
}

// ---- Shift buffers

PGMIO_JAM_SHIFT::PGMIO_JAM_SHIFT(std::uint32_t n_devices)
    : m_bytes(n_devices), m_pointers(n_devices, nullptr), m_lengths(n_devices, 0)
{
}

// Gives device j a buffer of length bits, filled with zeros or ones. It must be called before set
// for that device. m_bad is not cleared here, so an earlier overrun stays visible.
void PGMIO_JAM_SHIFT::reset(std::uint32_t j, std::uint32_t length, bool ones)
{
    m_lengths[j] = length;
    // One byte is added beyond the rounded size, 3 bytes for 13 bits, so even a register of length
    // 0 has storage to point to. The pointer is fetched again because assign may move the bytes.
    m_bytes[j].assign((std::size_t(length) + 7) / 8 + 1, ones ? 0xFF : 0x00);
    m_pointers[j] = m_bytes[j].data();
}

// A bit beyond the register length is dropped and remembered in m_bad instead of being written.
void PGMIO_JAM_SHIFT::set(std::uint32_t j, std::uint64_t bit, bool value)
{
    if (bit >= m_lengths[j])
    {
        m_bad = true;
        return;
    }
    unsigned char& byte = m_bytes[j][bit / 8];
    const unsigned char mask = static_cast<unsigned char>(1u << (bit % 8));
    byte = value ? static_cast<unsigned char>(byte | mask) : static_cast<unsigned char>(byte & ~mask);
}

// Reads one bit of a column word. A null column, a word past the end or a bit index of 32 or more
// returns false and sets bad, so a caller can read a run of bits and check bad once before using
// them.
bool PGMIO_JAM_COLUMN_BITS::bit(std::uint64_t word, unsigned bit_index)
{
    if (words == nullptr || word >= n_words || bit_index >= 32)
    {
        bad = true;
        return false;
    }
    return (words[word] >> bit_index) & 1u;
}

// ---- Loops

bool PGMIO_JAM::create_vectors()
{
    switch (m_algorithm)
    {
    case 4:
        return apl_create_configuration_bitstream();
    case 64:
        return generate_qevii_data();
    case 128:
    {
        // The sector-erase array comes first and needs operation 9 to get its number. The old
        // operation is put back even on failure, since the main flash-loader generator and its
        // array number depend on it.
        const int saved = operation;
        operation = 9;
        const bool erased = pgmio_jam_generate_sfl_sector_erase(*this);
        operation = saved;
        return erased && pgmio_jam_generate_sfl(*this);
    }
    case 256:
        return generate_ekp_data();
    case 512:
        return pgmio_jam_generate_pfl(*this);
    case 1024:
        return generate_quillstoke_data();
    default:
        break;
    }
    bool ok = create_program_vectors();
    // Algorithms 8 and 16 have no verify array. For the others a failed program array also stops
    // the verify loop.
    if (ok && m_algorithm != 8 && m_algorithm != 16)
        ok = create_verify_vectors();
    // With m_keep_apl_buffer set, the buffer stays with the caller. It then holds the last array
    // built, because the verify loop starts over in the same buffer.
    if (!m_keep_apl_buffer)
        pgmio_jam_free_apl(*this);
    return ok && !m_failed;
}

namespace {

// Column `column` of every device: data words and lengths; false (after the device-data
// message) when a device that takes part has no such column.
bool gather_column(PGMIO_JAM& jam, std::uint32_t column, std::vector<std::uint32_t*>& data,
                   std::vector<std::uint32_t*>& expected, std::vector<std::uint32_t>& kinds,
                   std::vector<std::uint32_t>& lengths, bool* any)
{
    *any = false;
    const int kind = jam.m_algorithm == 4 ? 8 : 0;
    for (std::uint32_t j = 0; j < jam.m_n_devices; ++j)
    {
        data[j] = expected[j] = nullptr;
        kinds[j] = lengths[j] = 0;
        // A register shorter than 2 bits means the device takes no part in this column. It keeps
        // the null pointers and zero length set above.
        if (jam.get_register_length(j, static_cast<int>(column), kind) < 2)
            continue;
        PGMIO_PCF_MAPPED_DATA* entry = pgmio_jam_mapped_entry(jam.m_pcf_info[j]);
        if (entry == nullptr || column >= entry->m_columns.size())
        {
            jam.fail_device_data(pgmio_jam_device_name(jam, j));
            return false;
        }
        PGMIO_PCF_COLUMN& record = entry->m_columns[column];
        data[j] = record.data.data();
        lengths[j] = static_cast<std::uint32_t>(record.data.size());
        // The mask is handed on only if it covers all the data words; a shorter one becomes null.
        // These pointers lead into the device's own column vectors, so those must not be resized
        // while the column is processed.
        expected[j] = record.mask1.size() >= record.data.size() ? record.mask1.data() : nullptr;
        kinds[j] = record.first_row;
        *any = true;
    }
    return true;
}

// A new program (0) or verify (3) array: empty buffer, no brannow block yet.  A brannow
// array starts with 32 bits of zeros, held in the buffer even when no column adds a block.
bool start_array(PGMIO_JAM& jam, int operation)
{
    jam.operation = operation;
    jam.svf_apl_buffer_index = 0;
    jam.reset_brannow_state();
    if (jam.svf_apl_buffer != nullptr)
        std::memset(jam.svf_apl_buffer, 0, jam.svf_apl_buffer_size);
    // For algorithm 32, the first 32 bits are kept free for the running total, which
    // generate_brannow_data writes at position 0 after each column it stores.
    if (jam.m_algorithm != 32)
        return true;
    if (!pgmio_jam_grow_apl(jam, 32))
        return false;
    jam.svf_apl_buffer_index = 32;
    return true;
}

}  // namespace

// Builds the program array column by column. A column in which no device takes part is skipped
// without adding bits. The array is written here unless the caller wants to keep the buffer.
bool PGMIO_JAM::create_program_vectors()
{
    if (!start_array(*this, 0))
        return false;
    const std::uint32_t n = m_n_devices;
    std::vector<std::uint32_t*> data(n), expected(n);
    std::vector<std::uint32_t> kinds(n), lengths(n);
    for (std::uint32_t c = 0; c < m_n_columns; ++c)
    {
        bool any = false;
        if (!gather_column(*this, c, data, expected, kinds, lengths, &any))
            return false;
        if (!any)
            continue;
        // The formatters take the column number from m_column and not from a parameter, so it must
        // be set before the call.
        m_column = c;
        if (!program_bytes_on_column(data.data(), lengths.data()) || m_failed)
            return false;
    }
    if (!m_keep_apl_buffer)
        return apl_write_buffer();
    return true;
}

// Runs like the program loop, but as operation 3 and with the expected words and row kinds passed
// along. Errors end the loop through ok instead of an early return, so that m_column is also reset
// after a failure.
bool PGMIO_JAM::create_verify_vectors()
{
    bool ok = start_array(*this, 3);
    const std::uint32_t n = m_n_devices;
    std::vector<std::uint32_t*> data(n), expected(n);
    std::vector<std::uint32_t> kinds(n), lengths(n);
    for (std::uint32_t c = 0; ok && c < m_n_columns; ++c)
    {
        bool any = false;
        ok = gather_column(*this, c, data, expected, kinds, lengths, &any);
        if (!ok || !any)
            continue;
        m_column = c;
        ok = read_bytes_on_column(data.data(), expected.data(), kinds.data(), lengths.data()) && !m_failed;
    }
    if (ok && !m_keep_apl_buffer)
        ok = apl_write_buffer();
    m_column = m_algorithm == 1 ? 0xFFFFFFFFu : 0;
    return ok;
}

// Sends one column to the formatter for the algorithm. 64 and 128 are handled by create_vectors
// before the column loop, so arriving here with them is an internal error.
bool PGMIO_JAM::program_bytes_on_column(std::uint32_t** data, const std::uint32_t* lengths)
{
    switch (m_algorithm)
    {
    case 1:
        return apl_7k_program_wl(data, lengths);
    case 2:
        return apl_9k_program_wl(data, lengths);
    case 8:
        return apl_generate_7kae_data(data, lengths);
    case 16:
        generate_zpd_data(data, lengths);
        return !m_failed;
    case 32:
        generate_brannow_data(data);
        return !m_failed;
    case 64:
    case 128:
        PGMIO_INTERNAL_ERROR("illegal branch");
    default:
        PGMIO_INTERNAL_ERROR("Unsupported mode");
    }
}

// Checks the devices before anything is appended: a column that starts at a row other than 0
// cannot be verified and fails the write with that device's name. The expected words are not used.
bool PGMIO_JAM::read_bytes_on_column(std::uint32_t** data, std::uint32_t**, const std::uint32_t* kinds,
                                     const std::uint32_t* lengths)
{
    for (std::uint32_t j = 0; j < m_n_devices; ++j)
    {
        if (kinds[j] != 0)
        {
            fail_device_data(pgmio_jam_device_name(*this, j));
            return false;
        }
    }
    switch (m_algorithm)
    {
    case 1:
        return apl_7k_read_wl(data, lengths);
    case 2:
        return apl_9k_read_wl(data, lengths);
    case 32:
        generate_brannow_data(data);
        return !m_failed;
    default:
        PGMIO_INTERNAL_ERROR("Unsupported Device");
    }
}

// With -1 as the previous column, no stored column precedes the next one. start_array calls this
// for each array so that the verify totals do not continue those of the program array.
void PGMIO_JAM::reset_brannow_state()
{
    m_brannow_total = 0;
    m_brannow_prev_column = -1;
}

// Appends one shift for the whole chain: the devices' bits follow each other in index order with
// nothing between them. A device of length 0 adds nothing, one of length 1 adds a single bit.
void PGMIO_JAM::load_dr(const std::uint32_t* lengths, unsigned char** buffers)
{
    for (std::uint32_t j = 0; j < m_n_devices; ++j)
    {
        if (lengths[j] == 0 || buffers[j] == nullptr)
            continue;
        pgmio_jam_append_bits(*this, buffers[j], 0, lengths[j]);
    }
}

// A verify shift goes into the array in the same form as a program shift; the other two arguments
// are ignored.
void PGMIO_JAM::read_dr(std::uint32_t* lengths, unsigned char** buffers, unsigned char**, const char*)
{
    load_dr(lengths, buffers);
}

// Overwrites n_bits at a fixed position, lowest bit first, without moving the append index. It
// clears bits as well as setting them, so a count can be rewritten. Writing 5 in 4 bits at
// position 10 sets bits 2 and 4 of byte 1 and clears bits 3 and 5.
void PGMIO_JAM::set_bits(unsigned value, unsigned position, unsigned n_bits)
{
    PGMIO_ASSERT(n_bits <= 32);
    if (!pgmio_jam_grow_apl(*this, std::max<std::uint64_t>(std::uint64_t(svf_apl_buffer_index) + n_bits,
                                                           std::uint64_t(position) + n_bits)))
        return;
    for (unsigned i = 0; i < n_bits; ++i)
    {
        const std::uint64_t bit = std::uint64_t(position) + i;
        unsigned char& byte = svf_apl_buffer[bit / 8];
        const unsigned char mask = static_cast<unsigned char>(1u << (bit % 8));
        byte = ((value >> i) & 1u) ? static_cast<unsigned char>(byte | mask) : static_cast<unsigned char>(byte & ~mask);
    }
}

// Mirrors the bit order within a byte, so 0x13 becomes 0xC8.
unsigned char PGMIO_JAM::reverse_byte(unsigned char byte)
{
    unsigned char r = 0;
    for (int i = 0; i < 8; ++i)
        if (byte & (1u << i))
            r = static_cast<unsigned char>(r | (0x80u >> i));
    return r;
}

// Lays out a ten-byte command: data in bytes 0 to 3 and address in bytes 4 to 7, both lowest byte
// first, then the instruction. Only the low 32 bits of either value are used. Byte 9 is 0x80 for a
// real instruction and 0 for the empty one.
void PGMIO_JAM::make_command(PGMIO_CONF_DMA_INSTRUCTION instruction, unsigned long address, unsigned long data,
                             unsigned char out[10]) const
{
    for (int i = 0; i < 4; ++i)
    {
        out[i] = static_cast<unsigned char>(data >> (8 * i));
        out[4 + i] = static_cast<unsigned char>(address >> (8 * i));
    }
    out[8] = static_cast<unsigned char>(instruction);
    out[9] = instruction == PGMIO_CONF_DMA_NO_INSTRUCTION ? 0 : 0x80;
}

// ---- Configuration devices

void PGMIO_JAM::generate_zpd_data(std::uint32_t** data, const std::uint32_t* lengths)
{
    const std::uint32_t n = m_n_devices;
    PGMIO_JAM_SHIFT shift(n);
    bool bad = false;
    // A column is sent as 16 shifts of the full chain. A device of length L supplies 16 times L
    // bits and therefore needs L words.
    for (unsigned s = 0; s < 16 && !bad; ++s)
    {
        for (std::uint32_t j = 0; j < n; ++j)
        {
            const std::uint32_t L = get_register_length(j, static_cast<int>(m_column), 6);
            shift.reset(j, L, false);
            if (L < 2)
                continue;
            PGMIO_JAM_COLUMN_BITS words{data[j], lengths[j]};
            for (std::uint32_t k = 0; k < L; ++k)
            {
                // Only the low 16 bits of each word carry data, so the running bit number is
                // divided by 16. With L = 8, bit 5 of shift 3 is bit 29 of the stream, which is
                // word 1, bit 13.
                const std::uint64_t t = k + std::uint64_t(s) * L;
                shift.set(j, k, words.bit(t / 16, static_cast<unsigned>(t % 16)));
            }
            if (words.bad)
            {
                fail_device_data(pgmio_jam_device_name(*this, j));
                bad = true;
                break;
            }
        }
        if (!bad)
            load_dr(shift.lengths(), shift.buffers());
    }
}

// Adds one column to the array, or leaves it out if each data bit is one. Stored columns are
// grouped in blocks, each with a 64-bit header: the start address, then the number of bits that
// follow. Block count and array total are rewritten after each column, so the buffer is consistent
// between calls.
void PGMIO_JAM::generate_brannow_data(std::uint32_t** data)
{
    const std::uint32_t n = m_n_devices;
    std::vector<std::uint32_t> L(n);
    for (std::uint32_t j = 0; j < n; ++j)
        L[j] = get_register_length(j, static_cast<int>(m_column), 6);
    // Words of a brannow column: 1024 words of two 16-bit halves.
    auto word_bit = [&](std::uint32_t j, std::uint64_t word, unsigned bit, bool* bad) {
        // The column's real word count is looked up here because this method is given no lengths.
        // A missing entry counts as 0 words, so the first read is reported as bad.
        const PGMIO_PCF_MAPPED_DATA* entry = pgmio_jam_mapped_entry(m_pcf_info[j]);
        const std::size_t n_words = (entry && m_column < entry->m_columns.size()) ? entry->m_columns[m_column].data.size() : 0;
        PGMIO_JAM_COLUMN_BITS words{data[j], n_words};
        const bool v = words.bit(word, bit % 32);
        *bad = *bad || words.bad;
        return v;
    };
    bool bad = false;
    bool write = false;
    // The page-1 column is stored even if it is all ones. The product is formed in 64 bits so that
    // it cannot wrap; column 3 matches address 12288. The constructor's default of 0xFFFFFFFF is
    // no multiple of 4096 and matches no column.
    const bool page1 = (m_local_upd_file || m_diff_pof) && std::uint64_t(m_page1_addr) == std::uint64_t(m_column) * 4096;
    for (std::uint32_t i = 0; i < 2048 && !write && !bad; ++i)
    {
        for (std::uint32_t j = 0; j < n && !write && !bad; ++j)
        {
            if (L[j] < 2)
                continue;
            for (std::uint32_t b = 0; b < L[j]; ++b)
            {
                // Each step looks at one half-word: step 5 reads word 2 from bit 16 up. The first
                // zero bit settles that the column must be written and ends the search.
                const bool v = word_bit(j, i / 2, (i % 2) * 16 + b, &bad);
                if (bad || !v || page1)
                {
                    write = !bad;
                    break;
                }
            }
            if (bad)
                fail_device_data(pgmio_jam_device_name(*this, j));
        }
    }
    if (!write)
        return;
    if (brannow_needs_new_block(m_brannow_prev_column))
    {
        m_brannow_header = svf_apl_buffer_index;
        // The header's space is claimed before it is filled, so column data lands behind it. The
        // count in its second half is set once the column has been appended. Column 3 gets the
        // start value 6144.
        svf_apl_buffer_index += 64;
        set_bits(m_column * 2048u, m_brannow_header, 32);
        m_brannow_block_bits = 0;
    }
    PGMIO_JAM_SHIFT shift(n);
    std::uint64_t sum = 0;
    // A verify shift starts with two extra bits per active device, the first 0 and the second 1,
    // ahead of the data.
    const unsigned offset = operation == 3 ? 2 : 0;
    for (std::uint32_t s = 0; s < 2048; ++s)
    {
        for (std::uint32_t j = 0; j < n; ++j)
        {
            if (L[j] < 2)
            {
                shift.reset(j, L[j], false);
                continue;
            }
            const std::uint32_t length = L[j] + offset;
            shift.reset(j, length, false);
            if (offset)
                shift.set(j, 1, true);
            // The offset is taken off again to find the data bit. In a verify shift, s = 5 and l =
            // 4 read word 2, bit 18.
            for (std::uint32_t l = offset; l < length; ++l)
                shift.set(j, l, word_bit(j, s / 2, (l + (s % 2) * 16 - offset) % 32, &bad));
            if (bad)
            {
                fail_device_data(pgmio_jam_device_name(*this, j));
                return;
            }
        }
        load_dr(shift.lengths(), shift.buffers());
        // The sum counts what load_dr appended, including single bits of inactive devices. One
        // 16-bit device and one inactive device of length 1 give 17 bits per program shift, or
        // 34816 for the column; verify adds 2 per shift and gives 38912.
        for (std::uint32_t j = 0; j < n; ++j)
            sum += shift.lengths()[j];
    }
    m_brannow_block_bits += static_cast<std::uint32_t>(sum);
    set_bits(m_brannow_block_bits, m_brannow_header + 32, 32);
    m_brannow_total += static_cast<std::uint32_t>(sum);
    // The total at the start of the array counts shift data only, without the block headers.
    set_bits(m_brannow_total, 0, 32);
    // Updated only for stored columns, so after a skipped column brannow_needs_new_block still
    // sees the last one that is really in the array.
    m_brannow_prev_column = static_cast<std::int32_t>(m_column);
}
