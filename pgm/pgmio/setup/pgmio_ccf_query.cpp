// The conversion setup's derived queries: page addressing modes, the default scheme, the
// clock check, the cascaded serial-flash count, the update information of a programming-file
// image and the one-image and sensitivity-map writers.
#include "pgmio_ccf.h"

#include "cfg.h"
#include "gfpdb.h"
#include "msg.h"
#include "pgm_chain_element.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf_internal.h"
#include "pgmio_ccf_precheck_internal.h"
#include "pgmio_chain_services.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_flash_mapping.h"
#include "pgmio_hex_writer.h"
#include "pgmio_image_sources.h"
#include "pgmio_logical_addr_data.h"
#include "pgmio_msg.h"
#include "pgmio_options.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pofio.h"
#include "pgmio_sensitivity_data.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace
{
// Answers questions about a conversion setup by combining its pages, device chains and file
// options with the device catalogue. The largest path is get_ru_info, which reads a flash image's
// option area bit by bit through BIT_READER and a table of option handlers, collects the results
// in one RU_READ, and then derives page sizes, block kinds and the scheme from it. Those later
// steps depend on the handlers having run, and the block kinds also on get_size_of_pof_data having
// added the blocks. The remaining methods work on the setup itself, and the two writers hand
// finished data to the POF and HEX writers.
const PGMIO_PCF_FILE_INFO* first_record(const ZUR_UROICE* device) { return pgmio_ccf_first_record(device); }
void prompt(MSG_O* msg) { pgmio_ccf_prompt(msg); }
void post(MSG_POST* msg) { pgmio_post_message(msg); }

// Bits of a byte buffer, bounded by its size: a read outside it marks the reader short.
class BIT_READER
{
public:
    // Null data counts as zero bits, so a read from it marks the reader short instead of touching
    // memory.
    BIT_READER(const unsigned char* data, std::uint64_t n_bytes) : m_data(data), m_n_bits(data ? n_bytes * 8 : 0) {}
    // Bits are numbered from the lowest bit of each byte: position 10 is bit 2 of byte 1.
    bool bit(std::int64_t pos)
    {
        if (pos < 0 || static_cast<std::uint64_t>(pos) >= m_n_bits)
        {
            // The mark stays set, so get_ru_info can run its whole option list and test once at
            // the end whether some read fell outside the image.
            m_short = true;
            return false;
        }
        return (m_data[pos / 8] >> (pos % 8)) & 1u;
    }
    // `count` (at most 32) bits from `pos`, first bit lowest.
    std::uint32_t bits(std::int64_t pos, unsigned count)
    {
        // Bits outside the buffer come back as 0, which looks like a programmed option, so the
        // value means nothing until is_short has been checked.
        std::uint32_t value = 0;
        for (unsigned i = 0; i < count && i < 32; ++i)
            if (bit(pos + i))
                value |= 1u << i;
        return value;
    }
    bool is_short() const { return m_short; }

private:
    const unsigned char* m_data;
    std::uint64_t m_n_bits;
    bool m_short = false;
};
} // namespace

// ---- Page addressing

bool PGMIO_CCF::page_may_carry_mode(unsigned page) const
{
    // Only page 0 is restricted. With the limits on it needs a catalogue device of family 10, 34
    // or 58, and an unknown device gives false.
    if (page != 0 || m_no_cpf_limits)
        return true;
    const ZUR_UROICE* device = ZUR_UROICE_INDEX::lookup_device(m_device);
    if (device == nullptr)
        return false;
    const int family = static_cast<int>(device->get_family_type());
    return family == 10 || family == 34 || family == 58;
}

PGMIO_PAGE_ADDRESS_MODE PGMIO_CCF::get_addr_scheme(unsigned page) const
{
    // The page is resolved before the range test, because the test and the index must use the same
    // number. CCF_PAGE_CMF is accepted even though it lies past m_n_pages; other pages must be
    // below the page count. A refused page reads as mode 0.
    page = resolve(page);
    if (page > CCF_PAGE_CMF || (page >= m_n_pages && page != CCF_PAGE_CMF) || !page_may_carry_mode(page))
        return PGMIO_PAGE_ADDRESS_MODE(0);
    return m_pages[page]->m_address_mode;
}

