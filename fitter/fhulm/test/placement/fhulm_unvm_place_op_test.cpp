/*
 * Checks the op that places the user-flash block of a device, or inserts a tied-off dummy when the
 * design has none. A setup value selects family, device, atoms, the skip switch and the block
 * data; the fixture builds the device and netlist from it, installs the env and starts the message
 * capture. Tests then construct the op on fit.env, call work() and look at the netlist, the
 * location constraints and the posted ids. Locations are read straight from the design of the env,
 * so no placement director is created here.
 */
#include "fhulm_unvm_place_op.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cdb_atom_test.h"
#include "cfg_test.h"
#include "cga_interface.h"
#include "dev_part_manager.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "fmain_env.h"
#include "fsac_ops.h"
#include "halvardt_test.h"
#include "kelmarsk_test.h"
#include "msg_test.h"
#include "pemberlyn_test.h"

namespace {

constexpr int UNVM_TEST_ATOM_TYPE = 488;
constexpr unsigned UNVM_TEST_SOURCE = 0x40000000u;

// A part of the catalogue whose device is `device`.
int unvm_test_part_of(int device)
{
    // Takes the first part number that maps to the device. The result goes into both the device
    // and the facade answers, which therefore agree on the part.
    for (int part = 1; part < 0x10000; ++part)
        if (static_cast<int>(DEV_PART_MANAGER::get_device_of(part)) == device)
            return part;
    // ADD_FAILURE records the problem without stopping, so the caller carries on with part 0 and
    // the test is reported as failed.
    ADD_FAILURE() << "no part of device " << device;
    return 0;
}

// The case table fills these fields by position, so reordering or inserting one changes the
// meaning of each row. Fields left off the end keep the defaults, which describe a usable device
// with one block and no user-flash atom.
struct UNVM_TEST_SETUP
{
    int family = 61;
    int device = 705;
    bool design_atom = false;
    bool marked_dummy = false;
    bool skip_switch = false;
    // A 0 is stored as a valid value of zero, while -1 leaves the item unset. Both are expected to
    // make the block unusable.
    int bits = 4096;           // -1: not valid
    // A 0 adds the element with a count of zero, while -1 does not add it at all.
    int element_count = 1;     // -1: no element
};

// A QX design of one logic cell (and the user-flash atoms asked for) on a device whose block
// sits at (1, 5, 0).
class UnvmPlaceFixture
{
public:
    explicit UnvmPlaceFixture(const UNVM_TEST_SETUP& setup) : m_netlist(static_cast<DEV_FAMILY_ENUM>(setup.family))
    {
        fmain_test_reset();
        // Overrides are global, so an earlier skip switch has to be cleared before this setup
        // decides whether to turn it on.
        cfg_test_clear_overrides();
        if (setup.skip_switch)
            cfg_set_on("fhulm_skip_dummy_unvm_atom_insertion");
        m_netlist.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, "top|logic");
        if (setup.design_atom)
            design = m_netlist.add_atom(static_cast<CDB_ATOM_TYPE>(UNVM_TEST_ATOM_TYPE), "top|flash");
        // Setting 634 is the mark the op leaves on its own dummy, so this atom looks like one from
        // an earlier run. It is added after the design atom and so comes later in the netlist.
        if (setup.marked_dummy) {
            stale = m_netlist.add_atom(static_cast<CDB_ATOM_TYPE>(UNVM_TEST_ATOM_TYPE), "~TORVANE_CREATED_UNVM~");
            CDB_TEST_NETLIST_BUILDER::set_bool_setting(stale, 634, true);
        }

