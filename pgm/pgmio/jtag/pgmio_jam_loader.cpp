// Flash-loader data: the serial flash behind a serial flash loader (mode 128: sector erase
// records, page scans, blank maps, verify CRCs, the serial-flash database rows) and the
// parallel flash behind a parallel flash loader (mode 512: image bytes, block CRCs, bypass
// pages, quad-IO pages and addresses).
//
// Flash sizes, page and sector sizes, images and database records are outside data: a device
// whose data does not fit fails the write with EPGMIO_DEVICE_HAS_NO_JAMSVF_SUPPORT and its
// name.  The standard loader addresses pages with 24 bits, so a flash above 16 MiB behind it
// is refused with EPGMIO_INCOMPATIBLE_SFL_IP (its size in Mbit) instead of wrapping onto its
// first pages.  Every page a scan reads lies inside the device's secondary image.
#include "pgmio_jam.h"

#include "cfg.h"
#include "pgmio_bitfield.h"
#include "pgmio_flash_manager.h"
#include "pgmio_image_sources.h"
#include "pgmio_jam_chain_view.h"
#include "pgmio_jam_family.h"
#include "pgmio_jam_internal.h"
#include "pgmio_msg.h"
#include "vessick_internal_error.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

// 16 MiB in bits, 134217728: the most that a 24-bit byte address can reach.
constexpr std::uint64_t STANDARD_LOADER_LIMIT_BITS = std::uint64_t(16) * 1024 * 1024 * 8;
// This is 2^28 - 1 and is compared with ">", so a flash of 2^28 bits (32 MiB) or more counts as
// four-byte.
constexpr std::uint64_t FOUR_BYTE_ADDRESS_BITS = 0xFFFFFFFu;
// Also the fixed width of a name in the database rows and in A179. A longer name would shift the
// values after it, so callers check the length before name_values.
constexpr std::size_t MAX_DEVICE_NAME_LENGTH = 12;
// 256 bytes. The bypass map and the quad-IO addresses step by a literal 256, which has to change
// together with this value.
constexpr unsigned PFL_PAGE_BITS = 2048;

// One flash behind a loader, in chain order.
struct LOADER_FLASH
{
    std::uint32_t k = 0;           // chain position
    std::uint64_t bits = 0;        // flash bits
    std::uint32_t page_bits = 0;   // SFL
    // Filled for serial flashes; a parallel flash leaves it at zero, so code shared by both kinds
    // mustn't divide by it.
    std::uint64_t sector_bytes = 0;
    std::uint64_t pages = 0;      // programmed pages (after the 8M halving)
    const unsigned char* data = nullptr;  // the secondary image, at least `bits` long
    // Selects 32-bit instead of 24-bit addresses in the sector erase records, which makes a record
    // 40 bits long instead of 32.
    bool four_byte = false;
};

bool user_on(int setting) { return cfg_user_ini_is_on(setting, false); }

std::string list(const std::vector<std::uint64_t>& values)
{
    std::string s;
    for (std::size_t i = 0; i < values.size(); ++i)
        s += (i == 0 ? "" : ", ") + std::to_string(values[i]);
    return s;
}

// Erased flash reads as 0xFF, so this is the test for a blank page or sector. A length of zero
// counts as blank.
bool all_ff(const unsigned char* bytes, std::uint64_t n)
{
    return std::all_of(bytes, bytes + n, [](unsigned char b) { return b == 0xFF; });
}

// Mirrors the bit order within the byte: 0x01 becomes 0x80, and 0xD8 becomes 0x1B.
unsigned char reversed(unsigned char b)
{
    unsigned char r = 0;
    for (int i = 0; i < 8; ++i)
        r = static_cast<unsigned char>(r | (((b >> i) & 1u) << (7 - i)));
    return r;
}

// CRC-16, polynomial 0x1021 most significant bit first, initial 0; each byte bit-reversed first
// when `reverse`.
unsigned short crc_ccitt(const unsigned char* bytes, std::uint64_t n, bool reverse)
{
    // The register is wider than 16 bits and collects shifted-out bits above bit 15. They do no
    // harm, since just bit 15 is tested and the return value is masked. The single byte 0x01,
    // unreversed, gives 0x1021.
    unsigned crc = 0;
    for (std::uint64_t i = 0; i < n; ++i)
    {
        crc ^= unsigned(reverse ? reversed(bytes[i]) : bytes[i]) << 8;
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x8000u) ? ((crc << 1) ^ 0x1021u) : (crc << 1);
    }
    return static_cast<unsigned short>(crc & 0xFFFFu);
}

// Declares the APL buffer under `flag` (when given) and frees it, unless the buffer is kept.
bool declare(PGMIO_JAM& jam, int flag = -1)
{
    // With a kept buffer nothing is written or freed here and the data stays for the caller. The
    // flag is lowered at the end even when the write failed, so a flag that must span several
    // arrays has to be raised outside this function.
    const bool keep = PGMIO_JAM_CHAIN_VIEW{jam}.keep_apl();
    if (flag >= 0)
        jam.m_loader_flags[flag] = true;
    bool ok = true;
    if (!keep)
    {
        ok = jam.apl_write_buffer();
        pgmio_jam_free_apl(jam);
    }
    if (flag >= 0)
        jam.m_loader_flags[flag] = false;
    return ok;
}

