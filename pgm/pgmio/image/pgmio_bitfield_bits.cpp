// Programming images: checksums, user codes, the option register, bit access, the
// internal-configuration block, PR option bits, clamp texts and dumps.
#include "pgmio_bitfield.h"

#include "gfpdb.h"
#include "msg.h"
#include "pgmio_bit_ops.h"
#include "pgmio_bitfield_internal.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_hex_digits.h"
#include "pgmio_image_sources.h"
#include "pgmio_msg.h"
#include "pgmio_options.h"
#include "pgmio_output_file.h"
#include "pgmio_pcf_info_export.h"
#include "suite_file_replace.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include "fio.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>

namespace
{
// Option ids of the constant records that the image reads.
constexpr int PGMIO_OPTION_USER_CODE = 10;
// Records with this id describe one bit each: m_addr is a byte index and m_mask picks the bit. In
// records with option 10, m_addr is a bit offset and m_size the field's width, so the two kinds
// need separate code.
constexpr int PGMIO_OPTION_USER_CODE_BIT = 67;

// Valid bits of the last byte of n_bits bits.
unsigned pgmio_last_byte_mask(std::uint64_t n_bits)
{
    // 13 bits end 5 bits into the second byte, so the mask is (1 << 5) - 1 = 0x1F. A count
    // divisible by 8, such as 16, fills its last byte and gives 0xFF.
    return n_bits % 8 != 0 ? (1u << (n_bits % 8)) - 1 : 0xFFu;
}

int pgmio_family(const ZUR_UROICE* device)
{
    return static_cast<int>(device->get_family_type());
}

int pgmio_user_family(const ZUR_UROICE* device)
{
    return static_cast<int>(device->get_user_family_type());
}

// The device's first constant set; the device, its constant container and its list must
// exist.
const PGMIO_PCF_FILE_INFO* pgmio_first_pcf(const ZUR_UROICE* device)
{
    // The container is checked first because the list is fetched through it.
    if (!pgmio_device_has_pcf_info(*device))
        PGMIO_INTERNAL_ERROR("device->get_pcf_info()!= NULL");
    const std::vector<PGMIO_PCF_FILE_INFO*>* tree_list = pgmio_device_pcf_file_info(*device);
    PGMIO_ASSERT(tree_list != NULL);
    PGMIO_ASSERT(!tree_list->empty());
    return tree_list->front();
}

// Hands out a reference to the constant set's own list, not a copy, so it must not be used after
// that set is gone.
const std::vector<PGMIO_PCF_OPTIONS*>& pgmio_options_of(const PGMIO_PCF_FILE_INFO* pcf)
{
    const std::vector<PGMIO_PCF_OPTIONS*>* option_list = pcf->get_options_list();
    PGMIO_ASSERT(option_list != NULL);
    return *option_list;
}

// Whether the user-family-10 device is a flash of the serial-flash database.
bool pgmio_is_database_flash(const ZUR_UROICE* device)
{
    // Other families leave here, before a database manager is built.
    if (pgmio_user_family(device) != 10)
        return false;
    const GFPDB_QSPI_MGR gfpdb_mgr;
    return gfpdb_mgr.device_exist_in_db(device->get_name(), true) &&
           !gfpdb_mgr.device_is_legacy(device->get_name(), true);
}

// The bit base of the user-code field: 8 x the option-bits address of the first
// configuration-flash record for family 58, else 0.
std::uint64_t pgmio_field_base(const ZUR_UROICE* device, const PGMIO_PCF_FILE_INFO* pcf)
{
    if (pgmio_family(device) != 58)
        return 0;
    const PGMIO_BRANNOW_CONSTANTS* constants = pcf->get_brannow_constants(0xFFFF);
    PGMIO_ASSERT(constants != NULL);
    // m_option_bits_addr counts bytes while field starts count bits. The 8ull makes the product 64
    // bits wide, so a high address cannot overflow: address 0x10000 gives bit 524288.
    return 8ull * constants->m_option_bits_addr;
}

// The start bit of a user-code field, checked to lie inside an image of n_bits bits.
std::uint32_t pgmio_field_start(std::uint64_t base, const PGMIO_PCF_OPTIONS* option, std::uint64_t n_bits)
{
    PGMIO_ASSERT(option->m_addr >= 0);
    const std::uint64_t start = base + static_cast<std::uint64_t>(option->m_addr);
    // A field may end exactly at the image's last bit. The sum is taken in 64 bits, so it cannot
    // wrap and slip past this test.
    if (start + option->m_size > n_bits)
        PGMIO_INTERNAL_ERROR("user-code field inside the image");
    return static_cast<std::uint32_t>(start);
}

// The last `width` bits of a constant set's device bit count, checked against the image.
std::uint32_t pgmio_tail_start(std::uint32_t bit_count, unsigned width, std::uint64_t n_bits)
{
    // The first test keeps the subtraction below from wrapping. With 1000 bits and a width of 32
    // the field starts at bit 968 and covers bits 968 to 999.
    if (bit_count < width || bit_count > n_bits)
        PGMIO_INTERNAL_ERROR("device bit count inside the image");
    return bit_count - width;
}

// The format attribute sits on a separate declaration because GCC rejects it in this position on a
// definition. It lets the compiler check the arguments from the second on against the format
// string.
void pgmio_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void pgmio_trace(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    msg_local_vdebug(PGMIO_MODULE_TAG, 1, format, args);
    va_end(args);
}
}  // namespace

