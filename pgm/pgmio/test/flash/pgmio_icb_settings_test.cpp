// Internal configuration bits: the field table by type and switches, the backup copy, the key
// over two fields, the word order of the block in the image, and the map-file listing.
#include "pgmio_icb_settings.h"

#include "asherbyl_test.h"
#include "cfg.h"
#include "cfg_test.h"
#include "msg_test.h"
#include "pgmio_options.h"
#include "pgmio_pcf_info_export.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Describes option fields compactly, turns them into the option objects the code under test
// expects, and checks the bits that come out. `build` makes the option list, runs
// build_icb_settings on a prefilled image and backup, and returns both by value. The readers
// `icb_field` and `backup_field` then undo the two different bit orders so that a test can compare
// plain numbers. Switches are global configuration state, so the table test clears and sets them
// again for each row. The last test feeds the same kind of list to the text listing.
struct DESCRIPTOR
{
    int type;
    std::uint32_t icb_addr;
    std::uint16_t icb_bits;
    std::uint8_t backup_bits = 0;
    std::uint16_t backup_addr = 0;
    bool default_bit = false;
};

// Owns the option objects and deletes them at the end of its scope, so it has to outlive the call
// that is given `&list`.
struct LIST
{
    std::vector<PGMIO_PCF_OPTIONS*> list;
    explicit LIST(const std::vector<DESCRIPTOR>& described)
    {
        for (const DESCRIPTOR& d : described)
        {
            // The default is a single bit that is repeated over the whole field: with a default of
            // 1, a 4-bit field reads 0xF.
            auto* data = new std::uint8_t[1]{static_cast<std::uint8_t>(d.default_bit ? 1 : 0)};
            auto* o = new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(d.type), std::int32_t(d.icb_addr), d.icb_bits, true,
                                            data, d.backup_bits, d.backup_addr);
            o->m_n_default_data_bits = 1;
            list.push_back(o);
        }
    }
    ~LIST()
    {
        for (PGMIO_PCF_OPTIONS* o : list)
            delete o;
    }
};

// ICB bit i as placed in the image: bit 31 - (i mod 32) of the little-endian word i / 32.
bool icb_bit(const std::vector<unsigned char>& image, unsigned i)
{
    // For i = 0 the word bit is 31, which is bit 7 of byte 3. For i = 33 it is bit 30 of word 1,
    // which is bit 6 of byte 7.
    const unsigned word_bit = 31 - (i % 32);
    return ((image[(i / 32) * 4 + word_bit / 8] >> (word_bit % 8)) & 1) != 0;
}

// The bit at `addr` becomes bit 0 of the result, so values read back as they were set. `n` may be
// at most 32, the width of the result.
std::uint32_t icb_field(const std::vector<unsigned char>& image, unsigned addr, unsigned n)
{
    std::uint32_t v = 0;
    for (unsigned i = 0; i < n; ++i)
        v |= std::uint32_t(icb_bit(image, addr + i)) << i;
    return v;
}

// The backup has no word reversal: address 9 is simply bit 1 of byte 1. That is why it needs a
// reader of its own.
std::uint32_t backup_field(const unsigned char* backup, unsigned addr, unsigned n)
{
    std::uint32_t v = 0;
    for (unsigned i = 0; i < n; ++i)
        v |= std::uint32_t((backup[(addr + i) / 8] >> ((addr + i) % 8)) & 1) << i;
    return v;
}

struct BUILT
{
    // The fill is neither erased (0xFF) nor zero, so any byte the builder fails to initialise
    // shows up in the checks.
    std::vector<unsigned char> image = std::vector<unsigned char>(128, 0xA5);
    // The first byte is a marker that must survive the build; the rest start at zero so that
    // written bits can be seen.
    unsigned char backup[8] = {0xFF, 0, 0, 0, 0, 0, 0, 0};
};

// The defaults stand for the common case: mode 15 and no key. The option list lives only for the
// duration of the call, and the result holds nothing that points into it.
BUILT build(const std::vector<DESCRIPTOR>& described, const DSET_QX_DEV_OPTIONS_INFO& options, unsigned mode = 15,
            const unsigned char* key = nullptr, bool no_cfm1 = false)
{
    LIST list(described);
    BUILT built;
    build_icb_settings(built.image.data(), mode, &list.list, &options, built.backup, key, no_cfm1);
    return built;
}

