// HEX input of a flash mapping: one file per kind becomes one block of the mapping.
#include "pgmio_flash_mapping.h"

#include "cfg.h"
#include "fio.h"
#include "gfpdb.h"
#include "msg.h"
#include "pgmio_ccf.h"
#include "pgmio_options.h"
#include "pgmio_hex_reader.h"
#include "pgmio_msg.h"
#include "vessick_internal_error.h"
#include "zur_uroice_index.h"
#include "zur_uroice_index_store.h"

#include <algorithm>
#include <memory>

// Turns one HEX file chosen by kind into one block of the mapping. load_hex_blocks picks the file
// and the target list, checks that the device is known, reads the records and hands them to
// build_hex_block, which works out addresses and appends the block. The result is 0 for success or
// nothing to load, 1 when the data does not fit, 3 for a refused device or bad input, and 7 for a
// case already reported by its own prompt. The file name is set on the block after it has been
// built.
int PGMIO_FLASH_MAPPING::load_hex_blocks(int kind, std::uint32_t default_start, std::uint32_t last_address,
                                         PGMIO_CCF* setup, int hex_file_index)
{
    const HEX_FILE* file = nullptr;
    BLOCK_LIST* target = nullptr;
    bool from_bottom = true;
    bool swap = false;
    switch (kind)
    {
    case PGMIO_BOTTOM_BOOT:
    case PGMIO_TOP_BOOT:
    case PGMIO_MAIN_BLOCK:
    {
        const bool bottom = kind == PGMIO_BOTTOM_BOOT;
        // Main and top boot files are counted together because they share one target, so one of
        // each is already too many.
        const unsigned n = bottom ? setup->get_n_bottom_boot_files()
                                  : setup->get_n_main_block_files() + setup->get_n_top_boot_files();
        if (n >= 2)
        {
            std::unique_ptr<MSG_O> prompt(msg_OPGMIO_MULTIPLE_HEX_FILES());
            prompt->prompt();
            return 7;
        }
        if (n == 0)
            return 0;
        if (bottom)
            file = &setup->get_bottom_boot_file(0);
        else
        {
            file = setup->get_n_main_block_files() > 0 ? &setup->get_main_block_file(0)
                                                       : &setup->get_top_boot_file(0);
            // The name is kept for the word alignment warning in build_hex_block, which has no
            // access to the file.
            m_hex_file_names += file->m_path.filename();
        }
        // Main data also goes to the top boot list and is placed downwards from the last address;
        // bottom boot data is placed upwards from the start.
        target = &m_block_lists[bottom ? PGMIO_BOTTOM_BOOT : PGMIO_TOP_BOOT];
        from_bottom = bottom;
        break;
    }
    case PGMIO_HEX_BLOCK:
        if (hex_file_index < 0 || unsigned(hex_file_index) >= setup->get_n_hex_files())
            return 0;
        file = &setup->get_hex_file(unsigned(hex_file_index));
        target = &m_block_lists[PGMIO_HEX_BLOCK];
        // The first setting forces a swap whatever the file says. Otherwise files not marked
        // little endian are swapped, unless the second setting turns that off.
        if (cfg_is_on("PGMIO_SWAP_HEX_BYTE_DATA", false))
            swap = true;
        else if (!cfg_is_on("PGMIO_ASC_DISABLE_SWAP_HEX_DATA", false))
            swap = !file->m_little_endian;
        break;
    default:
        PGMIO_INTERNAL_ERROR("unknown flash sector type");
    }

    const std::string device_name = *setup->get_device();
    const GFPDB_QSPI_MGR database;
    // A legacy entry in the database does not count, so such a device must be found in the second
    // index to be accepted.
    const bool in_database = database.device_exist_in_db(device_name, true) &&
                             !database.device_is_legacy(device_name, true);
    if (!in_database && ZUR_UROICE_INDEX::lookup_device(device_name) == nullptr)
    {
        const PGMIO_FILE_OPTIONS* options = setup->get_file_options();
        // Without file options the scheme is -1, which makes the flag passed to the message false.
        const int scheme = options != nullptr ? int(options->get_mode()) : -1;
        std::unique_ptr<MSG_E> message(zur_uroice_msg_device_refused(device_name, scheme == 7 || scheme == 13));
        message->post();
        return 3;
    }

    PGMIO_HEX_READER reader;
    reader.set_file(file->m_path);
    if (!reader.read_hex_file(swap, false))
        return 3;
    std::vector<PGMIO_HEX_RECORD> records = reader.release_hex_list();
    // An offset of 0 means none was given, so a relative file then falls back to the default
    // start. Absolute files ignore their offset.
    const std::uint32_t start = (file->m_absolute || file->m_offset == 0) ? default_start : file->m_offset;
    // The size is remembered so that the name goes to a block added by this call and not to an
    // older one.
    const std::size_t before = target->size();
    const int result = build_hex_block(&records, start, last_address, *target, from_bottom, file->m_absolute);
    if (result == 3)
    {
        std::unique_ptr<MSG_O> prompt(msg_OPGMIO_INVALID_HEX_FILE(file->m_path.filename()));
        prompt->prompt();
    }
    else if (result == 0 && target->size() > before)
        target->back()->set_name(file->m_path.filename());
    return result;
}

