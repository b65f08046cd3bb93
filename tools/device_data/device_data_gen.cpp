// Writes the data files that the programming library reads at run time from the committed
// rows of the catalogue generator, through the library's own writers:
//
//   device_data_gen devinfo SOURCE_CSV OUTPUT   the device-information database (the parts list
//                                               is read from "<TORVANE_ROOTDIR>/h/pgm_parts.txt")
//   device_data_gen sets ROWS DEVICE_DB         the constant set of each row (a converter FPGA,
//                                               a serial, older or flash configuration device,
//                                               an on-chip flash FPGA, a product-term CPLD, a
//                                               device known by its JTAG identity only),
//                                               as the archive "<name>_pcf" of
//                                               DEVICE_DB/programmer (archives of no row are
//                                               removed)
//
// Messages of the library go to stderr; the exit status is 0 when every file was written.
#include "fio.h"
#include "gen.h"
#include "msg.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_jtag_info.h"
#include "pgmio_pcf_data_server.h"
#include "pgmio_pcf_entry.h"
#include "pgmio_pcf_info_export.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
int usage()
{
    std::fprintf(stderr, "usage: device_data_gen devinfo SOURCE_CSV OUTPUT\n"
                         "       device_data_gen sets ROWS DEVICE_DB\n");
    return 2;
}

// The blank-separated fields of a row.
std::vector<std::string> row_fields(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> f;
    for (std::string token; in >> token;)
        f.push_back(token);
    return f;
}

// One converter row: f2p name family form frame_bits n_frames parallel_frame_size width
// line_pad device_id cfg_dev option_bits [offset:first:step:groups:width:lines].
struct F2P_ROW
{
    std::string name;
    int family = 0;
    std::string form;
    std::uint32_t frame_bits = 0, n_frames = 0, parallel_frame_size = 0, width = 0, line_pad = 0, device_id = 0;
    std::string cfg_dev;
    std::uint32_t option_bits = 0;
    bool has_meab = false;
    PGMIO_MEAB_RAM_COLUMN_INFO meab = {};
};

bool parse_meab(const std::string& text, PGMIO_MEAB_RAM_COLUMN_INFO& entry)
{
    // Offset, first line, group step, group count, segment width, (unused), lines per group.
    static const int slots[] = {0, 1, 2, 3, 4, 6};
    std::istringstream in(text);
    for (int slot : slots)
    {
        unsigned long value = 0;
        char colon = ':';
        if (slot != 0 && !(in >> colon))
            return false;
        if (colon != ':' || !(in >> value) || value > 0xFFFF)
            return false;
        entry[slot] = static_cast<std::uint16_t>(value);
    }
    return in.peek() == std::char_traits<char>::eof();
}

// A whole unsigned number of at most 32 bits (decimal, or hexadecimal after "0x").
bool parse_u32(const std::string& text, std::uint32_t& value)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (text.empty() || text[0] == '-' || end == text.c_str() || *end != '\0' || errno != 0 || v > 0xFFFFFFFFull)
        return false;
    value = static_cast<std::uint32_t>(v);
    return true;
}

bool parse_f2p_row(const std::string& line, F2P_ROW& row)
{
    const std::vector<std::string> f = row_fields(line);
    if ((f.size() != 12 && f.size() != 13) || f[0] != "f2p")
        return false;
    std::uint32_t family = 0;
    if (!parse_u32(f[2], family) || !parse_u32(f[4], row.frame_bits) || !parse_u32(f[5], row.n_frames) ||
        !parse_u32(f[6], row.parallel_frame_size) || !parse_u32(f[7], row.width) || !parse_u32(f[8], row.line_pad) ||
        !parse_u32(f[9], row.device_id) || !parse_u32(f[11], row.option_bits))
        return false;
    row.name = f[1];
    row.family = static_cast<int>(family);
    row.form = f[3];
    row.cfg_dev = f[10];
    row.has_meab = f.size() == 13;
    if (row.has_meab && !parse_meab(f[12], row.meab))
        return false;
    const std::uint64_t bits = std::uint64_t(row.frame_bits) * row.n_frames;
    return PGMIO_PCF_DATA_SERVER::is_plain_name(row.name) && row.width != 0 && row.width <= 32 &&
           row.line_pad <= row.parallel_frame_size && row.cfg_dev.size() < 15 && row.option_bits != 0 &&
           row.option_bits % 32 == 0 && bits != 0 && bits < (std::uint64_t(1) << 32);
}

// Instruction i of the JTAG constants is the 10-bit code i (the catalogue's IR length is 10).
PGMIO_JTAG_CONSTANTS jtag_constants()
{
    std::vector<PGM_BIT_ARRAY> codes;
    codes.reserve(PGMIO_JTAG_INSTR_COUNT);
    const PGM_BIT_ARRAY* table[PGMIO_JTAG_INSTR_COUNT];
    for (unsigned i = 0; i < PGMIO_JTAG_INSTR_COUNT; ++i)
    {
        codes.emplace_back(10u, 0);
        codes.back().copy(i, 0, 0, 10);
        table[i] = &codes.back();
    }
    return PGMIO_JTAG_CONSTANTS(4, 1024, 7, table, 9);
}

void free_options(std::vector<PGMIO_PCF_OPTIONS*>* options)
{
    for (PGMIO_PCF_OPTIONS* option : *options)
        delete option;
    delete options;
}