// ===========================================================================
// Checksums
// ===========================================================================

std::uint32_t PGMIO_BITFIELD::compute_checksum(const ZUR_UROICE* device, bool include_all,
                                               std::uint32_t window_start, std::uint32_t window_bits) const
{
    // Owns the untainted copy until the method returns, since bytes may point into it. The work is
    // done on a copy because this method is const and must leave the image as it is.
    std::unique_ptr<PGMIO_BITFIELD> untainted;
    const unsigned char* bytes = get_base_address();
    if (device != nullptr && m_tainted_flag)
    {
        untainted.reset(new PGMIO_BITFIELD(*this));
        pgmio_untaint_image(device, untainted.get());
        bytes = untainted->get_base_address();
    }

    std::uint32_t sum = 0;
    // The length comes from this image even when bytes points into the copy, so untainting must
    // not shorten the data.
    const std::uint64_t n = m_data.size();
    if (n != 0)
    {
        const std::uint64_t start_byte = window_start / 8;
        // For a window at bit 968 of 32 bits, the first byte is 121 and the last is 999 / 8 = 124.
        // A zero width is handled apart, because subtracting 1 would name the byte before the
        // window, or wrap at bit 0.
        const std::uint64_t end_byte =
            window_bits != 0 ? (std::uint64_t(window_start) + window_bits - 1) / 8 : start_byte;
        const std::uint64_t last = n - 1;
        if (end_byte > last)
            PGMIO_INTERNAL_ERROR("end_byte <= i");

        if (include_all)
        {
            // The window plays no part in this sum, though it still had to pass the range check
            // above. The image's last byte is left out here and added, masked, further down.
            sum = pgmio_byte_sum(bytes, last);
        }
        else
        {
            // Bytes below the window and above it count whole; the window's own bytes keep
            // only their bits outside it.
            sum = pgmio_byte_sum(bytes, std::min(start_byte, last));
            // Adds the bytes strictly between the window and the last byte. With 10 bytes and
            // end_byte 4 these are bytes 5 to 8, so 9 - 4 - 1 = 4. Without the test the length
            // would wrap when the window ends in the last byte.
            if (end_byte + 1 < last)
                sum += pgmio_byte_sum(bytes + end_byte + 1, last - end_byte - 1);
            if (window_bits != 0)
            {
                // A window of 7 bits at bit 12 covers bits 12 to 18. low_mask is 0x0F, the bits of
                // byte 1 below it; end_shift is 19 % 8 = 3, so high_mask is 0xF8, the bits of byte
                // 2 above it.
                const unsigned low_mask = (1u << (window_start % 8)) - 1;
                const unsigned end_shift = static_cast<unsigned>((std::uint64_t(window_start) + window_bits) % 8);
                // A shift of 0 means that the window ends on a byte boundary, so its last byte has
                // no bits above it to keep.
                const unsigned high_mask = end_shift != 0 ? (0xFFu << end_shift) & 0xFFu : 0;
                // A window within one byte needs both masks at once. Three bits at bit 10 give
                // 0x03 and 0xE0, which leaves out bits 2 to 4 of byte 1.
                if (start_byte == end_byte)
                {
                    if ((low_mask & high_mask) != 0)
                        PGMIO_INTERNAL_ERROR("(low_mask & high_mask) == 0");
                    // The image's last byte is skipped here and in the branch below, because the
                    // final step decides about it.
                    if (start_byte < last)
                        sum += bytes[start_byte] & (low_mask | high_mask);
                }
                else
                {
                    if (start_byte < last)
                        sum += bytes[start_byte] & low_mask;
                    if (end_byte < last)
                        sum += bytes[end_byte] & high_mask;
                }
            }
        }
        // The last byte: its valid bits, or nothing when the window ends in it.
        if (include_all || end_byte != last)
            sum += bytes[last] & pgmio_last_byte_mask(m_bit_size);
    }

    // The CFF section is added in full whatever the window or include_all says, and even when the
    // main data is empty. Its last byte is masked down to the valid bits, like that of the image.
    if (m_cff_bit_size != 0 && m_cff_data != nullptr)
    {
        const std::uint64_t cff_bytes = pgmio_section_bytes(m_cff_bit_size);
        sum += pgmio_byte_sum(m_cff_data, cff_bytes - 1);
        sum += m_cff_data[cff_bytes - 1] & pgmio_last_byte_mask(m_cff_bit_size);
    }
    return sum;
}

