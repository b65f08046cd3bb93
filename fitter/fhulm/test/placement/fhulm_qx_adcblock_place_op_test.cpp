/*
 * Runs the ADC block placement op of a QX fit on a small in-memory device and netlist and checks
 * where each ADC atom lands. A setup value describes the blocks, design atoms, leftover dummies
 * and restricted names; the fixture turns it into process-wide test state and undoes that in its
 * destructor. A test therefore builds the fixture first, then the op on its env, and reads results
 * while the fixture is alive. Placements come back as y coordinates, which are enough to tell the
 * blocks of the placement cases apart.
 */
#include "fhulm_qx_adcblock_place_op.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cdb_atom_test.h"
#include "cfg_test.h"
#include "cga_interface.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "fitcc_placement_director.h"
#include "fmain_env.h"
#include "fsac_ops.h"
#include "halvardt_test.h"
#include "kelmarsk_test.h"
#include "msg_test.h"
#include "pemberlyn_test.h"

namespace {

constexpr int ADC_TEST_ATOM_TYPE = 489;

// One ADC site of the test device. The gid is what select_adcblock_gid() returns for it, y decides
// which ADC type it serves, and name is what the entries of the restricted string are compared
// with.
struct ADC_TEST_BLOCK
{
    unsigned gid;
    int y;
    const char* name;
};

struct ADC_TEST_SETUP
{
    // The defaults let a case give just the parts it needs: with blocks alone, the design has no
    // ADC atom, no leftover dummy and no restricted string.
    ADC_TEST_SETUP(std::vector<ADC_TEST_BLOCK> blocks_, std::vector<unsigned> design_types_ = {},
                   std::vector<unsigned> stale_dummy_types_ = {}, const char* restricted_ = nullptr)
        : blocks(std::move(blocks_)), design_types(std::move(design_types_)),
          stale_dummy_types(std::move(stale_dummy_types_)), restricted(restricted_)
    {
    }
    std::vector<ADC_TEST_BLOCK> blocks;
    std::vector<unsigned> design_types;       // one design ADC atom per entry
    std::vector<unsigned> stale_dummy_types;  // marked dummies from an earlier compile
    const char* restricted;                   // package string 2
};

// A QX design of one logic cell and the ADC atoms asked for, on a device whose ADC blocks sit
// at x 2, sub-location 0 and the given y, with the placement director of the fit.
class AdcblockPlaceFixture
{
public:
    explicit AdcblockPlaceFixture(const ADC_TEST_SETUP& setup) : m_netlist(DEV_FAMILY_QUILLSTOKE)
    {
        // The state set up below is process-wide, so resets come before anything is built.
        fmain_test_reset();
        cfg_test_clear_overrides();
        m_netlist.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, "top|logic");
        int index = 0;
        // The name suffix is the position in design_types, so {1, 2} gives top|adc0 of type 1 and
        // top|adc1 of type 2. The type is stored in uint setting 444, which DummyPortsAndSettings
        // reads back from a dummy.
        for (const unsigned type : setup.design_types) {
            CDB_ATOM_NODE* atom = m_netlist.add_atom(static_cast<CDB_ATOM_TYPE>(ADC_TEST_ATOM_TYPE),
                                                     "top|adc" + std::to_string(index++));
            CDB_TEST_NETLIST_BUILDER::set_uint_setting(atom, 444, type);
        }
        // A leftover carries the name the op gives its own dummy of that type, for type 1
        // top|~TORVANE_CREATED_ADC1~, and bool setting 634, the mark the op sets on its dummies.
        for (const unsigned type : setup.stale_dummy_types) {
            CDB_ATOM_NODE* atom = m_netlist.add_atom(static_cast<CDB_ATOM_TYPE>(ADC_TEST_ATOM_TYPE),
                                                     "top|~TORVANE_CREATED_ADC" + std::to_string(type) + "~");
            CDB_TEST_NETLIST_BUILDER::set_uint_setting(atom, 444, type);
            CDB_TEST_NETLIST_BUILDER::set_bool_setting(atom, 634, true);
        }