// The 12 values of a right-aligned name: zeros for the missing characters, then the character
// codes from the last character to the first.
std::string name_values(const std::string& name)
{
    // "AB" gives ten zeros, then 66 and 65; an empty name gives twelve zeros. The min keeps the
    // unsigned subtraction from wrapping for a name that is too long, but such a name would still
    // give more than twelve values.
    std::vector<std::uint64_t> values(MAX_DEVICE_NAME_LENGTH - std::min(name.size(), MAX_DEVICE_NAME_LENGTH), 0);
    for (std::size_t i = name.size(); i-- > 0;)
        values.push_back(static_cast<unsigned char>(name[i]));
    return list(values);
}

// The secondary image of element k when it holds at least `bits`; null after the device-data
// message otherwise.
const unsigned char* secondary_image(PGMIO_JAM_CHAIN_VIEW& chain, std::uint32_t k, std::uint64_t bits)
{
    const PGMIO_BITFIELD* image = chain.element(k)->get_bitfield();
    // A missing bitfield leaves data null, and the null test below comes before the size is read,
    // so image isn't used when it is null.
    const unsigned char* data = image != nullptr ? image->get_sec_base_address(0) : nullptr;
    if (data == nullptr || image->get_sec_bit_size(0) < bits)
    {
        chain.jam.fail_device_data(chain.name(k));
        return nullptr;
    }
    return data;
}

// The first constant set of the loader's flash device, or null after the device-data message.
const PGMIO_PCF_FILE_INFO* flash_file_info(PGMIO_JAM_CHAIN_VIEW& chain, std::uint32_t k, const ZUR_UROICE* flash)
{
    const std::vector<PGMIO_PCF_FILE_INFO*>* list =
        (flash != nullptr && pgmio_device_has_pcf_info(*flash)) ? pgmio_device_pcf_file_info(*flash) : nullptr;
    const PGMIO_PCF_FILE_INFO* info = (list != nullptr && !list->empty()) ? (*list)[0] : nullptr;
    if (info == nullptr)
        chain.jam.fail_device_data(chain.name(k));
    return info;
}

// The flash (user family `family`) behind the loader of element k and its first constant set;
// *found stays false when the element takes no data.  False after the device-data message.
bool loader_flash(PGMIO_JAM_CHAIN_VIEW& chain, std::uint32_t k, int family, LOADER_FLASH& f,
                  const PGMIO_PCF_FILE_INFO** info, bool* found)
{
    *found = false;
    const ZUR_UROICE* flash = chain.element(k)->get_sec_device(0);
    // An absent flash, one of another family or a position without loaded data is no error: the
    // result is true with *found still false, and callers go on to the next chain position.
    if (flash == nullptr || static_cast<int>(flash->get_user_family_type()) != family || !chain.loaded(k))
        return true;
    *info = flash_file_info(chain, k, flash);
    if (*info == nullptr)
        return false;
    f.k = k;
    f.bits = (*info)->get_device_bit_count();
    *found = true;
    return true;
}