// Gives the bits of an option register that no field covers to reserved fields of kind
// `reserved` (default all ones with `fill`, else all zeros; `mask` and `position` as the list's
// other fields use them), so that the fields tile the register's `register_bits` bits and their
// sizes add up to a whole number of bytes, as the set's readers require.  False, with nothing
// added, when a field lies outside the register or overlaps another.
bool reserve_unused_option_bits(std::vector<PGMIO_PCF_OPTIONS*>& options, std::uint32_t register_bits,
                                int reserved, std::uint8_t mask, std::uint16_t position, bool fill)
{
    if (register_bits % 8 != 0)
        return false;
    std::vector<bool> covered(register_bits, false);
    for (const PGMIO_PCF_OPTIONS* option : options)
    {
        if (option->m_addr < 0 || std::uint64_t(option->m_addr) + option->m_size > register_bits)
            return false;
        for (std::uint32_t bit = std::uint32_t(option->m_addr); bit < std::uint32_t(option->m_addr) + option->m_size;
             ++bit)
        {
            if (covered[bit])
                return false;
            covered[bit] = true;
        }
    }
    for (std::uint32_t bit = 0; bit < register_bits;)
    {
        if (covered[bit])
        {
            ++bit;
            continue;
        }
        std::uint32_t end = bit;
        while (end < register_bits && !covered[end] && end - bit < 0xFFFF)
            ++end;
        const std::uint32_t n_bytes = (end - bit + 7) / 8;
        auto* data = new std::uint8_t[n_bytes];
        std::fill(data, data + n_bytes, std::uint8_t(fill ? 0xFF : 0));
        options.push_back(new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(reserved), std::int32_t(bit),
                                                std::uint16_t(end - bit), true, data, mask, position));
        bit = end;
    }
    return true;
}

// The converter's set of a row: its frame geometry and lines, the options that size the
// postamble (117: 2 bits, default 2; 118: 1 bit, default 1; 150: 2 bits, default 3) and
// reserved fields for the register's other bits, JTAG
// constants, two block-RAM columns, the data field of frame_bits x n_frames bits and the packet tags of its POF and
// SOF (creator, device name, comment, configuration data, option register, user code,
// terminator) and JIC.
PGMIO_PCF_FILE_INFO* f2p_set(const F2P_ROW& row)
{
    auto* info = new PGMIO_PCF_FILE_INFO();
    const std::uint32_t bits = row.frame_bits * row.n_frames;
    PGMIO_F2P_CONSTANTS f2p(row.frame_bits, row.device_id, row.parallel_frame_size, row.cfg_dev.c_str(), row.n_frames,
                            bits, row.width);
    for (std::uint32_t i = 0; i < row.width; ++i)
        f2p.set_parallel_padding_data(i, row.line_pad);
    info->set_f2p_constants(&f2p);
    const PGMIO_JTAG_CONSTANTS jtag = jtag_constants();
    info->set_jtag_constants(&jtag);
    // Configured through JTAG into SRAM (the SRAM configuration group of the JTAG writers),
    // not programmable, no JAM capability flags.
    const PGMIO_DEVICE_CONSTANTS device(4, 0, true);
    info->set_device_constants(&device);
    auto* options = new std::vector<PGMIO_PCF_OPTIONS*>{
        new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(117), 0, 2, true, new std::uint8_t[1]{2}, 0xFF, 0),
        new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(118), 8, 1, true, new std::uint8_t[1]{1}, 0xFF, 1),
        new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(150), 16, 2, true, new std::uint8_t[1]{3}, 0xFF, 2)};
    // The wide option register (28 nm form) also carries the IV seed that an encrypted
    // bitstream's IV is built from: options 170 to 187 of two bits, 188 to 199 of one, from bit
    // 24 on (default 0).
    if (row.option_bits >= 160)
    {
        std::int32_t addr = 24;
        for (unsigned option = 170; option <= 199; ++option)
        {
            const std::uint16_t size = option <= 187 ? 2 : 1;
            options->push_back(new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(option), addr, size, true,
                                                     new std::uint8_t[1]{0}, 0xFF, std::uint16_t(option - 167)));
            addr += size;
        }
    }
    // The register's other bits: reserved (kind 0, which no writer sets), default 0.
    if (!reserve_unused_option_bits(*options, row.option_bits, 0, 0xFF, 0xFFFF, false))
    {
        free_options(options);
        delete info;
        return nullptr;
    }
    info->set_options_list(options);
    info->set_n_options_bits(row.option_bits);
    if (row.has_meab)
        info->set_meab_ram_column_info(1, &row.meab);
    info->set_spare_row_constants(new PGMIO_SPARE_ROW_CONSTANTS(0, nullptr, 0));
    // No repaired rows: the families whose frames may carry redundancy find an empty map.
    info->set_redundancy_info(new PGMIO_ARM_REDUNDANCY());
    // Two block-RAM columns in the middle of the frames (their error-detection CRC is zero).
    const PGMIO_ERAM_LOCATIONS block_ram(std::uint16_t(row.n_frames / 2), 0, 1, 1, 64, 80, 0, 0, 0, 2, true,
                                         PGMIO_MEMORY_TYPE_ENUM(1));
    info->set_n_eram_locations(1);
    info->set_eram_locations(&block_ram);
    // Address-counter frames stay in place: a one-entry LUTRAM map of offset 0.
    const std::int32_t lutram_map[1] = {0};
    info->set_lutram_map_offset(1, lutram_map);
    info->set_pcf_field_list(new std::vector<PGMIO_PCF_FIELD*>{
        new PGMIO_PCF_FIELD(0, 0, std::uint16_t(bits & 0xFFFF), std::uint16_t(bits >> 16), 0xFFFFFFFFu, 0, 0)});
    info->set_n_fields(1);
    const std::deque<std::uint16_t> tags = {1, 2, 3, 17, 18, 19, 8};
    // A JIC names the FPGA and carries the serial configuration device's image: creator, device
    // name, comment, flash device name, JIC scheme, flash map, flash data, terminator.
    info->set_ptag_list({{"pof", tags}, {"sof", tags}, {"jic", {1, 2, 3, 27, 30, 26, 28, 8}}});
    info->set_compression_support(true);
    // Configured by passive serial (scheme 0), fast passive parallel (6) or from a serial
    // configuration device (active serial, 7).
    const std::uint32_t schemes = (1u << 0) | (1u << 6) | (1u << 7);
    info->set_prog_mode_mask(schemes, schemes);
    info->set_jtag_idcode(row.device_id);
    info->set_jtag_idmask(0x0FFFFFFFu);
    return info;
}

// One serial configuration device: asc name bits page_size sector_size siid.
struct ASC_ROW
{
    std::string name;
    std::uint32_t bits = 0, page_size = 0, sector_size = 0, siid = 0;
};