// Sums either the UNVM section or the main image. Where the user code is to be left out, it first
// sums everything and then subtracts the user-code bits, which may be scattered over many bytes.
std::uint32_t PGMIO_BITFIELD::compute_hollerd_checksum(const ZUR_UROICE* device, bool include_all,
                                                       bool use_unvm) const
{
    const unsigned char* bytes = use_unvm ? m_unvm_data : get_base_address();
    const std::uint64_t n_bits = use_unvm ? m_unvm_bit_size : m_bit_size;
    // A missing buffer counts as zero bytes, so an absent UNVM section yields a checksum of 0 and
    // not an error.
    const std::uint64_t n = bytes != nullptr ? pgmio_section_bytes(n_bits) : 0;
    if (n == 0)
        return 0;
    const unsigned last_mask = pgmio_last_byte_mask(n_bits);
    std::uint32_t sum = pgmio_byte_sum(bytes, n - 1) + (bytes[n - 1] & last_mask);
    // The user-code records index the main image, so a UNVM sum is returned whole even when
    // include_all is false.
    if (include_all || use_unvm)
        return sum;

    // Without the user-code bits: the sum over the image with them cleared.
    PGMIO_ASSERT(device != NULL);
    // Masks are merged by byte so that a bit named twice is subtracted once. If byte 5 holds 0xF0
    // and two records carry masks 0x10 and 0x20, the merged mask 0x30 takes 0x30 off the sum.
    std::map<std::uint64_t, unsigned> cleared;
    for (const PGMIO_PCF_OPTIONS* option : pgmio_options_of(pgmio_first_pcf(device)))
    {
        if (option->m_option != PGMIO_OPTION_USER_CODE_BIT)
            continue;
        PGMIO_ASSERT(option->m_size == 1);
        if (option->m_addr < 0 || static_cast<std::uint64_t>(option->m_addr) >= n)
            PGMIO_INTERNAL_ERROR("user-code bit inside the image");
        cleared[static_cast<std::uint64_t>(option->m_addr)] |= option->m_mask;
    }
    // In the last byte, bits beyond the image's end were never added, so they must not be
    // subtracted either.
    for (const auto& [at, mask] : cleared)
        sum -= bytes[at] & mask & (at == n - 1 ? last_mask : 0xFFu);
    return sum;
}

// Takes the excluded window from the user-code record. The result is assigned, not added up, so
// with several such records the last one decides, and with none the checksum is 0.
std::uint32_t PGMIO_BITFIELD::checksum_of_fields(const ZUR_UROICE* device, bool include_all) const
{
    const PGMIO_PCF_FILE_INFO* pcf = pgmio_first_pcf(device);
    const std::uint64_t base = pgmio_field_base(device, pcf);
    std::uint32_t result = 0;
    for (const PGMIO_PCF_OPTIONS* option : pgmio_options_of(pcf))
        if (option->m_option == PGMIO_OPTION_USER_CODE)
            result = compute_checksum(device, include_all, pgmio_field_start(base, option, m_bit_size), option->m_size);
    return result;
}

std::uint32_t PGMIO_BITFIELD::get_checksum(const ZUR_UROICE* device, bool include_all, bool use_unvm) const
{
    PGMIO_ASSERT(device != NULL);
    const bool database_flash = pgmio_is_database_flash(device);
    // This exit comes before the checks of the constant container, so such a device can get an
    // answer without one. A flash found in the database does not take it.
    if (!database_flash && device->get_info() != nullptr && device->get_info()->support_ba_flow)
    {
        pgmio_trace("Temporary hard-coded checksum 0x12345678 for a device whose bitstream the assembler makes");
        return 0x12345678u;
    }
    if (!pgmio_device_has_pcf_info(*device))
        PGMIO_INTERNAL_ERROR("device->get_pcf_info()!= NULL");
    if (!database_flash && !device->get_pcf().empty())
        PGMIO_ASSERT(pgmio_device_pcf_file_info(*device) != NULL);

    // Families differ in where the user code lies, and so in which bits are left out when
    // include_all is false. use_unvm has an effect for families 41 and 57 alone.
    switch (pgmio_user_family(device))
    {
    // These two count the whole image, user code included, whatever include_all says.
    case 10:
    case 21:
        return compute_checksum(device, true, 0, 0);
    case 22:
    case 58:
        return checksum_of_fields(device, include_all);
    // The user code fills the last 32 bits of the device's bit count, or the last 16 in the next
    // group, and forms the window to leave out. The count comes from the constant set and must fit
    // inside the image.
    case 35:
    case 37:
    case 38:
        return compute_checksum(device, include_all,
                                pgmio_tail_start(pgmio_first_pcf(device)->get_device_bit_count(), 32, m_bit_size), 32);
    case 36:
    case 39:
        return compute_checksum(device, include_all,
                                pgmio_tail_start(pgmio_first_pcf(device)->get_device_bit_count(), 16, m_bit_size), 16);
    case 41:
    case 57:
        return compute_hollerd_checksum(device, include_all, use_unvm);
    default:
        return compute_checksum(device, include_all, 0, 0);
    }
}

// ===========================================================================
// User codes
// ===========================================================================

