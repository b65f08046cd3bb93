/*
 * Tests the pin model from construction to its debug dump. A test describes a device through
 * COMPILE (GID maps, pads, die tables, chip settings), and build() constructs the model, which
 * reads all of this at once and registers itself in ASM_MODEL::s_modular_io_pin_model. The tests
 * then compare pin states, location look-ups and index conversion maps with expected values, or
 * expect construction to stop at a named check. Later parts cover the I/O standard tables, which
 * follow the static base family, and the text files written beside the project. Device data must
 * be in place before build().
 */
#include "asmio_pin_model.h"

#include "ashwentil_test.h"
#include "cdb_atom_test.h"
#include "cdb_chip_db_entry.h"
#include "cfg_test.h"
#include "dev_test.h"
#include "gen_test.h"
#include "kelmarsk_test.h"
#include "msg_test.h"
#include "asmdb.h"
#include "ver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "asmio_pin_model_test_compile.h"

namespace
{

// The fatal-error macro is also given the source file in which the check has to fail, since some
// check texts are general enough to occur in several places. Builds for user family 18 use the
// second path.
constexpr const char* MODEL_TEST_SOURCE = "comp/asmio/pin_model/asmio_pin_model.cpp";
constexpr const char* ZENNOCKV_SOURCE = "comp/asmio/pin_model/asmio_pin_model_zennockv.cpp";

}  // namespace

TEST(AsmioPinModel, PinModesFollowTheChipsReservedMode)
{
    COMPILE c;
    struct CASE
    {
        int reserved;
        ASM_IO_PIN_MODE_TYPE unused_mode;
    };
    const CASE cases[] = {
        {0, ASM_IO_PIN_MODE_INPUT},  {1, ASM_IO_PIN_MODE_OUTPUT}, {2, ASM_IO_PIN_MODE_OUTPUT},
        {3, ASM_IO_PIN_MODE_INPUT},  {4, ASM_IO_PIN_MODE_INPUT},  {5, ASM_IO_PIN_MODE_OUTPUT},
    };
    for (const CASE& k : cases)
    {
        SCOPED_TRACE(k.reserved);
        // The chip is changed in place and a new model built from it. The model of the previous
        // round is gone by then, because it lives only for one pass of the loop.
        c.m_chip.unused_pins_reserved_mode = k.reserved;
        std::unique_ptr<TEST_PIN_MODEL> model = c.build();
        // Unbonded pins are outputs for each reserved mode; only the mode of unused pins follows
        // the chip, for example input for 3 and output for 5.
        EXPECT_EQ(model->get_unbonded_pin_mode(), ASM_IO_PIN_MODE_OUTPUT);
        EXPECT_EQ(model->get_unused_pin_mode(), k.unused_mode);
        EXPECT_EQ(model->get_unused_pins_reserved_mode(), k.reserved);
    }
    // The two values directly outside the accepted range of 0 to 5. The mode is checked during
    // construction, so build() itself has to stop.
    for (int reserved : {6, -1})
    {
        c.m_chip.unused_pins_reserved_mode = reserved;
        EXPECT_FATAL_INTERNAL_ERROR_IN(c.build(), "Unsupported device option", "ASMIO", MODEL_TEST_SOURCE);
    }
}

// Families without tables build; the others reach their family's builder, which stops at its
// first step on a device without I/O data; a failed model leaves no registration behind.
TEST(AsmioPinModel, FamiliesPickTheirConversionMapBuilder)
{
    COMPILE c;
    // Creates an empty cache for block type 172, the one read_bfx_dqs_clock_tree_from_dirt reads.
    // That reader insists on the cache being there even if it has no children.
    ASMDB_BUILDER::index_cache(&c.m_dirt, 172);
    struct CASE
    {
        int base_family;
        int user_family;
        const char* fatal;  // nullptr: the model is built
        // Read only for rows that build; for rows with a fatal text there is no model to ask, so
        // the value next to it has no effect on the test.
        bool forbid_ddio_out_clock;
    };
    const CASE cases[] = {
        {14, 8, nullptr, true},
        {47, 8, nullptr, true},
        {8, 8, "elem_desc_ir_lvl_top != NULL", false},
        {8, 18, "elem_desc != NULL", false},
        {8, 9, "unknown user family for ASMIO_MODULAR_PIN_MODEL", false},
        {32, 8, "gidmap_cache_iter != this->m_advanced_gidmap_block_cache.end()", true},
        {33, 8, "gidmap_cache_iter != this->m_advanced_gidmap_block_cache.end()", true},
        {45, 8, "gidmap_cache_iter != this->m_advanced_gidmap_block_cache.end()", true},
        {51, 8, "elem_desc_ir_lvl_top != NULL", false},
        {54, 8, "gidmap_cache_iter != this->m_advanced_gidmap_block_cache.end()", true},
        {55, 8, "gidmap_cache_iter != this->m_advanced_gidmap_block_cache.end()", true},
        {7, 8, "Unsupported family", true},
        {0, 8, "Unsupported family", true},
    };
    for (const CASE& k : cases)
    {
        SCOPED_TRACE(::testing::Message() << "base " << k.base_family << " user " << k.user_family);
        c.m_chip.user_family = k.user_family;
        if (k.fatal == nullptr)
        {
            std::unique_ptr<TEST_PIN_MODEL> model = c.build(k.base_family);
            EXPECT_EQ(model->forbids_ddio_out_clock(), k.forbid_ddio_out_clock);
            EXPECT_EQ(ASM_MODEL::s_modular_io_pin_model, model.get());
            // These families add no conversion tables, so the look-up finds no map between the two
            // block types and answers -1.
            EXPECT_EQ(model->convert_index(0, block(132), block(52)), -1);
        }
        else
        {
            EXPECT_FATAL_INTERNAL_ERROR_IN(c.build(k.base_family), k.fatal, "ASMIO",
                                           k.user_family == 18 ? ZENNOCKV_SOURCE : MODEL_TEST_SOURCE);
            // A constructor that stops halfway must leave the static pointer null, otherwise later
            // code would reach a model that does not exist.
            EXPECT_EQ(ASM_MODEL::s_modular_io_pin_model, nullptr);
        }
    }
}

// A GID map of n entries gives indexes 0 .. n-1 whatever its location ids; each kind starts in
// its state; look-up kinds (136) and advanced kinds (52) get no pin list; a kind outside both is
// skipped.
TEST(AsmioPinModel, GidMapsGivePinListsInTheirInitialState)
{
    COMPILE c;
    // Locations are deliberately out of order here: 900 gets index 0 and 5 gets index 1, by
    // position in the list and not by value.
    c.gid_map(3, {900, 5});
    c.gid_map(4, {7});
    c.gid_map(9, {8});
    // The first location is larger than a signed 32-bit integer can hold, so location ids have to
    // stay unsigned on their way through the maps.
    c.gid_map(5, {4000000000u, 12, 13});
    c.gid_map(6, {20});
    c.gid_map(60, {21});
    c.gid_map(61, {22});
    c.gid_map(132, {30, 31});
    c.gid_map(245, {40});
    c.gid_map(246, {41});
    c.gid_map(504, {42});
    c.gid_map(505, {43});
    c.gid_map(509, {44});
    c.gid_map(136, {50, 51});
    c.gid_map(52, {60});
    c.gid_map(300, {70});
    // Adds a slot without a map to the GID-map cache. Construction has to step over it.
    c.empty_gid_map_slot();
    std::unique_ptr<TEST_PIN_MODEL> model = c.build();

    struct CASE
    {
        int kind;
        std::size_t count;
        // The state of a freshly built model without pads. Rows with a count of 0 carry -1, which
        // is not compared because the loop over the pins does not run.
        int state;
    };
    const CASE cases[] = {
        {3, 2, PIN_MODEL::UNUSED},     {4, 1, PIN_MODEL::UNUSED},     {9, 1, PIN_MODEL::UNUSED},
        {5, 3, PIN_MODEL::UNBONDED},   {6, 1, PIN_MODEL::UNBONDED},   {60, 1, PIN_MODEL::UNBONDED},
        {61, 1, PIN_MODEL::UNBONDED},  {132, 2, PIN_MODEL::UNBONDED}, {245, 1, PIN_MODEL::UNBONDED},
        {246, 1, PIN_MODEL::UNBONDED}, {504, 1, PIN_MODEL::UNBONDED}, {505, 1, PIN_MODEL::UNBONDED},
        {509, 1, PIN_MODEL::UNBONDED}, {136, 0, -1},                  {52, 0, -1},
        {300, 0, -1},
    };
    for (const CASE& k : cases)
    {
        SCOPED_TRACE(k.kind);
        EXPECT_EQ(model->pin_count(k.kind), k.count);
        for (std::uint32_t i = 0; i < k.count; ++i)
            EXPECT_EQ(model->pin_state(k.kind, i), k.state) << "index " << i;
    }
    // Kind 136 keeps its location map although it has no pin list, and location 51 is still found
    // there. Kind 300 has neither.
    EXPECT_TRUE(model->has_gid_map(136));
    EXPECT_FALSE(model->has_gid_map(300));
    ASMDB_ARCH_GROUP_BLOCK_TYPE found = BLOCK_NO_TYPE;
    EXPECT_EQ(model->look_up_io_block_type_and_index(51, found), 1u);
    EXPECT_EQ(found, 136);
    // Advanced kinds have a look-up of their own that needs the block type. The general look-up on
    // the same location 60 answers 0xffffffff, the value for "not found".
    EXPECT_EQ(model->look_up_advanced_io_index(60, block(52)), 0u);
    EXPECT_EQ(model->look_up_io_block_type_and_index(60, found), 0xffffffffu);  // advanced maps are not searched
    EXPECT_EQ(model->look_up_io_block_type_and_index(70, found), 0xffffffffu);
}