bool parse_asc_row(const std::string& line, ASC_ROW& row)
{
    const std::vector<std::string> f = row_fields(line);
    if (f.size() != 6 || f[0] != "asc")
        return false;
    row.name = f[1];
    return PGMIO_PCF_DATA_SERVER::is_plain_name(row.name) && parse_u32(f[2], row.bits) &&
           parse_u32(f[3], row.page_size) && parse_u32(f[4], row.sector_size) && parse_u32(f[5], row.siid) &&
           row.bits != 0 && row.bits % 8 == 0 && row.page_size != 0 && row.page_size <= 0xFFFF &&
           row.sector_size != 0 && row.sector_size <= 0xFFFF && row.siid <= 0xFF;
}

// The set of a serial configuration device: its size as the data field, its serial-device
// record (no flags: no dummy-clock values, not withheld), the active-serial schemes and the
// packet tags of its POF
// (creator, device name, comment, configuration data, active-serial mode, terminator).
PGMIO_PCF_FILE_INFO* asc_set(const ASC_ROW& row)
{
    auto* info = new PGMIO_PCF_FILE_INFO();
    info->set_pcf_field_list(new std::vector<PGMIO_PCF_FIELD*>{new PGMIO_PCF_FIELD(
        0, 0, std::uint16_t(row.bits & 0xFFFF), std::uint16_t(row.bits >> 16), 0xFFFFFFFFu, 0, 0)});
    info->set_n_fields(1);
    info->set_options_list(new std::vector<PGMIO_PCF_OPTIONS*>{});
    const PGMIO_ASC_INFO asc(0, std::uint16_t(row.page_size), std::uint16_t(row.sector_size),
                             std::uint8_t(row.siid), 0);
    info->set_asc_info(&asc);
    info->set_ptag_list({{"pof", {1, 2, 3, 17, 35, 8}}});
    info->set_enable_f2p(true);
    // Read by the FPGA in active serial, one line (7) or four (13).
    const std::uint32_t schemes = (1u << 7) | (1u << 13);
    info->set_prog_mode_mask(schemes, schemes);
    return info;
}

// One older configuration device: zpd name bits user_code (bits may end in a half byte).
struct ZPD_ROW
{
    std::string name;
    std::uint32_t bits = 0, user_code = 0;
};

bool parse_zpd_row(const std::string& line, ZPD_ROW& row)
{
    const std::vector<std::string> f = row_fields(line);
    if (f.size() != 4 || f[0] != "zpd")
        return false;
    row.name = f[1];
    return PGMIO_PCF_DATA_SERVER::is_plain_name(row.name) && parse_u32(f[2], row.bits) &&
           parse_u32(f[3], row.user_code) && row.bits > 128 && row.bits % 4 == 0 && row.user_code <= 1;
}

// The set of an older configuration device: its size as the data field, the option register
// at its start (the configuration scheme in byte 0, the mirrored count of configuration bits
// in bits 8 to 39; with a user code, the JTAG user code in bits 40 to 71 and the CONF_DONE
// pull-up in byte 9), the passive-serial scheme and the packet tags of its POF (creator,
// device name, comment, configuration data, terminator).
PGMIO_PCF_FILE_INFO* zpd_set(const ZPD_ROW& row)
{
    auto* info = new PGMIO_PCF_FILE_INFO();
    info->set_pcf_field_list(new std::vector<PGMIO_PCF_FIELD*>{new PGMIO_PCF_FIELD(
        0, 0, std::uint16_t(row.bits & 0xFFFF), std::uint16_t(row.bits >> 16), 0xFFFFFFFFu, 0, 0)});
    info->set_n_fields(1);
    auto* options = new std::vector<PGMIO_PCF_OPTIONS*>{
        new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(1), 0, 8, true, new std::uint8_t[1]{0}, 0xFF, 0),
        new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(9), 8, 32, true, new std::uint8_t[4]{0xFF, 0xFF, 0xFF, 0xFF},
                              0xFF, 1)};
    if (row.user_code != 0)
    {
        options->push_back(
            new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(10), 40, 32, true, new std::uint8_t[4]{0, 0, 0, 0}, 0xFF, 5));
        options->push_back(new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(2), 72, 8, true, new std::uint8_t[1]{0}, 0xFF, 9));
    }
    info->set_options_list(options);
    info->set_ptag_list({{"pof", {1, 2, 3, 17, 8}}});
    info->set_enable_f2p(true);
    // Read by the FPGA in passive serial.
    info->set_prog_mode_mask(1u << 0, 1u << 0);
    return info;
}

// The word lines of a configuration device programmed through JTAG: each column is one word
// line of ZPD_COLUMN_WORDS 16-bit words, shifted through the column data register in sixteen
// steps of ZPD_COLUMN_WORDS bits.
constexpr std::uint16_t ZPD_COLUMN_WORDS = 64;
constexpr std::uint32_t ZPD_COLUMN_BITS = 16u * ZPD_COLUMN_WORDS;

// The word lines as the data field of a set (16 bits of each array word) and the JEDEC records
// that move the device's bits into them in order: column c, word w, bit b holds bit
// c x ZPD_COLUMN_BITS + 16 w + b of the device.
void add_zpd_word_lines(PGMIO_PCF_FILE_INFO& info, std::vector<PGMIO_PCF_FIELD*>& fields, std::uint32_t bits)
{
    const std::uint32_t n_columns = bits / ZPD_COLUMN_BITS;
    fields.push_back(new PGMIO_PCF_FIELD(0, 0, std::uint16_t(n_columns), ZPD_COLUMN_WORDS, 0xFFFFu, 0, 0));
    auto* records = new std::vector<PGMIO_PCF_JEDEC*>;
    for (std::uint32_t c = 0; c < n_columns; ++c)
        records->push_back(new PGMIO_PCF_JEDEC(std::uint16_t(c), 0, 1, std::uint16_t(ZPD_COLUMN_BITS), 0xFFFFu, 4));
    info.set_pcf_jedec_list(records);
    info.set_n_jedec_fields(std::uint16_t(records->size()));
}

