// The legacy configuration-device mapping: option registers by record kind, slices over a
// chain of devices with their counter and user code, the reserved option value, the tail flag
// of the single devices, and the refusals.
#include "pgmio_old_cfg_dev_mapping.h"

#include "cfg.h"
#include "cfg_test.h"
#include "msg_test.h"
#include "pgm_chain_element_doubles.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf.h"
#include "pgmio_options.h"
#include "pgmio_pcf_info_export.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
typedef PGMIO_FLASH_MAPPING MAP;
constexpr std::uint32_t DEVICE_BITS = 256;

struct OLD_CFG_DEV_MAPPING_RECORD
{
    // The kind decides where the value comes from, such as the options, the counter or a fixed
    // pattern. `addr` is a bit position in the register, signed so that a test can place a record
    // below bit 0, and `size` counts bits. With `polarity` false the value is stored inverted.
    int kind;
    std::int32_t addr;
    std::uint16_t size;
    bool polarity = true;
    std::vector<unsigned char> default_data = {};  // none: a one-bit default of 0
    std::uint32_t n_default_bits = 0;
};

// Picks the constructor by whether default bytes are given: without them the default is the single
// value 0, with them it is an array.
PGMIO_PCF_OPTIONS* make_record(const OLD_CFG_DEV_MAPPING_RECORD& r)
{
    if (r.default_data.empty())
        return new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(r.kind), r.addr, r.size, r.polarity, 0xFF, 0);
    auto* data = new std::uint8_t[r.default_data.size()];
    std::copy(r.default_data.begin(), r.default_data.end(), data);
    auto* record = new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(r.kind), r.addr, r.size, r.polarity, data, 0xFF, 0);
    // The constructor is not told how many bits the default has, so the count is set afterwards.
    // It matters because a default shorter than its field is widened: one bit of 1 in an 8-bit
    // record fills it with 0xFF.
    record->m_n_default_data_bits = r.n_default_bits;
    return record;
}

// Bytes 0-2 and 4-7 of the register are written by records, byte 3 by none: a first device
// keeps 0x00 there, a later one 0x01.  Bit 2 of byte 2 and bit 3 carry option 5 inverted.
std::vector<OLD_CFG_DEV_MAPPING_RECORD> standard_records()
{
    // The register size is the sum of the record sizes, not the highest bit reached: 8 + 8 + 1 + 1
    // + 2 + 4 + 8 + 32 = 64. Order matters as well, since records are applied in list order and a
    // later one overwrites an earlier one on the same bits.
    return {
        {1, 0, 8},
        {9, 8, 8},
        {171, 16, 1},
        {172, 17, 1},
        {5, 18, 2, false},
        {2, 20, 4, true, {0x0A}, 4},
        {12, 32, 8},  // overwritten by the counter: only makes the sizes add up to 64
        {10, 32, 32},
    };
}

// A legacy configuration device of DEVICE_BITS bits with the given option records (a wide
// register adds 32 bits of ones at bit 64), and a setup converting for it.
struct OLD_WORLD
{
    CHAIN_TEST_WORLD world;
    PGMIO_FILE_OPTIONS options;
    PGMIO_PCF_FILE_INFO* info = nullptr;
    // Built with a pointer to `options`, so it is declared after them and destroyed first. Tests
    // go on changing the options after this point and expect the changes to show in the image.
    std::unique_ptr<PGMIO_CCF> setup;

    // `die` selects the device behaviour under test, and `bits` is the whole device size, register
    // included.
    explicit OLD_WORLD(std::vector<OLD_CFG_DEV_MAPPING_RECORD> records, int die = 1, std::uint32_t bits = DEVICE_BITS)
    {
        CHAIN_TEST_DEVICE device;
        device.name = "ZPC4";
        device.user_family = 21;
        device.die = die;
        const ZUR_UROICE* added = world.add(device);
        std::vector<PGMIO_PCF_OPTIONS*> list;
        for (const OLD_CFG_DEV_MAPPING_RECORD& r : records)
            list.push_back(make_record(r));
        // The device has to be added first, because its record list is attached to what add
        // returned.
        info = world.give(added, bits, 0, true, std::move(list));
        // This must match the name of the device added above. A test that wants an unknown device
        // replaces it afterwards.
        options.set_configuration_eprom("ZPC4");
        options.set_mode(PGMIO_CONFIG_SCHEME(1));
        setup = std::make_unique<PGMIO_CCF>(FIO_PATH("/tmp/out/design.pof"), "ZPC4", &options, 1, 1);
    }
};

