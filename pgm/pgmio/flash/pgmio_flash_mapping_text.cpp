// The memory map file of a flash mapping and its compact map text.
#include "pgmio_flash_mapping.h"

#include "cfg.h"
#include "fio.h"
#include "msg.h"
#include "pgmio_ccf.h"
#include "pgmio_msg.h"
#include "pgmio_output_file.h"
#include "pgmio_flash_mapping_internal.h"
#include "pgmio_pcf_info_export.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <cctype>
#include <cstdio>
#include <memory>

namespace
{
// Writes the map file that people read and converts the block lists to and from a compact one-line
// map text. The map file is opened with its heading, takes rows while blocks are placed, and gets
// its notes when it is closed; m_map_file is null outside that span. In the compact text an entry
// is a kind letter joined to a name, a byte address and a size in bits, ended by a semicolon.
// create_flash_map_text and parse_flash_map_text have to agree on these letters, and both give
// on-chip flash its own treatment.
constexpr int FAMILY_SERIAL_CONFIG = 10;
constexpr int FAMILY_PARALLEL_FLASH = 34;
constexpr int FAMILY_ON_CHIP_FLASH = 61;

// Gives for example "mPage_0 00010000 00080000;", a main block at byte 0x10000 with 0x80000 bits.
// The letter is joined to the name without a blank, and read_entry ends the name at the first
// blank.
void append_entry(std::string& text, char letter, const std::string& name, std::uint32_t start, std::uint32_t size)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, " %08X %08X;", start, size);
    text += letter;
    text += name;
    text += buf;
}

bool flash_mapping_text_contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// Gives -1 for an empty or unknown name, which equals none of the family constants, so callers
// need no separate test.
int user_family(const std::string& device_name)
{
    if (device_name.empty())
        return -1;
    const ZUR_UROICE* device = ZUR_UROICE_INDEX::lookup_device(device_name);
    return device != nullptr ? int(device->get_user_family_type()) : -1;
}

// One entry "<token> <hex> <hex>" (blanks as separators, at most eight digits per number).
bool read_entry(const std::string& entry, std::string& token, std::uint32_t& start, std::uint32_t& size)
{
    std::size_t at = 0;
    auto skip_blanks = [&]
    {
        // The cast matters because the character functions are undefined for negative char values.
        while (at < entry.size() && std::isspace(static_cast<unsigned char>(entry[at])))
            ++at;
    };
    auto read_hex = [&](std::uint32_t& value)
    {
        skip_blanks();
        std::size_t digits = 0;
        value = 0;
        // Eight digits fill 32 bits, so the value can't overflow. A ninth digit would be taken as
        // the start of the next number.
        while (at < entry.size() && digits < 8 && std::isxdigit(static_cast<unsigned char>(entry[at])))
        {
            const char c = entry[at++];
            // Each digit moves the value up by four bits: "1F" gives 1, then 1 * 16 + 15 = 31.
            value = value * 16 + std::uint32_t(std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                                                            : (std::toupper(c) - 'A' + 10));
            ++digits;
        }
        return digits > 0;
    };
    skip_blanks();
    const std::size_t first = at;
    while (at < entry.size() && !std::isspace(static_cast<unsigned char>(entry[at])))
        ++at;
    token = entry.substr(first, at - first);
    // The order counts: both reads move the same position, so start has to be read before size.
    // Text behind the second number is ignored.
    return !token.empty() && read_hex(start) && read_hex(size);
}
}  // namespace

// Having no map file requested counts as success. On failure m_map_file stays null, and the rows
// that follow are then dropped by append_map_file_text.
bool PGMIO_FLASH_MAPPING::open_map_file(PGMIO_CCF* setup, bool no_update_line)
{
    if (!setup->get_mem_map_file())
        return true;
    FIO_PATH path(setup->get_output_file());
    path.set_extension("map");
    if (m_map_file != nullptr)
    {
        // Opened again: what was written so far is dropped.
        delete m_map_file;
        m_map_file = nullptr;
    }
    // Held by the smart pointer until opening has worked, then handed to m_map_file. From there
    // close_map_file or another open deletes it.
    auto file = std::make_unique<PGMIO_FLASH_MAP_FILE>();
    file->path = path.fullpath();
    if (!file->output.open(file->path))
    {
        std::unique_ptr<MSG_E> message(msg_EPGMIO_FILE_IO_ERROR(pgmio_file_in_message(path.fullpath(), file->output.refused())));
        message->post();
        return false;
    }
    m_map_file = file.release();
    if (!no_update_line && (setup->is_apnd_remote_update() || setup->is_apnd_local_update()))
        append_map_file_text("This file only contains the address information for the update data\n\n");
    // These columns match the rows that map_blocks formats.
    append_map_file_text("BLOCK\t\tSTART ADDRESS\t\tEND ADDRESS\n\n");
    std::unique_ptr<MSG_POST> info(msg_IPGMIO_MAP_FILE_INFO(path.fullpath(), setup->get_output_file().fullpath()));
    info->post();
    return true;
}

