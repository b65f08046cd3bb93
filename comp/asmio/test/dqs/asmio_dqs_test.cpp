/*
 * Checks how a numeric architecture-group type becomes a setting object, and the calculations that
 * the DQS setting classes share through their base. The factory tests compare the class made for
 * each number with a table, then vary family, part and DQS cache, which the constructors read. The
 * group tests call the base's operations directly through TEST_GROUP, without a run over atoms:
 * resolving an I/O index, collecting usage masks, numbering a DLL, classing a divider's clock and
 * reading a pad name. A compile must be built, and its family set, before an object is made. Index
 * resolution also reads static members of ASM_MODEL, which its test sets by hand.
 */
#include "asmio_dqs_test_fixture.h"

#include "asmio_fifo.h"
#include "asmio_oct.h"
#include "asmio_search.h"
#include "dev_part_manager.h"

#include <typeinfo>

namespace
{

constexpr const char* DQS_SOURCE = "comp/asmio/dqs/asmio_dqs.cpp";
// A pad without the DQS flag and a pad whose name gives no usable bank both end in this one
// condition, so the text alone does not tell the two cases apart.
constexpr const char* DQS_PAD_CHECK =
    "pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_DQS_PAD) && pad->get_bool_data(DEV_PAD_BOOL_IS_DQS_PAD)";
constexpr const char* DLL_SOURCE_CHECK = "(source_dll != NULL) && (source_dll->is_dll() || source_dll->is_dll_offset_ctrl())";

// Generated from the table of DQS architecture-group types.
const std::pair<int, const std::type_info*> FACTORY_TABLE[] = {
    {294, &typeid(ASMIO_MIO_SHIFT_REGISTER_LENGTH_SELECTION)},
    {321, &typeid(ASMIO_MIO_DQS_LABLINE_TO_PORT)},
    {322, &typeid(ASMIO_MIO_DQS_LABLINE_TO_PORT)},
    {323, &typeid(ASMIO_MIO_DQS_LABLINE_TO_PORT)},
    {324, &typeid(ASMIO_MIO_DQS_LABLINE_TO_PORT)},
    {325, &typeid(ASMIO_MIO_DQS_LABLINE_TO_PORT)},
    {326, &typeid(ASMIO_MIO_DQS_LABLINE_TO_PORT)},
    {327, &typeid(ASMIO_MIO_DQS_LABLINE_TO_PORT)},
    {328, &typeid(ASMIO_MIO_DQS_LABLINE_TO_PORT)},
    {329, &typeid(ASMIO_MIO_DQS_LABLINE_TO_PORT)},
    {330, &typeid(ASMIO_MIO_DQS_LABLINE_TO_PORT)},
    {331, &typeid(ASMIO_MIO_DQS_LABLINE_TO_PORT)},
    {332, &typeid(ASMIO_MIO_DQS_LABLINE_TO_PORT)},
    {333, &typeid(ASMIO_MIO_DQS_LABLINE_TO_PORT)},
    {440, &typeid(ASMIO_MIO_DQS_LABLINE_TO_PORT)},
    {334, &typeid(ASMIO_MIO_DQS_FAST_MUX)},
    {335, &typeid(ASMIO_MIO_DQS_FAST_MUX)},
    {336, &typeid(ASMIO_MIO_DQS_FAST_MUX)},
    {337, &typeid(ASMIO_MIO_DQS_FAST_MUX)},
    {338, &typeid(ASMIO_MIO_DQS_FAST_MUX)},
    {339, &typeid(ASMIO_MIO_DQS_FAST_MUX)},
    {442, &typeid(ASMIO_MIO_DQS_FAST_MUX)},
    {340, &typeid(ASMIO_MIO_DQS_EXISTS_ATOM)},
    {358, &typeid(ASMIO_MIO_DQS_EXISTS_ATOM)},
    {366, &typeid(ASMIO_MIO_DQS_EXISTS_ATOM)},
    {394, &typeid(ASMIO_MIO_DQS_EXISTS_ATOM)},
    {398, &typeid(ASMIO_MIO_DQS_EXISTS_ATOM)},
    {400, &typeid(ASMIO_MIO_DQS_EXISTS_ATOM)},
    {401, &typeid(ASMIO_MIO_DQS_EXISTS_ATOM)},
    {403, &typeid(ASMIO_MIO_DQS_EXISTS_ATOM)},
    {404, &typeid(ASMIO_MIO_DQS_EXISTS_ATOM)},
    {408, &typeid(ASMIO_MIO_DQS_EXISTS_ATOM)},
    {410, &typeid(ASMIO_MIO_DQS_EXISTS_ATOM)},
    {444, &typeid(ASMIO_MIO_DQS_EXISTS_ATOM)},
    {341, &typeid(ASMIO_MIO_DQS_CGA_BOOL)},
    {346, &typeid(ASMIO_MIO_DQS_CGA_BOOL)},
    {359, &typeid(ASMIO_MIO_DQS_CGA_BOOL)},
    {360, &typeid(ASMIO_MIO_DQS_CGA_BOOL)},
    {361, &typeid(ASMIO_MIO_DQS_CGA_BOOL)},
    {370, &typeid(ASMIO_MIO_DQS_CGA_BOOL)},
    {393, &typeid(ASMIO_MIO_DQS_CGA_BOOL)},
    {413, &typeid(ASMIO_MIO_DQS_CGA_BOOL)},
    {342, &typeid(ASMIO_MIO_DQS_CGA_UINT)},
    {355, &typeid(ASMIO_MIO_DQS_CGA_UINT)},
    {356, &typeid(ASMIO_MIO_DQS_CGA_UINT)},
    {357, &typeid(ASMIO_MIO_DQS_CGA_UINT)},
    {362, &typeid(ASMIO_MIO_DQS_CGA_UINT)},
    {363, &typeid(ASMIO_MIO_DQS_CGA_UINT)},
    {364, &typeid(ASMIO_MIO_DQS_CGA_UINT)},
    {369, &typeid(ASMIO_MIO_DQS_CGA_UINT)},
    {405, &typeid(ASMIO_MIO_DQS_CGA_UINT)},
    {406, &typeid(ASMIO_MIO_DQS_CGA_UINT)},
    {407, &typeid(ASMIO_MIO_DQS_CGA_UINT)},
    {409, &typeid(ASMIO_MIO_DQS_CGA_UINT)},
    {411, &typeid(ASMIO_MIO_DQS_CGA_UINT)},
    {443, &typeid(ASMIO_MIO_DQS_CGA_UINT)},
    {345, &typeid(ASMIO_MIO_DQS_CGA_ENUM)},
    {399, &typeid(ASMIO_MIO_DQS_CGA_ENUM)},
    {412, &typeid(ASMIO_MIO_DQS_CGA_ENUM)},
    {423, &typeid(ASMIO_MIO_DQS_CGA_ENUM)},
    {424, &typeid(ASMIO_MIO_DQS_CGA_ENUM)},
    {428, &typeid(ASMIO_MIO_DQS_CGA_ENUM)},
    {429, &typeid(ASMIO_MIO_DQS_CGA_ENUM)},
    {430, &typeid(ASMIO_MIO_DQS_CGA_ENUM)},
    {431, &typeid(ASMIO_MIO_DQS_CGA_ENUM)},
    {349, &typeid(ASMIO_MIO_DQS_DELAY_CHAIN_INPUT_SELECT)},
    {350, &typeid(ASMIO_MIO_DQS_DELAY_CHAIN_INPUT_SELECT)},
    {351, &typeid(ASMIO_MIO_DQS_DELAY_CHAIN_INPUT_SELECT)},
    {365, &typeid(ASMIO_MIO_DQS_DQ_SELECT)},
    {367, &typeid(ASMIO_MIO_DQS_PROGRAMMABLE_INVERT)},
    {368, &typeid(ASMIO_MIO_DQS_PROGRAMMABLE_INVERT)},
    {397, &typeid(ASMIO_MIO_DQS_PROGRAMMABLE_INVERT)},
    {420, &typeid(ASMIO_MIO_DQS_PROGRAMMABLE_INVERT)},
    {421, &typeid(ASMIO_MIO_DQS_PROGRAMMABLE_INVERT)},
    {433, &typeid(ASMIO_MIO_DQS_PROGRAMMABLE_INVERT)},
    {434, &typeid(ASMIO_MIO_DQS_PROGRAMMABLE_INVERT)},
    {435, &typeid(ASMIO_MIO_DQS_PROGRAMMABLE_INVERT)},
    {437, &typeid(ASMIO_MIO_DQS_PROGRAMMABLE_INVERT)},
    {438, &typeid(ASMIO_MIO_DQS_PROGRAMMABLE_INVERT)},
    {441, &typeid(ASMIO_MIO_DQS_PROGRAMMABLE_INVERT)},
    {502, &typeid(ASMIO_MIO_DQS_PROGRAMMABLE_INVERT)},
    {503, &typeid(ASMIO_MIO_DQS_PROGRAMMABLE_INVERT)},
    {504, &typeid(ASMIO_MIO_DQS_PROGRAMMABLE_INVERT)},
    {371, &typeid(ASMIO_MIO_DQS_USE_ZERO_DEGREE_CLOCKS)},
    {372, &typeid(ASMIO_MIO_DQS_HALF_RATE_RESYNC_CLOCK_SELECT)},
    {373, &typeid(ASMIO_MIO_DQS_LOCAL_DQS_BUS_SELECT)},
    {375, &typeid(ASMIO_MIO_DQS_LOCAL_DQS_BUS_SELECT)},
    {416, &typeid(ASMIO_MIO_DQS_LOCAL_DQS_BUS_SELECT)},
    {417, &typeid(ASMIO_MIO_DQS_LOCAL_DQS_BUS_SELECT)},
    {374, &typeid(ASMIO_MIO_DQS_CLOCK_DIVIDER_INPUT_SELECT)},
    {376, &typeid(ASMIO_MIO_DQS_DELAY_DQS_ENABLE_BY_HALF_CYCLE)},
    {395, &typeid(ASMIO_MIO_DQS_CLOCK_DIVIDER_CLK_INVERT)},
    {396, &typeid(ASMIO_MIO_DQS_DDIO_OUT_DQSENA_CLK_INVERT)},
    {402, &typeid(ASMIO_MIO_DQS_OCTRT_OUTPUT_SELECT)},
    {414, &typeid(ASMIO_MIO_DQS_CONFIG_DFT_OUTPUT_SELECT)},
    {415, &typeid(ASMIO_MIO_DQS_CONFIG_TEST_CAPTURE)},
    {422, &typeid(ASMIO_MIO_DQS_DELAY_DQS_ZERO_PHASE_CLK_SELECT)},
    {432, &typeid(ASMIO_MIO_DQS_USE_MASTERIN)},
    {436, &typeid(ASMIO_MIO_DQS_OCTRT_REG_CLOCK_SELECT)},
    {439, &typeid(ASMIO_MIO_DQS_BUS_SELECT)},
    {445, &typeid(ASMIO_MIO_DQS_BUS_SELECT)},
    {446, &typeid(ASMIO_MIO_DQS_BUS_SELECT)},
    {447, &typeid(ASMIO_MIO_DQS_BUS_SELECT)},
    {448, &typeid(ASMIO_MIO_DQS_BUS_SELECT)},
    {501, &typeid(ASMIO_MIO_LEVELING_DLL_SELECT)},
};

// The base's operations within reach.
class TEST_GROUP : public ASMIO_MIO_DQS_ARCH_GROUP
{
public:
    using ASMIO_MIO_DQS_ARCH_GROUP::ASMIO_MIO_DQS_ARCH_GROUP;
    using ASMIO_MIO_DQS_ARCH_GROUP::get_dll_source;
    using ASMIO_MIO_DQS_ARCH_GROUP::get_dqs_io_bank_orientation;
    using ASMIO_MIO_DQS_ARCH_GROUP::get_dqs_io_mask;
    using ASMIO_MIO_DQS_ARCH_GROUP::get_io_clock_divider_input_select;
    using ASMIO_MIO_DQS_ARCH_GROUP::resolve_dqs_io_index;
    // Settled by the time the constructor returns, so part and trait must be in place before the
    // object is made.
    bool engineering_sample() const { return m_is_engineering_sample; }
};

// This struct and the two after it exist to read a member that outside code cannot reach. Its
// value depends on the family at the time of construction, so tests make a new object for each
// family.
struct LOCAL_BUS : ASMIO_MIO_DQS_LOCAL_DQS_BUS_SELECT
{
    using ASMIO_MIO_DQS_LOCAL_DQS_BUS_SELECT::ASMIO_MIO_DQS_LOCAL_DQS_BUS_SELECT;
    bool flag() const { return m_locate_pin_at_z1; }
};
struct SHIFT_REGISTER : ASMIO_MIO_SHIFT_REGISTER_LENGTH_SELECTION
{
    using ASMIO_MIO_SHIFT_REGISTER_LENGTH_SELECTION::ASMIO_MIO_SHIFT_REGISTER_LENGTH_SELECTION;
    bool flag() const { return m_is_enhanced_mode_valid; }
};
struct RUPDN : ASMIO_MIO_TERMINATION_CONTROL_RUPDN
{
    using ASMIO_MIO_TERMINATION_CONTROL_RUPDN::ASMIO_MIO_TERMINATION_CONTROL_RUPDN;
    bool flag() const { return m_use_rupdn_pad_flag; }
};

}  // namespace