std::vector<OLD_CFG_DEV_MAPPING_RECORD> wide_records()
{
    std::vector<OLD_CFG_DEV_MAPPING_RECORD> records = standard_records();
    // Lengthens the register from 64 to 96 bits, or 12 bytes. The added bits are all ones so that
    // a bit cleared among them can be seen.
    records.push_back({13, 64, 32, true, {0xFF, 0xFF, 0xFF, 0xFF}, 32});
    return records;
}

// A page of `bytes` bytes counting up from 0.
PGMIO_LOGICAL_ADDR_DATA* page(std::uint32_t bits)
{
    // Each byte holds its own position in the page, so a byte found in an image tells which part
    // of the page it came from. Sizes that end inside a byte are rounded up: 156 bits give 20
    // bytes.
    std::vector<unsigned char> data((bits + 7) / 8);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i);
    return new PGMIO_LOGICAL_ADDR_DATA(0, 0xFFFFFFFFu, data.data(), bits, bits, "Page_0", 0, 0, false, false, false);
}

// There is no range check here, so from + n must stay within the image.
std::vector<unsigned char> bytes(const PGMIO_BITFIELD* image, std::size_t from, std::size_t n)
{
    const unsigned char* p = image->get_base_address();
    return std::vector<unsigned char>(p + from, p + from + n);
}

// Gives an empty vector when the mapping has no option block, so a missing register compares
// unequal to any expected bytes.
std::vector<unsigned char> option_bytes(const MAP& mapping)
{
    const PGMIO_LOGICAL_ADDR_DATA* block = mapping.get_option_data();
    if (block == nullptr)
        return {};
    return std::vector<unsigned char>(block->get_data(), block->get_data() + (block->get_size() + 7) / 8);
}

// Holds the results of one conversion and deletes the images at the end, so it must be passed by
// reference: a copy would delete them twice.
struct RUN
{
    bool ok = false;
    // Starts at the opposite of what the tests expect, so a conversion that never sets it is
    // noticed.
    bool cant_fit = true;
    std::vector<PGMIO_BITFIELD*> images;
    ~RUN()
    {
        for (auto* image : images)
            delete image;
    }
};

void convert(PGMIO_OLD_CFG_DEV_MAPPING& mapping, OLD_WORLD& w, RUN& run)
{
    run.ok = mapping.create_flash_image(run.images, w.setup.get(), &run.cant_fit, nullptr, false, nullptr, nullptr);
}

// Adds up the image bytes, register included, leaving out `skip_n` bytes from `skip_from`. This
// gives the tests a checksum of their own to compare with the user code in the image.
std::uint32_t plain_sum_without(const PGMIO_BITFIELD* image, std::size_t skip_from, std::size_t skip_n)
{
    std::uint32_t sum = 0;
    const unsigned char* p = image->get_base_address();
    for (std::size_t i = 0; i < image->get_byte_size(); ++i)
        if (i < skip_from || i >= skip_from + skip_n)
            sum += p[i];
    return sum;
}

// Reads four bytes, lowest first. Each is widened to 32 unsigned bits before the shift, since a
// byte of 0x80 or more shifted by 24 would not fit a signed int.
std::uint32_t le32(const PGMIO_BITFIELD* image, std::size_t at)
{
    const unsigned char* p = image->get_base_address();
    return std::uint32_t(p[at]) | std::uint32_t(p[at + 1]) << 8 | std::uint32_t(p[at + 2]) << 16 |
           std::uint32_t(p[at + 3]) << 24;
}
}  // namespace

