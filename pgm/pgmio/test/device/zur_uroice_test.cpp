// Catalogue devices and the catalogue's lookups without a catalogue.
#include "zur_uroice.h"

#include "dstr_enums.h"
#include "gen_test.h"
#include "msg_test.h"
#include "zur_uroice_index_test.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Only the three trait words vary between calls; the name, die type and family are fixed, and the
// later tests check the getters and the lookup against them. The caller owns the device, so a
// temporary one lives until the end of the expression that queries it.
std::unique_ptr<ZUR_UROICE> device_with_traits(std::uint8_t part, std::uint32_t device, std::uint16_t family)
{
    return std::unique_ptr<ZUR_UROICE>(ZUR_UROICE_INDEX_TEST::create_device(
        "DEV1", static_cast<DEV_DEVICE_ENUM>(12), DEV_FAMILY_HULM, part, device, family));
}
}  // namespace

TEST(ZurUroice, TraitBitsStandForTheirTableEntries)
{
    // Making a device without information posts a message, as the next test checks; the capture
    // takes those of the devices made here.
    MSG_TEST_CAPTURE capture;
    // Part traits: bit 0 is the engineering sample, bits 1 to 7 stand for nothing.
    EXPECT_TRUE(device_with_traits(0x01, 0, 0)->test_part_trait(DEV_PART_TRAIT_ENGINEERING_SAMPLE));
    // 0xFE is every bit but bit 0, so a check that only asked for a non-zero byte would fail here.
    EXPECT_FALSE(device_with_traits(0xFE, 0, 0)->test_part_trait(DEV_PART_TRAIT_ENGINEERING_SAMPLE));
    EXPECT_FALSE(device_with_traits(0xFF, 0, 0)->test_part_trait(DEV_PART_TRAIT_INVALID));
    EXPECT_FALSE(device_with_traits(0xFF, 0, 0)->test_part_trait(DEV_PART_TRAIT_GENERIC));
    EXPECT_FALSE(device_with_traits(0xFF, 0, 0)->test_part_trait(static_cast<DEV_PART_TRAIT_ENUM>(1)));

    // Device traits: bits 0, 1 and 2 stand for 20, 21 and 22.
    const struct
    {
        // 0xFFFFFD is all 24 bits but bit 1 and so lacks trait 21, while 0x000003 sets bits 0 and
        // 1 and so lacks trait 22.
        std::uint32_t word;
        DEV_DEVICE_TRAIT_ENUM trait;
        bool expected;
    } device_cases[] = {
        {0x000002, DEV_DEVICE_TRAIT_DISABLE_ERAM_PRELOAD, true},
        {0xFFFFFD, DEV_DEVICE_TRAIT_DISABLE_ERAM_PRELOAD, false},
        {0x000001, DEV_DEVICE_TRAIT_HAS_VOLTAGE_REGULATOR, true},
        {0x000004, DEV_DEVICE_TRAIT_DISABLE_DUAL_BOOT, true},
        {0x000003, DEV_DEVICE_TRAIT_DISABLE_DUAL_BOOT, false},
        {0xFFFFFF, DEV_DEVICE_TRAIT_GENERIC, false},
        {0xFFFFFF, static_cast<DEV_DEVICE_TRAIT_ENUM>(3), false},
    };
    for (const auto& c : device_cases)
        EXPECT_EQ(device_with_traits(0, c.word, 0)->test_device_trait(c.trait), c.expected)
            << std::hex << c.word << " " << std::dec << c.trait;

    // No family-trait bit stands for a trait.
    const auto all_family = device_with_traits(0xFF, 0xFFFFFF, 0xFFFF);
    // The words have all their bits set, so a false answer cannot come from a clear bit.
    for (int trait : {0, 1, 4, 15, 227, 228})
        EXPECT_FALSE(all_family->test_family_trait(static_cast<DEV_FAMILY_TRAIT_ENUM>(trait))) << trait;
}

TEST(ZurUroice, DeviceWithoutInformationIsReportedAndStartsIncomplete)
{
    MSG_TEST_CAPTURE capture;
    const auto device = device_with_traits(0, 0, 0);
    const auto messages = capture.messages();
    // Asserted rather than expected, since the lines below index messages[0].
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, MSG_TEST_INTERNAL_ERROR);
    EXPECT_FALSE(messages[0].fatal);
    EXPECT_EQ(messages[0].text, "m_info != NULL");
    EXPECT_EQ(messages[0].tag, "PGMIO");

    // The error is not fatal: the device exists with what it was given, and its information
    // pointers are null.
    EXPECT_EQ(device->get_name(), "DEV1");
    EXPECT_EQ(device->get_die_type(), 12);
    EXPECT_EQ(device->get_user_family_type(), DEV_FAMILY_HULM);
    EXPECT_EQ(device->jtag_info(), nullptr);
    EXPECT_EQ(device->get_pcf_info(), nullptr);
    EXPECT_EQ(device->get_n_swids(), 0u);
}

TEST(ZurUroiceIndex, NameLookupsGoToTheRegisteredProviderWhileItIsRegistered)
{
    MSG_TEST_CAPTURE capture;
    const auto device = device_with_traits(0, 0, 0);
    {
        // The lambda holds device by reference, so device is declared outside this block and
        // outlives the provider.
        ZUR_UROICE_INDEX_TEST provider([&](const std::string& name, bool* is_nand) -> const ZUR_UROICE* {
            if (name != "DEV1")
                return nullptr;
            if (is_nand != nullptr)
                *is_nand = true;
            return device.get();
        });
        bool is_nand = false;
        EXPECT_EQ(ZUR_UROICE_INDEX::lookup_device("DEV1", &is_nand), device.get());
        EXPECT_TRUE(is_nand);
        EXPECT_EQ(ZUR_UROICE_INDEX::lookup_device("DEV2"), nullptr);
    }
    // Withdrawn with the provider: the catalogue answers, which has no such device.
    gen_test_set_module_path(::testing::TempDir());
    // The device is still alive here, so null shows that the provider is no longer asked.
    EXPECT_EQ(ZUR_UROICE_INDEX::lookup_device("DEV1"), nullptr);
    gen_test_reset();
}
