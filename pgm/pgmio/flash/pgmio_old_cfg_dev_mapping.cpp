// Legacy configuration devices: the first page cut into per-device slices, each behind an
// option register built from the device's option records, and the user code of each image.
#include "pgmio_old_cfg_dev_mapping.h"

#include "cfg.h"
#include "msg.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf.h"
#include "pgmio_ccf_precheck_internal.h"
#include "pgmio_flash_mapping_internal.h"
#include "pgmio_msg.h"
#include "pgmio_options.h"
#include "pgmio_pcf_info_export.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
// Set by create_flash_image before each register is built: the mirrored count of used bits for the
// first device, all ones for the later ones.
constexpr PGMIO_PCF_OPTIONS_ENUM BIT_COUNT_OPTION = PGMIO_PCF_OPTIONS_ENUM(9);
// One register field with two uses: build_option_bits writes the counter there, and
// write_usercode_checksum replaces it with the image's checksum when the automatic user code is
// on.
constexpr PGMIO_PCF_OPTIONS_ENUM COUNTER_OPTION = PGMIO_PCF_OPTIONS_ENUM(10);
constexpr PGMIO_PCF_OPTIONS_ENUM LOW_VOLTAGE_OPTION = PGMIO_PCF_OPTIONS_ENUM(15);
// Devices of these die types keep 4 bits of their last byte for a flag of their own.
constexpr int DIE_WITH_TAIL_FLAG = 292;
// This die type also refuses a page that needs more than one device.
constexpr int DIE_SINGLE_WITH_TAIL_FLAG = 293;
// First register bit cleared by the reserved option value, and the value bits it uses.
constexpr std::uint32_t RESERVED_OPTION_FIRST_BIT = 79;
// Together with the first bit this covers register bits 79 to 95.
constexpr unsigned RESERVED_OPTION_BITS = 17;

// Bits count from the lowest bit of byte 0, so bit 79 is the top bit of byte 9. There is no range
// check here; build_option_bits checks its records with record_fits beforehand.
void set_register_bit(std::vector<unsigned char>& reg, std::uint64_t bit, bool value)
{
    const unsigned char mask = static_cast<unsigned char>(1u << (bit % 8));
    if (value)
        reg[bit / 8] |= mask;
    else
        reg[bit / 8] &= static_cast<unsigned char>(~mask);
}

bool value_bit(const unsigned char* data, unsigned n_bits, unsigned i)
{
    // Null data and bits past the end read as 0, so a value shorter than its field is extended
    // with zeros.
    return data != nullptr && i < n_bits && ((data[i / 8] >> (i % 8)) & 1) != 0;
}

// The register bits a record writes must lie inside the register.
bool record_fits(const PGMIO_PCF_OPTIONS& record, std::uint32_t register_bits)
{
    // Must come before the cast, which would turn a negative address into a huge one.
    if (record.m_addr < 0)
        return false;
    const std::uint64_t addr = std::uint64_t(record.m_addr);
    switch (static_cast<int>(record.m_option))
    {
    // Kind 1 changes a whole byte, so only that byte has to exist: a 20-bit register has 3 bytes,
    // and address 23 is still accepted. Kinds 171 and 172 write a single bit and ignore m_size.
    case 1: return addr / 8 < (std::uint64_t(register_bits) + 7) / 8;
    case 171:
    case 172: return addr < register_bits;
    default: return addr + record.m_size <= register_bits;
    }
}