// The JTAG programming of a configuration device (the word-line algorithm of these devices,
// mode 16): the register lengths (address 64, word-line select 16, column data
// ZPD_COLUMN_WORDS, silicon ID 32, status 8), programmable.
PGMIO_DEVICE_CONSTANTS zpd_device_constants()
{
    return PGMIO_DEVICE_CONSTANTS(16, 0, false, true, 0, 0, 0, 64, 0, ZPD_COLUMN_WORDS, 16, 32, 8, 0, 0, nullptr);
}

// The second set of a configuration device programmed through JTAG, the one its silicon-ID
// check finds: the silicon-ID field (three bytes compared) first, then the word lines as in
// the first set; one programming-parameter record that names the silicon ID.
PGMIO_PCF_FILE_INFO* zpd_jtag_set(const ZPD_ROW& row)
{
    auto* info = new PGMIO_PCF_FILE_INFO();
    info->set_flags(1);
    auto* fields = new std::vector<PGMIO_PCF_FIELD*>{new PGMIO_PCF_FIELD(0, 0, 1, 4, 0x00FFFFFFu, 1656, 0)};
    add_zpd_word_lines(*info, *fields, row.bits);
    info->set_n_fields(std::uint16_t(fields->size()));
    info->set_pcf_field_list(fields);
    info->set_sid_length(4);
    info->set_n_sid_values(1);
    info->set_sid_values(new std::uint16_t[4]{0x4E, 0x02, 0x01, 0x00});
    auto* parameters = new PGMIO_PCF_PARAMETERS[1];
    parameters[0].flags = 0x20000u;
    info->set_parameters(parameters);
    const PGMIO_JTAG_CONSTANTS jtag = jtag_constants();
    info->set_jtag_constants(&jtag);
    const PGMIO_DEVICE_CONSTANTS device = zpd_device_constants();
    info->set_device_constants(&device);
    return info;
}

// The sets of an older configuration device.  A device that keeps a JTAG user code (the ZPD2
// family) is also programmed through JTAG: its first set gets the JTAG and device constants
// and the word lines after its size field, and a second set describes its silicon ID.
std::vector<PGMIO_PCF_FILE_INFO*> zpd_sets(const ZPD_ROW& row)
{
    PGMIO_PCF_FILE_INFO* info = zpd_set(row);
    if (row.user_code == 0 || row.bits % ZPD_COLUMN_BITS != 0 || row.bits / ZPD_COLUMN_BITS > 0xFFFF)
        return {info};
    auto* fields = new std::vector<PGMIO_PCF_FIELD*>{new PGMIO_PCF_FIELD(
        0, 0, std::uint16_t(row.bits & 0xFFFF), std::uint16_t(row.bits >> 16), 0xFFFFFFFFu, 0, 0)};
    add_zpd_word_lines(*info, *fields, row.bits);
    info->set_n_fields(std::uint16_t(fields->size()));
    info->set_pcf_field_list(fields);
    const PGMIO_JTAG_CONSTANTS jtag = jtag_constants();
    info->set_jtag_constants(&jtag);
    const PGMIO_DEVICE_CONSTANTS device = zpd_device_constants();
    info->set_device_constants(&device);
    return {info, zpd_jtag_set(row)};
}

// One configuration-flash device: brannow name bits.
struct BRANNOW_ROW
{
    std::string name;
    std::uint32_t bits = 0;
};

bool parse_brannow_row(const std::string& line, BRANNOW_ROW& row)
{
    const std::vector<std::string> f = row_fields(line);
    if (f.size() != 3 || f[0] != "brannow")
        return false;
    row.name = f[1];
    // Whole 64 KiB blocks, at most 0x7FFF of them.
    return PGMIO_PCF_DATA_SERVER::is_plain_name(row.name) && parse_u32(f[2], row.bits) && row.bits != 0 &&
           row.bits % (8u << 16) == 0 && row.bits / (8u << 16) <= 0x7FFF;
}

// The set of a configuration-flash device: its size as the data field, the flash blocks of
// 64 KiB (addresses in 16-bit words), the option register at 8 KiB (after the boot area) up to
// the last byte of the device, and the register's fields (the configuration scheme in byte 0,
// the JTAG user code in bits 8 to 39, the page-slot enable bits, the update flags, a 5-bit code
// a slot and the page table of eight 48-bit entries: 60 bytes, so that the page after it starts
// on a 16-bit word as the page table counts), the passive-serial and fast
// passive-parallel schemes and the packet tags of its POF (creator, device name, comment,
// configuration data, terminator).
PGMIO_PCF_FILE_INFO* brannow_set(const BRANNOW_ROW& row)
{
    auto* info = new PGMIO_PCF_FILE_INFO();
    info->set_pcf_field_list(new std::vector<PGMIO_PCF_FIELD*>{new PGMIO_PCF_FIELD(
        0, 0, std::uint16_t(row.bits & 0xFFFF), std::uint16_t(row.bits >> 16), 0xFFFFFFFFu, 0, 0)});
    info->set_n_fields(1);
    const std::uint32_t bytes = row.bits / 8;
    std::vector<std::uint32_t> blocks;
    for (std::uint32_t at = 0; at < bytes; at += 0x10000)
        blocks.push_back(at / 2);
    PGMIO_BRANNOW_CONSTANTS constants(0x2000, bytes - 1, std::int16_t(blocks.size()), blocks.data(), 0);
    const std::vector<PGMIO_BRANNOW_CONSTANTS*> constants_list{&constants};
    info->set_brannow_constants(&constants_list);
    auto ones = [](unsigned n_bytes) {
        auto* data = new std::uint8_t[n_bytes];
        std::fill(data, data + n_bytes, std::uint8_t(0xFF));
        return data;
    };
    info->set_options_list(new std::vector<PGMIO_PCF_OPTIONS*>{
        new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(1), 0, 8, true, new std::uint8_t[1]{0}, 0xFF, 0),
        new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(10), 8, 32, true, new std::uint8_t[4]{0, 0, 0, 0}, 0xFF, 1),
        new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(30), 40, 8, true, ones(1), 0xFF, 5),
        new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(11), 48, 8, true, ones(1), 0xFF, 6),
        new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(31), 56, 40, true, ones(5), 0xFF, 7),
        new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(35), 96, 384, true, ones(48), 0xFF, 12)});
    info->set_ptag_list({{"pof", {1, 2, 3, 17, 8}}});
    // Read by the FPGA in passive serial or fast passive parallel.
    const std::uint32_t schemes = (1u << 0) | (1u << 6);
    info->set_prog_mode_mask(schemes, schemes);
    return info;
}