TEST(AsmioDqsFactory, EveryListedTypeGivesItsClassAndNoOtherTypeGivesOne)
{
    DQS_COMPILE d;
    // Types 395 and 396 are in the table, and their constructors stop when there is no DQS cache.
    d.dqs_groups(2);
    // Family 32 is one that the constructors of types 373 and 294 accept; with family 8 or 51 the
    // loop would stop there.
    d.build(32);
    // Reaches past both ends of the table, 294 and 504, and covers the gaps inside it, such as
    // 343, which must give null. Widen the range if a type outside it is added.
    for (int type = 290; type <= 510; ++type)
    {
        const std::type_info* expected = nullptr;
        // Runs through the whole table without a break, so a number entered twice would take its
        // last class.
        for (const auto& [listed, info] : FACTORY_TABLE)
            if (listed == type)
                expected = info;
        const ASMDB_ARCH_GROUP_BASE group = arch_group(type);
        std::unique_ptr<ASM_ARCH_GROUP> created(asmio_search_for_dqs_arch_groups(&group, nullptr, nullptr));
        if (expected == nullptr)
        {
            EXPECT_EQ(created, nullptr) << type;
            continue;
        }
        ASSERT_NE(created, nullptr) << type;
        // typeid on a reference to a polymorphic object gives the class that was really made. The
        // comparison is exact: an object of a class derived from the listed one would fail.
        const ASM_ARCH_GROUP& made = *created;
        EXPECT_EQ(typeid(made), *expected) << type;
        EXPECT_EQ(created->query_atom(), 1) << type;
    }
}