// Can be called with no map file open; it then writes nothing and returns false.
bool PGMIO_FLASH_MAPPING::append_map_file_text(const std::string& text)
{
    return m_map_file != nullptr && m_map_file->output.write(text);
}

bool PGMIO_FLASH_MAPPING::close_map_file()
{
    if (m_map_file == nullptr)
        return true;
    // Takes the file over and clears the member first, so it is deleted on each way out and a
    // second close is a harmless success.
    const std::unique_ptr<PGMIO_FLASH_MAP_FILE> file(m_map_file);
    m_map_file = nullptr;
    // The notes are made here, at the end, so m_data_checksum has to be final before the file is
    // closed.
    if (file->output.good())
        file->output.write(map_notes());
    if (file->output.close())
        return true;
    std::unique_ptr<MSG_E> message(msg_EPGMIO_FILE_IO_ERROR(file->path));
    message->post();
    return false;
}

std::string PGMIO_FLASH_MAPPING::map_notes() const
{
    char buf[64];
    std::string notes = "\n\n\nNotes:";
    std::snprintf(buf, sizeof buf, "0x%.8X", m_data_checksum);
    notes += "\n\n- Data checksum for this conversion is ";
    notes += buf;
    notes += "\n\n- All the addresses in this file are byte addresses";

    // Collects only settings that differ from their defaults, so the closing note is left out when
    // there are none.
    std::string changes;
    if (cfg_is_on("PGMIO_IGNORE_ZPDS_ID_CHECK", false))
        changes += "\n\tDisable ZPDS ID check: ON";
    if (cfg_is_on("PGMIO_IGNORE_CONDONE_CHECKS", false))
        changes += "\n\tDisable AS mode CONF_DONE error check: ON";
    if (const int plc = cfg_get_int_value("PGMIO_PLC_FINE_TUNING_KNOB", 0); plc != 0)
        changes += "\n\tProgram length count adjustment: " + std::to_string(plc);
    // The pad-byte switches default to -1 (none); 0 asks for no padding as well.
    if (const int pad = cfg_get_int_value("PGMIO_POST_CHAIN_BITSTREAM_PAD_BYTES", -1); pad != 0 && pad != -1)
        changes += "\n\tPost-chain bitstream pad bytes: " + std::to_string(pad);
    if (const int pad = cfg_get_int_value("PGMIO_POST_DEVICE_BITSTREAM_PAD_BYTES", -1); pad != 0 && pad != -1)
        changes += "\n\tPost-device bitstream pad bytes: " + std::to_string(pad);
    // The default here is 1, so 0 is the value worth listing.
    if (cfg_get_int_value("PGMIO_BITSLICE_PRE_PADDING", 1) == 0)
        changes += "\n\tBitslice padding value: 0";
    if (!changes.empty())
        notes += "\n\n- The following changes from default values for Advanced Options settings are in effect:" +
                 changes;
    return notes;
}