// The state each pad ends in, by its data.
TEST(AsmioPinModel, PadsSetTheStatesOfTheirPins)
{
    COMPILE c;
    c.gid_map(5, {100, 101, 102, 103, 104, 105});
    c.gid_map(3, {200});
    // Maps pin ids to voltage codes. Pin 11 has the code that counts as 0V and leaves its pad
    // UNUSED, while pin 12 has another and turns its pad into VREF.
    c.m_chip.voltage_at_pin = {{11, 1}, {12, 7}};
    c.pad(0, 100, true);                      // bonded: UNUSED
    c.pad(1, 101, true, 11, true);            // voltage checked, "0V": UNUSED
    c.pad(2, 102, true, 12, true);            // voltage checked, another voltage: VREF
    c.pad(3, 103, false, -1, false, 1);       // forced reference although unbonded
    c.pad(4, 104, false);                     // unbonded: stays UNBONDED
    c.pad(5, 105, true, -1, false, 0);        // datum 34 other than 1: plain bonded
    c.pad(6, 200, false, 13, true);           // voltage check of an unbonded pad: skipped
    c.pad(7, 900, false);                     // an unbonded pad outside every map is skipped too
    std::unique_ptr<TEST_PIN_MODEL> model = c.build();

    const int expected[] = {PIN_MODEL::UNUSED, PIN_MODEL::UNUSED, PIN_MODEL::VREF,
                            PIN_MODEL::VREF,   PIN_MODEL::UNBONDED, PIN_MODEL::UNUSED};
    for (std::uint32_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(model->pin_state(5, i), expected[i]) << "pad " << i;
    // Kind 3 starts as UNUSED and pad 6 leaves it so. Its pin 13 has no voltage entry, which does
    // no harm because the voltage of an unbonded pad is not asked for.
    EXPECT_EQ(model->pin_state(3, 0), PIN_MODEL::UNUSED);

    // Only the forced reference of pad 3 leaves a trace. Pad 2 also ends as VREF, through its
    // voltage, but without a message, hence the count of exactly one.
    std::vector<std::string> traces;
    for (const MSG_TEST_RECORD& r : msg_test_get_messages())
        if (r.kind == MSG_TEST_DEBUG && r.name == "ASMIO")
            traces.push_back(r.text);
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_NE(traces[0].find("Force set pin PIN_3 as vref type"), std::string::npos) << traces[0];
}

TEST(AsmioPinModel, UnbondedPadsThatThePackageNamesBecomeReferencePins)
{
    COMPILE c;
    c.gid_map(5, {100, 101});
    c.pad(0, 100, false);
    c.pad(1, 101, false);
    // Both pads are unbonded and alike in their data, so the different end states can come only
    // from this call.
    c.package_names_unbonded_pad(1);
    std::unique_ptr<TEST_PIN_MODEL> model = c.build();
    EXPECT_EQ(model->pin_state(5, 0), PIN_MODEL::UNBONDED);
    EXPECT_EQ(model->pin_state(5, 1), PIN_MODEL::VREF);
}

// Device data that contradicts the model ends construction with the check that caught it.
TEST(AsmioPinModel, ContradictoryDeviceDataIsFatal)
{
    struct CASE
    {
        const char* what;
        // A plain function pointer suffices because the lambdas capture nothing. Each adds its
        // contradiction to a device that already has location 100 in kind 5.
        void (*describe)(COMPILE&);
        const char* fatal;
    };
    const CASE cases[] = {
        {"a bonded pad outside every GID map",
         [](COMPILE& t) { t.pad(0, 999, true); },
         "block_iter != this->m_pin_type_list.end()"},
        {"a bonded pad only in a look-up kind",
         [](COMPILE& t) {
             // Kind 136 has a location map but no pin list, so location 300 is known to the model
             // and there is still no pin whose state the bonded pad could set.
             t.gid_map(136, {300});
             t.pad(0, 300, true);
         },
         "block_iter != this->m_pin_type_list.end()"},
        {"a voltage check without a pin id",
         [](COMPILE& t) { t.pad(0, 100, true, -1, true); },
         "pin_id != DEV_ILLEGAL_PIN_ID"},
        {"the package names a bonded pad",
         [](COMPILE& t) {
             t.pad(0, 100, true);
             t.package_names_unbonded_pad(0);
         },
         "!dev_pad->get_bool_data(DEV_PAD_BOOL_IS_BONDED)"},
        {"the package names a pad that does not exist",
         [](COMPILE& t) { t.package_names_unbonded_pad(40); },
         "dev_pad != NULL"},
        {"the package names a pad outside every GID map",
         [](COMPILE& t) {
             t.pad(0, 999, false);
             t.package_names_unbonded_pad(0);
         },
         "block_iter != this->m_pin_type_list.end()"},
        {"the package names a pad of a pin that starts UNUSED",
         [](COMPILE& t) {
             // Pins of kind 3 start as UNUSED. Naming a pad through the package needs a pin that
             // is still UNBONDED, so the state check fails even though the pad itself is unbonded.
             t.gid_map(3, {300});
             t.pad(0, 300, false);
             t.package_names_unbonded_pad(0);
         },
         "pin_iter->second == UNBONDED"},
        {"a pad the package names that is also forced to VREF",
         [](COMPILE& t) {
             // The pad gets its reference state twice. The text expected is that of the forcing
             // step, which finds the pin already at VREF, so the package names are handled before
             // it; in the other order the package check would fail first.
             t.pad(0, 100, false, -1, false, 1);
             t.package_names_unbonded_pad(0);
         },
         "(pin_iter->second == UNBONDED) || (pin_iter->second == UNUSED)"},
        {"two pads at one location",
         [](COMPILE& t) {
             // Both pads are forced to VREF and share one pin. The first changes it to VREF, and
             // the second then finds a state that is neither UNBONDED nor UNUSED.
             t.pad(0, 100, true, -1, false, 1);
             t.pad(1, 100, true, -1, false, 1);
         },
         "(pin_iter->second == UNBONDED) || (pin_iter->second == UNUSED)"},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh device per row, since describe changes it and a failed build must not influence
        // the next one.
        COMPILE compile;
        compile.gid_map(5, {100});
        c.describe(compile);
        EXPECT_FATAL_INTERNAL_ERROR_IN(compile.build(), c.fatal, "ASMIO", MODEL_TEST_SOURCE);
        EXPECT_EQ(ASM_MODEL::s_modular_io_pin_model, nullptr);
    }
}

// Location ids to (block type, io index) and back, and the DQS clock tree.
TEST(AsmioPinModel, LocationLookUps)
{
    COMPILE c;
    c.gid_map(132, {500, 501, 502});
    // Location 501 is listed here with index 0 and in kind 132 with index 1. A look-up without a
    // block type has to choose, and it prefers the smaller type.
    c.gid_map(5, {501, 600});
    c.gid_map(6, {700, 701, 700});        // 700 listed twice: the later index
    c.gid_map(60, {800, 801, 802, 803});
    c.gid_map(61, {903, 902, 901});
    // Each child of cache 172 is one clock tree: tree 4 serves locations 900 and 901, tree 7
    // serves 902. Location 903 is left out so that a look-up can miss.
    ASMDB_BUILDER::add_child(ASMDB_BUILDER::index_cache(&c.m_dirt, 172), 4, {900, 901});
    ASMDB_BUILDER::add_child(ASMDB_BUILDER::index_cache(&c.m_dirt, 172), 7, {902});
    std::unique_ptr<TEST_PIN_MODEL> model = c.build();

    struct BLOCK_CASE
    {
        std::uint32_t location;
        int block_type;
        std::uint32_t io_index;
    };
    const BLOCK_CASE blocks[] = {
        {501, 5, 0},             // in blocks 5 and 132: the smaller block type
        {502, 132, 2},  {600, 5, 1},  {700, 6, 2},  {701, 6, 1},
        {999, 0, 0xffffffffu},   // in no map
        {0xffffffffu, 0, 0xffffffffu},
    };
    for (const BLOCK_CASE& b : blocks)
    {
        // Starts at a type that no row expects, so the test notices if a look-up leaves it alone.
        // A look-up that finds nothing resets it to 0.
        ASMDB_ARCH_GROUP_BLOCK_TYPE found = block(77);
        EXPECT_EQ(model->look_up_io_block_type_and_index(b.location, found), b.io_index) << b.location;
        EXPECT_EQ(found, b.block_type) << b.location;
    }

    struct GID_CASE
    {
        int block_type;
        std::int32_t io_index;
        std::uint32_t location;  // 12345: left untouched
    };
    const GID_CASE gids[] = {
        {61, 0, 903}, {61, 2, 901}, {60, 3, 803},
        {6, 2, 700},              // the index of the location listed twice
        {6, 0, 12345},            // its earlier index is gone
        {5, 2, 12345},  {5, -1, 12345}, {52, 0, 12345},
    };
    for (const GID_CASE& g : gids)
    {
        // look_up_io_gid works differently from the look-up above: when the index is negative,
        // past the end or has no location, the caller's value stays as it was. The odd starting
        // number makes that visible.
        std::uint32_t location = 12345;
        model->look_up_io_gid(block(g.block_type), g.io_index, location);
        EXPECT_EQ(location, g.location) << g.block_type << "/" << g.io_index;
    }

    // Files the trees as an advanced map under block type 160, from location to tree number.
    // Location 901 therefore gives 4 and 902 gives 7, which are child ids and not positions in a
    // list.
    model->read_bfx_dqs_clock_tree_from_dirt();
    EXPECT_EQ(model->look_up_advanced_io_index(901, block(160)), 4u);
    EXPECT_EQ(model->look_up_advanced_io_index(902, block(160)), 7u);
    EXPECT_EQ(model->look_up_advanced_io_index(903, block(160)), 0xffffffffu);
    EXPECT_EQ(model->look_up_advanced_io_index(901, block(53)), 0xffffffffu);
}

// Conversions come from the die's named tables; a conversion the die cannot make is fatal
// where a builder asks for it and -1 everywhere else.
TEST(AsmioPinModel, IndexConversions)
{
    COMPILE c;
    c.gid_map(132, {10, 11, 12});
    ASMDB_BUILDER::set_die_table_entry(&c.m_die, "gpio_to_dqs", 0, 3);
    // A negative value other than -1 is a legal table entry. Only -1 means that there is no
    // conversion, so -2 must come back unchanged.
    ASMDB_BUILDER::set_die_table_entry(&c.m_die, "gpio_to_dqs", 1, -2);
    ASMDB_BUILDER::set_die_table_entry(&c.m_die, "gpio_to_dqs", 2, 0);
    std::unique_ptr<TEST_PIN_MODEL> model = c.build();
    // add_conversion reads the named die table for one index and stores the result in the map
    // between the two block types. convert_index with block types sees only what was stored this
    // way.
    for (std::uint32_t i : {0u, 1u, 2u})
        model->add_conversion(132, 52, "gpio_to_dqs", i);

    struct CASE
    {
        std::int32_t io_index;
        int from;
        int to;
        std::int32_t expected;
    };
    const CASE cases[] = {
        {0, 132, 52, 3}, {1, 132, 52, -2}, {2, 132, 52, 0},
        {3, 132, 52, -1},  // no entry
        {0, 132, 53, -1},  // no table to that block type
        {0, 52, 132, -1},  // none from it
    };
    for (const CASE& k : cases)
        EXPECT_EQ(model->convert_index(k.io_index, block(k.from), block(k.to)), k.expected)
            << k.io_index << " " << k.from << "->" << k.to;
    // This overload takes a table name and reads the die directly, without the stored maps. Here a
    // missing table is fatal, while the overload with block types answers -1.
    EXPECT_EQ(model->convert_index("gpio_to_dqs", 1u), -2);

    EXPECT_FATAL_INTERNAL_ERROR_IN(model->add_conversion(132, 52, "gpio_to_dqs", 7), "gpio_index != static_cast<DWORD>(-1)",
                                   "ASMIO", MODEL_TEST_SOURCE);
    EXPECT_FATAL_INTERNAL_ERROR_IN(model->convert_index("no_such_table", 0u), "index != -1", "ASMIO", MODEL_TEST_SOURCE);
    EXPECT_EQ(model->convert_index(1, block(132), block(52)), -2);  // the failed add changed nothing
}

TEST(AsmioPinModel, GidMapOfAnyBlockTypeOnDemand)
{
    COMPILE c;
    // Location 40 occurs at indexes 0 and 2. The later one wins, so the finished map has two
    // entries for three listed locations.
    c.gid_map(281, {40, 30, 40});
    std::unique_ptr<TEST_PIN_MODEL> model = c.build();
    TEST_PIN_MODEL::GID_MAP map;
    model->construct_gid_to_pin_index_map(map, block(281));
    EXPECT_EQ(map, (TEST_PIN_MODEL::GID_MAP{{30, 1}, {40, 2}}));
    // The map still holds the result of the first call. The function insists on an empty map and
    // does not clear it itself.
    EXPECT_FATAL_INTERNAL_ERROR_IN(model->construct_gid_to_pin_index_map(map, block(281)),
                                   "gid_to_pin_index_map.size() == 0", "ASMIO", MODEL_TEST_SOURCE);
    // Without this the next call would stop at the check for an empty map and would not get as far
    // as the unknown block type 282.
    map.clear();
    EXPECT_FATAL_INTERNAL_ERROR_IN(model->construct_gid_to_pin_index_map(map, block(282)), "pad_type_cache != NULL",
                                   "ASMIO", MODEL_TEST_SOURCE);
    ASMDB_DIRT empty;
    // The static pointer refers to a local tree from here on. It is set to null further down,
    // before that tree goes out of scope.
    ASM_MODEL::s_dirt = &empty;
    EXPECT_FATAL_INTERNAL_ERROR_IN(model->construct_gid_to_pin_index_map(map, block(281)), "index_cache != NULL",
                                   "ASMIO", MODEL_TEST_SOURCE);
    EXPECT_FATAL_INTERNAL_ERROR_IN(model->read_bfx_dqs_clock_tree_from_dirt(), "index_cache != NULL", "ASMIO", MODEL_TEST_SOURCE);
    ASM_MODEL::s_dirt = nullptr;
    EXPECT_FATAL_INTERNAL_ERROR_IN(model->construct_gid_to_pin_index_map(map, block(281)), "dirt != NULL", "ASMIO",
                                   MODEL_TEST_SOURCE);
}

TEST(AsmioPinModel, ConstructionNeedsTheDeviceInformationTree)
{
    {
        COMPILE c;
        // Having the cache but no maps in it is accepted; it is the absence of the cache itself
        // that stops construction below.
        EXPECT_NE(c.build(), nullptr);  // an empty GID-map cache: a device without I/Os
    }
    COMPILE c;
    c.build_without_gid_maps = true;
    EXPECT_FATAL_INTERNAL_ERROR_IN(c.build(), "index_cache != NULL", "ASMIO", MODEL_TEST_SOURCE);
    // Both switches are on now, and the text changes from the cache to the tree: the tree is
    // checked first.
    c.build_without_dirt = true;
    EXPECT_FATAL_INTERNAL_ERROR_IN(c.build(), "dirt != NULL", "ASMIO", MODEL_TEST_SOURCE);
}

// The I/O-module variant that takes an I/O's index: the first candidate in the family's order,
// never two of them.
TEST(AsmioPinModel, IoModuleBlockTypeOfAnIo)
{
    COMPILE c;
    c.gid_map(132, {1, 2, 3, 4});
    std::unique_ptr<TEST_PIN_MODEL> model = c.build();
    const struct
    {
        std::uint32_t io_index;
        int block_type;
    } conversions[] = {{0, 271}, {1, 470}, {1, 269}, {2, 476}, {3, 275}};
    // The stored value 5 has no importance. What decides is which module types have an entry for
    // the I/O: I/O 1 gets two of them, which makes its type ambiguous.
    for (const auto& k : conversions)
    {
        ASMDB_BUILDER::set_die_table_entry(&c.m_die, "t" + std::to_string(k.block_type), k.io_index, 5);
        model->add_conversion(132, k.block_type, "t" + std::to_string(k.block_type), k.io_index);
    }

    struct CASE
    {
        long io_index;
        // Selects the list of candidates to go through. I/O 2 has an entry for 476 and is found in
        // family 279 only; I/O 3 has one for 275 and is found in family 269 only.
        int module_family;
        int expected;  // -1: "block_type == BLOCK_NO_TYPE"
    };
    const CASE cases[] = {
        {0, 269, 271},  // only 271, although 470 and 468 come first
        {1, 269, -1},   // 470 and 269 both
        {2, 279, 476},  {3, 269, 275},
        {2, 269, BLOCK_NO_TYPE}, {3, 279, BLOCK_NO_TYPE}, {9, 279, BLOCK_NO_TYPE},
    };
    for (const CASE& k : cases)
    {
        SCOPED_TRACE(::testing::Message() << k.io_index << " in " << k.module_family);
        if (k.expected == -1)
            EXPECT_FATAL_INTERNAL_ERROR_IN(model->get_bcm_block_type_for_io(k.io_index, block(k.module_family)),
                                           "block_type == BLOCK_NO_TYPE", "ASMIO", MODEL_TEST_SOURCE);
        else
            EXPECT_EQ(model->get_bcm_block_type_for_io(k.io_index, block(k.module_family)), k.expected);
    }
    // Block type 132 is the GPIO side of the conversion and selects no candidate list, so it is
    // refused before the I/O matters.
    EXPECT_FATAL_INTERNAL_ERROR_IN(model->get_bcm_block_type_for_io(0, block(132)), "Unsuported block", "ASMIO",
                                   MODEL_TEST_SOURCE);
}

// Copies own their tables and are not registered; the registered model unregisters when it
// goes; the model asks for every atom and the end of the phase.
TEST(AsmioPinModel, CopiesRegistrationAndQueries)
{
    COMPILE c;
    c.gid_map(132, {1, 2});
    ASMDB_BUILDER::set_die_table_entry(&c.m_die, "t", 0, 4);
    ASMDB_BUILDER::set_die_table_entry(&c.m_die, "t", 1, 6);
    std::unique_ptr<TEST_PIN_MODEL> model = c.build();
    // Only entry 0 is stored, although the die table also has entry 1. The copy adds entry 1
    // later, and that is how the two objects can be told apart.
    model->add_conversion(132, 52, "t", 0);
    EXPECT_EQ(model->query_atom(), 1);
    EXPECT_EQ(model->query_end_of_phase(), 1);
    EXPECT_EQ(ASM_MODEL::s_modular_io_pin_model, model.get());

    // Copying must leave the registration with the original, because other code reaches the model
    // through that one static pointer.
    auto copy = std::make_unique<TEST_PIN_MODEL>(*model);
    EXPECT_EQ(ASM_MODEL::s_modular_io_pin_model, model.get());
    // Adding to the copy must not show in the original. The two checks below would agree with each
    // other if the conversion maps were shared.
    copy->add_conversion(132, 52, "t", 1);
    EXPECT_EQ(copy->convert_index(1, block(132), block(52)), 6);
    EXPECT_EQ(model->convert_index(1, block(132), block(52)), -1);

    // Assigning the copy to itself through this reference must keep its tables; entry 0 still
    // converts to 4 afterwards.
    TEST_PIN_MODEL& self = *copy;
    *copy = self;
    EXPECT_EQ(copy->convert_index(0, block(132), block(52)), 4);
    *copy = *model;
    // Assignment replaces the maps and does not merge them: entry 1, which only the copy had, is
    // gone.
    EXPECT_EQ(copy->convert_index(1, block(132), block(52)), -1);
    EXPECT_EQ(copy->pin_state(132, 1), PIN_MODEL::UNBONDED);

    // The copy goes first, while the original is still registered. Its destructor may clear the
    // pointer only if the pointer refers to the copy itself.
    copy.reset();
    EXPECT_EQ(ASM_MODEL::s_modular_io_pin_model, model.get());
    model.reset();
    EXPECT_EQ(ASM_MODEL::s_modular_io_pin_model, nullptr);
}

namespace
{

using MAPS = std::map<int, std::map<int, TEST_PIN_MODEL::CONVERSION_MAP>>;

// A pad of a synthetic die: its location, flags, integer items and auxiliary function name.
struct TEST_PAD
{
    std::uint32_t location;
    // Kept as plain numbers and cast to the device enums in install, so the broken-die tests can
    // insert or erase single items.
    std::set<int> bools;
    std::map<int, int> ints;
    std::string aux_name;
};

// A die of the pad-derived families: GID maps (block type -> locations) and pads (pad id ->).
struct PAD_DIE
{
    std::map<int, std::vector<std::uint32_t>> gid_maps;
    std::map<int, TEST_PAD> pads;

    // Transfers the description into the device and GID maps of c. It has to run before build()
    // and after a test has applied its changes, since later changes to the PAD_DIE do not reach c.
    void install(COMPILE& c) const
    {
        for (const auto& [kind, locations] : gid_maps)
            c.gid_map(kind, locations);
        for (const auto& [id, pad] : pads)
        {
            c.device().add_pad(id);
            c.device().set_pad_int(id, DEV_PAD_INT_GLOBAL_ID, static_cast<int>(pad.location));
            for (int b : pad.bools)
                c.device().set_pad_bool(id, static_cast<DEV_PAD_BOOL_DATA_ENUM>(b), true);
            for (const auto& [item, value] : pad.ints)
                c.device().set_pad_int(id, static_cast<DEV_PAD_INT_DATA_ENUM>(item), value);
            // Pads without an auxiliary name do not get the string item at all, which differs from
            // having an empty one. Only DQ pads carry a name.
            if (!pad.aux_name.empty())
                c.device().set_pad_string(id, static_cast<DEV_PAD_STRING_DATA_ENUM>(7), pad.aux_name);
        }
    }
};

// A DQS group of six pads from `first_id` at `first_location`..: DQS (side flag, bank), DQSB and
// four x4 DQ, all in OCT group `oct`.
void add_dqs_group(PAD_DIE& d, int first_id, std::uint32_t first_location, int side_flag, int oct, int bank)
{
    // Integer item 2 is the bank and 16 the OCT group. The side flag is 3 for horizontal and 1 for
    // vertical groups, matching the DQS lists of block types 53 and 54.
    d.pads[first_id] = {first_location, {24, side_flag}, {{2, bank}, {16, oct}}, ""};
    // Item 14 leads from DQSB back to the DQS pad, and item 21 does the same for the DQ pads
    // below. For first_id 6 at location 200 the DQ pads are 8 to 11 at 202 to 205, all pointing at
    // pad 6.
    d.pads[first_id + 1] = {first_location + 1, {27}, {{14, first_id}, {16, oct}}, ""};
    for (int q = 0; q < 4; ++q)
        d.pads[first_id + 2 + q] = {first_location + 2 + static_cast<std::uint32_t>(q), {36},
                                    {{21, first_id}, {16, oct}}, "DQ_X4_P" + std::to_string(q)};
}

// Two DQS groups: a horizontal one (pads 0-5 at 100-105: DQS, DQSB, four x4 DQ; OCT group 7,
// bank 3) and a vertical one (pads 6-11 at 200-205, OCT group 8, bank 4) beside an unused DQS
// position (pad 12 at 210, bank 4, no OCT group).
PAD_DIE gorse_die()
{
    PAD_DIE d;
    // Block type 52 lists the DQS pads of both sides and so fixes the DQS indexes: 100 is 0, 200
    // is 1 and 210 is 2. Types 53 and 54 number the same pads again per side, which makes 210 the
    // second vertical one.
    d.gid_maps = {{5, {100, 101, 102, 103, 104, 105}},
                  {6, {200, 201, 202, 203, 204, 205, 210}},
                  {52, {100, 200, 210}},
                  {53, {100}},
                  {54, {200, 210}},
                  {56, {300}},
                  {57, {301, 302}}};
    add_dqs_group(d, 0, 100, 3, 7, 3);
    add_dqs_group(d, 6, 200, 1, 8, 4);
    // Carries a bank but no OCT group and no DQ pads, so it takes part in the maps that concern
    // DQS pads and is left out of those to 58 and 59.
    d.pads[12] = {210, {13, 2}, {{2, 4}}, ""};
    return d;
}

}  // namespace

TEST(AsmioPinModelConversionMaps, GorseMapsOfTwoDqsGroups)
{
    COMPILE c;
    gorse_die().install(c);
    std::unique_ptr<TEST_PIN_MODEL> model = c.build(55);
    const TEST_PIN_MODEL::CONVERSION_MAP six_to_0 = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}};
    const TEST_PIN_MODEL::CONVERSION_MAP six_to_1 = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}};
    const TEST_PIN_MODEL::CONVERSION_MAP positions = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};
    // Vertical I/Os 0 to 5 belong to DQS 1. I/O 6 is the extra position at location 210, which is
    // entry 2 in the list of block type 52.
    TEST_PIN_MODEL::CONVERSION_MAP vio_to_dqs = six_to_1;
    vio_to_dqs[6] = 2;  // the unused DQS position is its own DQS
    const MAPS expected = {
        {52, {{55, {{0, 3}, {1, 4}, {2, 4}}}, {53, {{0, 0}}}, {54, {{1, 0}, {2, 1}}}, {5, {{0, 0}}},
              {6, {{1, 0}, {2, 6}}}}},
        {55, {{56, {{300, 0}}}, {57, {{301, 0}, {302, 1}}}}},
        {5, {{52, six_to_0}, {58, six_to_0}, {59, positions}}},
        {6, {{52, vio_to_dqs}, {58, six_to_1}, {59, positions}}},
    };
    // From 52 to 55 the values are banks: DQS 0 is in bank 3, the other two in bank 4. The maps
    // from 55 are keyed by location, 300 to 302, and not by index. Types 58 and 59 hold the group
    // and the position within it.
    EXPECT_EQ(model->conversion_maps(), expected);
    // The last pad of the vertical group has position 5. I/O 6 belongs to no full group and has no
    // position, hence -1.
    EXPECT_EQ(model->convert_index(5, block(6), block(59)), 5);
    EXPECT_EQ(model->convert_index(6, block(6), block(59)), -1);
}