// The serial flashes of the chain that take data.  False (message posted) when one cannot be
// programmed as given.
bool sfl_flashes(PGMIO_JAM_CHAIN_VIEW& chain, std::vector<LOADER_FLASH>& flashes)
{
    const bool enhanced = user_on(78);
    // A bit mask by chain position: bit k asks for the halving of the flash at position k. The k <
    // 31 test below keeps the shift within the range of int.
    const int halving = cfg_get_int_value("pgmio_sfl_8M_support", 0);
    for (std::uint32_t k = 0; k < chain.size(); ++k)
    {
        PGM_CHAIN_ELEMENT* element = chain.element(k);
        if (!chain.is_flash_loader(k))
            continue;
        if (element->get_n_children(4) != 1)
        {
            chain.jam.fail_device_data(chain.name(k));
            return false;
        }
        LOADER_FLASH f;
        const PGMIO_PCF_FILE_INFO* info = nullptr;
        bool found = false;
        if (!loader_flash(chain, k, 10, f, &info, &found))
            return false;
        if (!found)
            continue;
        const PGMIO_ASC_INFO* asc = info->get_asc_info();
        // The record gives the page size in bytes and the sector size in KiB. Without a record
        // both become zero, which the next check refuses.
        f.page_bits = asc != nullptr ? std::uint32_t(asc->m_page_size) * 8 : 0;
        f.sector_bytes = asc != nullptr ? std::uint64_t(asc->m_sector_size) * 1024 : 0;
        // The zero tests stand before the remainders that divide by the same values. A flash has
        // to consist of whole pages and whole sectors, since later loops count both by plain
        // division, and its byte count has to fit in 32 bits.
        if (f.bits == 0 || f.bits % 16 != 0 || f.page_bits == 0 || f.bits % f.page_bits != 0 || f.sector_bytes == 0 ||
            f.bits % (f.sector_bytes * 8) != 0 || f.bits > 0xFFFFFFFFull * 8)
        {
            chain.jam.fail_device_data(chain.name(k));
            return false;
        }
        if (!enhanced && f.bits > STANDARD_LOADER_LIMIT_BITS)
        {
            // This message isn't sent through fail_device_data, so the failure has to be recorded
            // separately. A flash of 2^28 bits is reported as 256.
            pgmio_post_message(msg_EPGMIO_INCOMPATIBLE_SFL_IP(static_cast<int>(f.bits / (1024 * 1024))));
            chain.mark_failed();
            return false;
        }
        f.four_byte = f.bits > FOUR_BYTE_ADDRESS_BITS;
        f.data = secondary_image(chain, k, f.bits);
        if (f.data == nullptr)
            return false;
        f.pages = f.bits / f.page_bits;
        // Half the image in bytes is bits / 16, which serves below as both the offset and the
        // length of the half that has to be blank.
        if (f.pages == 8192 && k < 31 && ((halving >> k) & 1) != 0)
        {
            // The loader then programs the first half only: refused unless the rest is blank.
            if (!all_ff(f.data + f.bits / 16, f.bits / 16))
            {
                chain.jam.fail_device_data(chain.name(k));
                return false;
            }
            // Just the page count is halved. f.bits keeps the full size, so the sector erase
            // records still cover the whole flash.
            f.pages = 4096;
        }
        // The loader data is laid out with a single page size, taken from the last flash, so all
        // flashes have to agree on it.
        if (!flashes.empty() && flashes.back().page_bits != f.page_bits)
        {
            chain.jam.fail_device_data(chain.name(k));
            return false;
        }
        flashes.push_back(f);
    }
    // Every array of the loader data indexes its bits with 31 bits: the largest is the verify
    // scan of the standard loader (one gap bit per device and page, opcode, address and data
    // of every page) and, in the enhanced flow, the raw pages.
    std::uint64_t scan_bits = 0, max_pages = 0;
    // The 33 is an 8-bit opcode, a 24-bit address and one gap bit. One flash of 4096 pages of 2048
    // bits needs 4096 * 2081 + 4097 = 8527873 bits. An empty list gives zero, so flashes.back()
    // below isn't reached without a flash.
    for (const LOADER_FLASH& f : flashes)
    {
        scan_bits += f.pages * (std::uint64_t(f.page_bits) + 33);
        max_pages = std::max(max_pages, f.pages);
    }
    scan_bits += flashes.size() * (max_pages + 1);
    if (scan_bits > 0x7FFFFFFFu)
    {
        chain.jam.fail_device_data(chain.name(flashes.back().k));
        return false;
    }
    return true;
}

bool page_blank(const LOADER_FLASH& f, std::uint64_t page)
{
    return all_ff(f.data + page * f.page_bits / 8, f.page_bits / 8);
}

void append_page(PGMIO_JAM& jam, const LOADER_FLASH& f, std::uint64_t page)
{
    pgmio_jam_append_bits(jam, f.data, page * f.page_bits, f.page_bits);
}

// Builds one scan in rounds: round i holds page i of each flash that has one, followed by n gap
// bits. jam.operation has to be set beforehand, as zero gives a program scan and another value a
// verify scan. `total` has to be the exact length, which the last assertion checks.
bool sfl_scan(PGMIO_JAM& jam, const std::vector<LOADER_FLASH>& flashes, std::uint64_t total, std::uint64_t max_pages)
{
    const std::uint64_t n = flashes.size();
    if (total > 0x7FFFFFFFu || !pgmio_jam_new_apl(jam, total))
        return false;
    const bool verify = jam.operation != 0;
    // A verify scan starts with one gap bit per flash, so the write position begins at n. The
    // caller adds the same n to `total`.
    jam.svf_apl_buffer_index = verify ? static_cast<std::uint32_t>(n) : 0;
    for (std::uint64_t i = 0; i < max_pages; ++i)
    {
        for (const LOADER_FLASH& f : flashes)
        {
            // A smaller flash drops out of the later rounds without leaving room for its pages.
            // The n gap bits after the round don't shrink with it.
            if (f.pages <= i)
                continue;
            // 0x03 is the read command of serial flashes and 0x02 the page program command. The
            // address that follows is in bytes: page 3 of 2048 bits starts at 768.
            pgmio_jam_append_value(jam, verify ? 0x03 : 0x02, 8, true);
            pgmio_jam_append_value(jam, f.page_bits * i / 8, 24, true);
            append_page(jam, f, i);
            pgmio_jam_append_value(jam, 0, 1, true);
        }
        PGMIO_ASSERT(jam.svf_apl_buffer_index + n <= total);
        jam.svf_apl_buffer_index += static_cast<std::uint32_t>(n);
    }
    PGMIO_ASSERT(jam.svf_apl_buffer_index == total);
    return declare(jam);
}