// Appends to what text already holds and returns its full length, not just the length added.
// Entries come in the order bottom boot, main, top boot, HEX, option bits, reserved NAND block.
std::size_t PGMIO_FLASH_MAPPING::create_flash_map_text(std::string* text, int family)
{
    PGMIO_ASSERT(text != NULL);
    std::string out;
    for (const PGMIO_LOGICAL_ADDR_DATA* block : m_block_lists[PGMIO_BOTTOM_BOOT])
        append_entry(out, 'b', block->get_name(), block->get_page_start_address(), block->get_size());

    bool have_user_sector = false;
    std::uint32_t user_sector_start = 0;
    for (const PGMIO_LOGICAL_ADDR_DATA* block : m_block_lists[PGMIO_MAIN_BLOCK])
    {
        // A copy, so the renaming below changes the text and not the block.
        std::string name = block->get_name();
        char letter = 'm';
        if (family == FAMILY_PARALLEL_FLASH)
        {
            const bool sized = flash_mapping_text_contains(name, "MB") || flash_mapping_text_contains(name, "Mb") || flash_mapping_text_contains(name, "GB") ||
                               flash_mapping_text_contains(name, "Gb");
            if (flash_mapping_text_contains(name, "CFI_") && sized && m_option_data != nullptr &&
                m_option_data->is_nand_reserved_block_in_use() && name.size() > 3)
            {
                // Swaps the first three characters: "CFI_1GB" becomes "NAND_1GB", and the next
                // line turns the last letter into b, giving "NAND_1Gb".
                name = "NAND" + name.substr(3);
                name.back() = 'b';
            }
            // Brings byte-style unit names to the bit form, so "CFI_16MB" is written as
            // "CFI_16Mb".
            if ((flash_mapping_text_contains(name, "CFI_") || flash_mapping_text_contains(name, "NAND_")) && (flash_mapping_text_contains(name, "MB") || flash_mapping_text_contains(name, "GB")))
                name.back() = 'b';
        }
        else if (family == FAMILY_ON_CHIP_FLASH && block->get_map_data_type() == 8)
        {
            letter = 't';
            have_user_sector = true;
            user_sector_start = block->get_page_start_address();
        }
        append_entry(out, letter, name, block->get_page_start_address(), block->get_size());
    }
    // HEX blocks share the letter of the top boot blocks, so the text alone no longer tells the
    // two apart.
    for (int kind : {PGMIO_TOP_BOOT, PGMIO_HEX_BLOCK})
        for (const PGMIO_LOGICAL_ADDR_DATA* block : m_block_lists[kind])
            append_entry(out, 't', block->get_name(), block->get_page_start_address(), block->get_size());

    // Without a bottom boot block, the space below the user sector is listed as ICB. The start is
    // in bytes and the size in bits, so a sector at 0x1000 gives a size of 0x8000. The entry goes
    // to the front because it begins at address 0.
    if (family == FAMILY_ON_CHIP_FLASH && m_block_lists[PGMIO_BOTTOM_BOOT].empty() && have_user_sector)
    {
        std::string icb;
        append_entry(icb, 'b', "ICB", 0, user_sector_start * 8);
        out.insert(0, icb);
    }
    if (family == FAMILY_PARALLEL_FLASH)
    {
        PGMIO_ASSERT(m_option_data != NULL);
        // A locked option block is left out, but its reserved NAND block is still listed.
        if (!m_option_data->is_locked())
            append_entry(out, 'o', m_option_data->get_name(), m_option_data->get_page_start_address(),
                         m_option_data->get_size());
        if (m_option_data->is_nand_reserved_block_in_use())
            append_entry(out, 'n', m_option_data->get_source_name(), m_option_data->get_nand_reserved_block_address(),
                         m_option_data->get_nand_reserved_block_size());
    }
    *text += out;
    return text->size();
}