void PGMIO_CCF::set_addr_scheme(unsigned page, PGMIO_PAGE_ADDRESS_MODE mode)
{
    // Unlike the getter, this does not compare the page with m_n_pages, so a mode can be stored
    // before the page is counted. For page 0 the device must already be set, since the mode is
    // dropped silently when the device cannot carry it.
    page = resolve(page);
    if (page > CCF_PAGE_CMF || (page == 0 && !page_may_carry_mode(0)))
        return;
    m_pages[page]->m_address_mode = mode;
}

// ---- Default scheme

void PGMIO_CCF::set_default_prog_mode()
{
    // PGMIO_NO_SCHEME stands for "no device seen yet". The setup's scheme is set only after every
    // element of every chain has agreed, so each early return leaves it as it was.
    long long mode = PGMIO_NO_SCHEME;
    for (unsigned page = 0; page < m_n_pages; ++page)
    {
        for (unsigned chain = 0; chain < m_width; ++chain)
        {
            const std::vector<PGM_CHAIN_ELEMENT*> elements = get_device_chain(chain, page);
            if (elements.empty())
            {
                PGMIO_INTERNAL_ERROR_NON_FATAL("Missing SOF file.");
                return;
            }
            for (const PGM_CHAIN_ELEMENT* element : elements)
            {
                if (element->get_device() == nullptr)
                {
                    PGMIO_INTERNAL_ERROR_NON_FATAL("Missing SOF file.");
                    return;
                }
                // A device whose default is all ones counts as scheme 0, so it agrees with a
                // device that states 0 outright.
                std::uint32_t value = element->get_device()->get_info()->default_prog_mode;
                if (value == 0xFFFFFFFFu)
                    value = 0;
                // The range is checked here because the value is later cast to the scheme enum.
                if (value > PGMIO_LAST_SCHEME)
                {
                    PGMIO_INTERNAL_ERROR_NON_FATAL("Found invalid default configuration mode.");
                    return;
                }
                // The first device fixes the mode and later ones must repeat it: defaults of 7 and
                // then 13 end the search with no scheme set.
                if (mode != PGMIO_NO_SCHEME && mode != value)
                {
                    PGMIO_INTERNAL_ERROR_NON_FATAL(
                        "The device chain contains devices with different default configuration mode.");
                    return;
                }
                mode = value;
            }
        }
    }
    // Reached with nothing found when the page count or the width is zero, as the loops then never
    // run.
    if (mode == PGMIO_NO_SCHEME)
    {
        PGMIO_INTERNAL_ERROR_NON_FATAL("Can't find default configuration mode.");
        return;
    }
    set_passive_prog_mode(PGMIO_CONFIG_SCHEME(mode));
}

// ---- Clock check

bool PGMIO_CCF::check_file_options(const ZUR_UROICE* device)
{
    PGMIO_ASSERT(device != nullptr);
    const PGMIO_FILE_OPTIONS& options = options_or_default();
    // Only family 58 can fail this check. For other families an update setting just posts a
    // message and the result stays true.
    if (static_cast<int>(device->get_family_type()) == 58)
    {
        const PGMIO_FREQUENCY frequency(options.get_clock_freq_string());
        const bool external = static_cast<bool>(options.get_option_value(PGMIO_PCF_OPTIONS_ENUM(6)));
        // The order of the list has no meaning. Exact comparison works because whole numbers, 1.5
        // and 2.5 are represented exactly in a double.
        static const double divisors[] = {1, 1.5, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 2.5};
        bool divisor_ok = false;
        for (double d : divisors)
            divisor_ok = divisor_ok || options.get_clock_divisor() == d;
        bool frequency_ok;
        // An external clock is judged from the frequency string against 133.0, an internal one by
        // equality with four fixed values. 66.7 has no exact double, so only the same nearest
        // double matches, not a value computed slightly off.
        if (external)
            frequency_ok = frequency.check_valid_freq(133.0);
        else
        {
            const double mhz = options.get_clock_frequency();
            frequency_ok = mhz == 12.0 || mhz == 50.0 || mhz == 66.7 || mhz == 88.0;
        }
        if (!divisor_ok || !frequency_ok)
        {
            post(msg_WPGMIO_ILLEGAL_FREQ_SETTINGS());
            return false;
        }
        return true;
    }
    if (m_apnd_remote_update || m_base_remote_update || m_base_local_update || m_apnd_local_update ||
        m_complete_local_update)
        post(msg_WPGMIO_CFG_DEV_DO_NOT_SUPPORT_UPDATE(device->get_name()));
    return true;
}