// The serial-flash database rows and the per-position active-serial words.
bool sfl_flash_database(PGMIO_JAM& jam, PGMIO_JAM_CHAIN_VIEW& chain)
{
    std::ostream& out = *jam.m_data_out;
    const std::uint32_t n = chain.size();
    PGMIO_FLASH_MANAGER manager(true, n == 0 ? 1 : n, false, false);
    const unsigned long count = manager.get_flash_count();
    const PGMIO_SFL_FLASH_INFO* records = manager.get_flash_database();
    if (count == 0 || records == nullptr)
    {
        // The manager has said why the database is unusable.
        chain.mark_failed();
        return false;
    }
    std::string rows;
    // Records go out from last to first, so record 0 ends the array and is the one without a
    // trailing comma.
    for (unsigned long r = count; r-- > 0;)
    {
        const PGMIO_SFL_FLASH_INFO& info = records[r];
        // A name above twelve characters would make its row longer than 30 values and shift the
        // rows after it.
        if (info.device_name.size() > MAX_DEVICE_NAME_LENGTH || info.memory_id_index > 2)
        {
            jam.fail_device_data(info.device_name);
            return false;
        }
        // 0xFF in an index field means none and is written as -1. memory_id_index doesn't go
        // through this, because the check above has already refused values over 2.
        auto index = [](std::uint8_t v) { return v == 0xFF ? std::string("-1") : std::to_string(v); };
        rows += name_values(info.device_name) + ", ";
        // The values are told apart by position alone, so their order is part of the format. A row
        // is 12 name values, these 11 and 7 more, the 30 declared as V396; adding one means
        // changing that number and the array size too.
        for (std::uint64_t v : {std::uint64_t(info.bottom_value), std::uint64_t(info.protection_division),
                                std::uint64_t(info.unprotect_value), std::uint64_t(info.protection_value),
                                std::uint64_t(info.flag_status), std::uint64_t(info.device_sector_byte),
                                std::uint64_t(info.startup_protected), std::uint64_t(info.byte4_addressing),
                                std::uint64_t(info.micron_flow), std::uint64_t(info.program_utime),
                                std::uint64_t(info.device_bit_size / 2048)})
            rows += std::to_string(v) + ", ";
        rows += index(info.mfc_id_index) + ", " + std::to_string(info.mfc_id) + ", ";
        rows += index(info.memory_type_index) + ", " + std::to_string(info.memory_type) + ", ";
        rows += std::to_string(info.memory_id_index) + ", " + std::to_string(info.memory_id) + ", ";
        rows += std::to_string(info.silicon_id ? 1 : 0) + (r == 0 ? "\n" : ",\n");
    }
    out << "INTEGER V395 = " << count << ";\n";
    out << "INTEGER V396 = " << 30 << ";\n";
    out << "INTEGER A148[" << 30 * count << "] = \n" << rows << ";\n";

    std::vector<std::uint64_t> a166, a167, a187, a168;
    for (std::uint32_t k = 0; k < n; ++k)
    {
        // The word is split into bits 0-4, 5, 6-8 and 9-12. 0x2E7 gives 7, 1, 3 and 1, so A166
        // gets 1, A167 gets 1, A168 gets 3 and A187 gets 1.
        const std::uint32_t word = chain.element(k)->get_asc_mode_info();
        const std::uint32_t low = word & 0x1Fu;
        a166.push_back(low == 7 ? 1 : (low == 13 ? 0 : 2));
        a167.push_back((word >> 5) & 1u);
        a187.push_back((word >> 9) & 0xFu);
        a168.push_back((word >> 6) & 0x7u);
    }
    out << "INTEGER A166[" << n << "] = " << list(a166) << ";\n";
    out << "INTEGER A167[" << n << "] = " << list(a167) << ";\n";
    out << "INTEGER A187[" << n << "] = " << list(a187) << ";\n";
    out << "INTEGER A168[" << n << "] = " << list(a168) << ";\n";

    out << "INTEGER A179[" << 13 * n << "] = \n";
    for (std::uint32_t k = 0; k < n; ++k)
    {
        PGM_CHAIN_ELEMENT* element = chain.element(k);
        const ZUR_UROICE* flash = element->get_sec_device(0);
        // Each chain position takes 13 values, a number and a 12-value name. Positions without a
        // loaded serial flash stay all zero, so the array can still be indexed by chain position.
        std::string values = "0, " + name_values("");
        if (chain.is_flash_loader(k) && flash != nullptr && static_cast<int>(flash->get_user_family_type()) == 10 &&
            chain.loaded(k))
        {
            // get_asc_dev_info sets this by reference. If it is still zero afterwards, or above 3,
            // the device data is unusable and the write fails.
            std::uint32_t cascade = 0;
            const ZUR_UROICE* asc = element->get_asc_dev_info(cascade);
            if (asc == nullptr || cascade == 0 || cascade > 3 || asc->get_name().size() > MAX_DEVICE_NAME_LENGTH)
            {
                jam.fail_device_data(chain.name(k));
                return false;
            }
            values = std::to_string(cascade) + ", " + name_values(asc->get_name());
        }
        out << values << (k + 1 < n ? ",\n" : ";\n");
    }
    // These arrays are declared with a size but no values. They have one element per chain
    // position, apart from A182 with eight.
    for (const char* name : {"INTEGER A180[", "INTEGER A181["})
        out << name << n << "];\n";
    out << "BOOLEAN A182[" << 8 * n << "];\n";
    for (const char* name : {"INTEGER A183[", "INTEGER A184[", "INTEGER A185["})
        out << name << n << "];\n";
    return true;
}

// Both the serial and the parallel generator call this. The flag stays set after the first call,
// so the variable isn't declared a second time.
void declare_v343(PGMIO_JAM& jam)
{
    if (jam.m_loader_flags[PGMIO_JAM::LF_V343_DECLARED])
        return;
    jam.m_loader_flags[PGMIO_JAM::LF_V343_DECLARED] = true;
    const int value = user_on(83) ? cfg_get_user_ini_int_value(84, 0) : 0;
    *jam.m_data_out << "INTEGER V343 = " << value << ";\n";
}

}  // namespace