// Fills an empty mapping from the compact text; with pages present or no semicolon in the text it
// refuses at once. It stops at the first entry it can't accept, and blocks from the entries before
// that stay in the lists.
bool PGMIO_FLASH_MAPPING::parse_flash_map_text(const std::string& text, const std::string& device_name, bool locked)
{
    if (text.find(';') == std::string::npos || get_n_pages(PGMIO_ALL_BLOCKS) != 0)
        return false;
    const bool on_chip = user_family(device_name) == FAMILY_ON_CHIP_FLASH;
    // Every buffer of the text together stays within the device (2^32 bits without constants).
    std::uint64_t bit_budget = std::uint64_t(1) << 32;
    if (m_pcf_file_info != nullptr && m_pcf_file_info->get_device_bit_count() != 0)
        bit_budget = m_pcf_file_info->get_device_bit_count();
    std::uint64_t bits_used = 0;
    unsigned cfm_index = 0;
    unsigned ufm_index = 0;

    std::size_t at = 0;
    // Only text ended by a semicolon counts as an entry; what follows the last one is ignored.
    for (std::size_t end = text.find(';'); end != std::string::npos; at = end + 1, end = text.find(';', at))
    {
        std::string token;
        std::uint32_t start = 0;
        std::uint32_t size = 0;
        if (!read_entry(text.substr(at, end - at), token, start, size))
            return false;
        // The address is in bytes and the size in bits. A block may end exactly at the 32-bit
        // limit: 0xFFFFF000 with 0x8000 bits adds 0x1000 bytes and reaches 2^32.
        if (std::uint64_t(start) + size / 8 > (std::uint64_t(1) << 32))
            return false;
        // Reading this character is valid because read_entry refuses an empty token.
        const char letter = token[0];
        std::string name = token.substr(1);
        if (letter == 'n')
        {
            // The reserved NAND block is stored in the option data, which is created here if
            // needed. An o entry replaces that object as a whole, so it has to come before the n
            // entry, as create_flash_map_text writes it.
            if (m_option_data == nullptr)
            {
                m_option_data = new PGMIO_LOGICAL_ADDR_DATA();
                m_option_data->set_page_start_address(0xFFFFFFFFu);
            }
            m_option_data->set_nand_reserved_block_address(start);
            m_option_data->set_nand_reserved_block_size(size);
            m_option_data->set_nand_reserved_block_in_use(true);
            m_option_data->set_source_name(name);
            continue;
        }
        // A serial configuration device is named by its whole token, without a letter.
        const bool serial_device_name = token.size() >= 4 && std::toupper(static_cast<unsigned char>(token[0])) == 'Z' &&
                                        std::toupper(static_cast<unsigned char>(token[1])) == 'P' &&
                                        std::toupper(static_cast<unsigned char>(token[2])) == 'D' &&
                                        std::toupper(static_cast<unsigned char>(token[3])) == 'S';
        if (letter != 'b' && letter != 'm' && letter != 'o' && letter != 't' && !serial_device_name)
            return false;  // an unknown block kind
        // Where create_flash_map_text adds an ICB entry, it describes derived space and not a
        // stored block, so on-chip b entries are passed over and use none of the bit budget.
        if (letter == 'b' && on_chip)
            continue;
        // On-chip flash takes two m entries, for CFM0 and CFM1; a third is refused. Entries named
        // after a serial configuration device are not counted.
        if (letter == 'm' && on_chip && user_family(name) != FAMILY_SERIAL_CONFIG && cfm_index > 1)
            return false;
        if (letter == 't' && on_chip && ufm_index > 0)
            return false;
        bits_used += size;
        if (bits_used > bit_budget)
            return false;

        auto* block = new PGMIO_LOGICAL_ADDR_DATA(start, 0xFFFFFFFFu, nullptr, size, size, name, 0, 0, locked, false,
                                                  false);
        if (serial_device_name)
        {
            // The name was cut after the first character, which is wrong for a token without a
            // kind letter, so the whole token is put back.
            block->set_name(token);
            m_block_lists[PGMIO_MAIN_BLOCK].push_back(block);
        }
        else if (letter == 'b')
            m_block_lists[PGMIO_BOTTOM_BOOT].push_back(block);
        else if (letter == 'm')
        {
            if (on_chip && user_family(name) != FAMILY_SERIAL_CONFIG)
            {
                // The name in the text is dropped and the order decides: the first entry becomes
                // CFM0 with type 2, the second CFM1 with type 4.
                block->set_name(cfm_index == 0 ? "CFM0" : "CFM1");
                block->set_map_data_type(PGMIO_FLASH_MAP_DATA_TYPE(cfm_index == 0 ? 2 : 4));
                ++cfm_index;
            }
            m_block_lists[PGMIO_MAIN_BLOCK].push_back(block);
        }
        else if (letter == 'o')
        {
            // The option block is unlocked whatever the caller asked for the others. This matches
            // create_flash_map_text, which lists it only when it isn't locked.
            block->set_locked(false);
            delete m_option_data;
            m_option_data = block;
        }
        else if (on_chip)
        {
            ++ufm_index;
            block->set_map_data_type(PGMIO_FLASH_MAP_DATA_TYPE(8));
            m_block_lists[PGMIO_MAIN_BLOCK].push_back(block);
        }
        else
            m_block_lists[PGMIO_TOP_BOOT].push_back(block);
    }
    return true;
}