// ---- Cascaded serial configuration devices

unsigned PGMIO_CCF::get_cascaded_asc_count()
{
    constexpr unsigned max_count = 3;
    // Owns the device built for a flash database entry. `device` may point into it, so it has to
    // live as long as the function uses `device`.
    std::unique_ptr<ZUR_UROICE> created;
    const ZUR_UROICE* device = nullptr;
    {
        GFPDB_QSPI_MGR mgr;
        if (mgr.device_exist_in_db(m_device, true) && !mgr.device_is_legacy(m_device, true))
        {
            created.reset(ZUR_UROICE_INDEX::create_new_asc_device(m_device));
            if (!created)
                PGMIO_INTERNAL_ERROR("eprom_device != NULL");
            device = created.get();
        }
    }
    // A part that is not in the flash database, or is a legacy one there, is looked up in the
    // catalogue instead.
    if (device == nullptr)
        device = ZUR_UROICE_INDEX::lookup_device(m_device);

    // Without file options the scheme is -1, which matches neither 7 nor 13, so the answer is 1.
    const int scheme = m_file_options != nullptr ? static_cast<int>(m_file_options->get_mode()) : -1;
    if ((scheme != 7 && scheme != 13) || device == nullptr || static_cast<int>(device->get_user_family_type()) != 10)
        return 1;
    // A device created from the flash database skips this test. A catalogue device must carry the
    // 0x20000 flag, and a missing record or missing serial-flash information counts as no flag.
    if (!created)
    {
        const PGMIO_PCF_FILE_INFO* record = first_record(device);
        const PGMIO_ASC_INFO* asc = record != nullptr ? record->get_asc_info() : nullptr;
        const std::uint32_t flags = asc != nullptr ? asc->m_asc_info : 0;
        if ((flags & 0x20000u) == 0)
            return 1;
    }
    std::uint32_t count = 1;
    // Takes the largest count supported by the first device of chain 0 on any user page; pages
    // without a device are passed over.
    for (unsigned page = 0; page < N_USER_PAGES; ++page)
    {
        const std::vector<PGM_CHAIN_ELEMENT*> chain = get_device_chain(0, page);
        if (!chain.empty() && chain.front()->get_device() != nullptr)
        {
            const std::uint32_t supported = chain.front()->get_device()->get_info()->supported_max_cascaded_asc_count;
            if (supported > count)
                count = supported;
        }
    }
    // The count starts at 1 and only grows, so in practice this catches values above 3. A reported
    // 4 raises the non-fatal error and is returned as 3.
    if (count < 1 || count > max_count)
    {
        PGMIO_INTERNAL_ERROR_NON_FATAL("supported_max_cascaded_asc_count > 0 && supported_max_cascaded_asc_count <= "
                                       "PGM_MAX_AS_SUPPORTED_CASCADED_FLASH_COUNT");
        count = max_count;
    }
    return count;
}

// ---- Update information of a programming-file image

namespace
{
// What the steps of one get_ru_info share: the image's option area as the device's options
// list reads it, the file options it fills and the values the later steps need.
struct RU_READ
{
    PGMIO_FILE_OPTIONS* options;
    // Refers to the caller's own mask, so a handler's write is seen by the caller at once. A set
    // bit means the page is not used.
    unsigned char& page_mask;
    bool remote;
    BIT_READER reader;
    std::int64_t o;                  // the option area's first bit
    unsigned char given_mask;        // page_mask as the caller gave it
    std::uint32_t width_code = 0;
    // Set by option 11 when its three bits read 0. flag_a also chooses between schemes 3 and 6 for
    // width code 6.
    bool flag_a = false, flag_b = false, flag_c = false;
    // Set by option 171 and read by option 11, so it only affects an option 11 that comes later in
    // the device's list.
    bool kind11_uses_p = false;
    // Starts with the low eight bits set; option 31 can only clear bits. Each group of four
    // belongs to one page block.
    std::uint32_t page_types = 0xFF;
    // Stays -1 when the device's list has no option 35, and get_ru_info then refuses the image.
    std::int64_t t = -1;             // the page table's bit offset in the option area