bool pgmio_jam_generate_sfl_sector_erase(PGMIO_JAM& jam)
{
    std::ostream& out = *jam.m_data_out;
    if (!user_on(78))
    {
        // The standard flow has no erase records here. The arrays are still declared, with minimal
        // sizes and no data, so that their names exist.
        out << "INTEGER A126[" << 1 << "];\n" << "BOOLEAN A127[" << 100 << "];\n" << "BOOLEAN A128[" << 1 << "];\n"
            << "BOOLEAN A138[" << 1 << "];\n";
        return true;
    }
    PGMIO_JAM_CHAIN_VIEW chain{jam};
    std::vector<LOADER_FLASH> flashes;
    if (!sfl_flashes(chain, flashes))
        return false;
    if (flashes.empty())
        return true;
    std::vector<std::uint64_t> offsets, running, sectors;
    std::uint64_t offset = 0, total_sectors = 0, total_bits = 0;
    for (const LOADER_FLASH& f : flashes)
    {
        // Two flashes with 64 KiB sectors, 16 MiB with short and 32 MiB with four-byte addresses,
        // have 256 and 512 sectors. Their records take 256 * 32 = 8192 and 512 * 40 = 20480 bits,
        // so A126 becomes 0, 8192, 0, 256, 256, 512.
        const std::uint64_t s = f.bits / (f.sector_bytes * 8);
        offsets.push_back(offset);
        running.push_back(total_sectors);
        sectors.push_back(s);
        // An erase record is an 8-bit opcode plus a 32-bit or 24-bit address. These lengths have
        // to match what the append loop below writes, or its assertion fails.
        offset += s * (f.four_byte ? 40 : 32);
        total_sectors += s;
    }
    total_bits = offset;
    std::vector<std::uint64_t> all = offsets;
    all.insert(all.end(), running.begin(), running.end());
    all.insert(all.end(), sectors.begin(), sectors.end());
    out << "INTEGER A126[" << 3 * flashes.size() << "] =\n" << list(all) << ";\n";

    // The 4-byte address map, the last flash first.
    if (!pgmio_jam_new_apl(jam, flashes.size()))
        return false;
    for (std::size_t i = flashes.size(); i-- > 0;)
        pgmio_jam_append_value(jam, flashes[i].four_byte ? 1 : 0, 1, true);
    if (!declare(jam, PGMIO_JAM::LF_4BYTE_ADDRESS))
        return false;

    // Erase records, and the blank-sector map.
    if (total_bits > 0x7FFFFFFFu || !pgmio_jam_new_apl(jam, total_bits))
        return false;
    std::vector<bool> blank;
    for (const LOADER_FLASH& f : flashes)
        for (std::uint64_t s = 0; s < f.bits / (f.sector_bytes * 8); ++s)
        {
            // 0xD8 is the sector erase command of serial flashes, and the address after it is the
            // first byte of the sector.
            pgmio_jam_append_value(jam, 0xD8, 8, true);
            pgmio_jam_append_value(jam, s * f.sector_bytes, f.four_byte ? 32 : 24, true);
            blank.push_back(all_ff(f.data + s * f.sector_bytes, f.sector_bytes));
        }
    PGMIO_ASSERT(jam.svf_apl_buffer_index == total_bits && blank.size() == total_sectors);
    // LF_SECTOR has to stay up across both arrays, which declare doesn't do for a caller. Failures
    // below therefore go through `ok` instead of returning, so that the flag is lowered on each
    // path.
    jam.m_loader_flags[PGMIO_JAM::LF_SECTOR] = true;
    bool ok = declare(jam, PGMIO_JAM::LF_SECTOR_ERASE);
    if (ok && pgmio_jam_new_apl(jam, total_sectors))
    {
        for (bool b : blank)
            pgmio_jam_append_value(jam, b ? 1 : 0, 1, true);
        ok = declare(jam, PGMIO_JAM::LF_SECTOR_MAP);
    }
    else
        ok = false;
    jam.m_loader_flags[PGMIO_JAM::LF_SECTOR] = false;
    return ok;
}