TEST(AsmioDqsFactory, FamilyDependentConstructors)
{
    DQS_COMPILE d;
    d.build(14);
    const ASMDB_ARCH_GROUP_BASE group = arch_group(373);
    struct ROW
    {
        int family;
        bool local_z1;      // -1 rows below stop instead
        bool shift_enhanced;
        bool rupdn_flag;
    };
    // The three flags are independent of one another: family 54 has the enhanced mode without the
    // Z1 flag, and 55 has neither, while 32 and 33 have both. The third flag is false in all these
    // rows and true only for the families in the next loop.
    for (const ROW& row : {ROW{14, false, false, false}, ROW{47, false, false, false}, ROW{32, true, true, false},
                           ROW{33, true, true, false}, ROW{54, false, true, false}, ROW{55, false, false, false}})
    {
        // The family changes on a compile that is already built. That is enough, because each
        // object below is constructed after the change.
        d.c.set_families(row.family, 8);
        EXPECT_EQ(LOCAL_BUS(&group).flag(), row.local_z1) << row.family;
        EXPECT_EQ(SHIFT_REGISTER(&group).flag(), row.shift_enhanced) << row.family;
        EXPECT_EQ(RUPDN(&group).flag(), row.rupdn_flag) << row.family;
    }
    // These families suit the termination class, whose flag is true here, but the other two
    // constructors do not know them.
    for (int family : {8, 51})
    {
        d.c.set_families(family, 8);
        EXPECT_TRUE(RUPDN(&group).flag());
        // The object needs a name: LOCAL_BUS(&group); as a statement would be parsed as the
        // declaration of a reference called group, and no constructor would run.
        EXPECT_FATAL_INTERNAL_ERROR_IN(LOCAL_BUS l(&group), "Unknown Family", "ASMIO", "comp/asmio/dqs/asmio_dqs_bus_select.cpp");
        EXPECT_FATAL_INTERNAL_ERROR_IN(SHIFT_REGISTER s(&group), "Unknown Family", "ASMIO",
                                       "comp/asmio/dqs/asmio_dqs_settings.cpp");
    }
    // Family 12 stops the termination class too, with a text and a source file of its own.
    d.c.set_families(12, 8);
    EXPECT_FATAL_INTERNAL_ERROR_IN(RUPDN r(&group), "Unsupported Family", "ASMIO", "comp/asmio/dqs/asmio_oct.cpp");
}