// The word lines of a configuration-flash device programmed through JTAG: each column is a
// word line of 4 KiB, 1024 array words of two 16-bit halves, each half shifted through the
// 16-bit column data register.
constexpr std::uint32_t BRANNOW_COLUMN_BITS = 32768;

// The word lines as the data field of a set and the JEDEC records that move the device's bits
// into them in order: column c, word w, bit b holds bit c x BRANNOW_COLUMN_BITS + 32 w + b.
void add_brannow_word_lines(PGMIO_PCF_FILE_INFO& info, std::vector<PGMIO_PCF_FIELD*>& fields, std::uint32_t bits)
{
    const std::uint32_t n_columns = bits / BRANNOW_COLUMN_BITS;
    fields.push_back(
        new PGMIO_PCF_FIELD(0, 0, std::uint16_t(n_columns), BRANNOW_COLUMN_BITS / 32, 0xFFFFFFFFu, 0, 0));
    auto* records = new std::vector<PGMIO_PCF_JEDEC*>;
    for (std::uint32_t c = 0; c < n_columns; ++c)
        records->push_back(new PGMIO_PCF_JEDEC(std::uint16_t(c), 0, 1, std::uint16_t(BRANNOW_COLUMN_BITS), 0xFFFFFFFFu, 4));
    info.set_pcf_jedec_list(records);
    info.set_n_jedec_fields(std::uint16_t(records->size()));
}

// The JTAG programming of a configuration-flash device (mode 32): the register lengths
// (word-line address 23, column data 16, data register 32, status 8), programmable.
PGMIO_DEVICE_CONSTANTS brannow_device_constants()
{
    return PGMIO_DEVICE_CONSTANTS(32, 0, false, true, 0, 0, 0, 0, 0, 16, 23, 32, 8, 0, 0, nullptr);
}

// The second set of a configuration-flash device, the one its silicon-ID check finds: the
// silicon-ID positions on word line 0 (list A, four bytes) first, then the word lines as in
// the first set; one programming-parameter record that names the silicon ID.
PGMIO_PCF_FILE_INFO* brannow_jtag_set(const BRANNOW_ROW& row)
{
    auto* info = new PGMIO_PCF_FILE_INFO();
    info->set_flags(1);
    auto* fields = new std::vector<PGMIO_PCF_FIELD*>{new PGMIO_PCF_FIELD(0, 0, 1, 4, 0xFFu, 16, 0)};
    add_brannow_word_lines(*info, *fields, row.bits);
    info->set_n_fields(std::uint16_t(fields->size()));
    info->set_pcf_field_list(fields);
    info->set_sid_length(4);
    info->set_n_sid_values(1);
    info->set_sid_values(new std::uint16_t[4]{0x20, 0xBB, 0x00, 0x00});
    auto* parameters = new PGMIO_PCF_PARAMETERS[1];
    parameters[0].flags = 0x20000u;
    info->set_parameters(parameters);
    const PGMIO_JTAG_CONSTANTS jtag = jtag_constants();
    info->set_jtag_constants(&jtag);
    const PGMIO_DEVICE_CONSTANTS device = brannow_device_constants();
    info->set_device_constants(&device);
    return info;
}

// The sets of a configuration-flash device, programmed through JTAG: its first set gets the
// JTAG and device constants and the word lines after its size field, and a second set
// describes its silicon ID.
std::vector<PGMIO_PCF_FILE_INFO*> brannow_sets(const BRANNOW_ROW& row)
{
    PGMIO_PCF_FILE_INFO* info = brannow_set(row);
    if (row.bits % BRANNOW_COLUMN_BITS != 0 || row.bits / BRANNOW_COLUMN_BITS > 0xFFFF)
        return {info};
    auto* fields = new std::vector<PGMIO_PCF_FIELD*>{new PGMIO_PCF_FIELD(
        0, 0, std::uint16_t(row.bits & 0xFFFF), std::uint16_t(row.bits >> 16), 0xFFFFFFFFu, 0, 0)};
    add_brannow_word_lines(*info, *fields, row.bits);
    info->set_n_fields(std::uint16_t(fields->size()));
    info->set_pcf_field_list(fields);
    const PGMIO_JTAG_CONSTANTS jtag = jtag_constants();
    info->set_jtag_constants(&jtag);
    const PGMIO_DEVICE_CONSTANTS device = brannow_device_constants();
    info->set_device_constants(&device);
    return {info, brannow_jtag_set(row)};
}

// One on-chip flash FPGA: qx name frame_bits n_frames parallel_frame_size width line_pad
// device_id ufm1 ufm0 cfm2 cfm1 cfm0 flash_width (sector sizes in bits).
struct QX_ROW
{
    F2P_ROW frames;
    std::uint32_t sectors[5] = {};  // UFM1, UFM0, CFM2, CFM1, CFM0
    std::uint32_t flash_width = 0;
};