    RU_READ(PGMIO_FILE_OPTIONS* file_options, unsigned char& mask, bool remote_update, const unsigned char* data,
            std::uint64_t n_bytes, std::int64_t option_area)
        : options(file_options), page_mask(mask), remote(remote_update), reader(data, n_bytes), o(option_area),
          given_mask(mask)
    {
    }
};

// What one option of the device's options list reads from the option area: `p` its offset in
// the area, `n` its size, `pos` its first bit in the image.
struct RU_OPTION_ROW
{
    int kind;
    void (*read)(RU_READ& r, const PGMIO_PCF_OPTIONS& option, std::int64_t p, unsigned n, std::int64_t pos);
};

// Maps an option number to the code that reads it; an option of the device's list without a row
// here is ignored. Most switches count as on when their bit is 0, the programmed state of flash,
// and a 1 leaves the value already in the file options alone.
const RU_OPTION_ROW RU_OPTIONS[] = {
    {1, [](RU_READ& r, const PGMIO_PCF_OPTIONS&, std::int64_t, unsigned n, std::int64_t pos) {
         r.width_code = r.reader.bits(pos, n);
     }},
    {2, [](RU_READ& r, const PGMIO_PCF_OPTIONS&, std::int64_t, unsigned, std::int64_t pos) {
         if (!r.reader.bit(pos))
             r.options->set_option_value(PGMIO_PCF_OPTIONS_ENUM(2), true);
     }},
    // The clock: internal (5) or external (6).
    {5, [](RU_READ& r, const PGMIO_PCF_OPTIONS&, std::int64_t, unsigned, std::int64_t pos) {
         // Both clock options are written whatever the bit says, so exactly one of them ends up
         // on.
         const bool set = r.reader.bit(pos);
         r.options->set_option_value(PGMIO_PCF_OPTIONS_ENUM(5), !set);
         r.options->set_option_value(PGMIO_PCF_OPTIONS_ENUM(6), set);
     }},
    // The user code, ORed into what the options hold.
    {10, [](RU_READ& r, const PGMIO_PCF_OPTIONS&, std::int64_t, unsigned n, std::int64_t pos) {
         if (n != 32)
             PGMIO_INTERNAL_ERROR("(*list_iter)->m_size == 32");
         const unsigned long earlier =
             static_cast<unsigned long>(r.options->get_option_value(PGMIO_PCF_OPTIONS_ENUM(10)));
         // The position is rounded down to a byte boundary, so bit 37 would be read from bit 32.
         const std::uint32_t code = r.reader.bits((pos / 8) * 8, 32);
         r.options->set_option_value(PGMIO_PCF_OPTIONS_ENUM(10), static_cast<unsigned long>(earlier | code));
     }},
    {11, [](RU_READ& r, const PGMIO_PCF_OPTIONS&, std::int64_t p, unsigned, std::int64_t) {
         // Option 11 normally starts one bit before its listed address: address 10 reads bits 9,
         // 10 and 11, and after option 171 it reads 10, 11 and 12.
         const std::int64_t q = r.kind11_uses_p ? p : p - 1;
         r.flag_a = r.flag_a || !r.reader.bit(r.o + q);
         r.flag_b = r.flag_b || !r.reader.bit(r.o + q + 1);
         r.flag_c = r.flag_c || !r.reader.bit(r.o + q + 2);
     }},
    {24, [](RU_READ& r, const PGMIO_PCF_OPTIONS&, std::int64_t, unsigned n, std::int64_t pos) {
         // The field holds the divisor less one: 0 gives 1.0 and 3 gives 4.0.
         r.options->set_clock_divisor(static_cast<double>(r.reader.bits(pos, n)) + 1.0);
     }},
    // Divisors 1.5 (26) and 2.5 (27).
    {26, [](RU_READ& r, const PGMIO_PCF_OPTIONS& option, std::int64_t, unsigned, std::int64_t pos) {
         if (!r.reader.bit(pos))
             r.options->set_option_value(option.m_option, true);
     }},
    {27, [](RU_READ& r, const PGMIO_PCF_OPTIONS& option, std::int64_t, unsigned, std::int64_t pos) {
         if (!r.reader.bit(pos))
             r.options->set_option_value(option.m_option, true);
     }},
    // Compression.
    {28, [](RU_READ& r, const PGMIO_PCF_OPTIONS&, std::int64_t, unsigned, std::int64_t pos) {
         if (!r.reader.bit(pos))
             r.options->set_option_value(PGMIO_PCF_OPTIONS_ENUM(28), true);
     }},
    // The clock frequency bits.
    {29, [](RU_READ& r, const PGMIO_PCF_OPTIONS&, std::int64_t, unsigned n, std::int64_t pos) {
         r.options->set_option_value(PGMIO_PCF_OPTIONS_ENUM(29), static_cast<unsigned long>(r.reader.bits(pos, n)));
     }},
    // The pages in use, unless the caller gave them; a local update uses page 0.
    {30, [](RU_READ& r, const PGMIO_PCF_OPTIONS&, std::int64_t, unsigned, std::int64_t pos) {
         // A mask of 0 from the caller means none was given. The test uses the saved copy, because
         // page_mask itself may have been changed by then.
         if (r.given_mask == 0)
             r.page_mask = static_cast<unsigned char>(r.reader.bits(pos, 8));
         // A local update overrides even a mask given by the caller; 0xFE leaves only bit 0 clear,
         // which selects page 0.
         if (!r.remote)
             r.page_mask = 0xFE;
     }},
    {31, [](RU_READ& r, const PGMIO_PCF_OPTIONS&, std::int64_t, unsigned n, std::int64_t pos) {
         for (unsigned i = 0; i < n && i < 32; ++i)
             if (!r.reader.bit(pos + i))
                 r.page_types &= ~(1u << i);
     }},
    {35, [](RU_READ& r, const PGMIO_PCF_OPTIONS&, std::int64_t p, unsigned, std::int64_t) { r.t = p; }},
    {171, [](RU_READ& r, const PGMIO_PCF_OPTIONS&, std::int64_t, unsigned n, std::int64_t pos) {
         if (n != 1)
             PGMIO_INTERNAL_ERROR("(*list_iter)->m_size == 1");
         if (!r.reader.bit(pos))
             r.kind11_uses_p = true;
     }},
};

// Step 1: a serial configuration device takes its scheme from the flash image or the device,
// and its page mask from the image's mapping.
bool ru_info_serial_device(const PGMIO_BITFIELD* image, const ZUR_UROICE* eprom_device, PGMIO_FILE_OPTIONS* options,
                           unsigned char& page_mask, const std::string& file_name)
{
    // Scheme 7 is the fallback when the image names neither 7 nor 13 in the low five bits of its
    // mode information. In that case the device must also have a record, and one flagged 0x1000 is
    // refused.
    unsigned scheme = 7;
    const PGMIO_SEC_BITFIELD* sec = image->get_sec_bitfield();
    const unsigned sec_mode = sec != nullptr ? (sec->get_asc_mode_info() & 0x1Fu) : 0;
    if (sec != nullptr && (sec_mode == 7 || sec_mode == 13))
        scheme = sec_mode;
    else
    {
        const PGMIO_PCF_FILE_INFO* record = first_record(eprom_device);
        if (record == nullptr)
        {
            post(msg_EPGMIO_UNSUPPORTED_DEVICE(eprom_device->get_name()));
            return false;
        }
        const PGMIO_ASC_INFO* asc = record->get_asc_info();
        if (asc != nullptr && (asc->m_asc_info & 0x1000u) != 0)
        {
            prompt(msg_OPGMIO_INVALID_ASC_PROG_FILE(file_name));
            return false;
        }
    }
    options->set_mode(PGMIO_CONFIG_SCHEME(scheme));
    // Without a mapping every page stays marked unused.
    page_mask = 0xFF;
    if (const PGMIO_FLASH_MAPPING* image_mapping = image->get_flash_mapping())
    {
        const unsigned n = image_mapping->get_n_blocks(2);
        // The first n pages are marked used: three blocks give 0xF8. Eight or more give 0, which
        // also keeps the shift within the width of the type.
        page_mask = n >= 8 ? 0 : static_cast<unsigned char>(~((1u << n) - 1u) & 0xFFu);
    }
    return true;
}

// Step 5, local update: page 1's start address from its page-table entry (all ones for none,
// which only the switch lets pass).
bool ru_info_page1_start(RU_READ& r, const unsigned char* data, const char* kind_text, unsigned long* page1_start)
{
    // Page 1 is the second 6-byte entry, hence the 6. The caller has already checked that the
    // whole table lies inside the image.
    const unsigned char* entry = data + r.o / 8 + r.t / 8 + 6;
    // The low 23 bits count 16-bit words, so doubling gives a byte address: bytes 00 80 00 become
    // 0x8000 and then 0x10000.
    std::uint32_t start =
        (std::uint32_t(entry[0]) | (std::uint32_t(entry[1]) << 8) | (std::uint32_t(entry[2] & 0x7F) << 16)) * 2u;
    bool ok = true;
    // This is an entry with all 23 start bits set, 0x7FFFFF doubled, as erased flash reads.
    if (start == 0xFFFFFEu)
    {
        start = 0xFFFFFFFFu;
        if (!cfg_is_on("pgm_allow_page0_only_local_file", false))
        {
            prompt(msg_OPGMIO_NON_RMT_UPD_POF(kind_text));
            ok = false;
        }
    }
    // The address is stored even when the image is refused, and a caller that does not want it may
    // pass null.
    if (page1_start != nullptr)
        *page1_start = start;
    return ok;
}

// Step 5d: the page blocks' data types from the page-type bits, accumulated block after block.
void ru_info_block_kinds(const RU_READ& r, PGMIO_FLASH_MAPPING* mapping)
{
    // Each block's kind is the OR of the groups up to its own, plus one. With page_types 0x21,
    // block 0 gets 1 + 1 = 2, block 1 gets (1 | 2) + 1 = 4, and later blocks stay at 4.
    std::uint32_t accumulated = 0;
    PGMIO_FLASH_MAPPING::BLOCK_LIST& blocks = mapping->get_block_list(2);
    for (std::size_t k = 0; k < blocks.size(); ++k)
    {
        // Past the eighth block the shift would reach 32 bits, which is undefined, so those blocks
        // reuse the last accumulated value.
        if (k < 8)
            accumulated |= (r.page_types >> (4 * k)) & 0xFu;
        blocks[k]->set_kind(static_cast<std::uint8_t>(accumulated + 1));
    }
}

// Step 5e: the scheme of the width code; false for a code that names none.
bool ru_info_scheme(const RU_READ& r)
{
    // Codes 2 and 4 map to schemes 2 and 1, not in rising order. An unknown code still sets scheme
    // 0 in the options before false is returned.
    unsigned scheme = 0;
    bool ok = true;
    switch (r.width_code)
    {
    case 0: scheme = 0; break;
    case 2: scheme = 2; break;
    case 4: scheme = 1; break;
    case 6: scheme = r.flag_a ? 6 : 3; break;
    default: ok = false; break;
    }
    r.options->set_mode(PGMIO_CONFIG_SCHEME(scheme));
    return ok;
}
}  // namespace