// Writes the page tables and the flash database, then takes one of two ways. The standard loader
// gets a program scan and a verify scan; the enhanced one gets page maps, the non-blank pages,
// page CRCs, the raw pages and their addresses. Each array is written and its buffer released
// before the next is built.
bool pgmio_jam_generate_sfl(PGMIO_JAM& jam)
{
    std::ostream& out = *jam.m_data_out;
    PGMIO_JAM_CHAIN_VIEW chain{jam};
    std::vector<LOADER_FLASH> flashes;
    if (!sfl_flashes(chain, flashes))
        return false;
    if (flashes.empty())
        return true;
    const bool enhanced = user_on(78);
    const std::uint64_t n = flashes.size();
    // sfl_flashes has made sure that all flashes share this page size.
    const std::uint32_t page_bits = flashes.back().page_bits;
    std::uint64_t max_pages = 0, total_pages = 0;
    for (const LOADER_FLASH& f : flashes)
    {
        max_pages = std::max(max_pages, f.pages);
        total_pages += f.pages;
    }
    // Operation 0 selects programming. It and the flags are reset here because an earlier run
    // could have left them set, and the arrays below would then be declared as something else.
    jam.operation = 0;
    for (int flag : {PGMIO_JAM::LF_PAGE_MAP, PGMIO_JAM::LF_CRC, PGMIO_JAM::LF_RAW_DATA, PGMIO_JAM::LF_ENHANCED,
                     PGMIO_JAM::LF_VERIFY_ADDRESS})
        jam.m_loader_flags[flag] = false;

    out << "INTEGER V292 = " << (enhanced ? 3 : 0) << ";\n";
    declare_v343(jam);
    // The layout is the first page index of each flash, the largest page count, then the page
    // count of each flash. Flashes of 4096 and 8192 pages give 0, 4096, 8192, 4096, 8192, which is
    // 2 * 2 + 1 values.
    std::vector<std::uint64_t> a115;
    std::uint64_t running = 0;
    for (const LOADER_FLASH& f : flashes)
    {
        a115.push_back(running);
        running += f.pages;
    }
    a115.push_back(max_pages);
    for (const LOADER_FLASH& f : flashes)
        a115.push_back(f.pages);
    out << "INTEGER A115[" << 2 * n + 1 << "] =\n" << list(a115) << ";\n";
    out << "INTEGER A141[" << n << "];\n" << "INTEGER A142[" << n << "];\n";
    if (!sfl_flash_database(jam, chain))
        return false;

    if (!enhanced)
    {
        for (const char* name : {"A116", "A117", "A118", "A119", "A120", "A121", "A122", "A123", "A129", "A130"})
            out << "BOOLEAN " << name << "[" << 1 << "];\n";
        // Every page costs its data plus 33 bits, and every round adds n gap bits. The verify scan
        // below is n bits longer for its leading gap, and operation 3 turns its opcodes into
        // reads.
        const std::uint64_t total = total_pages * (page_bits + 33);
        if (!sfl_scan(jam, flashes, total + n * max_pages, max_pages))
            return false;
        jam.operation = 3;
        return sfl_scan(jam, flashes, n + total + n * max_pages, max_pages);
    }

    // Enhanced flow: the blank-page map, then the non-blank pages with their map.
    jam.m_loader_flags[PGMIO_JAM::LF_ENHANCED] = true;
    out << "BOOLEAN A103[" << 2 << "];\n" << "BOOLEAN A104[" << 2 << "];\n";
    out << "BOOLEAN A122[" << 1 << "];\n";
    if (total_pages > 0x7FFFFFFFu || !pgmio_jam_new_apl(jam, total_pages))
        return false;
    for (const LOADER_FLASH& f : flashes)
        for (std::uint64_t p = 0; p < f.pages; ++p)
            pgmio_jam_append_value(jam, page_blank(f, p) ? 1 : 0, 1, true);
    if (!declare(jam, PGMIO_JAM::LF_PAGE_MAP))
        return false;
    for (const char* name : {"A119", "A120", "A121"})
        out << "BOOLEAN " << name << "[" << 8200 * n << "];\n";
    jam.m_loader_flags[PGMIO_JAM::LF_ENHANCED] = false;

    jam.m_loader_flags[PGMIO_JAM::LF_SECTOR] = true;
    jam.m_loader_flags[PGMIO_JAM::LF_ENHANCED] = true;
    // One entry per flash and round, so n * max_pages in all, with the last flash first in each
    // round. The pages are appended in this same order, so the map and the packed data belong
    // together.
    std::vector<bool> skipped;
    // An upper bound: blank pages aren't appended, so the buffer is usually not filled to its end.
    const std::uint64_t data_bits = total_pages * page_bits;
    if (data_bits > 0x7FFFFFFFu || !pgmio_jam_new_apl(jam, data_bits))
        return false;
    for (std::uint64_t i = 0; i < max_pages; ++i)
        for (std::size_t d = flashes.size(); d-- > 0;)
        {
            const LOADER_FLASH& f = flashes[d];
            // The page count is tested first because a shorter flash has no page i, and the blank
            // test would then read beyond its pages. Such a missing page is marked as skipped.
            const bool skip = i >= f.pages || page_blank(f, i);
            skipped.push_back(skip);
            if (!skip)
                append_page(jam, f, i);
        }
    bool ok = declare(jam);
    if (ok && pgmio_jam_new_apl(jam, skipped.size()))
    {
        for (bool b : skipped)
            pgmio_jam_append_value(jam, b ? 1 : 0, 1, true);
        ok = declare(jam, PGMIO_JAM::LF_PAGE_MAP);
    }
    else
        ok = false;
    jam.m_loader_flags[PGMIO_JAM::LF_SECTOR] = false;
    jam.m_loader_flags[PGMIO_JAM::LF_ENHANCED] = false;
    if (!ok)
        return false;

    // Verify: a CRC per page, the raw pages and the page addresses.
    jam.operation = 3;
    // Sixteen bits per page, in chain order. The CRC takes each byte with its bits reversed,
    // unlike the parallel loader's 2048-byte block CRC.
    if (!pgmio_jam_new_apl(jam, total_pages * 16))
        return false;
    for (const LOADER_FLASH& f : flashes)
        for (std::uint64_t p = 0; p < f.pages; ++p)
            pgmio_jam_append_value(jam, crc_ccitt(f.data + p * f.page_bits / 8, f.page_bits / 8, true), 16, false);
    if (!declare(jam, PGMIO_JAM::LF_CRC) || !pgmio_jam_new_apl(jam, data_bits))
        return false;
    for (const LOADER_FLASH& f : flashes)
        for (std::uint64_t p = 0; p < f.pages; ++p)
            append_page(jam, f, p);
    if (!declare(jam, PGMIO_JAM::LF_RAW_DATA) || !pgmio_jam_new_apl(jam, (max_pages + 2) * 32))
        return false;
    // The table runs two entries past the last page. With pages of 2048 bits the entries are 0,
    // 256, 512 and so on, in bytes.
    for (std::uint64_t k = 0; k < max_pages + 2; ++k)
        pgmio_jam_append_value(jam, k * page_bits / 8, 32, true);
    return declare(jam, PGMIO_JAM::LF_VERIFY_ADDRESS);
}