bool parse_qx_row(const std::string& line, QX_ROW& row)
{
    const std::vector<std::string> f = row_fields(line);
    if (f.size() != 14 || f[0] != "qx")
        return false;
    F2P_ROW& frames = row.frames;
    frames.name = f[1];
    frames.family = 61;
    frames.cfg_dev = "NONE";  // configured from its own flash
    frames.option_bits = 32;
    if (!parse_u32(f[2], frames.frame_bits) || !parse_u32(f[3], frames.n_frames) ||
        !parse_u32(f[4], frames.parallel_frame_size) || !parse_u32(f[5], frames.width) ||
        !parse_u32(f[6], frames.line_pad) || !parse_u32(f[7], frames.device_id) || !parse_u32(f[13], row.flash_width))
        return false;
    std::uint64_t flash_bits = 0;
    for (unsigned i = 0; i < 5; ++i)
    {
        // Whole 8 KiB sectors.
        if (!parse_u32(f[8 + i], row.sectors[i]) || row.sectors[i] == 0 || row.sectors[i] % (8u << 13) != 0)
            return false;
        flash_bits += row.sectors[i];
    }
    const std::uint64_t bits = std::uint64_t(frames.frame_bits) * frames.n_frames;
    return PGMIO_PCF_DATA_SERVER::is_plain_name(frames.name) && frames.width != 0 && frames.width <= 32 &&
           frames.line_pad <= frames.parallel_frame_size && bits != 0 && bits < (std::uint64_t(1) << 32) &&
           flash_bits + (8u << 13) < (std::uint64_t(1) << 32) && (row.flash_width == 64 || row.flash_width == 128);
}

// The internal configuration block at the start of the flash.
constexpr std::uint32_t QX_ICB_BITS = 1024;

// The sets of an on-chip flash FPGA.  The first is the device's own, as a converter FPGA's but
// configured from its flash by internal configuration (scheme 14) or through JTAG, with the
// packet tags of its SOF (creator, device name, comment, configuration data, option register,
// user code, user flash data, programming mode, user flash size, internal configuration bits,
// terminator).  The second describes the flash for its POF: the sector table (the 128-byte
// internal configuration block at 0, then after the 8 KiB boot area UFM1, UFM0, CFM2, CFM1 and
// CFM0, and the flash word width as kind 8), the flash as the data field, the fields of the
// internal configuration block (the key, the image and boot choices, the power-on delays and
// the pull-ups; each with its backup bits where it has them; reserved fields for the rest of the
// block), the JTAG constants (the user
// code's size), the device constants of its JTAG programming and the packet tags of its POF
// (creator, device name, comment, flash image, the device's option register, user code,
// terminator).
std::vector<PGMIO_PCF_FILE_INFO*> qx_sets(const QX_ROW& row)
{
    PGMIO_PCF_FILE_INFO* device = f2p_set(row.frames);
    if (device == nullptr)
        return {};
    const std::deque<std::uint16_t> sof_tags = {1, 2, 3, 17, 18, 19, 24, 52, 53, 56, 8};
    device->set_ptag_list({{"pof", sof_tags}, {"sof", sof_tags}});
    // Internal configuration (14), from one image (15 to 18: plain or compressed, with or
    // without memory initialisation) or two compressed images (19).
    const std::uint32_t image_schemes = 0x1Fu << 15;
    const std::uint32_t device_schemes = 1u << 14;
    device->set_prog_mode_mask(image_schemes, device_schemes);

    auto* flash = new PGMIO_PCF_FILE_INFO();
    static const std::uint32_t kinds[] = {1, 2, 3, 4, 5};
    auto* enums = new std::uint32_t[7];
    auto* sizes = new std::uint32_t[7];
    auto* addresses = new std::uint32_t[7];
    enums[0] = 6;
    sizes[0] = QX_ICB_BITS;
    addresses[0] = 0;
    std::uint32_t at = 0x2000;
    for (unsigned i = 0; i < 5; ++i)
    {
        enums[1 + i] = kinds[i];
        sizes[1 + i] = row.sectors[i];
        addresses[1 + i] = at;
        at += row.sectors[i] / 8;
    }
    enums[6] = 8;
    sizes[6] = row.flash_width;
    addresses[6] = 0;
    flash->set_internal_flash_constants(new PGMIO_INTERNAL_FLASH_CONSTANTS(7, enums, sizes, addresses));
    const std::uint32_t bits = at * 8;
    flash->set_pcf_field_list(new std::vector<PGMIO_PCF_FIELD*>{
        new PGMIO_PCF_FIELD(0, 0, std::uint16_t(bits & 0xFFFF), std::uint16_t(bits >> 16), 0xFFFFFFFFu, 0, 0)});
    flash->set_n_fields(1);
    // Field (kind, ICB bit, bits, backup bits, backup position, default).
    struct ICB_FIELD
    {
        unsigned kind;
        std::int32_t addr;
        std::uint16_t size;
        std::uint8_t backup_bits;
        std::uint16_t backup_position;
        std::uint8_t fill;
    };
    static const ICB_FIELD icb_fields[] = {
        {21, 0, 128, 0, 0, 0},    {36, 128, 2, 2, 0, 0},   {37, 130, 1, 1, 2, 0},   {23, 132, 4, 1, 3, 1},
        {30, 136, 4, 1, 4, 1},    {38, 140, 1, 1, 5, 1},   {39, 141, 1, 1, 6, 1},   {40, 142, 1, 1, 7, 1},
        {41, 143, 1, 1, 8, 1},    {42, 144, 1, 1, 9, 1},   {28, 148, 4, 0, 0, 1},   {29, 152, 8, 0, 0, 1}};
    auto* icb = new std::vector<PGMIO_PCF_OPTIONS*>;
    for (const ICB_FIELD& field : icb_fields)
    {
        auto* data = new std::uint8_t[(field.size + 7) / 8];
        std::fill(data, data + (field.size + 7) / 8, std::uint8_t(field.fill != 0 ? 0xFF : 0));
        icb->push_back(new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(field.kind), field.addr, field.size, true, data,
                                             field.backup_bits, field.backup_position));
    }
    // The block's other bits: RESERVED1 (kind 1), filled with ones as the block starts.
    if (!reserve_unused_option_bits(*icb, QX_ICB_BITS, 1, 0, 0, true))
    {
        free_options(icb);
        delete flash;
        delete device;
        return {};
    }
    flash->set_options_list(icb);
    const PGMIO_JTAG_CONSTANTS jtag = jtag_constants();
    flash->set_jtag_constants(&jtag);
    // Programmed through JTAG by the on-chip flash algorithm (mode 1024), also configurable.
    const PGMIO_DEVICE_CONSTANTS programming(1024, 0, true, true, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    flash->set_device_constants(&programming);
    flash->set_ptag_list({{"pof", {1, 2, 3, 17, 18, 19, 26, 8}}});
    flash->set_prog_mode_mask(image_schemes, device_schemes);
    return {device, flash};
}