// The option value of a record: the setup's value when it has one, else the record's default.
std::vector<unsigned char> option_value(const PGMIO_PCF_OPTIONS& record, const PGMIO_FILE_OPTIONS& options)
{
    std::vector<unsigned char> value((record.m_size + 7u) / 8u, 0);
    // This setting overrides both the setup's value and the record's default. Filling whole bytes
    // may set bits past m_size, which the caller does not read.
    if (static_cast<int>(record.m_option) == 3 && cfg_is_on("force_zpd_no_error", false))
    {
        std::fill(value.begin(), value.end(), 0xFF);
        return value;
    }
    const PGMIO_OPTION given = options.get_option_value(record.m_option);
    // The setup counts as having a value only if the returned option carries the requested number
    // and holds at least one bit. Longer values are cut to m_size.
    if (given.get_option() == record.m_option && given.n_bits() > 0)
    {
        const unsigned char* bits = given;
        for (unsigned i = 0; i < record.m_size; ++i)
            if (value_bit(bits, given.n_bits(), i))
                value[i / 8] |= static_cast<unsigned char>(1u << (i % 8));
        return value;
    }
    // A default as wide as the field is copied bit for bit. One of another width acts as a switch:
    // a non-zero first byte sets the whole field, so a 1-bit default of 1 gives an 8-bit field
    // 0xFF, and anything else leaves it 0.
    if (record.m_n_default_data_bits == record.m_size)
    {
        for (unsigned i = 0; i < record.m_size; ++i)
            if (value_bit(record.m_default_data, record.m_n_default_data_bits, i))
                value[i / 8] |= static_cast<unsigned char>(1u << (i % 8));
    }
    else if (record.m_default_data != nullptr && record.m_n_default_data_bits > 0 && record.m_default_data[0] != 0)
        std::fill(value.begin(), value.end(), 0xFF);
    return value;
}

// Bit k of the low 25 bits goes to bit 24 - k; higher bits are dropped.
std::uint32_t mirror_25(std::uint32_t value)
{
    // For example, 1 becomes 0x1000000 and 3 becomes 0x1800000.
    std::uint32_t mirrored = 0;
    for (unsigned k = 0; k < 25; ++k)
        if ((value >> k) & 1u)
            mirrored |= 1u << (24 - k);
    return mirrored;
}

// Only posts the message; callers must still return their own failure value.
void old_cfg_dev_mapping_post_unsupported(const std::string& device_name)
{
    std::unique_ptr<MSG_E> message(msg_EPGMIO_UNSUPPORTED_DEVICE(device_name));
    message->post();
}
}  // namespace

PGMIO_OLD_CFG_DEV_MAPPING::PGMIO_OLD_CFG_DEV_MAPPING(const PGMIO_PCF_FILE_INFO* pcf) : PGMIO_FLASH_MAPPING(pcf) {}

PGMIO_OLD_CFG_DEV_MAPPING::~PGMIO_OLD_CFG_DEV_MAPPING() = default;