std::uint32_t PGMIO_BITFIELD::get_jtag_user_code(const ZUR_UROICE* device)
{
    PGMIO_ASSERT(device != NULL);
    // The code of this family is not looked up in the image; the stored value is the answer.
    if (pgmio_family(device) == 62)
        return m_jtag_user_code;
    const int user_family = pgmio_user_family(device);
    const unsigned char* bytes = get_base_address();
    std::uint32_t code = 0;
    switch (user_family)
    {
    case 21:
    case 22:
    case 58:
    {
        const PGMIO_PCF_FILE_INFO* pcf = pgmio_first_pcf(device);
        const std::uint64_t base = pgmio_field_base(device, pcf);
        for (const PGMIO_PCF_OPTIONS* option : pgmio_options_of(pcf))
        {
            if (option->m_option != PGMIO_OPTION_USER_CODE)
                continue;
            const std::uint32_t start = pgmio_field_start(base, option, m_bit_size);
            // The zeroed buffer makes a field shorter than 32 bits read with zeros on top, and the
            // cap of 32 keeps a longer one from running past four bytes. The first byte is the
            // lowest: 0x34, 0x12 gives 0x1234.
            std::uint8_t out[4] = {0, 0, 0, 0};
            pgmio_copy_bits(out, 0, bytes, start, std::min<unsigned>(option->m_size, 32));
            code = std::uint32_t(out[0]) | (std::uint32_t(out[1]) << 8) | (std::uint32_t(out[2]) << 16) |
                   (std::uint32_t(out[3]) << 24);
        }
        break;
    }
    case 35:
    case 36:
    case 37:
    case 38:
    case 39:
    {
        // Called for its checks alone; the result is not used, as the field is located from the
        // image's own size.
        pgmio_first_pcf(device);
        const unsigned width = (user_family == 36 || user_family == 39) ? 16 : 32;
        // With the image size passed as both count and limit, the check comes down to the image
        // holding at least width bits.
        const std::uint32_t start = pgmio_tail_start(m_bit_size, width, m_bit_size);
        std::uint8_t out[4] = {0, 0, 0, 0};
        pgmio_copy_bits(out, 0, bytes, start, width);
        code = std::uint32_t(out[0]) | (std::uint32_t(out[1]) << 8) | (std::uint32_t(out[2]) << 16) |
               (std::uint32_t(out[3]) << 24);
        break;
    }
    case 41:
    case 57:
    {
        // Collects the code from 32 one-bit records. Their order in the list sets the bit numbers:
        // the first record is bit 0, so reordering the list changes the code.
        unsigned jtag_uc_bit_count = 0;
        std::uint32_t bits = 0;
        for (const PGMIO_PCF_OPTIONS* option : pgmio_options_of(pgmio_first_pcf(device)))
        {
            if (option->m_option != PGMIO_OPTION_USER_CODE_BIT)
                continue;
            PGMIO_ASSERT(option->m_size == 1);
            if (option->m_addr < 0 || static_cast<std::uint64_t>(option->m_addr) >= m_data.size())
                PGMIO_INTERNAL_ERROR("user-code bit inside the image");
            // The limit avoids a shift by 32 or more, which is undefined. The counter still runs
            // on, so that surplus records fail the count check after the loop.
            if (jtag_uc_bit_count < 32 && (bytes[option->m_addr] & option->m_mask) != 0)
                bits |= 1u << jtag_uc_bit_count;
            ++jtag_uc_bit_count;
        }
        PGMIO_ASSERT(jtag_uc_bit_count == 32);
        // The image holds the code inverted. With all 32 bits clear the code is 0xFFFFFFFF; with
        // just the first one set it is 0xFFFFFFFE.
        code = ~bits;
        break;
    }
    default:
        // The constants must exist for these families too, although the stored code is returned
        // without reading them.
        pgmio_first_pcf(device);
        return m_jtag_user_code;
    }
    // Keeps the code just read in the object, which is why this getter is not const. The text dump
    // prints this stored value and does not read the image for it.
    m_jtag_user_code = code;
    return code;
}

// Makes the checksum of the image its user code. Where the code has a place at the end of the
// device's bits it is written there as well; for other families just the stored value changes.
void PGMIO_BITFIELD::set_auto_usercode(const ZUR_UROICE* device)
{
    PGMIO_ASSERT(device != NULL);
    const std::uint32_t bit_count = pgmio_first_pcf(device)->get_device_bit_count();
    const int family = pgmio_family(device);
    unsigned width = 0;
    if (family == 35 || family == 37 || family == 38)
        width = 32;
    else if (family == 36 || family == 39)
        width = 16;
    if (width == 0)
    {
        m_jtag_user_code = compute_checksum(device, false, 0, 0);
        return;
    }
    const std::uint32_t start = pgmio_tail_start(bit_count, width, m_bit_size);
    // The sum leaves out the field about to be overwritten, so the old code in it does not affect
    // the new one.
    const std::uint32_t checksum = compute_checksum(device, false, start, width);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(checksum), static_cast<std::uint8_t>(checksum >> 8),
                                   static_cast<std::uint8_t>(checksum >> 16), static_cast<std::uint8_t>(checksum >> 24)};
    // The bytes are laid out lowest first, as the getter reads them. With a width of 16 the image
    // receives the low half: checksum 0x00012345 is written as 0x2345.
    pgmio_copy_bits(m_data.data(), start, bytes, 0, width);
    m_jtag_user_code = checksum;
}

// ===========================================================================
// Option register
// ===========================================================================

std::uint32_t PGMIO_BITFIELD::get_option_reg() const
{
    // Without a register array the plain stored value stands in. Otherwise the first four bytes
    // are joined, lowest first, so a longer register shows just its first 32 bits here.
    if (m_option_reg_bit_size == 0 || m_option_reg_array == nullptr)
        return m_option_reg_value;
    const unsigned char* r = m_option_reg_array;
    return std::uint32_t(r[0]) | (std::uint32_t(r[1]) << 8) | (std::uint32_t(r[2]) << 16) |
           (std::uint32_t(r[3]) << 24);
}