// One product-term CPLD of the QEV7000AE group: cpld name family labs gia_bits word_lines.
struct CPLD_ROW
{
    std::string name;
    std::uint32_t family = 0, labs = 0, gia_bits = 0, word_lines = 0;
    // Bits of one word line: 80 of each LAB and the interconnect bits.
    std::uint32_t word_line_bits() const { return 80 * labs + gia_bits; }
};

bool parse_cpld_row(const std::string& line, CPLD_ROW& row)
{
    const std::vector<std::string> f = row_fields(line);
    if (f.size() != 6 || f[0] != "cpld")
        return false;
    row.name = f[1];
    return PGMIO_PCF_DATA_SERVER::is_plain_name(row.name) && parse_u32(f[2], row.family) &&
           parse_u32(f[3], row.labs) && parse_u32(f[4], row.gia_bits) && parse_u32(f[5], row.word_lines) &&
           (row.family == 35 || row.family == 37 || row.family == 38) && row.labs >= 2 && row.labs <= 32 &&
           row.labs % 2 == 0 && row.gia_bits >= 32 && row.gia_bits <= 0xFFFF - 80 && row.word_lines != 0 &&
           std::uint64_t(row.word_line_bits()) * row.word_lines <= 0xFFFF;
}

// The word lines of a CPLD start at column 2 of its fuse array.
constexpr std::uint16_t CPLD_FIRST_WORD_LINE = 2;
constexpr std::uint16_t CPLD_USER_CODE_BITS = 32;

// The set of a product-term CPLD, IEEE 1532 compliant and programmed word line by word line
// (mode 8).  Its fuse array has a column per word line: rows 0 to 79 hold one bit of each LAB
// (bit b of the row word for LAB b), rows 80 on one interconnect bit each (bit 0).  A word line
// is shifted as the LAB slots of its first half (LAB H - 1 first), the interconnect bits (the
// last one first) and the LAB slots of its second half (LAB 0 first), each slot from its row 79
// down to row 0.  The JTAG user code is kept in the first 32 interconnect bits of the first word
// line (user-code bit k in interconnect bit 31 - k, so that the word line shifts it from bit 0
// up) and, as in every device of these families, in the last 32 bits of the device.  The JEDEC
// records take the device's bits in the order the word lines shift them, word line after word
// line, leaving out the user-code cells, and the user code last.
PGMIO_PCF_FILE_INFO* cpld_set(const CPLD_ROW& row)
{
    auto* info = new PGMIO_PCF_FILE_INFO();
    const std::uint32_t half = row.labs / 2;
    const std::uint32_t lab_mask = row.labs == 32 ? 0xFFFFFFFFu : (1u << row.labs) - 1;
    const auto n_word_lines = static_cast<std::uint16_t>(row.word_lines);
    const auto n_gia = static_cast<std::uint16_t>(row.gia_bits);
    // The size field first (the device's bits, below 65536: no rows, so it covers no cell),
    // then the word lines.
    info->set_pcf_field_list(new std::vector<PGMIO_PCF_FIELD*>{
        new PGMIO_PCF_FIELD(0, 0, static_cast<std::uint16_t>(row.word_line_bits() * row.word_lines), 0, 0xFFFFFFFFu, 0,
                            0),
        new PGMIO_PCF_FIELD(CPLD_FIRST_WORD_LINE, 0, n_word_lines, 80, lab_mask, 0, 0),
        new PGMIO_PCF_FIELD(CPLD_FIRST_WORD_LINE, 80, n_word_lines, n_gia, 1u, 0, 0)});
    info->set_n_fields(3);
    auto* records = new std::vector<PGMIO_PCF_JEDEC*>;
    for (std::uint32_t w = 0; w < row.word_lines; ++w)
    {
        const auto column = static_cast<std::uint16_t>(CPLD_FIRST_WORD_LINE + w);
        // Descending runs (kind 1): from the last row of the slot or the interconnect rows down.
        for (std::uint32_t slot = 0; slot < half; ++slot)
            records->push_back(new PGMIO_PCF_JEDEC(column, 79, 1, 80, 1u << (half + (half - 1 - slot)), 1));
        const std::uint32_t skipped = w == 0 ? CPLD_USER_CODE_BITS : 0;
        records->push_back(new PGMIO_PCF_JEDEC(column, static_cast<std::uint16_t>(80 + row.gia_bits - 1), 1,
                                               static_cast<std::uint16_t>(row.gia_bits - skipped), 1u, 1));
        for (std::uint32_t lab = 0; lab < half; ++lab)
            records->push_back(new PGMIO_PCF_JEDEC(column, 79, 1, 80, 1u << lab, 1));
    }
    records->push_back(
        new PGMIO_PCF_JEDEC(CPLD_FIRST_WORD_LINE, 80 + CPLD_USER_CODE_BITS - 1, 1, CPLD_USER_CODE_BITS, 1u, 1));
    info->set_pcf_jedec_list(records);
    info->set_n_jedec_fields(static_cast<std::uint16_t>(records->size()));  // a few per word line
    info->set_options_list(new std::vector<PGMIO_PCF_OPTIONS*>{});
    const PGMIO_JTAG_CONSTANTS jtag = jtag_constants();
    info->set_jtag_constants(&jtag);
    // One GIA mask for every interconnect bit: bit l of a word line is bit 0 of row 80 + l.
    const std::uint32_t word_line = row.word_line_bits();
    const PGMIO_DEVICE_CONSTANTS device(
        8, 0, false, true, row.labs, 0, std::int32_t(row.gia_bits), std::int32_t(word_line), 0, std::int32_t(word_line),
        std::int32_t(row.word_lines + CPLD_FIRST_WORD_LINE), 0, 8, 0, 0,
        new std::vector<PGMIO_GIA_MASK>{{row.gia_bits, 1u}});
    info->set_device_constants(&device);
    info->set_size_of_shift_register(word_line);
    // User-code bit i at interconnect bit 31 - i of the first word line, which the word line
    // shifts as its bit (shift-register size) - (first half's LAB bits) - (32 - i).
    std::vector<PGMIO_USERCODE_INFO> codes(CPLD_USER_CODE_BITS);
    std::vector<PGMIO_USERCODE_INFO*> code_list;
    for (std::uint8_t i = 0; i < CPLD_USER_CODE_BITS; ++i)
    {
        codes[i] = PGMIO_USERCODE_INFO{i, CPLD_FIRST_WORD_LINE, 1, static_cast<std::uint8_t>(CPLD_USER_CODE_BITS - i)};
        code_list.push_back(&codes[i]);
    }
    info->set_usercode_list(&code_list);
    info->set_1532_compliant(true);
    info->set_ptag_list({{"pof", {1, 2, 3, 17, 19, 8}}});
    return info;
}