void set_test_switch(bool on)
{
    cfg_set_on(asherbyl_test_switch_name(ASHERBYL_SWITCH_TIMED_BOOLEAN_ALTERNATE, 2).c_str(), on);
}

// A field shorter than 32 bits takes the pattern from its low end, so a 12-bit field holds the low
// 12 bits.
constexpr std::uint32_t PATTERN_12 = PGMIO_ICB_ENABLE_PATTERN & 0xFFFu;
}  // namespace

TEST(PgmioIcbSettings, FieldsByTypeAndSwitches)
{
    struct ROW
    {
        const char* what;
        DESCRIPTOR d;
        std::function<void(DSET_QX_DEV_OPTIONS_INFO&)> setup;
        bool test_switch;
        bool active_serial;
        unsigned mode;
        // Expected value of the first 32 bits at most; the remainder of a longer field is checked
        // separately below.
        std::uint32_t icb;
        std::uint32_t backup;
    };
    const auto none = [](DSET_QX_DEV_OPTIONS_INFO&) {};
    // The descriptor columns are type, address, width, backup width, backup address and default
    // bit. For type 36 the mode picks the two bits: 0 for 15, 2 for 16, 1 for 17, and for 19 the
    // repeated default, here 3. Type 24 writes the pattern when the flag is off and the switch is
    // off, but its default once the switch is on.
    const std::vector<ROW> rows = {
        {"reserved filled with default", {5, 40, 4, 0, 0, true}, none, false, false, 15, 0xF, 0},
        {"disable test, switch off: pattern, backup the flag", {24, 0, 12, 1, 8}, [](auto& o) { o.m_disable_test = false; },
         false, false, 15, PATTERN_12, 0},
        {"disable test, switch on, flag off: default", {24, 0, 12, 1, 8}, [](auto& o) { o.m_disable_test = false; },
         true, false, 15, 0, 0},
        {"enable test, switch off: default", {31, 0, 12, 1, 8, true}, [](auto& o) { o.m_enable_test = true; }, false,
         false, 15, 0xFFF, 1},
        {"enable test, switch on", {31, 0, 12, 1, 8}, [](auto& o) { o.m_enable_test = true; }, true, false, 15,
         PATTERN_12, 1},
        {"verify protect", {30, 100, 32, 1, 9}, [](auto& o) { o.m_verify_protect = true; }, false, false, 15,
         PGMIO_ICB_ENABLE_PATTERN, 1},
        {"pattern repeats past 32 bits", {23, 0, 36, 1, 9}, [](auto& o) { o.m_epof = true; }, false, false, 15,
         PGMIO_ICB_ENABLE_PATTERN, 1},
        {"watchdog value in both", {32, 20, 12, 12, 16}, [](auto& o) { o.m_watchdog_enabled = true; o.m_watchdog_value = 0xABC; },
         false, false, 15, 0xABC, 0xABC},
        {"fallback address only with active serial", {22, 0, 24, 24, 8, false},
         [](auto& o) { o.m_fallback_address_enabled = true; o.m_fallback_address = 0x123456; }, false, false, 15, 0, 0},
        {"fallback address", {22, 0, 24, 24, 8}, [](auto& o) { o.m_fallback_address_enabled = true; o.m_fallback_address = 0x123456; },
         false, true, 15, 0x123456, 0x123456},
        {"fallback off", {35, 0, 2, 2, 8}, none, false, true, 15, 3, 3},
        {"CFM address, mode 15", {36, 0, 2, 2, 8, true}, none, false, false, 15, 0, 0},
        {"CFM address, mode 16", {36, 0, 2, 2, 8}, none, false, false, 16, 2, 2},
        {"CFM address, mode 17", {36, 0, 2, 2, 8}, none, false, false, 17, 1, 1},
        {"CFM address, mode 19: default", {36, 0, 2, 2, 8, true}, none, false, false, 19, 3, 3},
        {"dual images", {37, 0, 1, 1, 8}, none, false, false, 19, 1, 1},
        {"from CFM0 only", {42, 0, 1, 1, 8}, [](auto& o) { o.m_not_config_from_cfm0_only = false; }, false, false, 15, 0, 0},
        {"program done, no backup", {27, 0, 3, 0, 8, false}, none, false, false, 15, 0, 0},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Overrides are global, so a switch left over from the previous row would change this
        // row's result.
        cfg_test_clear_overrides();
        set_test_switch(row.test_switch);
        cfg_set_on("ENABLE_QEV10_ACTIVE_SERIAL", row.active_serial);
        DSET_QX_DEV_OPTIONS_INFO options;
        row.setup(options);
        const BUILT built = build({row.d}, options, row.mode);
        EXPECT_EQ(icb_field(built.image, row.d.icb_addr, row.d.icb_bits > 32 ? 32 : row.d.icb_bits), row.icb);
        if (row.d.icb_bits > 32)
        {
            // Bits 32 to 35 of the 36-bit field hold the low four bits of the pattern again.
            EXPECT_EQ(icb_field(built.image, row.d.icb_addr + 32, row.d.icb_bits - 32), PGMIO_ICB_ENABLE_PATTERN & 0xF);
        }
        if (row.d.backup_bits != 0)
            EXPECT_EQ(backup_field(built.backup, row.d.backup_addr, row.d.backup_bits), row.backup);
        else
            EXPECT_EQ(built.backup[1], 0);
        // Bits no descriptor names stay erased, and the backup's first byte is left alone.
        const unsigned outside = row.d.icb_addr == 0 ? 1000 : 0;
        EXPECT_TRUE(icb_bit(built.image, outside));
        EXPECT_EQ(built.backup[0], 0xFF);
    }
}