// A die that contradicts itself stops the build with the check that caught it.
TEST(AsmioPinModelConversionMaps, BrokenGorseDies)
{
    struct CASE
    {
        const char* defect;
        void (*apply)(PAD_DIE&);
        const char* fatal;  // nullptr: builds
    };
    // In the first row the DQS pad has both side flags and still builds; it must then count as
    // horizontal. In the row with a short block 5, one horizontal DQS calls for 1 * 6 I/Os and
    // only 5 are listed.
    const CASE cases[] = {
        {"DQS pad on both sides", [](PAD_DIE& d) { d.pads[0].bools.insert(1); }, nullptr},
        {"DQS pad on no side", [](PAD_DIE& d) { d.pads[0].bools.erase(3); },
         "don't know how to resolve DQS side location"},
        {"DQS pin in block 60",
         [](PAD_DIE& d) {
             // Moves the DQS location from block type 5 to 60. The pad keeps its flags, but its
             // pin now lies in a type that is neither 5 nor 6.
             d.gid_maps[5] = {101, 102, 103, 104, 105};
             d.gid_maps[60] = {100};
         },
         "don't know how to handle this DQS pin"},
        {"two DQS pads in one OCT group",
         [](PAD_DIE& d) {
             // Puts the vertical group into OCT group 7, where the horizontal one already is. An
             // OCT group may be claimed by one DQS pad only.
             for (int id = 6; id < 12; ++id)
                 d.pads[id].ints[16] = 7;
         },
         "oct_map_iter == dqs_oct_map.end()"},
        {"DQSB without its complement", [](PAD_DIE& d) { d.pads[1].ints.erase(14); },
         "dev_pad->is_valid_int_enum(DEV_PAD_INT_DQS_COMPLEMENT_PAD_ID)"},
        {"DQ name short", [](PAD_DIE& d) { d.pads[2].aux_name = "DQ_X4_P"; }, "aux_name.size() >= DQ_STR_LEN"},
        {"DQ name without DQ", [](PAD_DIE& d) { d.pads[2].aux_name = "XX_X4_P0DQ"; },
         "strstr(dq_str.c_str(), \"DQ\") != NULL"},
        {"no block-5 map",
         [](PAD_DIE& d) {
             // The horizontal DQS has to leave block types 52 and 53 too. Otherwise the build
             // could stop at that DQS before it notices that the map of type 5 is absent.
             d.gid_maps.erase(5);
             d.gid_maps[52] = {200, 210};
             d.gid_maps.erase(53);
         },
         "gidmap_cache_iter != this->m_gidmap_block_cache.end()"},
        {"horizontal group one pin short", [](PAD_DIE& d) { d.gid_maps[5].pop_back(); },
         "(num_dqs_hio * 6) == from_hio_cache->size()"},
        {"DQ pad with a different OCT group", [](PAD_DIE& d) { d.pads[3].ints[16] = 9; },
         "dqs_oct_group == local_oct_group"},
    };
    for (const CASE& k : cases)
    {
        SCOPED_TRACE(k.defect);
        COMPILE c;
        // A new die for each row, because apply changes it for good.
        PAD_DIE die = gorse_die();
        k.apply(die);
        die.install(c);
        if (k.fatal == nullptr)
        {
            std::unique_ptr<TEST_PIN_MODEL> model = c.build(55);
            EXPECT_EQ(model->convert_index(0, block(52), block(53)), 0);
            EXPECT_EQ(model->convert_index(0, block(52), block(54)), -1);
        }
        else
            EXPECT_FATAL_INTERNAL_ERROR_IN(c.build(55), k.fatal, "ASMIO", MODEL_TEST_SOURCE);
    }
}

