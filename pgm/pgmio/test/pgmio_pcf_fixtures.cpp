// Builders of small synthetic constant sets.
#include "pgmio_pcf_fixtures.h"

#include "pgmio_jtag_info.h"

#include <algorithm>

// Turns a few numbers into heap-allocated constant sets that tests can hand to a device. Each
// builder starts from an empty PGMIO_PCF_FILE_INFO, fills in the parts its kind of device needs
// and returns it to the caller, who owns it. The F2P, JTAG and bit-count helpers are shared by the
// larger builders. For F2P tests, pgmio_test_family_f2p_geometry picks the frame geometry of a
// family and pgmio_test_make_f2p_set builds the set from it. Many parts are passed as pointers to
// locals that end with the builder, so a set must not depend on them afterwards.
void pgmio_test_set_bit_count(PGMIO_PCF_FILE_INFO& info, std::uint16_t rows, std::uint16_t cols)
{
    // The field takes the column number before the row number, the reverse of this function's
    // parameters. Callers split a 32-bit count into rows for the upper 16 bits and cols for the
    // lower 16.
    auto* fields = new std::vector<PGMIO_PCF_FIELD*>{new PGMIO_PCF_FIELD(0, 0, cols, rows, 0xFFFFFFFFu, 0, 0)};
    info.set_pcf_field_list(fields);
    info.set_n_fields(1);
}

std::unique_ptr<PGMIO_PCF_FILE_INFO> pgmio_test_make_asc_device(std::uint32_t asc_flags, std::uint16_t page_size,
                                                               std::uint16_t sector_size, std::uint8_t siid)
{
    auto info = std::make_unique<PGMIO_PCF_FILE_INFO>();
    const PGMIO_ASC_INFO asc(asc_flags, page_size, sector_size, siid, 0x1C);
    info->set_asc_info(&asc);
    // 128 in the upper half stands for 128 * 65536 = 8388608 bits.
    pgmio_test_set_bit_count(*info, 128, 0);
    return info;
}

std::unique_ptr<PGMIO_PCF_FILE_INFO>
pgmio_test_make_cfi_flash(const std::vector<std::pair<std::uint32_t, std::string>>& records)
{
    auto info = std::make_unique<PGMIO_PCF_FILE_INFO>();
    std::vector<PGMIO_CFI_CONSTANTS*> list;
    for (const auto& record : records)
    {
        // The first ID word comes from the record and the second is the same for all. The array
        // lasts for one pass of the loop, so the record must not keep a pointer to it.
        const std::uint32_t siid[2] = {record.first, 0x2201};
        list.push_back(new PGMIO_CFI_CONSTANTS(siid, record.second.c_str()));
    }
    info->set_cfi_constants(&list);
    // The records and the list are still owned here and are freed after the call, so the set has
    // to hold its own copies by then.
    for (PGMIO_CFI_CONSTANTS* record : list)
        delete record;
    return info;
}

std::unique_ptr<PGMIO_PCF_FILE_INFO> pgmio_test_make_brannow_device(std::uint32_t option_bits_addr,
                                                                   std::uint32_t top_address,
                                                                   const std::vector<std::uint32_t>& blocks,
                                                                   const std::vector<std::uint16_t>& siids)
{
    auto info = std::make_unique<PGMIO_PCF_FILE_INFO>();
    std::vector<PGMIO_BRANNOW_CONSTANTS*> list;
    // Makes one record per ID, all with the same addresses and blocks; without IDs the list stays
    // empty. The block count is narrowed to 16 signed bits, so it must not exceed 32767.
    for (std::uint16_t siid : siids)
        list.push_back(new PGMIO_BRANNOW_CONSTANTS(option_bits_addr, top_address, std::int16_t(blocks.size()),
                                                   blocks.data(), siid));
    info->set_brannow_constants(&list);
    for (PGMIO_BRANNOW_CONSTANTS* record : list)
        delete record;
    return info;
}

std::unique_ptr<PGMIO_PCF_FILE_INFO>
pgmio_test_make_internal_flash_device(const std::vector<PGMIO_TEST_FLASH_BLOCK>& blocks)
{
    auto info = std::make_unique<PGMIO_PCF_FILE_INFO>();
    const std::size_t n = blocks.size();
    // Three parallel arrays in which index i describes the same block. They are not freed here
    // after being handed to the constants object.
    auto* enums = new std::uint32_t[n];
    auto* sizes = new std::uint32_t[n];
    auto* addrs = new std::uint32_t[n];
    for (std::size_t i = 0; i < n; ++i)
    {
        enums[i] = blocks[i].block;
        sizes[i] = blocks[i].size;
        addrs[i] = blocks[i].address;
    }
    info->set_internal_flash_constants(new PGMIO_INTERNAL_FLASH_CONSTANTS(std::uint32_t(n), enums, sizes, addrs));
    return info;
}