TEST(PgmioIcbSettings, IcbBitZeroIsTheTopBitOfTheFirstWord)
{
    DSET_QX_DEV_OPTIONS_INFO options;
    // The default bit is 0, so each one-bit field clears exactly one bit of an otherwise erased
    // image.
    const BUILT built = build({{1, 0, 1}, {2, 32, 1}, {3, 31, 1}}, options);
    EXPECT_EQ(built.image[3], 0x7F);   // bit 31 of word 0
    EXPECT_EQ(built.image[0], 0xFE);   // ICB bit 31 is bit 0 of word 0
    EXPECT_EQ(built.image[7], 0x7F);   // ICB bit 32: bit 31 of word 1
    EXPECT_EQ(built.image[127], 0xFF);
}

TEST(PgmioIcbSettings, PorSchemeWarningWhenNotSupported)
{
    MSG_TEST_CAPTURE capture;
    DSET_QX_DEV_OPTIONS_INFO options;
    options.m_por = 1;
    const BUILT built = build({{38, 0, 1, 1, 8, true}, {39, 1, 1, 1, 9, true}}, options);
    // Both fields are written as 0 although their default bit is 1, so the unsupported setting
    // does not fall back to the default. Two fields are affected, but only one warning appears.
    EXPECT_EQ(icb_field(built.image, 0, 2), 0u);
    EXPECT_EQ(backup_field(built.backup, 8, 2), 0u);
    const auto messages = capture.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find("\"Fast POR delay\""), std::string::npos);

    cfg_set_on("ENABLE_QEV10_POR_SCHEME", true);
    options.m_por = 2;
    const BUILT slow = build({{38, 0, 1, 1, 8}, {39, 1, 1, 1, 9}}, options);
    EXPECT_EQ(icb_field(slow.image, 0, 2), 3u);
    // With the scheme enabled both bits are set and no second warning is added.
    EXPECT_EQ(capture.messages().size(), 1u);
}