// Three vertical DQS positions, one of them unused: (3 - 1) * 6 + 1 vertical I/Os map to a DQS.
TEST(AsmioPinModelConversionMaps, MarbeckHasNoOctChecksAndCountsUnusedGroups)
{
    COMPILE c;
    PAD_DIE die = gorse_die();
    // The same change is fatal in BrokenGorseDies. Here the build has to go through, and the map
    // to block type 58 must not appear.
    die.pads[3].ints[16] = 9;  // accepted: no OCT checks
    // The list is emptied and not erased, so an empty map for type 56 is still installed.
    die.gid_maps[56].clear();
    // Adds a second complete vertical group, pads 13 to 18. Its DQS must also be entered in types
    // 52 and 54 below, where it becomes DQS 3 after 100, 200 and 210.
    add_dqs_group(die, 13, 220, 1, 10, 4);
    for (std::uint32_t location = 220; location < 226; ++location)
        die.gid_maps[6].push_back(location);
    die.gid_maps[52].push_back(220);
    die.gid_maps[54].push_back(220);
    die.install(c);
    std::unique_ptr<TEST_PIN_MODEL> model = c.build(45);
    TEST_PIN_MODEL::CONVERSION_MAP vio_to_dqs;
    // I/Os 0 to 5 go to DQS 1, I/O 6 to DQS 2, which is the unused position, and 7 to 12 to DQS 3.
    // That makes 13 entries, as many as block type 6 has locations.
    for (int io = 0; io < 13; ++io)
        vio_to_dqs[io] = io < 6 ? 1 : io == 6 ? 2 : 3;
    EXPECT_EQ(model->conversion_maps().at(6).at(52), vio_to_dqs);
    EXPECT_EQ(model->conversion_maps().count(55), 0u);
    EXPECT_EQ(model->conversion_maps().at(5).count(58), 0u);
}

namespace
{

// One DQS group on GPIOs (pads 0-3 at 100-103: DQS, DQSB, two x4 DQ; OCT group 7, bank 3), a
// GPIO that is its own DQS (pad 4 at 104: bool 13 with bool 1), one with bool 13 alone (pad 5
// at 105) and a DQ of the group after them (pad 6 at 106).  Clock tree 3 serves the first DQS
// only.
PAD_DIE bfx_die()
{
    PAD_DIE d;
    d.gid_maps = {{132, {100, 101, 102, 103, 104, 105, 106}}, {52, {100, 104}}, {53, {100}}, {54, {104}}};
    d.pads[0] = {100, {24, 3}, {{2, 3}, {16, 7}}, ""};
    d.pads[1] = {101, {27}, {{14, 0}, {16, 7}}, ""};
    d.pads[2] = {102, {36}, {{21, 0}, {16, 7}}, "DQ_X4_P0"};
    d.pads[3] = {103, {36}, {{21, 0}, {16, 7}}, "DQ_X4_P1"};
    // Flag 13 together with side flag 1 makes the GPIO its own DQS, and location 104 is
    // accordingly listed in types 52 and 54. Pad 5 has flag 13 alone and is in neither list.
    d.pads[4] = {104, {13, 1}, {{2, 5}}, ""};
    d.pads[5] = {105, {13}, {}, ""};
    // Belongs to the group of pad 0 but stands behind the two special GPIOs. It shows that the
    // walk over the GPIOs goes on after them, and that positions count group members only: pad 6
    // is at position 4.
    d.pads[6] = {106, {36}, {{21, 0}, {16, 7}}, "DQ_X4_P2"};
    return d;
}

}  // namespace

TEST(AsmioPinModelConversionMaps, BfxMapsOfGpiosAndTheDqsClockTree)
{
    for (int base_family : {32, 33})
    {
        SCOPED_TRACE(::testing::Message() << "base family " << base_family);
        COMPILE c;
        // Tree 3 contains location 100 only. DQS 0 thus converts to 3 in type 160, while DQS 1 at
        // 104 gets a stored -1, which is an entry of its own and not a gap in the map.
        ASMDB_BUILDER::add_child(ASMDB_BUILDER::index_cache(&c.m_dirt, 172), 3, {100});
        bfx_die().install(c);
        std::unique_ptr<TEST_PIN_MODEL> model = c.build(base_family);
        // Pad 5 (bool 13 alone) belongs to no group; pad 6 is mapped and OCT-checked after the
        // GPIO that is its own DQS; the second DQS lies outside every clock tree.
        const MAPS expected = {
            {52,
             {{53, {{0, 0}}}, {54, {{1, 0}}}, {55, {{0, 3}, {1, 5}}}, {132, {{0, 0}, {1, 4}}}, {160, {{0, 3}, {1, -1}}}}},
            {132, {{52, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {6, 0}}},
                   {58, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {6, 0}}},
                   {59, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {6, 4}}}}},
        };
        EXPECT_EQ(model->conversion_maps(), expected);
    }
}

TEST(AsmioPinModelConversionMaps, BrokenBfxDies)
{
    struct CASE
    {
        const char* defect;
        void (*apply)(PAD_DIE&);
        const char* fatal;
    };
    // In the second row pad 5 gets flag 2 beside 13 and is then taken for its own DQS. Location
    // 105 is not in the list of block type 52, so no DQS index can be found for it.
    const CASE cases[] = {
        {"DQ after an own-DQS GPIO in another OCT group", [](PAD_DIE& d) { d.pads[6].ints[16] = 9; },
         "dqs_oct_group == local_oct_group"},
        {"own-DQS GPIO (bool 2) that is no DQS", [](PAD_DIE& d) { d.pads[5].bools.insert(2); },
         "new_dqs_index != static_cast<DWORD>(-1)"},
        {"DQS pin in block 60",
         [](PAD_DIE& d) {
             // Location 100 moves to block type 60 while the DQS list still names it, so the DQS
             // exists but its pin is not a GPIO.
             d.gid_maps[132] = {101, 102, 103, 104, 105, 106};
             d.gid_maps[60] = {100};
         },
         "don't know how to handle this DQS pin"},
    };
    for (const CASE& k : cases)
    {
        SCOPED_TRACE(k.defect);
        COMPILE c;
        // The clock-tree cache has to exist, even if empty, so that the builder gets as far as the
        // defect under test.
        ASMDB_BUILDER::index_cache(&c.m_dirt, 172);
        PAD_DIE die = bfx_die();
        k.apply(die);
        die.install(c);
        EXPECT_FATAL_INTERNAL_ERROR_IN(c.build(32), k.fatal, "ASMIO", MODEL_TEST_SOURCE);
    }
}