TEST(AsmioDqsFactory, EngineeringSampleOnlyForPartsOfBaseDevice580WithTheTrait)
{
    // A catalogue part whose device is a variant of base device 580, and one of another base.
    int sample_part = -1;
    int other_part = -1;
    // Ends as soon as one part of each sort is found, so the parts picked are the first in the
    // catalogue's order.
    for (int part = 1; part < DEV_PART_GENERIC && (sample_part == -1 || other_part == -1); ++part)
    {
        const DEV_DEVICE_ENUM device = DEV_PART_MANAGER::get_device_of(part);
        const int base = static_cast<int>(DEV_PART_MANAGER::get_base_device_of(device));
        // The base != 580 below is needed: once sample_part is set, later parts of base 580 fail
        // this condition and would otherwise be taken as the other part.
        if (base == 580 && sample_part == -1)
            sample_part = part;
        else if (base > 0 && base != 580 && other_part == -1)
            other_part = part;
    }
    // Stops the test here if the catalogue lacks one of the two, as the rows below would otherwise
    // work with part -1.
    ASSERT_NE(sample_part, -1);
    ASSERT_NE(other_part, -1);
    struct ROW
    {
        int part;
        bool trait;
        bool expected;
    };
    // Both conditions are needed: the sample part loses the flag without the trait, and the other
    // part does not get it even with the trait.
    for (const ROW& row : {ROW{sample_part, true, true}, ROW{sample_part, false, false}, ROW{other_part, true, false}})
    {
        DQS_COMPILE d;
        // The family is 14 in all three rows, so only the part and its trait can change the
        // result.
        d.c.device().create_basic_info(static_cast<DEV_FAMILY_ENUM>(14), DEV_PART_MANAGER::get_device_of(row.part),
                                       row.part);
        d.build(14);
        // Has to precede the construction of TEST_GROUP, which settles the flag.
        dev_test_override_part_trait(row.part, DEV_PART_TRAIT_ENGINEERING_SAMPLE, row.trait);
        const ASMDB_ARCH_GROUP_BASE group = arch_group(340);
        EXPECT_EQ(TEST_GROUP(&group).engineering_sample(), row.expected) << row.part << " " << row.trait;
        // The override is kept outside the compile, so it is taken back before the next row. The
        // check above is an EXPECT for that reason: an ASSERT would return and leave the override
        // in force.
        dev_test_clear_trait_overrides();
    }
}