// A device whose programming data is not built here: jtag name idcode.
struct JTAG_ROW
{
    std::string name;
    std::uint32_t idcode = 0;
};

bool parse_jtag_row(const std::string& line, JTAG_ROW& row)
{
    const std::vector<std::string> f = row_fields(line);
    if (f.size() != 3 || f[0] != "jtag")
        return false;
    row.name = f[1];
    return PGMIO_PCF_DATA_SERVER::is_plain_name(row.name) && parse_u32(f[2], row.idcode);
}

// The set of such a device: its JTAG constants and IDCODE, no fields and no file kinds, so that
// a chain can hold it while every programming file of it is refused by name.
PGMIO_PCF_FILE_INFO* jtag_set(const JTAG_ROW& row)
{
    auto* info = new PGMIO_PCF_FILE_INFO();
    info->set_pcf_field_list(new std::vector<PGMIO_PCF_FIELD*>{});
    info->set_n_fields(0);
    info->set_options_list(new std::vector<PGMIO_PCF_OPTIONS*>{});
    const PGMIO_JTAG_CONSTANTS jtag = jtag_constants();
    info->set_jtag_constants(&jtag);
    info->set_jtag_idcode(row.idcode);
    info->set_jtag_idmask(0x0FFFFFFFu);
    return info;
}

int write_sets(const std::string& rows_path, const std::string& device_db)
{
    std::ifstream in(rows_path);
    if (!in)
    {
        std::fprintf(stderr, "device_data_gen: cannot read %s\n", rows_path.c_str());
        return 1;
    }
    gen_set_device_db_fullpath(device_db);
    if (!FIO_FILE_SYSTEM::make_directory(device_db + "/programmer"))
    {
        std::fprintf(stderr, "device_data_gen: cannot create %s/programmer\n", device_db.c_str());
        return 1;
    }
    PGMIO_PCF_DATA_SERVER::begin_write();
    std::string line;
    unsigned long number = 0;
    int status = 0;
    std::set<std::string> written;
    while (std::getline(in, line))
    {
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        F2P_ROW row;
        ASC_ROW asc;
        ZPD_ROW zpd;
        BRANNOW_ROW brannow;
        QX_ROW qx;
        CPLD_ROW cpld;
        JTAG_ROW jtag;
        std::string name;
        std::vector<PGMIO_PCF_FILE_INFO*> sets;
        PGMIO_PCF_FILE_INFO* set = nullptr;
        if (parse_f2p_row(line, row))
        {
            name = row.name;
            set = f2p_set(row);
        }
        else if (parse_asc_row(line, asc))
        {
            name = asc.name;
            set = asc_set(asc);
        }
        else if (parse_zpd_row(line, zpd))
        {
            name = zpd.name;
            sets = zpd_sets(zpd);
        }
        else if (parse_brannow_row(line, brannow))
        {
            name = brannow.name;
            sets = brannow_sets(brannow);
        }
        else if (parse_qx_row(line, qx))
        {
            name = qx.frames.name;
            sets = qx_sets(qx);
        }
        else if (parse_cpld_row(line, cpld))
        {
            name = cpld.name;
            set = cpld_set(cpld);
        }
        else if (parse_jtag_row(line, jtag))
        {
            name = jtag.name;
            set = jtag_set(jtag);
        }
        else
        {
            std::fprintf(stderr, "%s:%lu: not a constant-set row\n", rows_path.c_str(), number);
            status = 1;
            continue;
        }
        if (set != nullptr)
            sets.push_back(set);
        if (sets.empty())
        {
            std::fprintf(stderr, "%s:%lu: the option fields of %s overlap or leave its register\n", rows_path.c_str(),
                         number, name.c_str());
            status = 1;
            continue;
        }
        // A set written before is replaced as a whole.
        FIO_FILE_SYSTEM::remove_if_exists(PGMIO_PCF_DATA_SERVER::get_archive_path(name));
        PGMIO_PCF_ENTRY* entry = nullptr;
        PGMIO_PCF_DATA_SERVER::insert_pcf_file_info(name, new std::vector<PGMIO_PCF_FILE_INFO*>(sets), &entry);
        if (!PGMIO_PCF_DATA_SERVER::end_write(entry))
        {
            std::fprintf(stderr, "device_data_gen: cannot write the constant set %s\n", name.c_str());
            status = 1;
        }
        delete entry;
        written.insert(name + "_pcf");
    }
    // Sets of rows that are gone would still be found by name: the folder keeps only these.
    std::vector<std::string> names;
    if (status == 0 && FIO_FILE_SYSTEM::list_directory(device_db + "/programmer", names))
        for (const std::string& file : names)
            if (file.size() > 4 && file.compare(file.size() - 4, 4, "_pcf") == 0 && written.count(file) == 0)
                FIO_FILE_SYSTEM::remove_if_exists(device_db + "/programmer/" + file);
    PGMIO_PCF_DATA_SERVER::begin_read();
    return status;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return usage();
    const std::string command = argv[1];
    if (command == "devinfo")
    {
        PGMIO_DEV_INFO_MANAGER manager(true);
        return manager.generate_device_database(FIO_PATH(argv[2]), FIO_PATH(argv[3])) ? 0 : 1;
    }
    if (command == "sets")
        return write_sets(argv[2], argv[3]);
    return usage();
}