        DEV_TEST_DEVICE_BUILDER device;
        device.create_basic_info(DEV_FAMILY_QUILLSTOKE, static_cast<DEV_DEVICE_ENUM>(705), 1);
        device.create_pkg_info(static_cast<DEV_PKG_ENUM>(1));
        // Null leaves the package string unset, while "" sets it to an empty text. The
        // restricted-name test relies on that difference to cover an empty list.
        if (setup.restricted != nullptr)
            device.set_pkg_string(static_cast<DEV_PKG_STRING_DATA_ENUM>(2), setup.restricted);
        device.create_die_info();
        for (const ADC_TEST_BLOCK& block : setup.blocks)
            device.add_die_site(block.gid, DEV_ELEMENT_ADCBLOCK, block.name,
                                {{static_cast<DEV_LOCATION_ENUM>(13), 2},
                                 {static_cast<DEV_LOCATION_ENUM>(14), block.y},
                                 {static_cast<DEV_LOCATION_ENUM>(15), 0}});
        dmgr_test_set_current_device(device.build());

        cdb_test_set_facade(true, true, 0);
        CDB_TEST_FACADE answers;
        answers.family = DEV_FAMILY_QUILLSTOKE;
        answers.has_name_space = true;
        // The root matches the "top|" prefix expected in the names of inserted dummies.
        answers.name_space_root = "top";
        answers.name_space_source_id = 1;
        cdb_test_set_facade_answers(answers);

        m_env.set_family(DEV_FAMILY_QUILLSTOKE);
        m_env.set_netlist(m_netlist.get_netlist());
        m_env.set_facade(QCU_FACADE_UTIL::get_instance()->get_facade());
        // No object lives at this address, so it may be passed on and compared but not read
        // through.
        m_env.set_chip_db_entry(reinterpret_cast<CDB_CHIP_DB_ENTRY*>(0x4000));
        m_env.device().set_element_of_type(static_cast<CDB_ATOM_TYPE>(ADC_TEST_ATOM_TYPE), DEV_ELEMENT_ADCBLOCK);
        // The director and the ground-cell manager are both built from the env returned here, so
        // they have to follow the install, and the install follows the family, netlist, facade and
        // element mapping.
        env = m_env.install();
        FITCC_PLACEMENT_DIRECTOR::create_director(env);
        m_gnd = std::make_unique<FSAC_GND_LCELL_MANAGER>(env);
        // FMAIN_ENV gets a raw pointer while m_gnd keeps the ownership, so the pointer has to be
        // cleared before the manager is freed.
        FMAIN_ENV::set_fmain_gnd_lcell_manager(m_gnd.get());
        // Capture starts last, so messages posted during setup do not show up in posted_errors().
        msg_test_start_capture();
        msg_test_set_debug_level(2);
    }

    // Teardown clears the ground-cell pointer before freeing its manager, and drops manager and
    // director while the env still exists: m_env and m_netlist are destroyed after this body has
    // run.
    ~AdcblockPlaceFixture()
    {
        msg_test_set_debug_level(0);
        msg_test_stop_capture();
        FMAIN_ENV::set_fmain_gnd_lcell_manager(nullptr);
        m_gnd.reset();
        FITCC_PLACEMENT_DIRECTOR::destroy_director();
        cdb_test_reset();
        dmgr_test_reset();
        cfg_test_clear_overrides();
    }

    // (name, y of the block it was placed on or -1) of every ADC atom, in id order.
    std::vector<std::pair<std::string, int>> adc_atoms() const
    {
        std::vector<std::pair<std::string, int>> atoms;
        const CDB_ATOM_NETLIST* netlist = m_netlist.get_netlist();
        // Op placements are looked up under this constraint source. An atom with no locked
        // location there is reported as -1, which the failing cases expect.
        const FMAIN_CONSTRAINT_SOURCE source(16);
        for (auto it = netlist->begin_node_list(); it != netlist->end_node_list(); ++it) {
            if (!(*it)->is_adcblock())
                continue;
            const FMAIN_LOCKED_CONSTRAINT* locked =
                FITCC_PLACEMENT_DIRECTOR::get_director()->get_location_constraint((*it)->get_id())->get_locked_constraint(
                    source);
            atoms.push_back({(*it)->get_string_hpath(), locked != nullptr ? locked->get_y() : -1});
        }
        return atoms;
    }

    static std::vector<std::string> posted_errors()
    {
        // Each entry is the id, a space and the full text, such as "16299 Cannot find location to
        // place node top|adc0", so the cases pin the wording as well as the id.
        std::vector<std::string> errors;
        for (const MSG_TEST_RECORD& record : msg_test_get_messages())
            if (record.kind == MSG_TEST_ERROR)
                errors.push_back(std::to_string(record.id) + " " + record.text);
        return errors;
    }