// ---- Parallel flash loader

namespace {

// The parallel flashes of the chain that take data.
bool pfl_flashes(PGMIO_JAM_CHAIN_VIEW& chain, std::vector<LOADER_FLASH>& flashes)
{
    // Same pattern as for the serial flashes, but the page size is fixed and there is no sector
    // size. The size is capped at 31 bits here, and pgmio_jam_generate_pfl applies the same cap to
    // the sum of all flashes.
    for (std::uint32_t k = 0; k < chain.size(); ++k)
    {
        if (!chain.element(k)->is_pfl())
            continue;
        LOADER_FLASH f;
        const PGMIO_PCF_FILE_INFO* info = nullptr;
        bool found = false;
        if (!loader_flash(chain, k, 34, f, &info, &found))
            return false;
        if (!found)
            continue;
        f.page_bits = PFL_PAGE_BITS;
        if (f.bits == 0 || f.bits % 16 != 0 || f.bits % PFL_PAGE_BITS != 0 || f.bits > 0x7FFFFFFFu)
        {
            chain.jam.fail_device_data(chain.name(k));
            return false;
        }
        f.data = secondary_image(chain, k, f.bits);
        if (f.data == nullptr)
            return false;
        f.pages = f.bits / PFL_PAGE_BITS;
        flashes.push_back(f);
    }
    return true;
}

// Every image of the chain back to back (the arrays hold the flashes in chain order).
void append_images(PGMIO_JAM& jam, const std::vector<LOADER_FLASH>& flashes)
{
    for (const LOADER_FLASH& f : flashes)
        for (std::uint64_t done = 0; done < f.bits;)
        {
            // The bit count is passed as 32 bits, so an image goes in pieces of at most 2^30 bits.
            // One of 3 * 2^29 bits takes two pieces, 2^30 and then 2^29.
            const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(f.bits - done, 1u << 30));
            pgmio_jam_append_bits(jam, f.data, done, n);
            done += n;
        }
}

// The block CRCs: ceil(total bits / block bytes) slots, the blocks of every image filling the
// first ones, little-endian.
bool pfl_crc(PGMIO_JAM& jam, const std::vector<LOADER_FLASH>& flashes, std::uint64_t total, bool enabled)
{
    // LF_QUAD_IO decides the block size and the bit order of the CRC, and it makes `enabled`
    // irrelevant. The caller has to set the flag and m_quad_io_count before the call.
    const bool quad = jam.m_loader_flags[PGMIO_JAM::LF_QUAD_IO];
    if (!quad && !enabled)
    {
        *jam.m_data_out << "INTEGER v275 = 0;\n" << "BOOLEAN A114[1];\n";
        return true;
    }
    // Left at 3 on return, so a caller that goes on with programming data has to set operation
    // back to 0.
    jam.operation = 3;
    const std::uint64_t block = quad ? 256u * jam.m_quad_io_count : 2048u;
    // For a single image of 2048 bytes and blocks of 2048 bytes this gives 16384 / 2048 = 8 slots.
    // One block CRC fills the first slot and the other seven stay zero.
    const std::uint64_t slots = (total + block - 1) / block;
    if (!pgmio_jam_new_apl(jam, slots * 16))
        return false;
    std::vector<unsigned char> crcs(slots * 2, 0);
    std::uint64_t slot = 0;
    // The slot number runs on across the images, while each image starts a new block. The last
    // block of an image may be shorter than the rest, which the min allows for.
    for (const LOADER_FLASH& f : flashes)
        for (std::uint64_t at = 0; at < f.bits / 8 && slot < slots; at += block, ++slot)
        {
            const unsigned short crc = crc_ccitt(f.data + at, std::min(block, f.bits / 8 - at), quad);
            crcs[2 * slot] = static_cast<unsigned char>(crc & 0xFF);
            crcs[2 * slot + 1] = static_cast<unsigned char>(crc >> 8);
        }
    pgmio_jam_append_bits(jam, crcs.data(), 0, static_cast<std::uint32_t>(slots * 16));
    if (!declare(jam))
        return false;
    if (!quad)
        *jam.m_data_out << "INTEGER v275 = 1;\n";
    return true;
}

}  // namespace