namespace
{

using TABLE_NAMES = std::initializer_list<const char*>;

// die_table_die derives a table's contents from its name: "group" in the name means a position
// within the module, anything else a module number. A new name has to fit that rule.
const TABLE_NAMES wolmerk5_gpio_tables = {"gpio_to_io_4iomodule", "gpio_to_group_index",
                                          "gpio_to_ir_ioregdqs12_block_index", "gpio_to_ir_ioregdqs12_group_index",
                                          "gpio_to_dqs_index"};
// Tables with the DQS as their index. The die has a single DQS, so one entry each, 0 to 0, is
// enough.
const TABLE_NAMES wolmerk5_dqs_tables = {"dqs_to_gpio_reverse_index", "dqs_to_ir_ioregdqs12_index",
                                         "dqs_to_ir_lvl_top_index", "dqs_to_dqs_sub_index", "dqs_to_dev_io_index"};
// Includes the h-side tables, which a build without the h-side flag does not read. Leaving one of
// them incomplete is therefore harmless there, and MissingDieEntriesStopEachFamily relies on it.
const TABLE_NAMES jebro5_gpio_tables = {
    "gpio_to_io_4iomodule", "gpio_to_group_index", "gpio_vref_to_io_4iomodule_vref", "gpio_vref_to_group_index",
    "gpio_vref_h_to_io_4iomodule_vref_h", "gpio_vref_h_to_group_index", "gpio_h_to_io_4iomodule_h",
    "gpio_h_to_group_index", "gpio_to_h_ir_ioregdqs16_block_index", "gpio_to_h_ir_ioregdqs16_group_index",
    "gpio_to_ir_ioregdqs16_block_index", "gpio_to_ir_ioregdqs16_group_index", "gpio_to_dqs_index"};
const TABLE_NAMES jebro5_dqs_tables = {"dqs_to_gpio_reverse_index", "dqs_to_ir_ioregdqs16_index",
                                       "dqs_to_ir_lvl_top_index", "dqs_to_dev_io_index",
                                       "dqs_to_h_ir_ioregdqs16_index"};
const TABLE_NAMES zennock5_gpio_tables = {
    "gpio_to_io_4iomodule", "gpio_to_group_index", "gpio_to_io_4iomodule_h_z5", "gpio_to_h_z5_group_index",
    "gpio_h_to_io_4iomodule_h", "gpio_h_to_group_index", "gpio_a_to_io_4iomodule", "gpio_a_to_group_index",
    "gpio_vref_h_to_io_4iomodule_vref_h", "gpio_vref_h_to_group_index", "gpio_to_ir_ioregdqs16_h_block_index",
    "gpio_to_ir_ioregdqs16_h_group_index", "gpio_to_ir_ioregdqs16_block_index",
    "gpio_to_ir_ioregdqs16_group_index", "gpio_to_h_z5_ir_ioregdqs16_block_index",
    "gpio_to_h_z5_ir_ioregdqs16_group_index", "gpio_to_dqs_index"};
// The last three lead back from a register block to the DQS. They are filled like the others, with
// entry 0 only.
const TABLE_NAMES zennock5_dqs_tables = {
    "dqs_to_gpio_reverse_index", "dqs_to_ir_ioregdqs16_index", "dqs_to_h_z5_ir_ioregdqs16_index",
    "dqs_to_ir_ioregdqs16_h_index", "dqs_to_ir_lvl_top_index", "dqs_to_dev_io_index",
    "ir_ioregdqs16_to_dqs_index", "h_z5_ir_ioregdqs16_to_dqs_index", "h_ir_ioregdqs16_to_dqs_index"};

// A die of the die-table families: `num_gpio` GPIOs at 1000.. (pads 0..), one DQS at 1000, one
// leveling delay chain, GPIO i in module i / 4 at position i % 4 in every module table, and the
// tables `names` filled for every GPIO (and `dqs_names` for the DQS).  The table named `missing`
// lacks the entry of GPIO 3 (of the DQS, of the leveling delay chain).
void die_table_die(COMPILE& c, int num_gpio, TABLE_NAMES names, TABLE_NAMES dqs_names,
                   const std::string& missing = "")
{
    std::vector<std::uint32_t> gpios;
    for (int i = 0; i < num_gpio; ++i)
    {
        gpios.push_back(1000u + static_cast<std::uint32_t>(i));
        c.device().add_pad(i);
        c.device().set_pad_int(i, DEV_PAD_INT_GLOBAL_ID, 1000 + i);
        for (std::string name : names)
        {
            // Drops one entry and not the whole table, so the failure comes while walking the
            // GPIOs, at the fourth one. This needs a die with at least four GPIOs.
            if (name == missing && i == 3)
                continue;
            // GPIO 5, for example, gets module 5 / 4 = 1 and position 5 % 4 = 1. The GPIOs at
            // position 0 are 0, 4, 8 and so on, one for each module.
            const bool position = name.find("group") != std::string::npos;
            ASMDB_BUILDER::set_die_table_entry(&c.m_die, name, i, position ? i % 4 : i / 4);
        }
    }
    c.gid_map(132, gpios);
    c.gid_map(52, std::vector<std::uint32_t>{1000});
    for (const char* name : dqs_names)
        if (name != missing)
            ASMDB_BUILDER::set_die_table_entry(&c.m_die, name, 0, 0);
    // Base families 8 and 51 look for an element description before anything else and stop without
    // it, as FamiliesPickTheirConversionMapBuilder shows. Both elements also get one site each.
    c.device().add_element(static_cast<DEV_ELEMENT_ENUM>(752));
    c.device().add_element(static_cast<DEV_ELEMENT_ENUM>(2517));
    c.device().add_die_site(5000, static_cast<DEV_ELEMENT_ENUM>(752), "LEV", {});
    c.device().add_die_site(5001, static_cast<DEV_ELEMENT_ENUM>(2517), "TOP", {});
    if (missing != "leveling_delay_chain_to_ir_lvl_top")
        ASMDB_BUILDER::set_die_table_entry(&c.m_die, "leveling_delay_chain_to_ir_lvl_top", 0, 0);
}

// A Zennock5 die (user family 18) on top of die_table_die: its IR_IOREGDQS16 elements, and the
// h-side ones with the CPU_CORE element.
void zennock5_elements(COMPILE& c, bool cpu_core)
{
    // This moves base family 8 to the Zennock5 builder, so the call has to come before build().
    c.m_chip.user_family = 18;
    int site = 6000;
    for (int element : {2605, 2606, 2516, 1145})
    {
        // The last two elements are added only on request. Their presence, and no argument of
        // build(), switches the h-side on for this family.
        if (!cpu_core && (element == 2516 || element == 1145))
            continue;
        c.device().add_element(static_cast<DEV_ELEMENT_ENUM>(element));
        c.device().add_die_site(site, static_cast<DEV_ELEMENT_ENUM>(element), "S" + std::to_string(site), {});
        ++site;
    }
}

// Reads in binary so that texts can be compared byte for byte. A file that cannot be opened gives
// an empty string, and the comparison with the expected text then fails without an exception.
std::string file_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// Each module's position-0 GPIO gives one reverse entry; the count must be a quarter of the GPIOs.
TEST(AsmioPinModelConversionMaps, Wolmerk5ReverseModuleMap)
{
    {
        COMPILE c;
        die_table_die(c, 48, wolmerk5_gpio_tables, wolmerk5_dqs_tables);
        std::unique_ptr<TEST_PIN_MODEL> model = c.build(51);
        const TEST_PIN_MODEL::CONVERSION_MAP& reverse = model->conversion_maps().at(269).at(132);
        // 48 GPIOs make 12 modules. Module 11 is the last one, and its position-0 GPIO is 11 * 4 =
        // 44.
        ASSERT_EQ(reverse.size(), 12u);
        EXPECT_EQ(reverse.at(11), 44);
        EXPECT_EQ(model->convert_index(0, block(156), block(267)), 0);
        // The target here holds the position and not the module: GPIO 47 gives 47 % 4 = 3.
        EXPECT_EQ(model->convert_index(47, block(132), block(270)), 3);
        EXPECT_EQ(model->convert_index(0, block(52), block(281)), 0);
    }
    for (int moved : {4, 5})  // GPIO 4 leaves position 0 (11 modules); GPIO 5 takes it (13)
    {
        SCOPED_TRACE(moved);
        COMPILE c;
        die_table_die(c, 48, wolmerk5_gpio_tables, wolmerk5_dqs_tables);
        // Moving GPIO 4 to position 1 leaves module 1 without a position-0 GPIO, so 11 reverse
        // entries face 48 / 4 = 12. Moving GPIO 5 to position 0 adds one and gives 13.
        ASMDB_BUILDER::set_die_table_entry(&c.m_die, "gpio_to_group_index", moved, moved == 4 ? 1 : 0);
        // Module 20 is used by no other GPIO. Without it GPIO 5 would stay in module 1 beside GPIO
        // 4, both would give the same reverse entry, and the count would not rise.
        ASMDB_BUILDER::set_die_table_entry(&c.m_die, "gpio_to_io_4iomodule", moved, 20);
        EXPECT_FATAL_INTERNAL_ERROR_IN(c.build(51), "num_io_4iomodule == num_gpio/4", "ASMIO", MODEL_TEST_SOURCE);
    }
    COMPILE c;
    die_table_die(c, 8, wolmerk5_gpio_tables, wolmerk5_dqs_tables);
    // A stored -1 counts as a missing entry, so the build stops just as if the table had no line
    // for GPIO 3.
    ASMDB_BUILDER::set_die_table_entry(&c.m_die, "gpio_to_dqs_index", 3, -1);
    EXPECT_FATAL_INTERNAL_ERROR_IN(c.build(51), "new_index != static_cast<DWORD>(-1)", "ASMIO", MODEL_TEST_SOURCE);
}

// Without the h-side flag the first matching candidate wins and the flag maps stay empty; with
// it a GPIO can add a second entry and the count is not checked.  The list lands in the project
// folder.
TEST(AsmioPinModelConversionMaps, Jebro5WithAndWithoutTheHSideFlag)
{
    // mkdtemp writes the final name over the X characters, so the template has to be a writable
    // array.
    char folder_template[] = "/tmp/asmio_j5_XXXXXX";
    ASSERT_NE(mkdtemp(folder_template), nullptr);
    const std::string folder = folder_template;
    const std::string list = folder + "/j5_pin_model_dump.txt";
    {
        COMPILE c;
        die_table_die(c, 8, jebro5_gpio_tables, jebro5_dqs_tables);
        // Only the folder of the project path is used for the list; the project file itself is not
        // created in this test.
        c.project_path(FIO_PATH(folder + "/top.qpf"));
        std::unique_ptr<TEST_PIN_MODEL> model = c.build(8);
        // Eight GPIOs make two modules, whose position-0 GPIOs are 0 and 4. The other module types
        // offer the same pairs, but the first candidate keeps them.
        EXPECT_EQ(model->conversion_maps().at(269).at(132), (TEST_PIN_MODEL::CONVERSION_MAP{{0, 0}, {1, 4}}));
        // Without the flag there is a difference between an empty map and no map: 273 has an empty
        // one to 132, while 271 has none at all.
        EXPECT_TRUE(model->conversion_maps().at(273).at(132).empty());
        EXPECT_EQ(model->conversion_maps().at(271).count(132), 0u);
        EXPECT_TRUE(model->conversion_maps().at(132).at(476).empty());
        EXPECT_TRUE(model->conversion_maps().at(52).at(476).empty());
        // The list has no separator between the module number and the next label. The text is
        // compared exactly, so a change of the format shows up here.
        EXPECT_EQ(file_text(list), "io_4iomodule_index: 0gpio_index: 0\nio_4iomodule_index: 1gpio_index: 4\n");
    }
    {
        COMPILE c;
        die_table_die(c, 8, jebro5_gpio_tables, jebro5_dqs_tables);
        c.project_path(FIO_PATH(folder + "/top.qpf"));
        // The second argument turns the h-side on. The reverse maps may then hold two entries for
        // one GPIO, one under a plain type and one under an h-side type.
        std::unique_ptr<TEST_PIN_MODEL> model = c.build(8, true);
        // The first flag candidate (the h-side VREF modules) is taken beside the first plain one.
        EXPECT_EQ(model->conversion_maps().at(269).at(132), (TEST_PIN_MODEL::CONVERSION_MAP{{0, 0}, {1, 4}}));
        EXPECT_EQ(model->conversion_maps().at(275).at(132), (TEST_PIN_MODEL::CONVERSION_MAP{{0, 0}, {1, 4}}));
        // Type 271 would also match these GPIOs, but 275 comes before it among the h-side
        // candidates and takes them, so the map exists and stays empty.
        EXPECT_TRUE(model->conversion_maps().at(271).at(132).empty());
        EXPECT_EQ(model->conversion_maps().at(132).at(476).size(), 8u);
    }
    std::filesystem::remove_all(folder);
}

// A die table that lacks an entry the GID maps hold stops the build with its family's text; a
// table that a build does not read (h-side tables without the flag, the leveling delay chain's
// for Zennock5) may lack it.
TEST(AsmioPinModelConversionMaps, MissingDieEntriesStopEachFamily)
{
    enum FAMILY
    {
        WOLMERK5,
        JEBRO5,
        // Uses the Jebro5 tables like JEBRO5 and differs only in the flag given to build(), so the
        // same incomplete h-side table is accepted in one case and fatal in the other.
        JEBRO5_H_SIDE,
        ZENNOCK5,
    };
    struct CASE
    {
        FAMILY family;
        const char* missing;
        const char* fatal;  // nullptr: builds
    };
    // The builders use several variable names for the index they look up, and the check text
    // repeats the name. The text therefore tells which step failed.
    const char* const new_index = "new_index != static_cast<DWORD>(-1)";
    const char* const gpio_index = "gpio_index != static_cast<DWORD>(-1)";
    const CASE cases[] = {
        {WOLMERK5, "gpio_to_ir_ioregdqs12_group_index", new_index},
        {WOLMERK5, "leveling_delay_chain_to_ir_lvl_top", new_index},
        {WOLMERK5, "dqs_to_gpio_reverse_index", gpio_index},
        {WOLMERK5, "dqs_to_ir_ioregdqs12_index", "ir_ioregdqs12_index != static_cast<DWORD>(-1)"},
        {WOLMERK5, "dqs_to_dqs_sub_index", "dqs_sub_index != static_cast<DWORD>(-1)"},
        {JEBRO5, "gpio_vref_to_group_index", gpio_index},
        {JEBRO5, "dqs_to_dev_io_index", gpio_index},
        {JEBRO5, "gpio_h_to_group_index", nullptr},
        {JEBRO5_H_SIDE, "gpio_h_to_group_index", gpio_index},
        {ZENNOCK5, "gpio_to_h_z5_group_index", gpio_index},
        {ZENNOCK5, "ir_ioregdqs16_to_dqs_index", gpio_index},
        {JEBRO5, "leveling_delay_chain_to_ir_lvl_top", new_index},
        {ZENNOCK5, "leveling_delay_chain_to_ir_lvl_top", nullptr},  // no leveling delay chain step
    };
    for (const CASE& k : cases)
    {
        SCOPED_TRACE(::testing::Message() << "family " << k.family << " without " << k.missing);
        COMPILE c;
        if (k.family == WOLMERK5)
            die_table_die(c, 8, wolmerk5_gpio_tables, wolmerk5_dqs_tables, k.missing);
        else if (k.family == ZENNOCK5)
        {
            die_table_die(c, 8, zennock5_gpio_tables, zennock5_dqs_tables, k.missing);
            zennock5_elements(c, false);
        }
        else
            die_table_die(c, 8, jebro5_gpio_tables, jebro5_dqs_tables, k.missing);
        const int base_family = k.family == WOLMERK5 ? 51 : 8;
        const bool soc_device = k.family == JEBRO5_H_SIDE;
        // The type that holds the reverse map: 468 for Zennock5, where it is the first plain
        // candidate, and 269 for the others. With 8 GPIOs it has two entries in each building row.
        const int module_type = k.family == ZENNOCK5 ? 468 : 269;
        if (k.fatal == nullptr)
            EXPECT_EQ(c.build(base_family, soc_device)->conversion_maps().at(module_type).at(132).size(), 2u);
        else
            EXPECT_FATAL_INTERNAL_ERROR_IN(c.build(base_family, soc_device), k.fatal, "ASMIO", MODEL_TEST_SOURCE);
    }
}

namespace
{

constexpr const char* PIN_MODEL_IO_STANDARD_SOURCE = "comp/asmio/pin_model/asmio_pin_model_io_standard.cpp";

DEV_IO_STANDARD_ENUM standard(int value) { return static_cast<DEV_IO_STANDARD_ENUM>(value); }

// The input-buffer groups: class, PCI switch control, LVDS input option, SSTL input option,
// and the standards of base families 8 and 51.
struct INPUT_BUFFER_GROUP
{
    // Only for the failure message; no check depends on it.
    char name;
    int inb_std;
    bool pci_switch_control;
    bool lvds_input_option;
    bool sstl_input_option;
    // Standards of the group for base family 8, with those for 51 in the next field. They differ
    // in places: 16 to 21 belong to group B for family 8 only, and 41 to group E for family 51
    // only. Within one family no standard is in two groups.
    std::set<int> jebro5;
    std::set<int> wolmerk5;
};

const std::vector<INPUT_BUFFER_GROUP>& input_buffer_groups()
{
    static const std::vector<INPUT_BUFFER_GROUP> groups = {
        {'A', 0, false, false, false, {4, 5, 6, 7, 10, 11}, {4, 6, 11}},
        {'B', 0, true, false, false, {16, 17, 18, 19, 20, 21}, {}},
        {'C', 1, false, false, false, {12, 13, 14}, {12, 13, 14}},
        {'D', 2, false, false, false, {28, 29}, {28, 29}},
        {'E', 2, false, false, true,
         {30, 31, 32, 33, 34, 35, 38, 45, 46, 49, 50, 52, 53, 54, 58, 60, 95, 97},
         {30, 31, 32, 33, 34, 35, 38, 41, 45, 46, 49, 50, 52, 53, 54, 58, 60, 95, 97}},
        {'F', 3, false, true, true,
         {55, 57, 63, 64, 65, 66, 70, 71, 72, 73, 75, 76, 77, 79, 80, 81, 82, 83, 84, 85, 86, 89},
         {55, 57, 63, 70, 71, 72, 73, 75, 76, 77, 79, 80, 81, 82, 83, 84, 85, 86, 89, 92}},
    };
    return groups;
}

}  // namespace

// Every standard value 0 .. 99 against the xSTL sets, the boundary-scan substitute and the
// input-buffer groups of both families; a standard outside a set or group must be refused.
TEST(AsmioPinModelIoStandards, TablesOverEveryStandard)
{
    const std::set<int> xstl = {28, 29, 30, 31, 45, 46, 49, 50, 52, 53, 70, 71, 72, 73, 75, 76, 79, 80, 81, 82};
    // Shares 70 to 73, 75, 76 and 79 to 82 with the first set. The values from 83 on are in this
    // set only, so a standard can pass one check and not the other.
    const std::set<int> diff_xstl = {70, 71, 72, 73, 75, 76, 79, 80, 81, 82, 83, 84, 85, 86, 89, 92};
    // The keys are the same twenty standards as in xstl. Each has a plain substitute from 11 to
    // 14, for example 28 and its differential partner 79 both give 11.
    const std::map<int, int> lvttl = {{28, 11}, {29, 11}, {79, 11}, {80, 11}, {30, 12}, {31, 12}, {49, 12},
                                      {50, 12}, {72, 12}, {73, 12}, {81, 12}, {82, 12}, {45, 13}, {46, 13},
                                      {70, 13}, {71, 13}, {52, 14}, {53, 14}, {75, 14}, {76, 14}};
    COMPILE c;
    std::unique_ptr<TEST_PIN_MODEL> model = c.build();
    for (int value = 0; value < 100; ++value)
    {
        SCOPED_TRACE(::testing::Message() << "standard " << value);
        // A fresh variable for each standard, because get_lvttl_io_standard takes it by reference
        // and overwrites it with the substitute.
        DEV_IO_STANDARD_ENUM io_standard = standard(value);
        EXPECT_EQ(model->check_for_xstl_standard(io_standard), xstl.count(value) != 0);
        EXPECT_EQ(model->check_for_diff_xstl_standard(io_standard), diff_xstl.count(value) != 0);
        EXPECT_EQ(io_standard, standard(value));  // the checks leave it alone
        if (auto plain = lvttl.find(value); plain != lvttl.end())
        {
            model->get_lvttl_io_standard(io_standard);
            EXPECT_EQ(io_standard, standard(plain->second));
        }
        else
        {
            EXPECT_FATAL_INTERNAL_ERROR_IN(model->get_lvttl_io_standard(io_standard),
                                           "UNKNOWN XSTL IOST FOR BOUNDARY SCAN", "ASMIO", PIN_MODEL_IO_STANDARD_SOURCE);
        }

        for (int family : {8, 51})
        {
            SCOPED_TRACE(::testing::Message() << "base family " << family);
            // The base family is a static member that the look-ups read at each call, so one model
            // can be questioned for both families without being rebuilt.
            ASM_MODEL::s_base_family = static_cast<DEV_FAMILY_ENUM>(family);
            const INPUT_BUFFER_GROUP* group = nullptr;
            for (const INPUT_BUFFER_GROUP& g : input_buffer_groups())
                if ((family == 8 ? g.jebro5 : g.wolmerk5).count(value) != 0)
                    group = &g;
            if (group == nullptr)
            {
                EXPECT_FATAL_INTERNAL_ERROR_IN(model->get_io_input_buffer_control_setting(standard(value)),
                                               "Unknown I/O Standard", "ASMIO", PIN_MODEL_IO_STANDARD_SOURCE);
                EXPECT_FATAL_INTERNAL_ERROR_IN(model->get_PCI_switch_control_setting(standard(value)),
                                               "Unknown I/O Standard", "ASMIO", PIN_MODEL_IO_STANDARD_SOURCE);
                // Block type 7 has no input option of either sort. An unknown standard must be
                // refused all the same, so the standard is checked regardless of the block type.
                EXPECT_FATAL_INTERNAL_ERROR_IN(model->get_LVDS_SSTL_input_option_setting(standard(value), block(7)),
                                               "Unknown I/O Standard", "ASMIO", PIN_MODEL_IO_STANDARD_SOURCE);
                continue;
            }
            SCOPED_TRACE(::testing::Message() << "group " << group->name);
            EXPECT_EQ(model->get_io_input_buffer_control_setting(standard(value)), group->inb_std);
            EXPECT_EQ(model->get_PCI_switch_control_setting(standard(value)), group->pci_switch_control);
            // The block type selects the question: 132 asks for the SSTL option and 180 for the
            // LVDS one. Group E has only the first, group F has both.
            EXPECT_EQ(model->get_LVDS_SSTL_input_option_setting(standard(value), block(132)),
                      group->sstl_input_option);
            EXPECT_EQ(model->get_LVDS_SSTL_input_option_setting(standard(value), block(180)),
                      group->lvds_input_option);
            // The neighbours of 132 and 180, and 0. The answer is false there even for group F,
            // which has both options.
            for (int other : {0, 131, 133, 179, 181})
                EXPECT_FALSE(model->get_LVDS_SSTL_input_option_setting(standard(value), block(other)));
        }
    }
    for (int family : {0, 7, 14, 47, 52})
    {
        SCOPED_TRACE(::testing::Message() << "base family " << family);
        ASM_MODEL::s_base_family = static_cast<DEV_FAMILY_ENUM>(family);
        // Standards 4, 16 and 55 are known to family 8, so the failure is due to the family and
        // not to the standard.
        EXPECT_FATAL_INTERNAL_ERROR_IN(model->get_io_input_buffer_control_setting(standard(4)),
                                       "unknown family get_input_buffer_cff_sttings", "ASMIO", PIN_MODEL_IO_STANDARD_SOURCE);
        EXPECT_FATAL_INTERNAL_ERROR_IN(model->get_PCI_switch_control_setting(standard(16)),
                                       "unknown family get_input_buffer_cff_sttings", "ASMIO", PIN_MODEL_IO_STANDARD_SOURCE);
        EXPECT_FATAL_INTERNAL_ERROR_IN(model->get_LVDS_SSTL_input_option_setting(standard(55), block(180)),
                                       "unknown family get_input_buffer_cff_sttings", "ASMIO", PIN_MODEL_IO_STANDARD_SOURCE);
    }
}

// A differential input falls back to its single-ended standard only while the input buffer's
// complementary input (port 11) is unused; a pad that drives no input buffer keeps its standard.
TEST(AsmioPinModelIoStandards, SingleEndedFallbackOfADifferentialInput)
{
    COMPILE c;
    std::unique_ptr<TEST_PIN_MODEL> model = c.build();
    const auto to_ibuf = static_cast<DB_OUTPUT_PORT_TYPE>(116);
    const auto complementary = static_cast<DB_INPUT_PORT_TYPE>(11);
    // The number matters little, because the loop over the atoms removes the pad and input-buffer
    // kinds that the type may bring along. Each case then adds back only the kinds it needs.
    const auto atom_type = static_cast<CDB_ATOM_TYPE>(1);
    enum WIRING
    {
        NO_OUTPUT,           // the pad has no output towards an input buffer
        OUTPUT_UNCONNECTED,  // it has one, driving nothing
        NO_COMPLEMENT,       // the input buffer has no complementary input
        COMPLEMENT_UNUSED,   // it has one, undriven
        COMPLEMENT_USED,     // it is driven
        NOT_AN_IBUF,         // the pad drives an atom that is no input buffer
        NOT_A_PAD,           // the atom asked about is no pad
    };
    struct CASE
    {
        WIRING wiring;
        int from;
        int to;             // -1: fatal
        const char* fatal;  // when to is -1
    };
    // Once the complementary input is driven, the standard is not looked at, so even 4 passes.
    // With that input unused, 79 becomes 28 and 70 becomes 45, while 62, 64 and 65 stay as they
    // are. For 55, 85 and 28 there is no single-ended counterpart and the model stops.
    const CASE cases[] = {
        {NO_OUTPUT, 55, 55, nullptr},
        {OUTPUT_UNCONNECTED, 79, 79, nullptr},
        {COMPLEMENT_USED, 79, 79, nullptr},
        {COMPLEMENT_USED, 4, 4, nullptr},
        {COMPLEMENT_UNUSED, 79, 28, nullptr},
        {NO_COMPLEMENT, 79, 28, nullptr},
        {NO_COMPLEMENT, 70, 45, nullptr},
        {NO_COMPLEMENT, 76, 53, nullptr},
        {NO_COMPLEMENT, 82, 31, nullptr},
        {NO_COMPLEMENT, 83, 32, nullptr},
        {NO_COMPLEMENT, 84, 33, nullptr},
        {NO_COMPLEMENT, 62, 62, nullptr},
        {NO_COMPLEMENT, 64, 64, nullptr},
        {COMPLEMENT_UNUSED, 65, 65, nullptr},
        {COMPLEMENT_UNUSED, 55, -1, "UNKNOWN DIFFERENTIAL IOST WITH SINGLE ENDED INPUT BUFFER"},
        {NO_COMPLEMENT, 85, -1, "UNKNOWN DIFFERENTIAL IOST WITH SINGLE ENDED INPUT BUFFER"},
        {NO_COMPLEMENT, 28, -1, "UNKNOWN DIFFERENTIAL IOST WITH SINGLE ENDED INPUT BUFFER"},
        {NOT_AN_IBUF, 79, -1, "io_ibuf->is_io_ibuf()"},
        {NOT_A_PAD, 79, -1, "io_pad->is_io_pad()"},
    };
    for (const CASE& k : cases)
    {
        SCOPED_TRACE(::testing::Message() << "wiring " << k.wiring << " standard " << k.from);
        CDB_TEST_NETLIST_BUILDER netlist(static_cast<DEV_FAMILY_ENUM>(14));
        CDB_ATOM_NODE* pad = netlist.add_atom(atom_type, "pad");
        CDB_ATOM_NODE* ibuf = netlist.add_atom(atom_type, "ibuf");
        CDB_ATOM_NODE* driver = netlist.add_atom(atom_type, "driver");
        for (CDB_ATOM_NODE* atom : {pad, ibuf, driver})
        {
            CDB_TEST_NETLIST_BUILDER::remove_kind(atom, CDB_ATOM_KIND_IO_PAD);
            CDB_TEST_NETLIST_BUILDER::remove_kind(atom, CDB_ATOM_KIND_IO_IBUF);
        }
        if (k.wiring != NOT_A_PAD)
            CDB_TEST_NETLIST_BUILDER::add_kind(pad, CDB_ATOM_KIND_IO_PAD);
        if (k.wiring != NOT_AN_IBUF)
            CDB_TEST_NETLIST_BUILDER::add_kind(ibuf, CDB_ATOM_KIND_IO_IBUF);
        // An output without a fanout and no output at all are separate cases: in both there is no
        // input buffer to examine, and the standard has to stay.
        if (k.wiring == OUTPUT_UNCONNECTED)
            CDB_TEST_NETLIST_BUILDER::add_oterm(pad, to_ibuf);
        else if (k.wiring != NO_OUTPUT)
            CDB_TEST_NETLIST_BUILDER::connect(pad, to_ibuf, ibuf, static_cast<DB_INPUT_PORT_TYPE>(0));
        // Adds the input without a driver. It must count as unused, just like an input that is not
        // there, so 79 becomes 28 in both cases.
        if (k.wiring == COMPLEMENT_UNUSED)
            CDB_TEST_NETLIST_BUILDER::add_iterm(ibuf, complementary);
        if (k.wiring == COMPLEMENT_USED)
            CDB_TEST_NETLIST_BUILDER::connect(driver, static_cast<DB_OUTPUT_PORT_TYPE>(0), ibuf, complementary);

        // Passed by reference and rewritten in place. In the rows where nothing may change, the
        // expected value equals the starting one.
        DEV_IO_STANDARD_ENUM io_standard = standard(k.from);
        if (k.to == -1)
        {
            EXPECT_FATAL_INTERNAL_ERROR_IN(model->get_correct_io_standard(pad, io_standard), k.fatal, "ASMIO",
                                           PIN_MODEL_IO_STANDARD_SOURCE);
        }
        else
        {
            model->get_correct_io_standard(pad, io_standard);
            EXPECT_EQ(io_standard, standard(k.to));
        }
    }
}

namespace
{

// A folder of its own for the files a test writes beside its project; removed with it.
class PROJECT_FOLDER
{
public:
    PROJECT_FOLDER()
    {
        // If the folder cannot be created, m_path stays empty. A constructor cannot use ASSERT, so
        // each test checks path() before it goes on.
        char folder_template[] = "/tmp/asmio_dump_XXXXXX";
        if (mkdtemp(folder_template) != nullptr)
            m_path = folder_template;
    }
    ~PROJECT_FOLDER()
    {
        if (!m_path.empty())
            std::filesystem::remove_all(m_path);
    }
    // Two objects with the same path would both delete the folder, and the first to go would take
    // it away from the other.
    PROJECT_FOLDER(const PROJECT_FOLDER&) = delete;
    PROJECT_FOLDER& operator=(const PROJECT_FOLDER&) = delete;