bool PGMIO_CCF::get_ru_info(const PGMIO_BITFIELD* image, const ZUR_UROICE* eprom_device, PGMIO_FILE_OPTIONS* options,
                            unsigned char& page_mask, bool remote, PGMIO_FLASH_MAPPING* mapping,
                            unsigned long* page1_start, std::string file_name)
{
    PGMIO_ASSERT(image != nullptr);
    PGMIO_ASSERT(eprom_device != nullptr);
    PGMIO_ASSERT(options != nullptr);
    // The destructor switches the automatic user code off on every way out from here on, including
    // the refusals.
    struct AUTO_USERCODE_OFF
    {
        PGMIO_FILE_OPTIONS* options;
        ~AUTO_USERCODE_OFF() { options->set_use_eprom_auto_usercode(false); }
    } usercode_off{options};

    const char* kind_text = remote ? "remote" : "local";
    const int family = static_cast<int>(eprom_device->get_family_type());
    // Serial devices leave before the update-kind test, so neither `remote` nor the image's update
    // flags matter to them.
    if (family == 10)
        return ru_info_serial_device(image, eprom_device, options, page_mask, file_name);
    // Steps 2 to 4: the image is of the update kind asked, for a device that supports it.
    if (remote ? !image->is_remote_update() : !image->is_local_update())
    {
        prompt(msg_OPGMIO_NON_RMT_UPD_POF(kind_text));
        return false;
    }
    // This case goes by the user family and only for remote updates. The answer is fixed, scheme
    // 14 with page 0, and nothing is read from the image.
    if (remote && static_cast<int>(eprom_device->get_user_family_type()) == 61)
    {
        options->set_mode(PGMIO_CONFIG_SCHEME(14));
        page_mask = 0xFE;
        return true;
    }
    if (family != 58)
    {
        prompt(msg_OPGMIO_CFG_DEVICE_DONT_SUP_RU(eprom_device->get_name()));
        return false;
    }

    // Step 5: every option of the device's list read from the image's option area.
    const PGMIO_PCF_FILE_INFO* record = first_record(eprom_device);
    const PGMIO_BRANNOW_CONSTANTS* constants = pgmio_ccf_first_brannow(record);
    if (constants == nullptr || record->get_options_list() == nullptr)
    {
        post(msg_EPGMIO_UNSUPPORTED_DEVICE(eprom_device->get_name()));
        return false;
    }
    const unsigned char* data = image->get_base_address();
    const std::uint64_t n_bytes = image->get_byte_size();
    // m_option_bits_addr is in bytes while the reader counts bits, hence the 8; widening to 64
    // bits first keeps the product from overflowing.
    RU_READ r(options, page_mask, remote, data, n_bytes, 8 * static_cast<std::int64_t>(constants->m_option_bits_addr));
    for (const PGMIO_PCF_OPTIONS* option : *record->get_options_list())
        for (const RU_OPTION_ROW& row : RU_OPTIONS)
            if (row.kind == static_cast<int>(option->m_option))
            {
                row.read(r, *option, option->m_addr, option->m_size, r.o + option->m_addr);
                break;
            }
    // The option area and the whole page table (8 entries of 6 bytes) must lie in the image.
    if (r.t < 0 || r.reader.is_short() || static_cast<std::uint64_t>(r.o / 8 + r.t / 8 + 48) > n_bytes)
    {
        prompt(msg_OPGMIO_NON_RMT_UPD_POF(kind_text));
        return false;
    }
    if (r.t % 8 != 0)
        PGMIO_INTERNAL_ERROR("(master_page_option_address %8) == 0");

    // Steps 5a to 5f.
    const unsigned long size = get_size_of_pof_data(data, page_mask, static_cast<unsigned>(r.t),
                                                    static_cast<unsigned>(r.o), mapping, n_bytes);
    // A bad page 1 entry does not stop the remaining steps; the options are still filled in and
    // only the result is false.
    bool result = remote || ru_info_page1_start(r, data, kind_text, page1_start);
    options->set_rmt_upt_options(0xFF, r.flag_b, r.flag_c, r.flag_a, static_cast<unsigned>(size));
    if (mapping != nullptr)
        ru_info_block_kinds(r, mapping);
    // ru_info_scheme stands first so that it sets the mode even when the result is already false.
    result = ru_info_scheme(r) && result;
    return result;
}