// Sets the first four bytes of the register: the low n_low_bytes come from value and the rest
// become 0xFF. Any bytes after those four keep their contents.
void PGMIO_BITFIELD::write_option_reg(std::uint32_t bits, std::uint32_t value, unsigned n_low_bytes)
{
    // The register can grow here but not shrink. Both buffers are dropped when it grows, because
    // the old ones may be too short, and they are set to null so that the steps below supply new
    // ones.
    if (m_option_reg_bit_size < bits)
    {
        m_option_reg_bit_size = bits;
        delete[] m_option_reg_array;
        delete[] m_option_reg_shadow;
        m_option_reg_array = nullptr;
        m_option_reg_shadow = nullptr;
    }
    ensure_option_reg_storage();
    // Creates whichever buffer is still null, zero-filled, and records its length. At least four
    // bytes are taken even for a 16-bit register, since the loop below writes four and the getter
    // reads four.
    for (const auto& [buffer, have] : {std::pair{&m_option_reg_array, &m_option_reg_n_bytes},
                                       std::pair{&m_option_reg_shadow, &m_option_reg_shadow_n_bytes}})
        if (*buffer == nullptr)
        {
            *have = std::max<std::uint64_t>(pgmio_section_bytes(m_option_reg_bit_size), 4);
            *buffer = new unsigned char[*have]();
        }
    // A 16-bit write of 0x1234 leaves 34 12 FF FF, which reads back as 0xFFFF1234.
    for (unsigned i = 0; i < 4; ++i)
        m_option_reg_array[i] = i < n_low_bytes ? static_cast<unsigned char>(value >> (8 * i)) : 0xFF;
}

void PGMIO_BITFIELD::set_option_reg(unsigned short value)
{
    write_option_reg(16, value, 2);
}

void PGMIO_BITFIELD::set_option_reg(unsigned long value)
{
    // Where unsigned long has 64 bits, the upper half is dropped.
    write_option_reg(32, static_cast<std::uint32_t>(value), 4);
}

// ===========================================================================
// Bit copies
// ===========================================================================

void PGMIO_BITFIELD::read_bitstream_by_location(unsigned char* dest, const unsigned char* source,
                                                unsigned long position, unsigned long n_bits)
{
    PGMIO_ASSERT(dest != NULL);
    PGMIO_ASSERT(source != NULL);
    // Bits are taken from the given position and packed into dest from bit 0 on. No length is
    // passed, so the caller must make sure that both buffers are big enough.
    pgmio_copy_bits_any(dest, 0, source, position, n_bits);
}

// The mirror of the read: source is used from its bit 0 and the position applies to dest.
void PGMIO_BITFIELD::write_bitstream_by_location(unsigned char* dest, const unsigned char* source,
                                                 unsigned long position, unsigned long n_bits)
{
    PGMIO_ASSERT(dest != NULL);
    PGMIO_ASSERT(source != NULL);
    pgmio_copy_bits_any(dest, position, source, 0, n_bits);
}

// Sets the whole of *dest to 0 or 1. Bits count from the lowest of each byte, so position 13 is
// bit 5 of byte 1.
void PGMIO_BITFIELD::read_single_bit_by_location(unsigned char* dest, const unsigned char* source,
                                                 unsigned long position)
{
    PGMIO_ASSERT(dest != NULL);
    PGMIO_ASSERT(source != NULL);
    *dest = static_cast<unsigned char>((source[position / 8] >> (position % 8)) & 1u);
}

// Looks at the lowest bit of *source alone, and leaves the other seven bits of the target byte as
// they were.
void PGMIO_BITFIELD::write_single_bit_by_location(unsigned char* dest, const unsigned char* source,
                                                  unsigned long position)
{
    PGMIO_ASSERT(dest != NULL);
    PGMIO_ASSERT(source != NULL);
    const unsigned bit = 1u << (position % 8);
    dest[position / 8] = static_cast<unsigned char>((*source & 1u) ? (dest[position / 8] | bit)
                                                                    : (dest[position / 8] & ~bit));
}

// ===========================================================================
// Internal-configuration block
// ===========================================================================