// Builds the register for one device, leaves it in the option data and returns its length in bits.
// Zero means there are no records, a record does not fit, or the register has no bits; only a
// record that does not fit posts a message. The caller sets BIT_COUNT_OPTION beforehand and copies
// the result out before building the next device's register.
std::uint32_t PGMIO_OLD_CFG_DEV_MAPPING::build_option_bits(PGMIO_CCF* setup, bool first_device, std::uint32_t counter,
                                                           std::uint32_t start_address)
{
    const std::vector<PGMIO_PCF_OPTIONS*>* records = get_pcf_file_info()->get_options_list();
    if (records == nullptr || records->empty())
        return 0;
    PGMIO_FILE_OPTIONS* options = setup->get_file_options();
    PGMIO_ASSERT(options != NULL);
    const std::uint32_t n_bits = get_pcf_file_info()->get_size_of_option_register();
    // All records are checked before any is applied, because the writes below index the register
    // without bounds checks.
    for (const PGMIO_PCF_OPTIONS* record : *records)
        if (record != nullptr && !record_fits(*record, n_bits))
        {
            old_cfg_dev_mapping_post_unsupported(options->get_configuration_eprom());
            return 0;
        }
    if (n_bits == 0)
        return 0;

    // Bits that no record writes keep this base: zeros for the first device, ones for later
    // devices, apart from byte 3.
    std::vector<unsigned char> reg((n_bits + 7) / 8, first_device ? 0x00 : 0xFF);
    if (!first_device && reg.size() > 3)
        reg[3] = 0x01;

    // Records apply in list order, so where two of them write the same bit, the later one decides.
    // Kind 1 is the exception, as it only sets bits and never clears them.
    for (const PGMIO_PCF_OPTIONS* record : *records)
    {
        if (record == nullptr)
            continue;
        const std::uint32_t addr = std::uint32_t(record->m_addr);
        const int kind = static_cast<int>(record->m_option);
        if (kind == 1)
        {
            // Only bits 1 and 2 of the addressed byte are affected, and the low three bits of the
            // address are ignored. On a later device, byte 3 starts as 0x01, so mode 3 makes it
            // 0x07.
            switch (static_cast<int>(options->get_mode()))
            {
            case 0: break;
            case 1: reg[addr / 8] |= 0x04; break;
            case 2: reg[addr / 8] |= 0x02; break;
            case 3:
            case 6:
            case 10: reg[addr / 8] |= 0x06; break;
            default: PGMIO_INTERNAL_ERROR("illegal mode");
            }
        }
        else if (kind == 10)
        {
            // The counter goes in lowest bit first. Field bits from 32 upwards are cleared, and
            // the test on i also prevents a shift by the full width of the counter, which would be
            // undefined.
            for (unsigned i = 0; i < record->m_size; ++i)
                set_register_bit(reg, std::uint64_t(addr) + i, i < 32 && ((counter >> i) & 1u) != 0);
        }
        else if ((kind >= 2 && kind <= 9) || (kind >= 11 && kind <= 36))
        {
            // The register bit becomes 1 where the value bit equals the polarity: a true polarity
            // stores the value as it is, a false one inverts it, so 0101 is written as 1010.
            const std::vector<unsigned char> value = option_value(*record, *options);
            for (unsigned i = 0; i < record->m_size; ++i)
                set_register_bit(reg, std::uint64_t(addr) + i,
                                 value_bit(value.data(), record->m_size, i) == record->m_polarity);
        }
        else if (kind == 171)
            set_register_bit(reg, addr, false);
        else if (kind == 172)
            set_register_bit(reg, addr, !cfg_is_on("PGM_OVERWRITE_BRANNOW_CLK_DIV", false));
        else
            PGMIO_INTERNAL_ERROR("Illegal option bit");
    }

    // Runs after the records and so overrides them. Each 1 in the value clears a register bit: 5
    // clears bits 79 and 81. Values of 0 or below change nothing, and bits beyond the register are
    // skipped.
    if (cfg_is_on("BRANNOW_HACK_RESERVED_OPTION", false))
    {
        const int reserved = cfg_get_int_value("BRANNOW_RESERVED_OPTION_VALUE", 0);
        for (unsigned k = 0; reserved > 0 && k < RESERVED_OPTION_BITS; ++k)
            if (((unsigned(reserved) >> k) & 1u) != 0 && RESERVED_OPTION_FIRST_BIT + k < n_bits)
                set_register_bit(reg, RESERVED_OPTION_FIRST_BIT + k, false);
    }

    set_option_data(start_address, reg.data(), n_bits, "OPTION_BITS");
    get_option_data()->set_name("OPTION BITS");
    return n_bits;
}