TEST(PgmioOldCfgDevMapping, OptionRecordsByKind)
{
    struct ROW
    {
        const char* what;
        std::vector<OLD_CFG_DEV_MAPPING_RECORD> records;
        bool first_device;
        int option_id;  // 0: none given
        unsigned long option_value;
        const char* ini;  // nullptr: no switch
        std::uint32_t counter;
        // The number of bytes here also fixes the expected register size, so the record sizes of a
        // row must add up to eight times that number.
        std::vector<unsigned char> expected;
    } rows[] = {
        {"given value, inverted polarity", {{5, 0, 8, false}}, true, 5, 0x0F, nullptr, 0, {0xF0}},
        {"given value wider than the field", {{29, 0, 16}}, true, 29, 0x30003, nullptr, 0, {0x03, 0x00}},
        {"default of the record's size", {{2, 0, 8, true, {0xA5}, 8}}, true, 0, 0, nullptr, 0, {0xA5}},
        {"short default, first byte set: all ones", {{2, 0, 8, true, {0x01}, 1}}, true, 0, 0, nullptr, 0, {0xFF}},
        {"short default of 0 on a later device", {{2, 0, 8}}, false, 0, 0, nullptr, 0, {0x00}},
        {"kind 3 forced to ones", {{3, 0, 8, false}}, true, 3, 0x00, "force_zpd_no_error", 0, {0x00}},
        {"kind 3 without the switch", {{3, 0, 8, false}}, true, 3, 0x00, nullptr, 0, {0xFF}},
        {"forced zero and clock divider", {{171, 0, 4}, {172, 1, 4}}, false, 0, 0, nullptr, 0, {0xFE}},
        {"clock divider overwritten", {{171, 0, 4}, {172, 1, 4}}, false, 0, 0, "PGM_OVERWRITE_BRANNOW_CLK_DIV", 0,
         {0xFC}},
        {"counter field", {{11, 0, 4}, {10, 4, 12}}, true, 0, 0, nullptr, 0xABC, {0xC0, 0xAB}},
        {"later device: ones, byte 3 is 0x01, records in list order", {{10, 0, 16}, {11, 8, 16}}, false, 0, 0,
         nullptr, 0x1234, {0x34, 0x00, 0x00, 0x01}},
    };
    // In the counter row 0xABC starts at bit 4, giving 0xABC0, stored as 0xC0, 0xAB. In the last
    // row the counter first writes 0x34, 0x12, then the kind 11 record clears bits 8 to 23. The
    // two sizes add up to 32 bits, so byte 3 exists although no record reaches it. In the kind 3
    // rows the switch turns the value into ones before the inversion, so 0x00 is stored instead of
    // 0xFF.
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Switches outlive a row, so they are cleared before each one and again after the loop.
        cfg_test_clear_overrides();
        if (row.ini != nullptr)
            cfg_set_on(row.ini);
        OLD_WORLD w(row.records);
        if (row.option_id != 0)
            w.options.set_option_value(PGMIO_PCF_OPTIONS_ENUM(row.option_id), row.option_value);
        PGMIO_OLD_CFG_DEV_MAPPING mapping(w.info);
        const std::uint32_t n = mapping.build_option_bits(w.setup.get(), row.first_device, row.counter, 0x40);
        EXPECT_EQ(n, row.expected.size() * 8);
        EXPECT_EQ(option_bytes(mapping), row.expected);
        ASSERT_NE(mapping.get_option_data(), nullptr);
        EXPECT_EQ(mapping.get_option_data()->get_name(), "OPTION BITS");
        // The start address passed to the build is handed back as it was, whatever the records
        // hold.
        EXPECT_EQ(mapping.get_option_start_address(), 0x40u);
    }
    cfg_test_clear_overrides();

    const struct
    {
        int mode;
        unsigned char expected;
    } modes[] = {{0, 0x00}, {1, 0x04}, {2, 0x02}, {3, 0x06}, {6, 0x06}, {10, 0x06}};
    for (const auto& m : modes)
    {
        SCOPED_TRACE(m.mode);
        // The record is placed at bit 3 on purpose: the mode pattern goes unshifted into the byte
        // that holds that bit. Mode 1 therefore gives 0x04 and not 0x20, and a size of 8 at bit 3
        // does not run past the 8-bit register.
        OLD_WORLD w({{1, 3, 8}});
        w.options.set_mode(PGMIO_CONFIG_SCHEME(m.mode));
        PGMIO_OLD_CFG_DEV_MAPPING mapping(w.info);
        EXPECT_EQ(mapping.build_option_bits(w.setup.get(), true, 0, 0), 8u);
        EXPECT_EQ(option_bytes(mapping), std::vector<unsigned char>{m.expected});
    }
    {
        OLD_WORLD w({{1, 0, 8}});
        // A mode without a pattern is a fatal error and not a default byte.
        w.options.set_mode(PGMIO_CONFIG_SCHEME(7));
        PGMIO_OLD_CFG_DEV_MAPPING mapping(w.info);
        EXPECT_FATAL_INTERNAL_ERROR(mapping.build_option_bits(w.setup.get(), true, 0, 0), "illegal mode", "PGMIO");
    }
    {
        OLD_WORLD w({});
        PGMIO_OLD_CFG_DEV_MAPPING mapping(w.info);
        // With no records the register has 0 bits and no option block is made at all, so callers
        // must expect null.
        EXPECT_EQ(mapping.build_option_bits(w.setup.get(), true, 0, 0), 0u);
        EXPECT_EQ(mapping.get_option_data(), nullptr);
    }
}