unsigned long PGMIO_CCF::get_size_of_pof_data(const unsigned char* data, unsigned char page_mask,
                                              unsigned page_table_offset, unsigned option_area_offset,
                                              PGMIO_FLASH_MAPPING* mapping, std::uint64_t data_bytes)
{
    if (page_table_offset % 8 != 0)
        PGMIO_INTERNAL_ERROR("(master_page_option_address %8) == 0");
    // Both offsets are in bits; the table offset counts from the start of the option area, so
    // their sum in bytes is the table's place in the image.
    const std::uint64_t table = std::uint64_t(option_area_offset) / 8 + page_table_offset / 8;
    bool have = false;
    std::uint64_t greatest_start = 0;
    std::uint64_t words = 0;
    for (unsigned i = 0; i < 8; ++i)
    {
        if ((page_mask >> i) & 1u)
            continue;
        const std::uint64_t at = table + 6 * std::uint64_t(i);
        // An entry that does not fit wholly in the data is skipped, as is every entry when there
        // is no data.
        if (data == nullptr || at + 6 > data_bytes)
            continue;
        const unsigned char* entry = data + at;
        std::uint64_t raw = 0;
        for (unsigned b = 0; b < 6; ++b)
            raw |= std::uint64_t(entry[b]) << (8 * b);
        // The 48-bit entry holds the start in its low 23 bits, counted in 16-bit words, and the
        // length in the next 25, counted in units of four bits. Bytes 10 00 80 00 00 00 give raw
        // 0x800010, so s = 0x10 and n = 1.
        const std::uint64_t s = raw & 0x7FFFFFu;
        const std::uint64_t n = (raw >> 23) & 0x1FFFFFFu;
        if (mapping != nullptr)
        {
            // A page's block is filled in memory: it holds no more bits than the image, so that
            // a table entry of a few bytes cannot ask for 16 MiB of fill.
            const std::uint32_t block_bits = static_cast<std::uint32_t>(std::min<std::uint64_t>(4 * n, 8 * data_bytes));
            char name[16];
            std::snprintf(name, sizeof(name), "Page_%u", i);
            mapping->add_block(2, new PGMIO_LOGICAL_ADDR_DATA(static_cast<std::uint32_t>(2 * s), 0xFFFFFFFFu, nullptr,
                                                              block_bits, block_bits, name, 0, 0, true, false, false));
        }
        // Only the page that starts highest decides the end, and on equal starts the first one
        // counts. Its length is rounded up to whole words: n = 5 is 20 bits, so 2 words.
        if (!have || s > greatest_start)
        {
            have = true;
            greatest_start = s;
            words = (4 * n + 15) / 16;
        }
    }
    // The size runs from the option area to the end of that page, in bits. With the option area at
    // bit 0x80000, a start of 0x8010 and 2 words, the end is 0x80120 and the result 0x120.
    const std::uint64_t end_bits = (greatest_start + words) * 16;
    // Also covers the case of no usable page, where the end is 0 and the unsigned subtraction
    // would wrap.
    if (end_bits <= option_area_offset)
        return 0;
    return static_cast<unsigned long>(end_bits - option_area_offset);
}