TEST(PgmioIcbSettings, KeyOverTwoFieldsAndItsMark)
{
    unsigned char key[16];
    // The sixteen bytes all differ, so swapped or repeated key bytes cannot pass unnoticed.
    for (unsigned i = 0; i < 16; ++i)
        key[i] = static_cast<unsigned char>(0x11 * i + 3);
    DSET_QX_DEV_OPTIONS_INFO options;
    const BUILT built = build({{21, 512, 64}, {28, 700, 32}, {21, 200, 64}}, options, 15, key);
    for (unsigned k = 0; k < 128; ++k)
    {
        // Key bits follow the order of the list, not of the addresses: bits 0-63 go to 512-575,
        // and bits 64-127 to 200-263, although that field lies lower.
        const unsigned at = k < 64 ? 512 + k : 200 + k - 64;
        ASSERT_EQ(icb_bit(built.image, at), ((key[k / 8] >> (k % 8)) & 1) != 0) << k;
    }
    EXPECT_EQ(icb_field(built.image, 700, 32), PGMIO_ICB_ENABLE_PATTERN);

    // Without a key both stay erased.
    const BUILT plain = build({{21, 512, 64}, {28, 700, 32}}, options);
    EXPECT_EQ(icb_field(plain.image, 512, 32), 0xFFFFFFFFu);
    EXPECT_EQ(icb_field(plain.image, 700, 32), 0xFFFFFFFFu);

    // A single 64-bit field takes only half of the key, leaving the index at 64 instead of 128. A
    // 32-bit field is refused by its width alone.
    EXPECT_FATAL_INTERNAL_ERROR(build({{21, 512, 64}}, options, 15, key), "key_index == 128", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(build({{21, 512, 32}}, options, 15, key),
                                "backup_bit_count == 0 && (icb_bit_count == 64 || icb_bit_count == 128)", "PGMIO");
}

TEST(PgmioIcbSettings, BrokenDescriptors)
{
    DSET_QX_DEV_OPTIONS_INFO options;
    // 1020 + 5 = 1025 is one bit past the 1024 bits of the image, and 63 + 2 = 65 is one past the
    // 64 bits of the backup. The watchdog field fails because its 8 backup bits cannot mirror 12.
    EXPECT_FATAL_INTERNAL_ERROR(build({{1, 1020, 5}}, options), "(icb_addr + icb_bit_count) <= MAX_ICB_BITS", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(build({{23, 0, 1, 2, 63}}, options), "(backup_addr + backup_bit_count) <= 64", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(build({{43, 0, 1}}, options), "Unsupported ICB", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(build({{32, 0, 12, 8, 0}}, options), "backup_bit_count == icb_bit_count", "PGMIO");
}

TEST(PgmioIcbSettings, Listing)
{
    DSET_QX_DEV_OPTIONS_INFO options;
    options.m_epof = true;
    options.m_watchdog_enabled = true;
    options.m_watchdog_value = 0x2A;
    options.m_por = 2;
    options.m_not_config_from_cfm0_only = true;
    options.m_fallback_address_enabled = false;
    LIST list({{22, 0, 1}, {23, 0, 1}, {24, 0, 1}, {25, 0, 1}, {30, 0, 1}, {32, 0, 1}, {39, 0, 1}, {40, 0, 1},
               {42, 0, 1}, {5, 0, 1}});
    // Types 22, 24, 25 and 5 are in the list but print nothing with these switches. The CFM0 line
    // has the opposite sense of its option: m_not_config_from_cfm0_only is true, so it reads OFF.
    EXPECT_EQ(write_icb_listing(&list.list, &options),
              "\n\nQev 10 Setting:\n\n\tEPOF: ON\n\tVerify protect: OFF\n\tWatchdog value: 0x02A\n\tPOR: Slow\n"
              "\tIO Pullup: ON\n\tConfigure device from CFM0 only: OFF\n");

    set_test_switch(true);
    cfg_set_on("ENABLE_QEV10_ACTIVE_SERIAL", true);
    cfg_set_on("PGM_INI_BOOLEAN_4", true);
    options.m_watchdog_enabled = false;
    // With the switches on, types 22, 24 and 25 do get their lines. A value that is disabled
    // prints as "Not activated" instead of a number.
    LIST shown({{22, 0, 1}, {24, 0, 1}, {25, 0, 1}, {31, 0, 1}, {32, 0, 1}});
    EXPECT_EQ(write_icb_listing(&shown.list, &options),
              "\n\nQev 10 Setting:\n\n\tFallback addr: Not activated\n\tDisable test: ON\n\tSecured JTAG: OFF\n"
              "\tEnable test: OFF\n\tWatchdog value: Not activated\n");

    LIST bad({{0, 0, 1}});
    EXPECT_FATAL_INTERNAL_ERROR(write_icb_listing(&bad.list, &options), "Unsupported ICB 0", "PGMIO");
    EXPECT_STREQ(get_por_scheme_name(3), "Invalid");
}