TEST(PgmioOldCfgDevMapping, ReservedOptionValueClearsRegisterBitsOnly)
{
    struct ROW
    {
        const char* what;
        bool wide;
        bool hack;
        int value;
        // Bit i of the value clears register bit 79 + i, so 0x10000, which is bit 16, clears bit
        // 95. 0x1FFFF covers bits 79 to 95, all past the end of a 64-bit register.
        std::vector<std::uint32_t> cleared;  // register bits expected 0 that the plain build sets
    } rows[] = {
        {"bits 79 and 80", true, true, 3, {79, 80}},
        {"bit 16 of the value is bit 95", true, true, 0x10000, {95}},
        {"hack switch off", true, false, 3, {}},
        {"not positive", true, true, -1, {}},
        {"a register of 64 bits has none of them", false, true, 0x1FFFF, {}},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        cfg_test_clear_overrides();
        OLD_WORLD w(row.wide ? wide_records() : standard_records());
        // The plain build has to run before the switches are set, because it is the baseline from
        // which the expected bytes are made. Both builds are for a later device, so they differ
        // only by the switches.
        PGMIO_OLD_CFG_DEV_MAPPING plain(w.info);
        const std::uint32_t n = plain.build_option_bits(w.setup.get(), false, 0, 0);
        std::vector<unsigned char> expected = option_bytes(plain);
        // Bit 79, for example, is bit 7 of byte 9.
        for (std::uint32_t bit : row.cleared)
            expected[bit / 8] &= static_cast<unsigned char>(~(1u << (bit % 8)));

        if (row.hack)
            cfg_set_on("BRANNOW_HACK_RESERVED_OPTION");
        // The value is set in all rows, also where the hack switch is off, which shows that the
        // value alone changes nothing.
        cfg_set_value("BRANNOW_RESERVED_OPTION_VALUE", std::to_string(row.value).c_str());
        PGMIO_OLD_CFG_DEV_MAPPING mapping(w.info);
        EXPECT_EQ(mapping.build_option_bits(w.setup.get(), false, 0, 0), n);
        EXPECT_EQ(option_bytes(mapping), expected);
    }
    cfg_test_clear_overrides();
}