// ---- Writers

bool PGMIO_CCF::write_pof(const FIO_PATH& path, const PGMIO_BITFIELD* image, const ZUR_UROICE* device)
{
    PGMIO_ASSERT(image != nullptr);
    PGMIO_ASSERT(device != nullptr);
    PGMIO_POFIO pofio(device, "pof");
    return pofio.write_pof_file(path, image, device->get_name(), nullptr, nullptr, nullptr, nullptr, 0, false, false, 0);
}

bool PGMIO_CCF::write_smh()
{
    const std::vector<PGM_CHAIN_ELEMENT*> chain = get_device_chain(0, 0);
    if (chain.empty())
    {
        prompt(msg_OPGMIO_NO_SOF_FILE());
        return false;
    }
    // Only the first device of chain 0 on page 0 supplies the map.
    PGM_CHAIN_ELEMENT* element = chain.front();
    PGMIO_SENSITIVITY_MAP* map = element->get_sensitivity_map();
    // A map without a device definition or without masks carries nothing to write.
    if (map == nullptr || map->get_definition() == nullptr || map->get_data() == nullptr ||
        element->get_bitfield() == nullptr)
    {
        post(msg_EPGMIO_SOF_NO_ADV_SEU_DETECTION());
        return false;
    }
    PGMIO_SENSITIVITY_MAP_DATA* data = map->get_data();
    // A map that could not be built (its messages are posted) gives no file.
    if (!map->get_definition()->create_asd_data(data, element->get_bitfield()))
        return false;
    // The HEX writer counts bits in 32 bits.
    if (data->get_num_bytes() > 0x1FFFFFFFu)
    {
        // 0x1FFFFFFF bytes make 0xFFFFFFF8 bits, which still fits; one byte more would need 33
        // bits. The size is known only after create_asd_data has run, so the test cannot come
        // earlier.
        post(msg_EPGMIO_FILE_IO_ERROR(m_output_file.fullpath()));
        return false;
    }
    // Fresh options are used, so the setup's own HEX settings have no influence on this file.
    PGMIO_FILE_OPTIONS options;
    options.set_hex_address_count_up(true);
    return pgmio_write_hex_file(m_output_file, data->get_bytes(), 8 * data->get_num_bytes(), &options, false, true,
                                false);
}