    const std::string& path() const { return m_path; }
    // Lists the top level only, and the order of the names is not defined. The tests therefore
    // expect a single name and look into subfolders separately.
    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_path))
            names.push_back(entry.path().filename().string());
        return names;
    }

private:
    std::string m_path;
};

// The dump switches and the pinned clock, put back at the end of a test.
class DUMP_SETTINGS
{
public:
    explicit DUMP_SETTINGS(bool dump_model, bool dump_conversion_maps = false)
    {
        // These are process-wide settings. An object of this class has to be alive when
        // process_end_of_phase runs, and the destructor takes the overrides back even if an ASSERT
        // leaves the test early.
        cfg_set_on("asmio_dump_model", dump_model);
        cfg_set_on("asmio_dump_conversion_maps", dump_conversion_maps);
        // The dump prints the time of its creation, so without a fixed clock its text could not be
        // compared exactly.
        gen_test_set_current_time(1700000000);  // Tue Nov 14 22:13:20 2023 UTC
    }
    ~DUMP_SETTINGS()
    {
        cfg_test_clear_override("asmio_dump_model");
        cfg_test_clear_override("asmio_dump_conversion_maps");
        gen_test_reset();
    }
    DUMP_SETTINGS(const DUMP_SETTINGS&) = delete;
    DUMP_SETTINGS& operator=(const DUMP_SETTINGS&) = delete;
};

}  // namespace

