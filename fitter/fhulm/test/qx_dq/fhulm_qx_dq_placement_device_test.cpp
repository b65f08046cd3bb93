#include "fhulm_qx_dq_placement_op.h"

#include <gtest/gtest.h>

#include <vector>

#include "dev_part_manager.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dstr_translator_enums_auto.h"

namespace
{
// A catalogue part and its device, renamed and given traits per case.
int qxd_any_part()
{
    std::vector<int> parts;
    if (!DEV_PART_MANAGER::filter_part_list("ANY", "ANY", "ANY", "ANY", false, false, parts))
        return DEV_PART_GENERIC;
    for (int part : parts)
    {
        const DEV_DEVICE_ENUM device = DEV_PART_MANAGER::get_device_of(part);
        if (device != DEV_PART_MANAGER::get_device_of(DEV_PART_GENERIC) && static_cast<int>(device) >= 0)
            return part;
    }
    return DEV_PART_GENERIC;
}

void qxd_make_current(int family, int part)
{
    DEV_TEST_DEVICE_BUILDER builder;
    builder.create_basic_info(static_cast<DEV_FAMILY_ENUM>(family),
                              part == DEV_PART_GENERIC ? static_cast<DEV_DEVICE_ENUM>(1)
                                                       : DEV_PART_MANAGER::get_device_of(part),
                              part);
    dmgr_test_set_current_device(builder.build());
}

constexpr auto QXD_NO_MEMORY_INTERFACE = static_cast<DEV_DEVICE_TRAIT_ENUM>(20);
}  // namespace

TEST(FhulmQxDqDevice, PartSupportsMemoryInterfaceByNamePrefixAndTrait)
{
    const int part = qxd_any_part();
    ASSERT_NE(part, DEV_PART_GENERIC);
    const DEV_DEVICE_ENUM device = DEV_PART_MANAGER::get_device_of(part);
    struct
    {
        const char* name;
        bool trait;
        bool expected;
    } const cases[] = {
        {"8QV16F35C2", false, true}, {"8QV25", false, true},     {"8QV50XYZ", false, true},
        {"8QV40F", true, false},     {"8QV17F35", false, false}, {"8QV1", false, false},
        {"", false, false},          {"X8QV16", false, false},
    };
    for (const auto& c : cases)
    {
        dev_test_rename_part(part, c.name);
        dev_test_override_device_trait(device, QXD_NO_MEMORY_INTERFACE, c.trait);
        EXPECT_EQ(FHULM_QX_DQ_PLACEMENT_UTIL::part_supports_memory_interface(part), c.expected) << c.name;
    }
    dev_test_clear_part_renames();
    dev_test_clear_trait_overrides();
}

TEST(FhulmQxDqDevice, DeviceWithoutMemoryInterface)
{
    const int part = qxd_any_part();
    ASSERT_NE(part, DEV_PART_GENERIC);
    // Another family, the generic part, a device with trait 20: no, without asking the grid.
    qxd_make_current(14, part);
    EXPECT_FALSE(FHULM_QX_DQ_PLACEMENT_UTIL::device_supports_memory_interface());
    qxd_make_current(61, DEV_PART_GENERIC);
    EXPECT_FALSE(FHULM_QX_DQ_PLACEMENT_UTIL::device_supports_memory_interface());
    dev_test_override_device_trait(DEV_PART_MANAGER::get_device_of(part), QXD_NO_MEMORY_INTERFACE, true);
    qxd_make_current(61, part);
    EXPECT_FALSE(FHULM_QX_DQ_PLACEMENT_UTIL::device_supports_memory_interface());
    dev_test_clear_trait_overrides();
    dmgr_test_set_current_device(nullptr);
}