// Computes the checksum of an image and stores it in the counter field, so the register, data and
// tail flag must already be in place. Without a counter record the image is left unchanged.
void PGMIO_OLD_CFG_DEV_MAPPING::write_usercode_checksum(PGMIO_BITFIELD* image)
{
    if (image == nullptr)
        PGMIO_INTERNAL_ERROR("bitfield != NULL");
    const std::uint64_t option_start = get_option_data() != nullptr ? get_option_data()->get_start_address() : 0;
    const std::vector<PGMIO_PCF_OPTIONS*>* records = get_pcf_file_info()->get_options_list();
    if (records == nullptr)
        return;
    const PGMIO_PCF_OPTIONS* field = nullptr;
    // The first matching record decides; later ones are ignored.
    for (const PGMIO_PCF_OPTIONS* record : *records)
        if (record != nullptr && record->m_option == COUNTER_OPTION)
        {
            field = record;
            break;
        }
    if (field == nullptr)
        return;
    // The checksum is stored as whole bytes, so the field must start and end on byte boundaries.
    PGMIO_ASSERT((field->m_addr % 8) == 0);
    PGMIO_ASSERT((field->m_size % 8) == 0);
    PGMIO_ASSERT(field->m_addr >= 0);
    // The option start is in bytes and the record address in bits: a start of 4 and an address of
    // 16 give bit 48, which is byte 6.
    const std::uint64_t first_bit = option_start * 8 + std::uint64_t(field->m_addr);
    PGMIO_ASSERT(first_bit + field->m_size <= image->get_bit_size());
    const std::uint32_t checksum =
        image->compute_checksum(nullptr, false, std::uint32_t(first_bit), field->m_size);
    unsigned char* data = image->get_base_address();
    // Stored low byte first. The shift wraps at 32, so a field longer than 4 bytes repeats the
    // checksum: 0x11223344 gives 44 33 22 11 44 and so on.
    for (unsigned j = 0; j < field->m_size / 8u; ++j)
        data[first_bit / 8 + j] = static_cast<unsigned char>(checksum >> ((8 * j) % 32));
}