    // Obtained from m_env, so an op built on it must not outlive the fixture.
    FITCC_ENV* env = nullptr;

private:
    // m_env is given the netlist of m_netlist, so m_netlist is declared first and destroyed last.
    CDB_TEST_NETLIST_BUILDER m_netlist;
    FITCC_TEST_ENV_BUILDER m_env;
    std::unique_ptr<FSAC_GND_LCELL_MANAGER> m_gnd;
};

const std::vector<ADC_TEST_BLOCK> ADC_TEST_ONE_BLOCK = {{4, 3, "ADC_A"}};
// ADC_B has the higher y, so type 1 belongs on y 8 and type 2 on y 3.
const std::vector<ADC_TEST_BLOCK> ADC_TEST_TWO_BLOCKS = {{4, 3, "ADC_A"}, {9, 8, "ADC_B"}};

TEST(QxAdcblockPlaceOp, PlacesDesignAtomsAndDummies)
{
    using ATOMS = std::vector<std::pair<std::string, int>>;
    struct CASE
    {
        const char* name;
        ADC_TEST_SETUP setup;
        ATOMS atoms;
        std::vector<std::string> errors;
        bool result;
    };
    // With two blocks, type 1 takes y 8 and type 2 takes y 3, and a type the design lacks is
    // filled by a dummy. A single block is the choice for both types, so the second atom collides
    // and stays at -1. A restricted ADC_B stops a type 1 design atom, yet a type 1 dummy still
    // lands there. The failing cases expect no dummy in the netlist.
    const std::vector<CASE> cases = {
        {"one block, types 1 and 2",
         {ADC_TEST_ONE_BLOCK, {1, 2}},
         {{"top|adc0", 3}, {"top|adc1", -1}},
         {"16300 Found multiple \"first\" ADCBLOCKs in the design instead of one!"},
         false},
        {"two blocks, type 2 only",
         {ADC_TEST_TWO_BLOCKS, {2}},
         {{"top|adc0", 3}, {"top|~TORVANE_CREATED_ADC1~", 8}},
         {},
         true},
        {"two blocks, no atom",
         {ADC_TEST_TWO_BLOCKS, {}},
         {{"top|~TORVANE_CREATED_ADC1~", 8}, {"top|~TORVANE_CREATED_ADC2~", 3}},
         {},
         true},
        {"stale dummy beside a design atom of its type",
         {ADC_TEST_TWO_BLOCKS, {1}, {1}},
         {{"top|adc0", 8}, {"top|~TORVANE_CREATED_ADC2~", 3}},
         {},
         true},
        {"restricted location, design atom",
         {ADC_TEST_TWO_BLOCKS, {1}, {}, "ADC_X,ADC_B"},
         {{"top|adc0", -1}},
         {"16299 Cannot find location to place node top|adc0"},
         false},
        {"restricted location, dummy",
         {ADC_TEST_TWO_BLOCKS, {}, {}, "ADC_B"},
         {{"top|~TORVANE_CREATED_ADC1~", 8}, {"top|~TORVANE_CREATED_ADC2~", 3}},
         {},
         true},
        {"ADC type 3",
         {ADC_TEST_TWO_BLOCKS, {3}},
         {{"top|adc0", -1}},
         {"16299 Cannot find location to place node top|adc0"},
         false},
        {"device without blocks",
         {{}, {1}},
         {{"top|adc0", -1}},
         {"16299 Cannot find location to place node top|adc0"},
         false},
    };
    // work() changes the netlist, so each case gets a fresh fixture. The op is declared after it
    // and is therefore destroyed first.
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        AdcblockPlaceFixture fit(c.setup);
        FHULM_QX_ADCBLOCK_PLACE_OP op(fit.env);
        EXPECT_EQ(op.work(), c.result);
        EXPECT_EQ(fit.adc_atoms(), c.atoms);
        EXPECT_EQ(AdcblockPlaceFixture::posted_errors(), c.errors);
    }
}