TEST(AsmioDqsFactory, ClockInvertClassesSizeTheirGroupsFromTheDqsCache)
{
    for (int type : {395, 396})
    {
        DQS_COMPILE d;
        // A cache with no groups, which is not the same as no cache: construction succeeds and
        // there is nothing to write. Without this call the constructor stops, as the end of the
        // test shows.
        d.dqs_groups(0);
        d.build(14);
        const ASMDB_ARCH_GROUP_BASE group = arch_group(type);
        std::unique_ptr<ASM_ARCH_GROUP> created(asmio_search_for_dqs_arch_groups(&group, nullptr, nullptr));
        EXPECT_EQ(created->query_end_of_phase(), 1);
        EXPECT_TRUE(d.run(created.get(), nullptr, {}).empty()) << type;
    }
    for (int type : {395, 396})
    {
        DQS_COMPILE d;
        d.dqs_groups(3);
        d.build(14);
        const ASMDB_ARCH_GROUP_BASE group = arch_group(type);
        std::unique_ptr<ASM_ARCH_GROUP> created(asmio_search_for_dqs_arch_groups(&group, nullptr, nullptr));
        // No atom is handed over, yet each of the three groups gets a 0. The values come from the
        // end of the phase, which writes the whole vector and not only the groups that were seen.
        EXPECT_EQ(d.run(created.get(), nullptr, {}), (SETTINGS{{0, 0}, {1, 0}, {2, 0}})) << type;
    }
    // dqs_groups is deliberately not called here, so the cache pointer is NULL.
    DQS_COMPILE d;
    d.build(14);
    const ASMDB_ARCH_GROUP_BASE group = arch_group(395);
    EXPECT_FATAL_INTERNAL_ERROR_IN(asmio_search_for_dqs_arch_groups(&group, nullptr, nullptr), "dqs_cache != NULL",
                                   "ASMIO", DQS_SOURCE);
}

TEST(AsmioDqsGroup, ResolveDqsIoIndexByBlockType)
{
    DQS_COMPILE d;
    d.build(14);
    // Each line is one step of a lookup, and the numbers are chosen so that the steps can be
    // followed. HIO 1, VIO 2 and HSIO 7 lead through block type 58 to DQS groups 4, 5 and 3. From
    // the group the lookup goes on to 53, 54 or 55, and from 55 to 56 or 57.
    d.convert(52, 53, 3, 30);
    d.convert(52, 53, 4, 40);
    d.convert(5, 58, 1, 4);
    d.convert(6, 58, 2, 5);
    d.convert(132, 58, 7, 3);
    d.convert(52, 54, 5, 50);
    d.convert(52, 55, 3, 33);
    d.convert(52, 55, 4, 44);
    d.convert(52, 55, 5, 55);
    d.convert(55, 56, 33, 330);
    d.convert(55, 56, 44, 440);
    d.convert(55, 57, 55, 551);
    struct ROW
    {
        int block_type;
        long dqs, hio, vio, hsio, leveling;
        long expected;
    };
    // Block type 57 with VIO 2 goes 2 to 5, 5 to 55 and 55 to 551. Block type 56 with the same VIO
    // also reaches 55, but no step leads on from there, so the result is -1. Types 160 and 135 end
    // at the same place as 55. Type 156 takes the leveling index 9 and ignores the DQS and HIO
    // indices, whereas 195 with only a leveling index gives -1.
    const ROW rows[] = {
        {52, 3, -1, -1, -1, -1, 3},     {52, -1, 1, -1, -1, -1, 4},    {52, -1, -1, -1, 7, -1, 3},
        {195, -1, -1, -1, -1, 2, -1},   {53, 3, -1, -1, -1, -1, 30},   {53, -1, 1, -1, -1, -1, 40},
        {53, -1, -1, 2, -1, -1, -1},    {54, -1, -1, 2, -1, -1, 50},   {55, 3, -1, -1, -1, -1, 33},
        {160, -1, -1, -1, 7, -1, 33},   {135, -1, 1, -1, -1, -1, 44},  {56, 4, -1, -1, -1, -1, 440},
        {56, -1, -1, 2, -1, -1, -1},    {57, -1, -1, 2, -1, -1, 551},  {156, 3, 1, -1, -1, 9, 9},
    };
    for (const ROW& row : rows)
    {
        const ASMDB_ARCH_GROUP_BASE group = arch_group(340, 0, row.block_type);
        TEST_GROUP g(&group);
        // All five statics are written for every row, so that an index from the row before cannot
        // decide the result.
        ASM_MODEL::s_dqs_index = row.dqs;
        ASM_MODEL::s_hio_index = row.hio;
        ASM_MODEL::s_vio_index = row.vio;
        ASM_MODEL::s_hsio_index = row.hsio;
        ASM_MODEL::s_leveling_index = row.leveling;
        EXPECT_EQ(g.resolve_dqs_io_index(), row.expected) << row.block_type << " dqs " << row.dqs;
    }
    // An unknown block type stops the run, although the indices of the last row are still set and
    // could be resolved.
    const ASMDB_ARCH_GROUP_BASE group = arch_group(340, 0, 999);
    TEST_GROUP g(&group);
    EXPECT_FATAL_INTERNAL_ERROR_IN(g.resolve_dqs_io_index(), "don't know how to resolve this block type", "ASMIO", DQS_SOURCE);
}