// Appends one block to the target on success and leaves the target unchanged on failure.
int PGMIO_FLASH_MAPPING::build_hex_block(std::vector<PGMIO_HEX_RECORD>* records, std::uint32_t start,
                                         std::uint32_t last_address, BLOCK_LIST& target, bool from_bottom,
                                         bool absolute)
{
    PGMIO_ASSERT(records != NULL);
    if (records->empty())
        return 3;
    // Records in ascending start order; the reader's order decides among equal starts.
    std::vector<const PGMIO_HEX_RECORD*> order;
    std::uint64_t data_end = 0;
    for (const PGMIO_HEX_RECORD& record : *records)
    {
        if (record.get_byte_size() == 0)
            return 3;
        order.push_back(&record);
        // The sum is 64 bits wide because a record near the top of the address space would wrap:
        // 0xFFFFFFF0 plus 0x20 is 0x100000010.
        data_end = std::max(data_end, std::uint64_t(record.get_start_address()) + record.get_byte_size());
    }
    std::stable_sort(order.begin(), order.end(), [](const PGMIO_HEX_RECORD* a, const PGMIO_HEX_RECORD* b)
                     { return a->get_start_address() < b->get_start_address(); });

    // The block is built by address: a 0xFF span from the lowest to the highest output
    // address, each record copied to its own offset (overlapping records: the later one wins).
    std::vector<std::pair<std::uint64_t, const PGMIO_HEX_RECORD*>> placed;
    std::uint64_t t = 0;
    std::uint64_t lowest = 0;
    for (std::size_t i = 0; i < order.size(); ++i)
    {
        const PGMIO_HEX_RECORD* record = order[i];
        const std::uint64_t record_start = record->get_start_address();
        std::uint64_t at;
        if (absolute)
        {
            // Absolute records keep their own addresses, so one below the start cannot be moved
            // and ends the load.
            if (record_start < start)
            {
                std::unique_ptr<MSG_O> prompt(msg_OPGMIO_INVALID_ABS_ADDR());
                prompt->prompt();
                return 7;
            }
            at = record_start;
        }
        else if (i == 0)
        {
            // The first record in sorted order fixes the position of the whole image; later ones
            // keep their distance from it. Records at 0x10 and 0x18 with start 0x1000 land at
            // 0x1000 and 0x1008.
            const std::uint64_t span = data_end - record_start;
            // This must come before the subtraction below, which is unsigned and would wrap for a
            // larger span.
            if (span > last_address)
                return 1;
            if (from_bottom)
                at = start;
            else
            {
                // The last byte lands on the last address: with 0xFFFF and a span of 0x200 the
                // data starts at 0xFE00.
                at = std::uint64_t(last_address) - span + 1;
                // An odd start gives a warning and the load goes on.
                if (at % 2 != 0)
                {
                    std::unique_ptr<MSG_POST> warning(msg_WPGMIO_HEX_FILE_NOT_WORD_ALIGN(m_hex_file_names));
                    warning->post();
                }
                if (at < start)
                    return 1;
            }
        }
        else
            at = placed.front().first + (record_start - order[0]->get_start_address());
        if (i == 0)
            lowest = at;
        placed.emplace_back(at, record);
        t = std::max(t, at + record->get_byte_size());
    }
    // The end is exclusive, so it may equal the last address plus one. The final test keeps the
    // size in bits within 32 bits: at most 0x1FFFFFFF bytes, or 0xFFFFFFF8 bits.
    if (t < start || t > std::uint64_t(last_address) + 1 || t - lowest > 0xFFFFFFFFu / 8)
        return 1;

    std::vector<unsigned char> bytes(t - lowest, 0xFF);
    for (const auto& [at, record] : placed)
        std::copy_n(record->get_data(), record->get_byte_size(), bytes.begin() + std::ptrdiff_t(at - lowest));
    // The placed entries point into this vector, so it can be emptied only after the copy. Failed
    // calls leave it filled.
    records->clear();
    const auto bits = std::uint32_t(bytes.size() * 8);
    // The name "user" is provisional; load_hex_blocks replaces it with the file name.
    target.push_back(new PGMIO_LOGICAL_ADDR_DATA(std::uint32_t(lowest), 0xFFFFFFFFu, bytes.data(), bits, bits, "user",
                                                 0, 0, false, false, false));
    return 0;
}