PGMIO_F2P_CONSTANTS pgmio_test_make_f2p_constants(const char* cfg_dev)
{
    // The sizes agree with each other: 1000 frames of 4096 bits are 4096000 bits, and 4096 bits
    // over a width of 32 give 128.
    PGMIO_F2P_CONSTANTS f2p(4096, 0x02B050DDu, 0x1234u, 128, cfg_dev, 1000, 4096000, 32);
    for (std::uint32_t i = 0; i < 32; ++i)
    {
        // Each index gets a different value, 1 to 32 here and 100 to 131 below, so a swapped index
        // or table shows up in a test.
        f2p.set_parallel_padding_data(i, i + 1);
        f2p.set_dorlin_cff_data(i, 100 + i);
    }
    return f2p;
}

std::unique_ptr<PGMIO_JTAG_CONSTANTS> pgmio_test_make_jtag_constants()
{
    std::vector<PGM_BIT_ARRAY> patterns;
    // The table points into this vector, so it must not reallocate while it is filled. Without the
    // reserve, a later emplace_back could leave earlier table entries dangling.
    patterns.reserve(PGMIO_JTAG_INSTR_COUNT);
    const PGM_BIT_ARRAY* table[PGMIO_JTAG_INSTR_COUNT];
    for (unsigned i = 0; i < PGMIO_JTAG_INSTR_COUNT; ++i)
    {
        patterns.emplace_back(10u, 0);
        // Each pattern is filled from its own index, which keeps the instructions distinguishable.
        patterns.back().copy(i, 0, 0, 10);
        table[i] = &patterns.back();
    }
    return std::make_unique<PGMIO_JTAG_CONSTANTS>(4, 1024, 7, table, 9);
}

std::unique_ptr<PGMIO_PCF_FILE_INFO> pgmio_test_make_fbgen_fpga(const std::vector<PGMIO_TEST_OPTION>& options)
{
    auto info = std::make_unique<PGMIO_PCF_FILE_INFO>();
    const PGMIO_F2P_CONSTANTS f2p = pgmio_test_make_f2p_constants();
    info->set_f2p_constants(&f2p);
    // The temporary constants are destroyed at the end of this statement, so the pointer is good
    // for the length of the call and no longer.
    info->set_jtag_constants(pgmio_test_make_jtag_constants().get());
    const PGMIO_DEVICE_CONSTANTS device(16, 3, true, true, 10, 20, 40, 8, 8, 6, 12, 14, 3, 5, 7,
                                        new std::vector<PGMIO_GIA_MASK>{{8, 0xFFu}, {16, 0xFF00u}});
    info->set_device_constants(&device);

    auto* list = new std::vector<PGMIO_PCF_OPTIONS*>;
    std::uint32_t n_bits = 0;
    for (const PGMIO_TEST_OPTION& option : options)
    {
        list->push_back(new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(option.option), option.addr, option.size, true,
                                              0xFF, option.position));
        // The bit total is the sum of the option sizes, whatever their addresses: sizes 2 and 3
        // give 5, even with a gap between them.
        n_bits += option.size;
    }
    info->set_options_list(list);
    info->set_n_options_bits(n_bits);

    const PGMIO_ERAM_LOCATIONS eram[2] = {
        PGMIO_ERAM_LOCATIONS(10, 0, 1, 64, 40, 80, 0, 0, 2, 4, true, PGMIO_MEMORY_TYPE_ENUM(1)),
        PGMIO_ERAM_LOCATIONS(30, 0, 1, 32, 20, 80, 0, 0, 1, 2, false, PGMIO_PCF_LUTRAM)};
    // The count is set first because the next call passes a bare pointer without a length.
    info->set_n_eram_locations(2);
    info->set_eram_locations(eram);
    // The negative entry gives tests an offset that must be kept as signed.
    const std::int32_t lutram[3] = {5, -1, 17};
    info->set_lutram_map_offset(3, lutram);
    info->set_ptag_list({{"pof", {1, 2, 17}}, {"sof", {3}}});
    info->set_prog_mode_mask(0x41, 0x1);
    info->set_compression_support(true);
    pgmio_test_set_bit_count(*info, 4, 16);
    return info;
}