TEST(PgmioOldCfgDevMapping, SlicesWithCounter)
{
    struct ROW
    {
        const char* what;
        bool increment;
        std::uint32_t start;
        std::vector<std::uint32_t> counters;
    } rows[] = {
        {"counting up", true, 5, {5, 6, 7}},
        {"kept", false, 5, {5, 5, 5}},
        {"all ones stays", true, 0xFFFFFFFFu, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}},
        {"none given starts at 0", true, 0, {0, 1, 2}},
    };
    constexpr std::uint32_t register_bytes = 8;
    // A device of 32 bytes less the 8 of the register leaves 24 bytes of page data for each image.
    constexpr std::uint32_t slice_bytes = DEVICE_BITS / 8 - register_bytes;
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        OLD_WORLD w(standard_records());
        w.options.set_increment_jtag_eprom(row.increment);
        // A start of 0 leaves the option unset, so that row tests the default counter and not a
        // given zero.
        if (row.start != 0)
            w.options.set_option_value(PGMIO_PCF_OPTIONS_ENUM(10), static_cast<unsigned long>(row.start));
        w.options.set_option_value(PGMIO_PCF_OPTIONS_ENUM(5), 1ul);
        PGMIO_OLD_CFG_DEV_MAPPING mapping(w.info);
        PGMIO_LOGICAL_ADDR_DATA* p = page(3 * slice_bytes * 8);
        p->set_n_bits_used(3);  // mirrored into the top of the 25 bits: 0x1800000
        mapping.add_block(MAP::PGMIO_MAIN_BLOCK, p);
        RUN run;
        convert(mapping, w, run);
        ASSERT_TRUE(run.ok);
        EXPECT_FALSE(run.cant_fit);
        // The page is 3 * 192 = 576 bits long, which makes three devices. Only 3 of its bits count
        // as used, so the number of images follows from the size of the page and not from its used
        // bits.
        ASSERT_EQ(run.images.size(), 3u);
        for (std::uint32_t i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(i);
            const PGMIO_BITFIELD* image = run.images[i];
            EXPECT_EQ(image->get_bit_size(), DEVICE_BITS);
            // scheme byte (mode 1), bit-count option (low 8 bits of the mirrored count on the
            // first device, all ones later), byte 2: forced zero, divider, option 5 = 01
            // inverted, default 0xA; byte 3 untouched.
            const std::vector<unsigned char> head = {static_cast<unsigned char>(i == 0 ? 0x04 : 0xFF),
                                                     static_cast<unsigned char>(i == 0 ? 0x00 : 0xFF),
                                                     0xAA,
                                                     static_cast<unsigned char>(i == 0 ? 0x00 : 0x01)};
            // Byte 2 adds up as 0x00 for the forced zero, 0x02 for the divider, 0x08 for option 5,
            // where 01 inverted is 10 at bit 2, and 0xA0 for the default at bit 4: 0xAA.
            EXPECT_EQ(bytes(image, 0, 4), head);
            // An all-ones counter is not incremented, as adding 1 would wrap it to 0 on the second
            // device.
            EXPECT_EQ(le32(image, 4), row.counters[i]);
            // Page data follows the register directly and continues from image to image: byte 0 of
            // the third slice is page byte 48.
            for (std::uint32_t b = 0; b < slice_bytes; ++b)
                ASSERT_EQ(image->get_base_address()[register_bytes + b],
                          static_cast<unsigned char>(i * slice_bytes + b));
        }
        // The conversion writes to the caller's options: after the later devices, option 9 is left
        // at all ones.
        EXPECT_EQ(static_cast<unsigned long>(w.options.get_option_value(PGMIO_PCF_OPTIONS_ENUM(9))), 0xFFFFFFFFul);
    }
}

TEST(PgmioOldCfgDevMapping, BitCountOptionIsMirrored)
{
    // A 32-bit field shows the whole mirrored count on the first device.
    std::vector<OLD_CFG_DEV_MAPPING_RECORD> records = {{9, 0, 32}, {11, 32, 32}};
    OLD_WORLD w(records);
    PGMIO_OLD_CFG_DEV_MAPPING mapping(w.info);
    // The two records make a 64-bit register, so this page of 192 bits fills exactly one device.
    PGMIO_LOGICAL_ADDR_DATA* p = page(DEVICE_BITS - 64);
    p->set_n_bits_used(0xB3);  // bits 0, 1, 4, 5, 7 go to 24, 23, 20, 19, 17
    mapping.add_block(MAP::PGMIO_MAIN_BLOCK, p);
    RUN run;
    convert(mapping, w, run);
    ASSERT_TRUE(run.ok);
    ASSERT_EQ(run.images.size(), 1u);
    EXPECT_EQ(le32(run.images[0], 0), 0x19A0000u);
}