namespace
{
struct PGMIO_ICB_FIELD
{
    unsigned position;
    unsigned n_bits;
};
// Together with the flags below these fill bits 0 to 50 of the 64-bit block without gaps or
// overlap: the fallback address, for one, takes bits 27 to 50. Moving a field would make blocks
// already written read back wrongly.
constexpr PGMIO_ICB_FIELD ICB_POR{0, 2}, ICB_WATCHDOG_VALUE{14, 12}, ICB_FALLBACK_ADDRESS{27, 24};

// The one-bit fields of the block, with their record members.
struct PGMIO_ICB_FLAG
{
    unsigned position;
    // A pointer to member lets one loop copy each flag between the block and the record.
    bool DSET_QX_DEV_OPTIONS_INFO::*member;
};
// Writer and reader both walk this table, so a flag added here is handled in both directions. Its
// position must not collide with the wider fields above.
const PGMIO_ICB_FLAG s_icb_flags[] = {
    {2, &DSET_QX_DEV_OPTIONS_INFO::m_io_pullup},
    {3, &DSET_QX_DEV_OPTIONS_INFO::m_spi_io_pullup},
    {4, &DSET_QX_DEV_OPTIONS_INFO::m_not_config_from_cfm0_only},
    {5, &DSET_QX_DEV_OPTIONS_INFO::m_isp_source},
    {6, &DSET_QX_DEV_OPTIONS_INFO::m_secured_jtag},
    {7, &DSET_QX_DEV_OPTIONS_INFO::m_verify_protect},
    {8, &DSET_QX_DEV_OPTIONS_INFO::m_epof},
    {9, &DSET_QX_DEV_OPTIONS_INFO::m_spi},
    {10, &DSET_QX_DEV_OPTIONS_INFO::m_use_ssmclk},
    {11, &DSET_QX_DEV_OPTIONS_INFO::m_enable_test},
    {12, &DSET_QX_DEV_OPTIONS_INFO::m_disable_test},
    {13, &DSET_QX_DEV_OPTIONS_INFO::m_watchdog_enabled},
    {26, &DSET_QX_DEV_OPTIONS_INFO::m_fallback_address_enabled},
};

// The value is split by shifts, so the layout does not depend on the host's byte order. Bits
// beyond the field's width are lost: 0x1ABC in the 12-bit watchdog field is stored as 0xABC.
void pgmio_icb_write(unsigned char* icb, PGMIO_ICB_FIELD field, std::uint32_t value)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    PGMIO_BITFIELD::write_bitstream_by_location(icb, bytes, field.position, field.n_bits);
}

std::uint32_t pgmio_icb_read(const unsigned char* icb, PGMIO_ICB_FIELD field)
{
    // The zeros matter: a field narrower than 32 bits fills just the low part, and the rest goes
    // into the result as it stands.
    unsigned char bytes[4] = {0, 0, 0, 0};
    PGMIO_BITFIELD::read_bitstream_by_location(bytes, icb, field.position, field.n_bits);
    return std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) | (std::uint32_t(bytes[2]) << 16) |
           (std::uint32_t(bytes[3]) << 24);
}

void pgmio_icb_trace(const char* title, const unsigned char* icb)
{
    // The loop reads eight bytes unconditionally, so a block must hold at least that many.
    pgmio_trace("%s", title);
    for (int i = 0; i < 8; ++i)
        pgmio_trace("index[%d] = 0x%02x", i, icb[i]);
}
}  // namespace

void PGMIO_BITFIELD::write_qx_icb_data_for_sof(const DSET_QX_DEV_OPTIONS_INFO* internal_configuration_option)
{
    PGMIO_ASSERT(internal_configuration_option != NULL);
    // Zero-filled, so bits 51 to 63, which have no field, stay 0.
    unsigned char* icb = new unsigned char[8]();
    pgmio_icb_write(icb, ICB_POR, internal_configuration_option->m_por);
    pgmio_icb_write(icb, ICB_WATCHDOG_VALUE, internal_configuration_option->m_watchdog_value);
    pgmio_icb_write(icb, ICB_FALLBACK_ADDRESS, internal_configuration_option->m_fallback_address);
    for (const PGMIO_ICB_FLAG& flag : s_icb_flags)
    {
        const unsigned char bit = internal_configuration_option->*flag.member ? 1 : 0;
        write_single_bit_by_location(icb, &bit, flag.position);
    }
    pgmio_icb_trace("Dump icb_data - write", icb);
    // The old block is freed once the new one is complete. The object owns the block and must
    // release it with delete[].
    delete[] m_icb_data;
    m_icb_data = icb;
    m_icb_data_bit_size = 64;
}

void PGMIO_BITFIELD::read_qx_icb_data_for_sof(DSET_QX_DEV_OPTIONS_INFO* internal_configuration_option) const
{
    PGMIO_ASSERT(internal_configuration_option != NULL);
    const unsigned char* icb_data = m_icb_data;
    PGMIO_ASSERT(icb_data != NULL);
    // The trace below reads eight bytes, and the highest field ends at bit 50, so a shorter block
    // is refused before it is touched.
    PGMIO_ASSERT(m_icb_data_bit_size >= 64);
    pgmio_icb_trace("Dump icb_data - read", icb_data);
    internal_configuration_option->m_por = pgmio_icb_read(icb_data, ICB_POR);
    internal_configuration_option->m_watchdog_value = pgmio_icb_read(icb_data, ICB_WATCHDOG_VALUE);
    internal_configuration_option->m_fallback_address = pgmio_icb_read(icb_data, ICB_FALLBACK_ADDRESS);
    for (const PGMIO_ICB_FLAG& flag : s_icb_flags)
    {
        unsigned char bit = 0;
        read_single_bit_by_location(&bit, icb_data, flag.position);
        internal_configuration_option->*flag.member = bit != 0;
    }
}

// ===========================================================================
// PR option bits
// ===========================================================================