// A small base-family-14 model: pads with and without usage and pad atom, flag 26, two DQS
// groups of which the second has clock profiles, and the conversion listing under its switch.
TEST(AsmioPinModelDump, ExactTextBesideTheProject)
{
    PROJECT_FOLDER folder;
    ASSERT_FALSE(folder.path().empty());
    for (bool with_conversion_maps : {false, true})
    {
        SCOPED_TRACE(::testing::Message() << "conversion maps " << with_conversion_maps);
        DUMP_SETTINGS settings(true, with_conversion_maps);
        COMPILE c;
        c.m_chip.chip_name = "top";
        c.device().set_basic_string(static_cast<DEV_BASIC_INFO_STRING_DATA_ENUM>(3), "TV5A12");
        // The order makes pads and indexes disagree: pad 0 at location 100 has index 1 and pad 1
        // at 101 has index 0. The listing goes by pad and prints both numbers.
        c.gid_map(5, {101, 100, 102});
        c.gid_map(52, {300, 301});
        c.pad(0, 100, true);
        c.pad(1, 101, true);
        c.pad(2, 102, false);
        c.project_path(FIO_PATH(folder.path() + "/top.qpf"));
        std::unique_ptr<TEST_PIN_MODEL> model = c.build();

        CDB_TEST_NETLIST_BUILDER netlist(static_cast<DEV_FAMILY_ENUM>(14));
        // The pad is named by its preferred (named) output, in the short form of its path.
        CDB_ATOM_NODE* named = netlist.add_atom(static_cast<CDB_ATOM_TYPE>(1), "top|core:u0|data_in~pad");
        // The first output has no name and the second one has. The pad line must show the name of
        // the second, shortened from "top|core:u0|data_in" to "top|u0|data_in".
        CDB_TEST_NETLIST_BUILDER::add_oterm(named, static_cast<DB_OUTPUT_PORT_TYPE>(116));
        CDB_TEST_NETLIST_BUILDER::add_oterm(named, static_cast<DB_OUTPUT_PORT_TYPE>(116), 1)
            ->set_instance_name(HDB_INSTANCE_NAME("top|core:u0|data_in"));
        // Has no output to take a name from, so the line of pad 2 ends after the usage although a
        // pad atom is recorded.
        CDB_ATOM_NODE* without_output = netlist.add_atom(static_cast<CDB_ATOM_TYPE>(1), "top|unnamed");
        model->m_index_to_atom[5][0].set(PIN_MODEL::ASMIO_PAD);
        model->m_index_to_atom[5][0].set(PIN_MODEL::ASMIO_IBUF);
        model->m_index_to_atom[5][0].set(PIN_MODEL::ASMIO_CLK_PHASE_SELECT);
        // Indexing alone creates the entry. Pad 2 is printed with an empty usage list because of
        // it, whereas pad 0 at index 1 has no entry and is printed without any usage.
        model->m_index_to_atom[5][2];  // a mask without flags
        model->m_index_to_pad[5][0] = named;
        model->m_index_to_pad[5][2] = without_output;
        TEST_PIN_MODEL::ASMIO_OUTPUT_PHASE_ALIGNMENT_CLOCK_USAGE dqs_clock;
        dqs_clock.phase_setting = 3;
        dqs_clock.locked = true;
        TEST_PIN_MODEL::ASMIO_OUTPUT_PHASE_ALIGNMENT_CLOCK_USAGE dq_clock;
        dq_clock.use_primary_clock = false;
        // The dump has no name for this value and prints it as a number in parentheses. The
        // default value of the other profile is printed by name.
        dq_clock.invert_phase = 4;
        // Both profiles are filed for group 1, which gives a DQS row followed by a DQ row. Group 0
        // has none and gets no row.
        model->m_opa_dqs_clock_usage[1] = dqs_clock;
        model->m_opa_dq_clock_usage[1] = dq_clock;
        // Written straight into the cache, since the test needs only something to list. The maps
        // are printed in the second pass alone, when their own switch is on.
        model->m_conversion_map_cache[132][52] = TEST_PIN_MODEL::CONVERSION_MAP{{0, 1}, {2, 0}};
        model->m_conversion_map_cache[132][62] = TEST_PIN_MODEL::CONVERSION_MAP{{1, 7}};

        ASMDB_SETTING_STREAMS streams;
        model->process_end_of_phase(streams);
        std::string expected = "-- Assembler IO modeling debug information\n"
                               "-- Device: TV5A12\n"
                               "-- Design Name: top\n"
                               "-- Generated on: Tue Nov 14 22:13:20 2023\n"
                               "-- " +
                               ver_get_full_version(true) + "\n\n\n"
                               "Unused pins reserved mode: as input-tristated\n"
                               "Unused pin mode: INPUT\n"
                               "Unbonded pin mode: OUTPUT\n"
                               "\n\n"
                               "listing I/Os...\n\n"
                               "Block Type: BLOCK_HIO\n\n"
                               "\tPad 0, Index 1\n"
                               "\tPad 1, Index 0, Usage={ PAD IBUF CLK_PHASE_SELECT } -- top|u0|data_in\n"
                               "\tPad 2, Index 2, Usage={ }\n"
                               "\n"
                               "\n\n"
                               "listing OUTPUT_PHASE_ALIGNMENT clock usage...\n"
                               "USE_PRIMARY_CLOCK USE_PHASECTRL_CLOCK USE_PHASECTRLIN LOCKED LOCKED_TO_DQS_CLOCK"
                               " USE_DELAYED_CLOCK PHASE_SETTING PHASE_SETTING_FOR_DELAYED_CLOCK INVERT_PHASE\n"
                               "\n\n\n"
                               "\t1: DQS_CLK\t1\t0\t0\t1\t0\t0\t3\t2\tCDB_ATOM_CYCLE_DELAY_MODE_VALUE_FALSE\n"
                               "\t1: DQ_CLK\t0\t0\t0\t0\t0\t0\t0\t2\tCDB_ATOM_CYCLE_DELAY_MODE_ENUM(4)\n";
        if (with_conversion_maps)
            expected += "\n\n"
                        "listing I/O conversion maps...\n\n\n\n"
                        "\tconverting from BLOCK_132 to BLOCK_52\n\n"
                        "\t\t0\t1\n"
                        "\t\t2\t0\n"
                        "\n"
                        "\tconverting from BLOCK_132 to BLOCK_62\n\n"
                        "\t\t1\t7\n"
                        "\n";
        EXPECT_EQ(file_text(folder.path() + "/top_asmio_model.txt"), expected);

        // print indents every line but the blank separators by the given count of tabs.
        std::ostringstream indented;
        model->print(indented, 1);
        // Searching backwards from position 0 can only match at the start, so this asks whether
        // the text begins with one tab and the title.
        EXPECT_EQ(indented.str().rfind("\t-- Assembler IO modeling debug information\n", 0), 0u);
        EXPECT_NE(indented.str().find("\n\t\tPad 0, Index 1\n"), std::string::npos);

        // Without output-phase-alignment atoms the clock-profile section is left out whole.
        model->m_opa_dqs_clock_usage.clear();
        model->m_opa_dq_clock_usage.clear();
        // Cuts the clock section out of the expected text, from the two line breaks before its
        // heading to the end of the DQ row. That row ends in "(4)" and a line break, which are the
        // 4 characters added.
        const std::size_t clocks = expected.find("\n\nlisting OUTPUT_PHASE_ALIGNMENT");
        const std::size_t clocks_end = expected.find("(4)\n", clocks) + 4;
        std::ostringstream without_clocks;
        model->print(without_clocks, 0);
        EXPECT_EQ(without_clocks.str(), expected.substr(0, clocks) + expected.substr(clocks_end));
    }
}