TEST(PgmioOldCfgDevMapping, AutomaticUserCodeIsTheImageChecksum)
{
    OLD_WORLD w(standard_records());
    w.options.set_use_eprom_auto_usercode(true);
    w.options.set_increment_jtag_eprom(true);
    // A user code is given and counting is on, yet neither may show in the image: the automatic
    // checksum takes the place of both.
    w.options.set_option_value(PGMIO_PCF_OPTIONS_ENUM(10), 0x11223344ul);
    PGMIO_OLD_CFG_DEV_MAPPING mapping(w.info);
    mapping.add_block(MAP::PGMIO_MAIN_BLOCK, page(2 * (DEVICE_BITS - 64)));
    RUN run;
    convert(mapping, w, run);
    ASSERT_TRUE(run.ok);
    ASSERT_EQ(run.images.size(), 2u);
    // The checksum covers the finished image except the four bytes that store it, since a sum
    // cannot include itself.
    for (const PGMIO_BITFIELD* image : run.images)
        EXPECT_EQ(le32(image, 4), plain_sum_without(image, 4, 4));
    // The slices hold different page bytes, so equal codes would mean that one sum was used for
    // both images.
    EXPECT_NE(le32(run.images[0], 4), le32(run.images[1], 4));
}

TEST(PgmioOldCfgDevMapping, TailFlagOfSingleDevices)
{
    // Die 292 and 293 keep 4 bits: 96-bit register, 156 data bits, slices of 20 bytes.
    struct ROW
    {
        const char* what;
        int die;
        bool low_voltage;
        unsigned char tail;
    } rows[] = {
        {"292, option 15 set", 292, true, 0xFD},
        {"292, option 15 clear", 292, false, 0xFF},
        {"293, option 15 set", 293, true, 0xFD},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        OLD_WORLD w(wide_records(), row.die);
        w.options.set_option_value(PGMIO_PCF_OPTIONS_ENUM(15), row.low_voltage);
        PGMIO_OLD_CFG_DEV_MAPPING mapping(w.info);
        // Die 292 may be chained, so it gets two slices. Die 293 gets one, because a second would
        // be refused.
        const unsigned n = row.die == 292 ? 2 : 1;
        mapping.add_block(MAP::PGMIO_MAIN_BLOCK, page(n * 156));
        RUN run;
        convert(mapping, w, run);
        ASSERT_TRUE(run.ok);
        ASSERT_EQ(run.images.size(), n);
        for (unsigned i = 0; i < n; ++i)
        {
            const PGMIO_BITFIELD* image = run.images[i];
            // Page byte 19 of the first slice falls on this last image byte, 12 + 19 = 31, but the
            // tail replaces it. The tail must therefore be written after the page data. Option 15
            // clears bit 1, turning 0xFF into 0xFD.
            EXPECT_EQ(image->get_base_address()[31], row.tail);
            // Slices begin at whole bytes: 156 bits are 19.5 bytes, so the second starts at page
            // byte 20.
            EXPECT_EQ(image->get_base_address()[12], static_cast<unsigned char>(20 * i));
        }
        if (n == 2)
        {
            // The page holds 39 bytes: the second slice has 19 and leaves the rest erased.
            EXPECT_EQ(run.images[1]->get_base_address()[30], 38);
        }
    }
}