void PGMIO_BITFIELD::write_pr_options_bits_for_sof(const ZUR_UROICE* device)
{
    PGMIO_ASSERT(device != NULL);
    const int user_family = pgmio_user_family(device);
    // The other families are left unchanged, and for them the register array need not exist.
    if (user_family != 8 && user_family != 9 && user_family != 18 && user_family != 51)
        return;
    // The defaults are written into an existing register, so its storage must have been set up
    // before this call.
    PGMIO_ASSERT(m_option_reg_array != NULL);
    for (const PGMIO_PCF_OPTIONS* option : pgmio_options_of(pgmio_first_pcf(device)))
    {
        const int id = option->m_option;
        if (!((id >= 133 && id <= 139) || (id >= 151 && id <= 155)))
            continue;
        // Checked before the bit loop, which would otherwise read past the default data. An option
        // of size 0 may come without any data.
        if (option->m_size > option->m_n_default_data_bits || (option->m_size != 0 && option->m_default_data == nullptr))
            PGMIO_INTERNAL_ERROR("option default inside its data");
        for (unsigned i = 0; i < option->m_size; ++i)
        {
            // The target is m_position, a bit number in the register, and not the record's m_addr.
            // The 64-bit sum cannot wrap.
            const std::uint64_t start_index = std::uint64_t(option->m_position) + i;
            if (start_index > m_option_reg_bit_size)
                PGMIO_INTERNAL_ERROR("start_index <= m_option_reg_bit_size");
            // A bit at the register's size lies outside it.
            if (start_index == m_option_reg_bit_size || start_index >= m_option_reg_n_bytes * 8)
                continue;
            // The defaults are packed lowest bit first: bit 10 is bit 2 of byte 1.
            const unsigned char bit = static_cast<unsigned char>((option->m_default_data[i / 8] >> (i % 8)) & 1u);
            write_single_bit_by_location(m_option_reg_array, &bit, static_cast<unsigned long>(start_index));
        }
    }
}

// ===========================================================================
// Texts
// ===========================================================================

std::string PGMIO_BITFIELD::get_project_hash_string() const
{
    // Room for the prefix and two digits a byte is made at once, so the loop can write in place.
    // Bytes 0x0A and 0xFF give "0x0aff"; an empty hash gives just "0x".
    std::string text(2 + 2 * m_project_hash.size(), '\0');
    text[0] = '0';
    text[1] = 'x';
    for (std::size_t i = 0; i < m_project_hash.size(); ++i)
        PGMIO_HEX_DIGIT_PAIRS_LOWER.put(&text[2 + 2 * i], static_cast<unsigned char>(m_project_hash[i]));
    return text;
}

// Replaces the stored entries with the parts between semicolons. "a;;b;" gives "a", an empty entry
// and "b": an empty part in the middle is kept, but a final semicolon adds no entry.
void PGMIO_BITFIELD::set_clamp_vector(std::string* clamp_string)
{
    PGMIO_ASSERT(clamp_string != NULL);
    m_clamp_vector.clear();
    std::size_t from = 0;
    while (from < clamp_string->size())
    {
        const std::size_t at = clamp_string->find(';', from);
        if (at == std::string::npos)
        {
            m_clamp_vector.push_back(clamp_string->substr(from));
            break;
        }
        m_clamp_vector.push_back(clamp_string->substr(from, at - from));
        from = at + 1;
    }
    // The caller's string is used up by the call. Callers that still need their text can use the
    // overload below.
    clamp_string->clear();
}

void PGMIO_BITFIELD::set_clamp_vector(const std::string& clamp_text)
{
    // The split empties its argument, so it is given a copy and the caller's text survives.
    std::string text = clamp_text;
    set_clamp_vector(&text);
}

std::string PGMIO_BITFIELD::format_clamp_tag_string(const std::string& pin_name, const std::string& user_name,
                                                    char setting, bool locked)
{
    // The text has four comma-separated parts in every case. Pin A1 with user name clk, no setting
    // and no lock gives "A1,clk,,0", so the position of the lock digit among the parts stays the
    // same.
    std::string text = pin_name + "," + user_name + ",";
    if (setting != '\0')
        text += setting;
    text += ",";
    text += locked ? "1" : "0";
    return text;
}

// ===========================================================================
// Dumps
// ===========================================================================

namespace
{
void pgmio_dump_bytes(std::ostream& out, const unsigned char* data, std::uint64_t n)
{
    out << "\tbyte address\tb7 b6 b5 b4 b3 b2 b1 b0\n";
    out << "\t____________\t_______________________\n\n";
    // A line a byte: a tab, the byte's index (32 bits) right-aligned in eight columns, a tab, its
    // two lower-case digits; written a block of lines at a time.
    constexpr std::size_t DUMP_LINE_ROOM = 1 + 10 + 1 + 2 + 1;
    // Lines are gathered in 64 KiB and written in blocks, which saves a stream call for each byte
    // of a large image.
    std::string block(64 * 1024, '\0');
    std::size_t used = 0;
    for (std::uint64_t i = 0; i < n; ++i)
    {
        // The room covers the longest possible line, one with a ten-digit index, so the writes
        // below need no checks of their own.
        if (block.size() - used < DUMP_LINE_ROOM)
        {
            out.write(block.data(), std::streamsize(used));
            used = 0;
        }
        char* at = block.data() + used;
        *at++ = '\t';
        char decimal[10];
        unsigned n_digits = 0;
        // Digits come out lowest first and are copied back in reverse: 407 is collected as 7, 0,
        // 4. The test on n_digits makes index 0 print one digit instead of none.
        for (unsigned index = static_cast<unsigned>(i); n_digits == 0 || index != 0; index /= 10)
            decimal[n_digits++] = static_cast<char>('0' + index % 10);
        // 407 gets five spaces in front. An index of more than eight digits gets none and widens
        // its line.
        for (unsigned pad = n_digits; pad < 8; ++pad)
            *at++ = ' ';
        while (n_digits > 0)
            *at++ = decimal[--n_digits];
        *at++ = '\t';
        PGMIO_HEX_DIGIT_PAIRS_LOWER.put(at, data[i]);
        at[2] = '\n';
        // Counts the two hex digits and the line break, which were written without moving the
        // pointer.
        used = std::size_t(at + 3 - block.data());
    }
    // Writes out the last, partly filled block; with no data this writes zero characters.
    out.write(block.data(), std::streamsize(used));
}
}  // namespace