std::unique_ptr<PGMIO_PCF_FILE_INFO> pgmio_test_make_f2p_set(const PGMIO_TEST_F2P_SET& described)
{
    auto info = std::make_unique<PGMIO_PCF_FILE_INFO>();
    PGMIO_F2P_CONSTANTS f2p(described.frame_bits, described.device_id, described.parallel_frame_size, "ZPDS16", described.n_frames,
                            described.frame_bits * described.n_frames, described.width);
    for (std::uint32_t i = 0; i < described.width; ++i)
    {
        // Lanes beyond the end of `pads` fall back on the common `pad`: with pads {4, 6}, pad 3
        // and width 8, lanes 0 and 1 get 4 and 6 and lanes 2 to 7 get 3.
        f2p.set_parallel_padding_data(i, i < described.pads.size() ? described.pads[i] : described.pad);
        f2p.set_dorlin_cff_data(i, 10 + i);
    }
    info->set_f2p_constants(&f2p);
    info->set_jtag_constants(pgmio_test_make_jtag_constants().get());

    auto* options = new std::vector<PGMIO_PCF_OPTIONS*>;
    // The records take their default bytes.
    options->push_back(new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(117), 0, 2, true, new std::uint8_t[1]{2}, 0xFF, 0));
    options->push_back(new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(118), 8, 1, true, new std::uint8_t[1]{1}, 0xFF, 1));
    options->push_back(new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(150), 16, 2, true, new std::uint8_t[1]{3}, 0xFF, 2));
    info->set_options_list(options);
    // The sum of the three option sizes above, 2 + 1 + 2; change it together with them.
    info->set_n_options_bits(5);

    // Set even when there are no spare rows, with a count of 0. The count is narrowed to 8 bits,
    // so at most 255 rows fit.
    info->set_spare_row_constants(new PGMIO_SPARE_ROW_CONSTANTS(static_cast<std::uint8_t>(described.spare_rows.size()),
                                                                described.spare_rows.data(), described.spare_row_size));
    if (!described.eram.empty())
    {
        info->set_n_eram_locations(static_cast<std::uint16_t>(described.eram.size()));
        info->set_eram_locations(described.eram.data());
    }
    if (!described.lutram_map.empty())
        info->set_lutram_map_offset(static_cast<std::uint16_t>(described.lutram_map.size()), described.lutram_map.data());
    // Family 60 has 70 frames of 4776 bits, or 334320 bits, which splits into 5 rows and 6640
    // columns, since 5 * 65536 + 6640 = 334320.
    const std::uint32_t bits = described.frame_bits * described.n_frames;
    pgmio_test_set_bit_count(*info, static_cast<std::uint16_t>(bits >> 16), static_cast<std::uint16_t>(bits & 0xFFFF));
    return info;
}

// The family selects the frame size, parallel frame size and pad. Just the first group also looks
// at the width, and there each width other than 32 takes the second branch. A family in none of
// the lists gets the 70 frames and the width, and keeps the struct's defaults for the rest.
PGMIO_TEST_F2P_SET pgmio_test_family_f2p_geometry(int family, std::uint32_t width)
{
    PGMIO_TEST_F2P_SET described;
    described.n_frames = 70;
    described.width = width;
    const auto in = [family](std::initializer_list<int> set) {
        return std::find(set.begin(), set.end(), family) != set.end();
    };
    if (in({8, 9, 18, 51}))
    {
        if (width == 32)
        {
            described.frame_bits = 3168;
            // Slightly more than the frame needs at this width: 3168 / 32 = 99 against 100. At
            // width 8 the other branch has 6376 / 8 = 797 against 800.
            described.parallel_frame_size = 100;
            described.pad = 2;
        }
        else
        {
            described.frame_bits = 6376;
            described.parallel_frame_size = 800;
            described.pad = 7;
        }
    }
    else if (in({7, 45, 54, 55}))
    {
        described.frame_bits = 4776;
        described.parallel_frame_size = 600;
        described.pad = 5;
    }
    else if (in({6, 11, 14, 15, 16, 17, 47, 49, 50, 53, 56, 60}))
    {
        described.frame_bits = 4776;
        described.parallel_frame_size = 600;
        described.pad = 3;
    }
    return described;
}

std::unique_ptr<PGMIO_PCF_FILE_INFO> pgmio_test_make_paged_brannow_device(std::uint32_t option_bits_addr,
                                                                         std::uint32_t top_address)
{
    // The empty braces are the block list, so the device has no blocks; the IDs come from the
    // parameter's default.
    auto info = pgmio_test_make_brannow_device(option_bits_addr, top_address, {});
    // The options cover bits 0 to 7, 8 to 39 and 64 to 447, leaving 40 to 63 without one.
    info->set_options_list(new std::vector<PGMIO_PCF_OPTIONS*>{
        new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(30), 0, 8, false, 0xFF, 0xFFFF),
        new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(31), 8, 32, false, 0xFF, 0xFFFF),
        new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(35), 64, 384, false, 0xFF, 0xFFFF)});
    return info;
}