TEST(AsmioDqsGroup, DqsIoMaskFallsBackOverTheIoBlocksAndClearsWithoutAMask)
{
    DQS_COMPILE d;
    d.build(14);
    // Group 0 is served by block type 5, group 1 by 6 and group 2 by 132, so the three together
    // test each step of the fallback. Group 3 is left without a conversion.
    d.convert(52, 5, 0, 10);
    d.convert(52, 6, 1, 11);
    d.convert(52, 132, 2, 12);
    d.convert(52, 5, 4, -2);  // no counterpart
    d.mask(5, 10, {41});
    d.mask(132, 12, {59, 60});
    const ASMDB_ARCH_GROUP_BASE group = arch_group(340);
    TEST_GROUP g(&group);
    ASMIO_IO_USAGE_MASK mask;
    g.get_dqs_io_mask(0, mask);
    EXPECT_TRUE(mask.is_set(USAGE(41)));
    EXPECT_FALSE(mask.is_set(USAGE(59)));
    // Dirties the mask before the next call. Group 1 has an I/O but no mask of its own, so the
    // call must clear this bit and the 41 left from group 0.
    mask.set(USAGE(12));
    g.get_dqs_io_mask(1, mask);
    EXPECT_FALSE(mask.any());
    g.get_dqs_io_mask(2, mask);
    EXPECT_TRUE(mask.is_set(USAGE(59)) && mask.is_set(USAGE(60)));
    // Group 3 has no conversion and group 4 only the negative -2. Neither counts as an index, so
    // both end at the same check.
    EXPECT_FATAL_INTERNAL_ERROR_IN(g.get_dqs_io_mask(3, mask), "io_index != -1", "ASMIO", DQS_SOURCE);
    EXPECT_FATAL_INTERNAL_ERROR_IN(g.get_dqs_io_mask(4, mask), "io_index != -1", "ASMIO", DQS_SOURCE);
}