void PGMIO_BITFIELD::dump(std::ostream& out, const ZUR_UROICE* device, bool with_data) const
{
    if (device != nullptr)
        out << "Device: " << device->get_name() << "\n";
    out << "Creator: " << m_read_file_creator << "\n";
    out << "Comment: " << m_comment << "\n";
    // A register of up to 32 bits is printed as one number. For a longer one the summary gives its
    // bit count, and its bytes follow in the data part. The stream is set back to decimal because
    // std::hex would stay on for the numbers that follow.
    if (m_option_reg_bit_size <= 32)
        out << "Option Register: 0x" << std::hex << get_option_reg() << std::dec << "\n";
    // Prints the stored code, which is as recent as the last call that read or set it.
    out << "JTAG User Code: 0x" << std::hex << m_jtag_user_code << std::dec << "\n";
    out << "Security: " << m_security << "\n";
    out << "POF ID: " << m_pof_id << "\n";
    out << "Bits: " << m_bit_size << "\n";
    out << "CFF Bits: " << m_cff_bit_size << "\n";
    out << "UNVM Bits: " << m_unvm_bit_size << "\n";
    if (m_option_reg_bit_size > 32)
        out << "Option Register Bits: " << m_option_reg_bit_size << "\n";
    out << "Remote Update: " << (m_remote_update ? "ON" : "OFF") << "\n";
    out << "Local Update: " << (m_local_update ? "ON" : "OFF") << "\n";
    if (!m_clamp_vector.empty())
    {
        out << "ISP Clamp: ";
        for (const std::string& entry : m_clamp_vector)
            out << entry << ";\n\t\t";
    }
    if (m_sld_tag_data != nullptr && m_sld_tag_size != 0)
    {
        out << "SLD characters: " << m_sld_tag_size;
        for (std::uint32_t i = 0; i < m_sld_tag_size; ++i)
        {
            out << static_cast<char>(m_sld_tag_data[i]);
            if (i != 0 && i % 32 == 0)
                out << "\n";
        }
        out << "\n";
    }
    // Without data the dump ends after the summary; everything below lists raw bytes.
    if (!with_data)
        return;
    pgmio_dump_bytes(out, m_data.data(), m_data.size());
    if (m_cff_data != nullptr && m_cff_bit_size != 0)
    {
        out << "\tCFF\n";
        pgmio_dump_bytes(out, m_cff_data, pgmio_section_bytes(m_cff_bit_size));
    }
    if (m_unvm_data != nullptr && m_unvm_bit_size != 0)
    {
        out << "\tUNVM\n";
        pgmio_dump_bytes(out, m_unvm_data, pgmio_section_bytes(m_unvm_bit_size));
    }
    if (m_option_reg_bit_size > 32 && m_option_reg_array != nullptr)
    {
        out << "\tOption Register\n";
        // The buffer's length and the register's bit size are kept separately, so the smaller of
        // the two limits the read.
        pgmio_dump_bytes(out, m_option_reg_array,
                         std::min(pgmio_section_bytes(m_option_reg_bit_size), m_option_reg_n_bytes));
    }
    // With several flashes just the first entry of the list is dumped; otherwise it is the single
    // attached one. Either may be null.
    const PGMIO_SEC_BITFIELD* sec = m_multiple_flash ? get_sec_bitfield_list_element(0) : m_sec_bitfield;
    if (sec != nullptr && sec->get_bit_size() != 0)
    {
        out << "\tSEC BITFIELD DATA\n";
        pgmio_dump_bytes(out, sec->get_base_address(), sec->get_byte_size());
    }
}

// Writes the same text to a file. The name is changed on a copy of the path, so the caller's path
// stays as it was.
bool PGMIO_BITFIELD::dump(const FIO_PATH& path, const ZUR_UROICE* device, bool with_data) const
{
    FIO_PATH target = path;
    target.set_extension("poftxt");
    // The whole text is built in memory first, so the file is replaced in one call with finished
    // contents.
    std::ostringstream text;
    dump(text, device, with_data);
    const std::string bytes = text.str();
    std::string refused;
    // On failure, refused goes into the message together with the target's name. The error is
    // posted here, so a caller that gets false need not report it again.
    if (pgmio_replace_file(target.fullpath(), bytes.data(), bytes.size(), {}, &refused))
        return true;
    std::unique_ptr<MSG_E> message(msg_EPGMIO_FILE_IO_ERROR(pgmio_file_in_message(target.fullpath(), refused)));
    message->post();
    return false;
}