TEST(PgmioOldCfgDevMapping, Refusals)
{
    {
        SCOPED_TRACE("a device that cannot be chained, in the compiler flow and at a prompt");
        for (bool compiler : {true, false})
        {
            OLD_WORLD w(wide_records(), 293);
            w.setup->set_compiler_flow(compiler);
            PGMIO_OLD_CFG_DEV_MAPPING mapping(w.info);
            // Two slices of 156 bits need a second device, which die 293 does not allow.
            mapping.add_block(MAP::PGMIO_MAIN_BLOCK, page(2 * 156));
            msg_test_clear_messages();
            RUN run;
            convert(mapping, w, run);
            EXPECT_FALSE(run.ok);
            // The flag stays false although the data does not fit, so a caller has to go by the
            // return value. The flow decides only which of the two messages is issued.
            EXPECT_FALSE(run.cant_fit);
            EXPECT_TRUE(run.images.empty());
            EXPECT_EQ(chain_test_count("WPGMIO_CANT_FIT_ASM"), compiler ? 1u : 0u);
            EXPECT_EQ(chain_test_count("OPGMIO_CANT_FIT"), compiler ? 0u : 1u);
        }
    }
    {
        SCOPED_TRACE("option records outside the register");
        // Each pair of sizes adds up to a 16-bit register, and the second record falls outside it.
        // The last two start exactly at bit 16, the first position past the end, and cover the
        // kinds that write a fixed value or the mode byte.
        const std::vector<OLD_CFG_DEV_MAPPING_RECORD> bad[] = {
            {{10, 0, 8}, {11, 12, 8}},  // 12 + 8 > 16
            {{10, 0, 8}, {11, -1, 8}},  // below bit 0
            {{10, 0, 8}, {171, 16, 8}},
            {{10, 0, 8}, {1, 16, 8}},
        };
        for (const auto& records : bad)
        {
            OLD_WORLD w(records);
            PGMIO_OLD_CFG_DEV_MAPPING mapping(w.info);
            // The page is exactly one slice, so the refusal can come only from the records.
            mapping.add_block(MAP::PGMIO_MAIN_BLOCK, page(DEVICE_BITS - 16));
            msg_test_clear_messages();
            RUN run;
            convert(mapping, w, run);
            EXPECT_FALSE(run.ok);
            EXPECT_TRUE(run.images.empty());
            EXPECT_EQ(chain_test_count("EPGMIO_UNSUPPORTED_DEVICE"), 1u);
            // A failed build must not leave a half-written register behind in the mapping.
            EXPECT_EQ(mapping.get_option_data(), nullptr);
        }
    }
    {
        SCOPED_TRACE("an unknown device and a register that fills the device");
        for (bool known : {false, true})
        {
            // In the known case the device has 64 bits and the register takes them all. That
            // leaves 0 data bits, so it must be refused before the page size is divided by that
            // number.
            OLD_WORLD w(standard_records(), 1, known ? 64 : DEVICE_BITS);
            if (!known)
                w.options.set_configuration_eprom("ZPC99");
            PGMIO_OLD_CFG_DEV_MAPPING mapping(w.info);
            mapping.add_block(MAP::PGMIO_MAIN_BLOCK, page(64));
            msg_test_clear_messages();
            RUN run;
            convert(mapping, w, run);
            EXPECT_FALSE(run.ok);
            EXPECT_EQ(chain_test_count("EPGMIO_UNSUPPORTED_DEVICE"), 1u);
        }
    }
    {
        SCOPED_TRACE("a page that is not whole slices, and no page");
        OLD_WORLD w(standard_records());
        PGMIO_OLD_CFG_DEV_MAPPING mapping(w.info);
        RUN run;
        // This comes before a page is added: with no page there are 0 devices, which is a fatal
        // error and not an empty result.
        EXPECT_FATAL_INTERNAL_ERROR(convert(mapping, w, run), "n_device > 0", "PGMIO");
        // The page is two and a half slices: 480 bits, where 480 % 192 leaves 96.
        mapping.add_block(MAP::PGMIO_MAIN_BLOCK, page(5 * (DEVICE_BITS - 64) / 2));
        EXPECT_FATAL_INTERNAL_ERROR(convert(mapping, w, run), "(total_bits % data_bits) == 0", "PGMIO");
    }
}