        const int part = unvm_test_part_of(setup.device);
        DEV_TEST_DEVICE_BUILDER device;
        device.create_basic_info(static_cast<DEV_FAMILY_ENUM>(setup.family), static_cast<DEV_DEVICE_ENUM>(setup.device),
                                 part);
        if (setup.bits >= 0)
            device.set_basic_int(static_cast<DEV_BASIC_INFO_INT_DATA_ENUM>(10), setup.bits);
        device.create_die_info();
        if (setup.element_count >= 0) {
            device.add_element(DEV_ELEMENT_UNVM);
            device.set_element_desc_int(DEV_ELEMENT_UNVM, static_cast<DEV_ELEMENT_DESC_INT_DATA_ENUM>(2),
                                        setup.element_count);
        }
        // The site is added whatever bits and element_count say, so the failing cases depend on
        // those two values and not on a missing site.
        device.add_die_site(3, DEV_ELEMENT_UNVM, "UNVM",
                            {{static_cast<DEV_LOCATION_ENUM>(13), 1},
                             {static_cast<DEV_LOCATION_ENUM>(14), 5},
                             {static_cast<DEV_LOCATION_ENUM>(17), 0}});
        dmgr_test_set_current_device(device.build());

        cdb_test_set_facade(true, true, 0);
        CDB_TEST_FACADE answers;
        answers.family = setup.family;
        answers.part = part;
        answers.has_name_space = true;
        answers.name_space_root = "top";
        answers.name_space_source_id = 1;
        cdb_test_set_facade_answers(answers);

        m_env.set_family(static_cast<DEV_FAMILY_ENUM>(setup.family));
        m_env.set_netlist(m_netlist.get_netlist());
        m_env.set_facade(QCU_FACADE_UTIL::get_instance()->get_facade());
        m_env.set_chip_db_entry(reinterpret_cast<CDB_CHIP_DB_ENTRY*>(0x4000));
        m_env.device().set_element_of_type(static_cast<CDB_ATOM_TYPE>(UNVM_TEST_ATOM_TYPE), DEV_ELEMENT_UNVM);
        env = m_env.install();
        // Needs the installed env. The global pointer set next does not own the manager; m_gnd
        // does.
        m_gnd = std::make_unique<FSAC_GND_LCELL_MANAGER>(env);
        FMAIN_ENV::set_fmain_gnd_lcell_manager(m_gnd.get());
        msg_test_start_capture();
        msg_test_set_debug_level(2);
    }

    // The global pointer is cleared before the manager is freed, and both happen before m_env and
    // m_netlist are destroyed as members.
    ~UnvmPlaceFixture()
    {
        msg_test_set_debug_level(0);
        msg_test_stop_capture();
        FMAIN_ENV::set_fmain_gnd_lcell_manager(nullptr);
        m_gnd.reset();
        cdb_test_reset();
        dmgr_test_reset();
        cfg_test_clear_overrides();
    }

    // The user-flash atoms of the netlist, in id order.
    std::vector<CDB_ATOM_NODE*> unvm_atoms() const
    {
        std::vector<CDB_ATOM_NODE*> atoms;
        const CDB_ATOM_NETLIST* netlist = m_netlist.get_netlist();
        for (auto it = netlist->begin_node_list(); it != netlist->end_node_list(); ++it)
            if ((*it)->is_unvm())
                atoms.push_back(*it);
        return atoms;
    }

    // True when the locked location under the op's source is exactly (1, 5, 0). A missing
    // constraint and any other location both give false, and so does a location set by the user
    // source alone.
    bool placed_on_block(const CDB_ATOM_NODE* atom) const
    {
        const FMAIN_LOCKED_CONSTRAINT* locked = env->get_design()
                                                    ->get_atom_location_constraint(atom->get_id())
                                                    ->get_locked_constraint(FMAIN_CONSTRAINT_SOURCE(UNVM_TEST_SOURCE));
        return locked != nullptr && *locked == FMAIN_LOCKED_CONSTRAINT(1, 5, 0);
    }

    // Keeps the ids in posting order with repeats, so a case can demand the same error twice.
    static std::vector<unsigned> posted_ids()
    {
        std::vector<unsigned> ids;
        for (const MSG_TEST_RECORD& record : msg_test_get_messages())
            if (record.kind == MSG_TEST_ERROR)
                ids.push_back(record.id);
        return ids;
    }

    // Comes from m_env and must not be used once the fixture is gone.
    FITCC_ENV* env = nullptr;
    // Stays null unless the setup asks for a design atom.
    CDB_ATOM_NODE* design = nullptr;
    CDB_ATOM_NODE* stale = nullptr;

private:
    CDB_TEST_NETLIST_BUILDER m_netlist;
    FITCC_TEST_ENV_BUILDER m_env;
    std::unique_ptr<FSAC_GND_LCELL_MANAGER> m_gnd;
};