// Cuts the page into one image per device, each made of option register, data slice and optional
// tail flag. On success the caller owns the images appended to pof_bitfields; on a false return
// nothing has been appended. BIT_COUNT_OPTION in the setup's options is overwritten along the way.
bool PGMIO_OLD_CFG_DEV_MAPPING::create_flash_image(std::vector<PGMIO_BITFIELD*>& pof_bitfields, PGMIO_CCF* setup,
                                                   bool* cant_fit, std::uint32_t* used_bytes, bool, std::uint32_t*,
                                                   std::uint32_t*)
{
    if (cant_fit != nullptr)
        *cant_fit = false;
    PGMIO_FILE_OPTIONS* options = setup->get_file_options();
    PGMIO_ASSERT(options != NULL);
    const std::string device_name = options->get_configuration_eprom();
    const ZUR_UROICE* device = ZUR_UROICE_INDEX::lookup_device(device_name);
    const std::uint32_t device_bits = get_pcf_file_info()->get_device_bit_count();
    const std::uint32_t device_bytes = (device_bits + 7) / 8;
    const std::uint32_t n_option_bits = get_pcf_file_info()->get_size_of_option_register();
    // The data begins at byte option_bytes of the image, so the register must fill whole bytes.
    if ((n_option_bits % 8) != 0)
        PGMIO_INTERNAL_ERROR("(n_option_bits % 8) == 0");
    const std::uint32_t option_bytes = n_option_bits / 8;
    const int die = device != nullptr ? static_cast<int>(device->get_die_type()) : 0;
    const bool tail_flag = die == DIE_WITH_TAIL_FLAG || die == DIE_SINGLE_WITH_TAIL_FLAG;
    const std::uint64_t reserved_bits = std::uint64_t(n_option_bits) + (tail_flag ? 4 : 0);
    // An unknown device, or one whose register leaves no room for data, cannot hold a page.
    if (device == nullptr || reserved_bits >= device_bits)
    {
        old_cfg_dev_mapping_post_unsupported(device_name);
        return false;
    }
    // A device of 1024 bits with a 96-bit register and a tail flag has 1024 - 96 - 4 = 924 data
    // bits, or 116 bytes rounded up.
    const std::uint32_t data_bits = device_bits - std::uint32_t(reserved_bits);
    const std::uint32_t data_bytes = (data_bits + 7) / 8;

    const PGMIO_LOGICAL_ADDR_DATA* page = get_block(PGMIO_MAIN_BLOCK, 0);
    const std::uint32_t total_bits = page != nullptr ? page->get_size() : 0;
    // data_bits is at least 1 after the check above, so the division is defined. A missing page
    // counts as 0 bits, passes this test and is caught by the n_device check.
    if ((total_bits % data_bits) != 0)
        PGMIO_INTERNAL_ERROR("(total_bits % data_bits) == 0");
    const std::uint32_t n_device = total_bits / data_bits;
    if (n_device == 0)
        PGMIO_INTERNAL_ERROR("n_device > 0");
    PGMIO_ASSERT(page->get_data() != NULL);

    const PGMIO_OPTION counter_option = options->get_option_value(COUNTER_OPTION);
    std::uint32_t counter = counter_option.get_option() == COUNTER_OPTION && counter_option.n_bits() > 0
                                ? std::uint32_t(static_cast<unsigned long>(counter_option))
                                : 0;

    if (die == DIE_SINGLE_WITH_TAIL_FLAG && n_device > 1)
    {
        pgmio_flash_mapping_report_cant_fit(setup, device_name);
        return false;
    }

    // Must be set before the loop, since the first pass builds the register that carries the real
    // count.
    options->set_option_value(BIT_COUNT_OPTION, static_cast<unsigned long>(mirror_25(page->get_n_bits_used())));

    // The page buffer holds ceil(total_bits / 8) bytes; with data bits that are not whole bytes
    // the byte slices of the last device reach past it, and what is not there stays erased.
    const std::uint64_t page_bytes = (std::uint64_t(total_bits) + 7) / 8;
    // Images stay owned here until every device has succeeded, so an early return frees them.
    std::vector<std::unique_ptr<PGMIO_BITFIELD>> images;
    for (std::uint32_t i = 0; i < n_device; ++i)
    {
        auto image = std::make_unique<PGMIO_BITFIELD>("Programmer", static_cast<unsigned long>(device_bits), true);
        unsigned char* data = image->get_base_address();
        const bool has_register = n_option_bits > 0;
        // A result of 0 is a failure only if the device has a register; without one it is the
        // expected answer.
        if (build_option_bits(setup, i == 0, counter, 0) == 0 && has_register)
            return false;
        if (has_register)
            std::memcpy(data, get_option_data()->get_data(), option_bytes);
        // Takes effect from the next device on, as this one's register is already built.
        options->set_option_value(BIT_COUNT_OPTION, 0xFFFFFFFFul);
        // Each device gets the next number: a start of 7 gives 7, 8 and 9 for three devices. At
        // the maximum the counter stays put instead of wrapping to 0.
        if (options->is_increment_jtag_eprom() && counter != 0xFFFFFFFFu)
            ++counter;
        const std::uint64_t from = std::uint64_t(i) * data_bytes;
        // With 924 data bits and two devices the page has 231 bytes, so the second slice starts at
        // 116 and copies 115 bytes instead of 116. The test on from keeps the unsigned subtraction
        // from wrapping.
        const std::uint64_t n_copy = from < page_bytes ? std::min<std::uint64_t>(data_bytes, page_bytes - from) : 0;
        if (n_copy > 0)
            std::memcpy(data + option_bytes, page->get_data() + from, n_copy);
        if (tail_flag)
            data[device_bytes - 1] =
                static_cast<bool>(options->get_option_value(LOW_VOLTAGE_OPTION)) ? 0xFD : 0xFF;
        // Kept last so that the checksum is taken from the finished image.
        if (options->get_use_eprom_auto_usercode())
            write_usercode_checksum(image.get());
        images.push_back(std::move(image));
    }
    for (auto& image : images)
        pof_bitfields.push_back(image.release());
    // This is the size of one device, not the total over all images.
    if (used_bytes != nullptr)
        *used_bytes = device_bytes;
    return true;
}