TEST(AsmioDqsGroup, DllSourceByFamilyAndOffsetControl)
{
    struct ROW
    {
        int family;
        int dest_x, dest_y;
        int pad_bool;  // a pad boolean of the destination (family 32), 0: none
        int dll_x, dll_y, dll_z;
        bool offset_control;
        int expected;
        const char* fatal;
    };
    // In family 32 a pad boolean of the destination tells its side, so the position (5, 5) does
    // not matter; without one the location is unknown. The other families go by position: (4, 3)
    // cannot be placed, while (9, 5) can in family 55, 9 being one below the 10 set for X. Z
    // matters as well: with offset control, the family 32 row with the DLL at (0, 3) needs Z 2,
    // and the family 45 row with the DLL at (2, 7) needs Z 1.
    const ROW rows[] = {
        {32, 5, 5, 3, 0, 3, 2, false, 1, nullptr},
        {32, 5, 5, 4, 0, 7, 1, false, 0, nullptr},
        {32, 5, 5, 3, 0, 3, 2, true, 6, nullptr},
        {32, 5, 5, 3, 0, 7, 1, true, 0, "z_src == 2"},
        {32, 5, 5, 1, 7, 0, 1, true, 6, nullptr},
        {32, 5, 5, 2, 3, 0, 1, false, 0, nullptr},
        {32, 5, 5, 0, 3, 0, 1, false, 0, "Unknown Destination Location"},
        {45, 0, 7, 0, 2, 7, 1, true, 5, nullptr},
        {45, 0, 7, 0, 2, 7, 2, true, 0, "z_src == 1"},
        {45, 4, 0, 0, 7, 0, 1, true, 6, nullptr},
        {45, 4, 0, 0, 7, 0, 1, false, 1, nullptr},
        {45, 4, 3, 0, 7, 0, 1, true, 0, "could not compute DLL location"},
        {45, 4, 3, 0, 4, 4, 1, false, 0, DLL_SOURCE_CHECK},
        {54, 3, 0, 0, 5, 4, 1, true, 6, nullptr},
        {55, 0, 3, 0, 5, 4, 2, false, 0, nullptr},
        {55, 9, 5, 0, 5, 4, 2, true, 6, nullptr},
        {54, 4, 3, 0, 5, 4, 2, false, 0, "could not compute DLL location"},
        {14, 4, 3, 0, 5, 4, 2, false, 0, "unknown family for get_dll_source"},
    };
    for (const ROW& row : rows)
    {
        DQS_COMPILE d;
        dev_test_set_location_desc_int(DEVICE, DEV_LOCATION_X, static_cast<DEV_LOCATION_DESC_INT_DATA_ENUM>(1), 10);
        dev_test_set_location_desc_int(DEVICE, DEV_LOCATION_Y, static_cast<DEV_LOCATION_DESC_INT_DATA_ENUM>(1), 8);
        CDB_ATOM_NODE* chain = d.atom(CDB_ATOM_KIND_DQS_DELAY_CHAIN, -1, 604,
                                      {{DEV_LOCATION_X, row.dest_x}, {DEV_LOCATION_Y, row.dest_y}});
        CDB_ATOM_NODE* dll = d.atom(CDB_ATOM_KIND_DLL, -1, 604,
                                    {{DEV_LOCATION_X, row.dll_x}, {DEV_LOCATION_Y, row.dll_y}, {DEV_LOCATION_Z, row.dll_z}});
        // Ties pad 0 to the chain's own location, so that a lookup from the destination finds the
        // pad whose boolean is set below. The index is only known once the atom has been placed.
        const auto chain_gid = static_cast<std::uint32_t>(chain->get_location_index());
        d.c.gid_map(5, {chain_gid});
        d.c.pad(0, chain_gid, true);
        if (row.pad_bool != 0)
            d.c.device().set_pad_bool(0, static_cast<DEV_PAD_BOOL_DATA_ENUM>(row.pad_bool), true);
        d.build(row.family);
        const ASMDB_ARCH_GROUP_BASE group = arch_group(351);
        TEST_GROUP g(&group);
        // No net joins the two atoms, since source and destination are passed in directly. Port
        // and output usage have to be chosen as a pair: 272 with 345 for offset control, 271 with
        // 251 otherwise.
        const DB_INPUT_PORT_TYPE port = port_in(row.offset_control ? 272 : 271);
        const int usage = row.offset_control ? 345 : 251;
        if (row.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(g.get_dll_source(dll, chain, port, usage), row.fatal, "ASMIO", DQS_SOURCE);
        else
            EXPECT_EQ(g.get_dll_source(dll, chain, port, usage), row.expected) << row.family << " " << row.dest_x << ","
                                                                               << row.dest_y;
    }
    DQS_COMPILE d;
    CDB_ATOM_NODE* chain = d.atom(CDB_ATOM_KIND_DQS_DELAY_CHAIN);
    d.build(32);
    const ASMDB_ARCH_GROUP_BASE group = arch_group(351);
    TEST_GROUP g(&group);
    // Passes the delay chain as its own source. It is neither a DLL nor an offset control, so the
    // source check stops the run before positions count.
    EXPECT_FATAL_INTERNAL_ERROR_IN(g.get_dll_source(chain, chain, port_in(271), 251), DLL_SOURCE_CHECK, "ASMIO", DQS_SOURCE);
}

TEST(AsmioDqsGroup, ClockDividerInputSelectByClockSource)
{
    struct ROW
    {
        int source;  // routing type driving the clock; 0: tied to VCC, -1: no clock input
        bool use_phasectrlin;
        unsigned phase_setting;
        int invert_phase;
        int expected;
        const char* fatal;
    };
    // A clock tied to VCC gives 2 only with phase 0 and inversion 1; phase 5 or inversion 2 turns
    // it into 1. Types 313 and 320 give 0, and 313 stops with a phase other than 0 or with phase
    // control. Type 191 accepts phase control and gives 1. Without a clock input the answer is 3.
    const ROW rows[] = {
        {-1, false, 0, 1, 3, nullptr},
        {0, false, 0, 1, 2, nullptr},
        {0, false, 5, 1, 1, nullptr},
        {0, false, 0, 2, 1, nullptr},
        {313, false, 0, 1, 0, nullptr},
        {320, false, 0, 1, 0, nullptr},
        {313, false, 5, 1, 0, "phase_setting == 0"},
        {313, true, 0, 1, 0, "!use_phasectrlin"},
        {191, true, 0, 1, 1, nullptr},
        {1788, false, 0, 1, 2, nullptr},
        {777, false, 0, 1, 0, "unknown CLK source for IO_CLOCK_DIVIDER"},
    };
    for (const ROW& row : rows)
    {
        DQS_COMPILE d;
        CDB_ATOM_NODE* divider = d.atom(CDB_ATOM_KIND_IO_CLOCK_DIVIDER);
        NB::set_bool_setting(divider, 242, row.use_phasectrlin);
        NB::set_uint_setting(divider, 141, row.phase_setting);
        NB::set_enum_setting(divider, 99, row.invert_phase);
        // Three cases: 0 ties the input to VCC, a positive number routes a new atom through an
        // element of that type, and -1 falls through and leaves the divider without input 7.
        if (row.source == 0)
            NB::tie(NB::add_iterm(divider, port_in(7)), true);
        else if (row.source > 0)
            d.route(d.atom(-1), 1, divider, 7, {row.source});
        d.build(14);
        const ASMDB_ARCH_GROUP_BASE group = arch_group(374);
        TEST_GROUP g(&group);
        if (row.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(g.get_io_clock_divider_input_select(divider), row.fatal, "ASMIO", DQS_SOURCE);
        else
            EXPECT_EQ(g.get_io_clock_divider_input_select(divider), row.expected) << row.source;
    }
    // This divider has no settings and no clock. The row without a clock gives 3 once the settings
    // are there, so the stop here shows that the settings are read before the clock is looked at.
    DQS_COMPILE d;
    CDB_ATOM_NODE* divider = d.atom(CDB_ATOM_KIND_IO_CLOCK_DIVIDER);
    d.build(14);
    const ASMDB_ARCH_GROUP_BASE group = arch_group(374);
    TEST_GROUP g(&group);
    EXPECT_FATAL_INTERNAL_ERROR_IN(g.get_io_clock_divider_input_select(divider),
                                   "s_cga_interface->get_bool_data(atom, CGA_BOOL_USE_PHASECTRLIN, &use_phasectrlin)",
                                   "ASMIO", DQS_SOURCE);
}

TEST(AsmioDqsGroup, BankOrientationReadsOnlyInsideThePadName)
{
    struct ROW
    {
        const char* name;
        bool dqs_pad;
        int expected;
        const char* fatal;
    };
    // The name is searched for DQS, which need not be at its start, as DIFFIO_DQS3L2 shows. After
    // it come a number, a side letter and the bank number. The bank must be there, consist of
    // digits and be in range: 12 is refused, an end straight after the letter and an x are
    // refused, and so is a number larger than a signed 64-bit integer holds. A name without DQS
    // stops earlier, at the search.
    const ROW rows[] = {
        {"DQS1T8", true, 0, nullptr},
        {"DQS1B7", true, 1, nullptr},
        {"DIFFIO_DQS3L2", true, 1, nullptr},
        {"DQS1T12", true, 0, DQS_PAD_CHECK},
        {"DQS1B", true, 0, DQS_PAD_CHECK},
        {"DQS1Bx", true, 0, DQS_PAD_CHECK},
        {"DQS1T99999999999999999999", true, 0, DQS_PAD_CHECK},
        {"CLK1", true, 0, "pos != STL_STRING::npos"},
        {"DQS1T8", false, 0, DQS_PAD_CHECK},
    };
    for (const ROW& row : rows)
    {
        DQS_COMPILE d;
        // Location 9000 stands for block type 5, index 0, and pad 0 sits at the same location. The
        // call gets only the location and has to find the pad from it.
        d.c.gid_map(5, {9000});
        d.c.pad(0, 9000, true);
        d.c.device().set_pad_bool(0, DEV_PAD_BOOL_IS_DQS_PAD, row.dqs_pad);
        d.c.device().set_pad_string(0, static_cast<DEV_PAD_STRING_DATA_ENUM>(7), row.name);
        d.build(14);
        const ASMDB_ARCH_GROUP_BASE group = arch_group(416);
        TEST_GROUP g(&group);
        if (row.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(g.get_dqs_io_bank_orientation(9000), row.fatal, "ASMIO", DQS_SOURCE);
        else
            EXPECT_EQ(g.get_dqs_io_bank_orientation(9000), row.expected) << row.name;
    }
    // A bad bank is traced before the run stops.
    DQS_COMPILE d;
    d.c.gid_map(5, {9000});
    d.c.pad(0, 9000, true);
    d.c.device().set_pad_bool(0, DEV_PAD_BOOL_IS_DQS_PAD, true);
    // The pad keeps its DQS flag and only the name is cut short, so the stop is due to the bank
    // and the trace must say so.
    d.c.device().set_pad_string(0, static_cast<DEV_PAD_STRING_DATA_ENUM>(7), "DQS1B");
    d.build(14);
    const ASMDB_ARCH_GROUP_BASE group = arch_group(416);
    TEST_GROUP g(&group);
    // The fatal text is the same for a missing flag and a bad bank, so the debug message is what
    // tells them apart. Messages are cleared first so that only this call can supply it.
    msg_test_clear_messages();
    EXPECT_FATAL_INTERNAL_ERROR(g.get_dqs_io_bank_orientation(9000), DQS_PAD_CHECK, "ASMIO");
    bool traced = false;
    for (const MSG_TEST_RECORD& record : msg_test_get_messages())
        traced = traced || (record.kind == MSG_TEST_DEBUG && record.text.find("bad I/O bank found") != std::string::npos);
    EXPECT_TRUE(traced);
}