TEST(UnvmPlaceOp, PlacesTheDesignBlockOrATiedOffDummy)
{
    struct CASE
    {
        const char* name;
        UNVM_TEST_SETUP setup;
        // `inserted` means the op has to add a dummy, and `placed` that the single atom left in
        // the netlist ends up on the block.
        bool inserted, placed;
        std::vector<unsigned> errors;
        bool result;
    };
    // Family 14 and the skip switch both succeed with nothing inserted. Missing bits or a block
    // count of 0 post 12840 once, and with both absent it comes twice. An unusable block fails
    // work() for a design atom, but in the last row the dummy is inserted, stays unplaced, the
    // error is posted and the result is still true.
    const std::vector<CASE> cases = {
        {"main family, no atom", {14, 705, false}, false, false, {}, true},
        {"no atom", {61, 705, false}, true, true, {}, true},
        {"no atom, switch on", {61, 705, false, false, true}, false, false, {}, true},
        {"design atom", {61, 705, true}, false, true, {}, true},
        {"design atom and stale dummy", {61, 705, true, true}, false, true, {}, true},
        {"design atom, no bits", {61, 705, true, false, false, 0}, false, false, {12840}, false},
        {"design atom, no block, no bits", {61, 705, true, false, false, -1, -1}, false, false, {12840, 12840}, false},
        {"design atom, block count 0", {61, 705, true, false, false, 4096, 0}, false, false, {12840}, false},
        {"no atom, no bits", {61, 705, false, false, false, 0}, true, false, {12840}, true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        UnvmPlaceFixture fit(c.setup);
        FHULM_UNVM_PLACE_OP op(fit.env);
        EXPECT_EQ(op.work(), c.result);
        const std::vector<CDB_ATOM_NODE*> atoms = fit.unvm_atoms();
        // Also covers the leftover dummy: that setup starts with two user-flash atoms, and one has
        // to remain. The check below then shows that the design atom is the survivor.
        ASSERT_EQ(atoms.size(), c.inserted || c.setup.design_atom ? 1u : 0u);
        if (c.setup.design_atom) {
            EXPECT_EQ(atoms[0], fit.design);
        }
        // Rows that end with no atom have nothing to look up, and atoms[0] would be out of range.
        if (!atoms.empty()) {
            EXPECT_EQ(fit.placed_on_block(atoms[0]), c.placed);
        }
        EXPECT_EQ(UnvmPlaceFixture::posted_ids(), c.errors);
    }
}

TEST(UnvmPlaceOp, DummyIsNamedMarkedAndTiedToGround)
{
    // The input ports depend on the device: 705 has 366, 3644 and 3645, while 701 and 729 have 366
    // alone.
    for (const int device : {705, 701, 729}) {
        SCOPED_TRACE(device);
        UNVM_TEST_SETUP setup;
        setup.device = device;
        UnvmPlaceFixture fit(setup);
        FHULM_UNVM_PLACE_OP op(fit.env);
        ASSERT_TRUE(op.work());
        const std::vector<CDB_ATOM_NODE*> atoms = fit.unvm_atoms();
        ASSERT_EQ(atoms.size(), 1u);
        const CDB_ATOM_NODE* dummy = atoms[0];
        EXPECT_EQ(dummy->get_string_hpath(), "top|~TORVANE_CREATED_UNVM~");
        EXPECT_TRUE(dummy->get_instance_name().get_name_flags().test_flag(0x4000 | 0x2000000));
        // The entry given to the env has to reach the dummy unchanged. The pointer is compared and
        // not followed.
        EXPECT_EQ(dummy->get_chip_db_entry(), reinterpret_cast<CDB_CHIP_DB_ENTRY*>(0x4000));

        std::vector<int> inputs;
        for (const auto& iterm : dummy->get_iterms()) {
            inputs.push_back(iterm->get_port_type());
            // ASSERT is needed here because the next line follows the source; an open input would
            // otherwise crash the test instead of failing it.
            ASSERT_NE(iterm->get_source(), nullptr);
            EXPECT_EQ(iterm->get_source()->get_my_node()->get_string_hpath(), "~GND");
        }
        EXPECT_EQ(inputs, device == 705 ? std::vector<int>({366, 3644, 3645}) : std::vector<int>({366}));
        const CDB_ATOM_OTERM* output = dummy->get_output_term_by_type(static_cast<DB_OUTPUT_PORT_TYPE>(342));
        ASSERT_NE(output, nullptr);
        // The output net takes the same path name as the atom that drives it.
        EXPECT_EQ(output->get_string_hpath(), dummy->get_string_hpath());

        std::string creator, created;
        bool mark = false;
        EXPECT_TRUE(cga_current_interface()->get_string_data(dummy, static_cast<CGA_STRING_DATA_ENUM>(26), &creator));
        EXPECT_TRUE(cga_current_interface()->get_string_data(dummy, static_cast<CGA_STRING_DATA_ENUM>(25), &created));
        EXPECT_TRUE(cga_current_interface()->get_bool_data(dummy, static_cast<CGA_BOOL_DATA_ENUM>(634), &mark));
        EXPECT_EQ(creator, "dovrel_auto_inserted_atom");
        EXPECT_EQ(created, "torvane_created_unvm");
        EXPECT_TRUE(mark);
        EXPECT_TRUE(fit.placed_on_block(dummy));
    }
}

TEST(UnvmPlaceOp, UserLocationElsewhereIsReportedWithTheBlockLocation)
{
    UNVM_TEST_SETUP setup;
    setup.design_atom = true;
    UnvmPlaceFixture fit(setup);
    const FMAIN_CONSTRAINT_SOURCE user(0x2000);
    // The user location differs from the block in x alone, 2 against 1, so being on the right row
    // is not enough to be accepted.
    fit.env->get_design()->set_atom_location_constraint(
        fit.design->get_id(), FMAIN_LOCATION_CONSTRAINT(FMAIN_LOCKED_CONSTRAINT(2, 5, 0), user));
    FHULM_UNVM_PLACE_OP op(fit.env);
    EXPECT_FALSE(op.work());
    const std::vector<MSG_TEST_RECORD> messages = msg_test_get_messages();
    bool found = false;
    // Goes through all captured records, since debug messages are captured as well, and picks out
    // the one id. The text names the block's location (1, 5, 0), not the (2, 5, 0) the user asked
    // for.
    for (const MSG_TEST_RECORD& record : messages)
        if (record.id == 12838) {
            found = true;
            EXPECT_EQ(record.text, "Can't place UFM block \"top|flash\" in location (1, 5, 0)");
        }
    EXPECT_TRUE(found);
    EXPECT_FALSE(fit.placed_on_block(fit.design));
}

TEST(UnvmPlaceOp, TwoDesignBlocksKeepBothAndTheFirstPlacedWins)
{
    UNVM_TEST_SETUP setup;
    setup.design_atom = true;
    UnvmPlaceFixture fit(setup);
    // A second design block (unmarked) after the first.
    CDB_ATOM_NODE* second = nullptr;
    {
        // The scope ends the op before the checks, which shows that the placement lives in the
        // design and not in the op.
        FHULM_UNVM_PLACE_OP op(fit.env);
        // Inserted after the op is built but before work(), so work() has to look at the netlist
        // when it runs. The atom gets no 634 mark and must therefore be kept, unlike a leftover
        // dummy.
        second = fit.env->get_design()->insert_atom(
            CDB_ATOM_FACTORY::create_node(UNVM_TEST_ATOM_TYPE, false), false);
        second->create_atom_info();
        second->set_instance_name(HDB_INSTANCE_NAME("top|flash2"));
        // The second block gets no location, yet the call succeeds: one placed design block is
        // enough here.
        EXPECT_TRUE(op.work());
    }
    EXPECT_EQ(fit.unvm_atoms().size(), 2u);
    EXPECT_TRUE(fit.placed_on_block(fit.design));
    EXPECT_FALSE(fit.placed_on_block(second));
}

}  // namespace