// Writes the node numbers, then the image, its block CRCs and the bypass map, and after that the
// same image again for quad IO with page addresses and CRCs for three block sizes. V389 to V391
// come before the flash search, so they are written even when no flash takes data.
bool pgmio_jam_generate_pfl(PGMIO_JAM& jam)
{
    std::ostream& out = *jam.m_data_out;
    const bool old_ids = cfg_is_on("pgm_enable_old_pfl_node_id", false);
    out << "INTEGER V389 = " << 5 << ";\n";
    out << "INTEGER V390 = " << (old_ids ? 6 : 11) << ";\n";
    out << "INTEGER V391 = " << (old_ids ? 7 : 12) << ";\n";
    PGMIO_JAM_CHAIN_VIEW chain{jam};
    std::vector<LOADER_FLASH> flashes;
    if (!pfl_flashes(chain, flashes))
        return false;
    if (flashes.empty())
        return true;
    std::uint64_t total = 0, pages = 0;
    for (const LOADER_FLASH& f : flashes)
    {
        total += f.bits;
        pages += f.pages;
    }
    // Each flash has passed the 31-bit limit alone, but the arrays hold all images back to back,
    // so the sum has to pass it as well.
    if (total > 0x7FFFFFFFu)
    {
        jam.fail_device_data(chain.name(flashes.back().k));
        return false;
    }
    bool* flags = jam.m_loader_flags;
    jam.operation = 0;
    flags[PGMIO_JAM::LF_BYPASS_PAGE] = false;
    flags[PGMIO_JAM::LF_QUAD_IO] = false;

    // The image bytes.
    if (!pgmio_jam_new_apl(jam, total))
        return false;
    append_images(jam, flashes);
    if (!declare(jam))
        return false;
    out << "INTEGER V236=" << total << ";\n";
    if (!pfl_crc(jam, flashes, total, user_on(80)))
        return false;

    // Bypass pages: blank in their first 256 bytes, or NAND pages.
    if (!pgmio_jam_new_apl(jam, pages))
        return false;
    static const char MARKER[] = "DOVPGMNAND";
    for (const LOADER_FLASH& f : flashes)
        for (std::uint64_t p = 0; p < f.pages; ++p)
        {
            const unsigned char* page = f.data + p * 256;
            // Compares ten bytes, the marker without its terminating zero. A page that merely
            // starts with the marker is bypassed, whatever follows it.
            const bool bypass = all_ff(page, 256) || std::equal(MARKER, MARKER + 10, page);
            pgmio_jam_append_value(jam, bypass ? 1 : 0, 1, true);
        }
    if (!declare(jam, PGMIO_JAM::LF_BYPASS_PAGE))
        return false;
    out << "INTEGER A135 = " << pages << ";\n";
    const int extra = cfg_get_int_value("PGM_IP_FAST_CABLE_EXTRA_CLK", 2);
    // Settings below 2 give 1, the setting 2 gives 2 and larger ones give 3. The result fits the
    // two bits of A146, and being a single digit it reads the same as the hexadecimal literal
    // after "$".
    const int a145 = extra < 2 ? 1 : (extra == 2 ? 2 : 3);
    out << "INTEGER A145 = " << a145 << ";\n" << "BOOLEAN A146[2] = $" << a145 << ";\n";

    // Quad-IO pages and their addresses.
    flags[PGMIO_JAM::LF_QUAD_IO] = true;
    flags[PGMIO_JAM::LF_QUAD_IO_PAGE_ADDRESS] = false;
    // pfl_crc may have left the operation at 3, and the image that follows is programming data
    // again.
    jam.operation = 0;
    declare_v343(jam);
    if (!pgmio_jam_new_apl(jam, total))
        return false;
    append_images(jam, flashes);
    PGMIO_ASSERT(jam.svf_apl_buffer_index == total);
    bool ok = declare(jam);
    if (ok && pgmio_jam_new_apl(jam, pages * 32))
    {
        // Page addresses are in bytes and start again at zero for each flash, so the second page
        // of any flash has address 256.
        for (const LOADER_FLASH& f : flashes)
            for (std::uint64_t p = 0; p < f.pages; ++p)
                pgmio_jam_append_value(jam, p * 256, 32, true);
        ok = declare(jam, PGMIO_JAM::LF_QUAD_IO_PAGE_ADDRESS);
    }
    else
        ok = false;
    // The loop overwrites the count to get CRCs over blocks of 256, 512 and 1024 bytes. The saved
    // value is put back even when one of them fails, which is why the loop breaks instead of
    // returning.
    const std::uint32_t saved_count = jam.m_quad_io_count;
    for (std::uint32_t count : {1u, 2u, 4u})
    {
        if (!ok)
            break;
        jam.m_quad_io_count = count;
        // The last argument has no effect here, because LF_QUAD_IO is still up and makes pfl_crc
        // run regardless.
        ok = pfl_crc(jam, flashes, total, false);
    }
    jam.m_quad_io_count = saved_count;
    flags[PGMIO_JAM::LF_QUAD_IO] = false;
    if (!ok)
        return false;

    for (const LOADER_FLASH& f : flashes)
    {
        std::uint32_t address = 0, size = 0;
        chain.element(f.k)->get_nrb_info(address, size, 0);
        out << "INTEGER V361=" << address << ";\n";
    }
    return true;
}