TEST(QxAdcblockPlaceOp, DummyPortsAndSettings)
{
    AdcblockPlaceFixture fit{ADC_TEST_SETUP(ADC_TEST_TWO_BLOCKS)};
    FHULM_QX_ADCBLOCK_PLACE_OP op(fit.env);
    // Called directly, without work(), so the atom is checked as it is right after insertion.
    CDB_ATOM_NODE* dummy = op.insert_dummy_adcblock_atom(2);
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(dummy->get_string_hpath(), "top|~TORVANE_CREATED_ADC2~");
    EXPECT_TRUE(dummy->get_instance_name().get_name_flags().test_flag(0x4000 | 0x2000000));
    std::vector<std::string> inputs;
    for (const auto& iterm : dummy->get_iterms()) {
        const CDB_ATOM_OTERM* source = iterm->get_source();
        // Builds texts such as "3626/0 ~GND". The vcc test comes first, so an input tied high
        // prints " vcc" whatever its source is.
        inputs.push_back(std::to_string(iterm->get_port_type()) + "/" + std::to_string(iterm->get_literal_index()) +
                         (iterm->is_vcc() ? " vcc" : source != nullptr ? " " + source->get_my_node()->get_string_hpath()
                                                                        : " open"));
    }
    // The comparison fixes the order of the inputs too. Port 3625 is the one input tied high; the
    // other seven go to the ground cell.
    EXPECT_EQ(inputs, (std::vector<std::string>{"3626/0 ~GND", "3626/1 ~GND", "3626/2 ~GND", "3626/3 ~GND",
                                                "3626/4 ~GND", "3624/0 ~GND", "3625/0 vcc", "3623/0 ~GND"}));
    const CDB_ATOM_OTERM* output = dummy->get_output_term_by_type(static_cast<DB_OUTPUT_PORT_TYPE>(4800));
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->get_string_hpath(), dummy->get_string_hpath());
    // The start values differ from the expected 1, 2 and true, so a read that left them untouched
    // would fail the checks below.
    unsigned mode = 0, type = 0;
    bool mark = false;
    EXPECT_TRUE(cga_current_interface()->get_uint_data(dummy, static_cast<CGA_UINT_DATA_ENUM>(443), &mode));
    EXPECT_TRUE(cga_current_interface()->get_uint_data(dummy, static_cast<CGA_UINT_DATA_ENUM>(444), &type));
    EXPECT_TRUE(cga_current_interface()->get_bool_data(dummy, static_cast<CGA_BOOL_DATA_ENUM>(634), &mark));
    EXPECT_EQ(mode, 1u);
    EXPECT_EQ(type, 2u);
    EXPECT_TRUE(mark);
}

TEST(QxAdcblockPlaceOp, SelectsByYAndMatchesWholeRestrictedEntries)
{
    {
        // Type 1 takes the highest y and type 2 the lowest: among 5, 5, 7 and 1 that is gid 12 (y
        // 7) and gid 15 (y 1).
        AdcblockPlaceFixture fit(ADC_TEST_SETUP({{4, 5, "ADC_A"}, {9, 5, "ADC_B"}, {12, 7, "ADC_C"}, {15, 1, "ADC_D"}}));
        FHULM_QX_ADCBLOCK_PLACE_OP op(fit.env);
        EXPECT_EQ(op.select_adcblock_gid(1), 12);
        EXPECT_EQ(op.select_adcblock_gid(2), 15);
    }
    {
        // With equal y values both types settle on gid 4, so a later block must be strictly higher
        // or lower to replace it.
        AdcblockPlaceFixture fit(ADC_TEST_SETUP({{4, 5, "ADC_A"}, {9, 5, "ADC_B"}}));
        FHULM_QX_ADCBLOCK_PLACE_OP op(fit.env);
        EXPECT_EQ(op.select_adcblock_gid(1), 4);
        EXPECT_EQ(op.select_adcblock_gid(2), 4);
    }
    // Gid 9 is ADC_B. An entry counts when it equals the whole name with the same case, so
    // "ADC_BX,ADC" does not match although one entry extends the name and the other is a prefix of
    // it. Empty entries around commas match nothing and do not hide a real one.
    const std::vector<std::pair<const char*, bool>> restricted = {
        {"ADC_B", true}, {"ADC_A,ADC_B", true}, {",ADC_B,", true}, {"ADC_BX,ADC", false},
        {"adc_b", false}, {"", false}, {",,", false},
    };
    for (const auto& [text, expected] : restricted) {
        SCOPED_TRACE(text);
        AdcblockPlaceFixture fit(ADC_TEST_SETUP(ADC_TEST_TWO_BLOCKS, {}, {}, text));
        FHULM_QX_ADCBLOCK_PLACE_OP op(fit.env);
        EXPECT_EQ(op.is_adcblock_gid_restricted(9), expected);
    }
}

}  // namespace