// The dump lands in the project folder under the chip's name or nowhere: not with the switch
// off, not without a project, not for a chip name that would leave the folder, and a folder
// that cannot be written to only gives a trace.
TEST(AsmioPinModelDump, WritesNothingOutsideTheProjectFolder)
{
    PROJECT_FOLDER folder;
    ASSERT_FALSE(folder.path().empty());
    // The project sits one level below the watched folder, so a name such as "../top" would put
    // its file where files() can see it.
    const std::string inner = folder.path() + "/project";
    std::filesystem::create_directory(inner);
    struct CASE
    {
        const char* what;
        bool dump_model;
        // A std::string, because one of the names contains a nul character. As a C string it would
        // end after "top" and look harmless.
        std::string chip_name;
        std::string project;  // relative to the folder; empty: no project path
        const char* trace;    // the debug trace expected, nullptr: none
    };
    const CASE cases[] = {
        {"switch off", false, "top", "project/top.qpf", nullptr},
        {"no project", true, "top", "", "no project folder"},
        {"slash", true, "../top", "project/top.qpf", "no usable file name"},
        {"nested slash", true, "a/b", "project/top.qpf", "no usable file name"},
        {"nul", true, std::string("top\0/x", 6), "project/top.qpf", "no usable file name"},
        {"missing folder", true, "top", "gone/top.qpf", "Cannot write"},
    };
    for (const CASE& k : cases)
    {
        SCOPED_TRACE(k.what);
        DUMP_SETTINGS settings(k.dump_model);
        COMPILE c;
        c.m_chip.chip_name = k.chip_name;
        c.gid_map(5, {100});
        c.pad(0, 100, true);
        // An empty entry means that no project path is set at all, which has a trace text of its
        // own.
        if (!k.project.empty())
            c.project_path(FIO_PATH(folder.path() + "/" + k.project));
        std::unique_ptr<TEST_PIN_MODEL> model = c.build();
        // Construction may leave messages too. Clearing them here means that only those from the
        // end of the phase are compared.
        msg_test_clear_messages();
        ASMDB_SETTING_STREAMS streams;
        model->process_end_of_phase(streams);

        std::vector<std::string> names = folder.files();
        // Checks both levels: the outer folder still has the project folder as its only entry, and
        // the project folder is empty. The row with the missing folder also shows that it is not
        // created.
        EXPECT_EQ(names, std::vector<std::string>{"project"});
        EXPECT_TRUE(std::filesystem::is_empty(inner));
        std::string traces;
        for (const MSG_TEST_RECORD& r : msg_test_get_messages())
            if (r.kind == MSG_TEST_DEBUG && r.name == "ASMIO")
                traces += r.text;
        // With the switch off there must be no trace either, so the whole text is compared and not
        // searched.
        if (k.trace == nullptr)
            EXPECT_EQ(traces, "");
        else
            EXPECT_NE(traces.find(k.trace), std::string::npos) << traces;
    }
}

// Zennock5 (user family 18): the CPU_CORE element turns on the h-side tables, their IR_IOREGDQS16
// blocks and the flag's module candidates.
TEST(AsmioPinModelConversionMaps, Zennock5WithAndWithoutCpuCore)
{
    PROJECT_FOLDER folder;
    ASSERT_FALSE(folder.path().empty());
    for (bool cpu_core : {false, true})
    {
        SCOPED_TRACE(::testing::Message() << "CPU_CORE " << cpu_core);
        COMPILE c;
        die_table_die(c, 8, zennock5_gpio_tables, zennock5_dqs_tables);
        zennock5_elements(c, cpu_core);
        c.project_path(FIO_PATH(folder.path() + "/top.qpf"));
        // No h-side argument is passed in either round. The difference between the two comes only
        // from the elements that zennock5_elements has added.
        std::unique_ptr<TEST_PIN_MODEL> model = c.build(8);
        const MAPS& maps = model->conversion_maps();
        // GPIO i lies in module i / 4, so GPIOs 0 to 3 give 0 and 4 to 7 give 1. The reverse map
        // keeps only the GPIO at position 0 of each module, 0 and 4.
        const TEST_PIN_MODEL::CONVERSION_MAP modules = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 1}, {7, 1}};
        const TEST_PIN_MODEL::CONVERSION_MAP first_gpios = {{0, 0}, {1, 4}};
        EXPECT_EQ(maps.at(472).at(52), (TEST_PIN_MODEL::CONVERSION_MAP{{0, 0}}));
        EXPECT_EQ(maps.at(474).at(52), (TEST_PIN_MODEL::CONVERSION_MAP{{0, 0}}));
        EXPECT_EQ(maps.at(132).at(468), modules);
        EXPECT_EQ(maps.at(468).at(132), first_gpios);  // the first plain candidate wins
        // Type 470 would match the same GPIOs, but 468 comes first and the search among the plain
        // candidates ends there.
        EXPECT_TRUE(maps.at(470).at(132).empty());
        if (cpu_core)
        {
            EXPECT_EQ(maps.at(476).at(52), (TEST_PIN_MODEL::CONVERSION_MAP{{0, 0}}));
            EXPECT_EQ(maps.at(52).at(476), (TEST_PIN_MODEL::CONVERSION_MAP{{0, 0}}));
            EXPECT_EQ(maps.at(132).at(476), modules);
            EXPECT_EQ(maps.at(271).at(132), first_gpios);  // the first flag candidate beside it
            EXPECT_TRUE(maps.at(269).at(132).empty());
            EXPECT_TRUE(maps.at(275).at(132).empty());
            // With the h-side on, each position-0 GPIO writes two lines, one for its plain module
            // and one for its h-side module. Without it there is one line for each.
            EXPECT_EQ(file_text(folder.path() + "/z5_pin_model_dump.txt"),
                      "io_4iomodule_z5_index: 0gpio_index: 0\nio_4iomodule_h_index: 0gpio_index: 0\n"
                      "io_4iomodule_z5_index: 1gpio_index: 4\nio_4iomodule_h_index: 1gpio_index: 4\n");
        }
        else
        {
            // The h-side maps exist and stay empty; their IR_IOREGDQS16 blocks are not read.
            EXPECT_EQ(maps.count(476), 0u);
            EXPECT_TRUE(maps.at(52).at(476).empty());
            EXPECT_TRUE(maps.at(132).at(476).empty());
            EXPECT_TRUE(maps.at(132).at(271).empty());
            EXPECT_EQ(file_text(folder.path() + "/z5_pin_model_dump.txt"),
                      "io_4iomodule_z5_index: 0gpio_index: 0\nio_4iomodule_z5_index: 1gpio_index: 4\n");
        }
        // Removed between the rounds, so the second comparison can only see what its own build has
        // written.
        std::filesystem::remove(folder.path() + "/z5_pin_model_dump.txt");
    }
}

// A list file that cannot be written leaves nothing behind and only gives a trace; the maps are
// built all the same.
TEST(AsmioPinModelConversionMaps, ListFilesIntoAFolderThatCannotBeWritten)
{
    PROJECT_FOLDER folder;
    ASSERT_FALSE(folder.path().empty());
    // The stream is a temporary and is closed at the end of the statement, so the character is on
    // disk before the first build runs.
    std::ofstream(folder.path() + "/plain").put('x');
    for (bool zennock5 : {false, true})
    {
        // The first name makes the folder absent and the second makes it a plain file. Opening the
        // list fails in both cases, and neither may be created, replaced or changed.
        for (const std::string project_folder : {"gone", "plain"})  // missing; a plain file
        {
            SCOPED_TRACE(::testing::Message() << (zennock5 ? "Zennock5 " : "Jebro5 ") << project_folder);
            COMPILE c;
            if (zennock5)
            {
                die_table_die(c, 8, zennock5_gpio_tables, zennock5_dqs_tables);
                zennock5_elements(c, false);
            }
            else
                die_table_die(c, 8, jebro5_gpio_tables, jebro5_dqs_tables);
            c.project_path(FIO_PATH(folder.path() + "/" + project_folder + "/top.qpf"));
            // The list is written while the model is being built, so the messages have to be
            // cleared before build() and not after it.
            msg_test_clear_messages();
            std::unique_ptr<TEST_PIN_MODEL> model = c.build(8);
            EXPECT_EQ(model->conversion_maps().at(zennock5 ? 468 : 269).at(132),
                      (TEST_PIN_MODEL::CONVERSION_MAP{{0, 0}, {1, 4}}));
            std::vector<std::string> names = folder.files();
            // Also shows that the absent folder was not created and that no temporary file stayed
            // behind.
            EXPECT_EQ(names, std::vector<std::string>{"plain"});
            EXPECT_EQ(file_text(folder.path() + "/plain"), "x");
            std::string traces;
            for (const MSG_TEST_RECORD& r : msg_test_get_messages())
                if (r.kind == MSG_TEST_DEBUG && r.name == "ASMIO")
                    traces += r.text;
            const std::string list = zennock5 ? "z5_pin_model_dump.txt" : "j5_pin_model_dump.txt";
            // The trace has to name the full path of the list. Whatever follows the colon is left
            // out of the comparison.
            EXPECT_NE(traces.find("Cannot write " + folder.path() + "/" + project_folder + "/" + list + ": "),
                      std::string::npos)
                << traces;
        }
    }
}
