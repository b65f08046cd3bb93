// Family factory: support queries, dispatch by family and element, atom calculator creation.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "msg_test.h"
#include "tis_factory.h"
#include "tis_ggx_info_manager.h"
#include "tis_gorse_atom_calculator.h"
#include "tis_gorse_device.h"
#include "tis_gorse_info_manager.h"
#include "tis_gorse_pll_info.h"
#include "tis_hulm_device.h"
#include "tis_hulm_pll_info.h"
#include "tis_manager_impl.h"
#include "tis_util.h"
#include "tis_wolmerkv_device.h"
#include "tis_wolmerkv_pll_info.h"

namespace
{
// The tests name families and elements by number. The cast also lets through values outside the
// enumeration, which a later test uses with 0, -1 and 99.
DEV_FAMILY_ENUM family(int value)
{
    return static_cast<DEV_FAMILY_ENUM>(value);
}
DEV_ELEMENT_ENUM element(int value)
{
    return static_cast<DEV_ELEMENT_ENUM>(value);
}

// Gives the text of the newest message of whatever kind, or an empty string if there is none. It
// has to be called directly after the query under test, since a later message would hide the one
// wanted.
std::string last_trace(const MSG_TEST_CAPTURE& capture)
{
    const auto messages = capture.messages();
    return messages.empty() ? std::string() : messages.back().text;
}

TEST(TisFactory, SupportQueriesAndTheirTexts)
{
    MSG_TEST_CAPTURE capture;
    // The refusal texts are debug messages, so the level is raised before the queries. It also
    // gives the check for no messages below its meaning: a supported family is silent even with
    // debugging on.
    msg_test_set_debug_level(2);
    for (int supported : {45, 61})
    {
        SCOPED_TRACE(supported);
        const TIS_FACTORY factory(family(supported));
        // A factory can be copied, and the copy must answer for the same family as its source.
        const TIS_FACTORY copy = factory;
        for (const TIS_FACTORY* f : {&factory, &copy})
        {
            EXPECT_TRUE(f->is_tis_device_supported());
            EXPECT_TRUE(f->is_family_info_manager_supported(nullptr));
            EXPECT_TRUE(f->is_atom_calc_supported());
            EXPECT_TRUE(f->is_pll_info_supported());
        }
    }
    EXPECT_TRUE(capture.messages().empty());

    TIS_FACTORY original(family(45));
    // Assigns an unsupported family over a supported one. If the assignment kept anything of
    // family 45, the queries below would still answer true.
    original = TIS_FACTORY(family(3));
    const TIS_FACTORY copy(original);
    // The cast gives both pointers the same type; a braced list in a range-for cannot be deduced
    // from a mix of const and non-const pointers.
    for (const TIS_FACTORY* f : {static_cast<const TIS_FACTORY*>(&original), &copy})
    {
        EXPECT_FALSE(f->is_tis_device_supported());
        // Device and information manager share one text, while the calculator and the PLL query
        // each have their own. Checking after each query shows which of them wrote the message.
        EXPECT_EQ(last_trace(capture), "Unknown/Unsupported device family specified for TIS_FACTORY");
        EXPECT_FALSE(f->is_family_info_manager_supported(nullptr));
        EXPECT_EQ(last_trace(capture), "Unknown/Unsupported device family specified for TIS_FACTORY");
        EXPECT_FALSE(f->is_atom_calc_supported());
        EXPECT_EQ(last_trace(capture), "Unknown/Unsupported device family specified for TIS_FACTORY (ATOM_CALC)");
        EXPECT_FALSE(f->is_pll_info_supported());
        EXPECT_EQ(last_trace(capture), "PLL info is Unknown/Unsupported for current device family");
    }
}

// Supported cells reach the family class (groups A and C and group B's logic and DSP cells build
// working utils; group B's embedded RAM is not built yet: its constructor names it); unsupported
// cells give null and the group's text.
TEST(TisFactory, UtilDispatchByFamilyAndElement)
{
    // Support depends on the family and the element together: element 609 is accepted for family 7
    // and refused for 17, and 288 is accepted for 45 and refused for 12. Family 3 belongs to no
    // group, so its text comes from the factory itself. Groups B and C give the same refusal text,
    // so the text alone does not tell them apart.
    const struct
    {
        int family;
        int element;
        // A row sets either the class or the text, and the other stays null. The loop takes a
        // non-null class to mean that the pair is supported.
        const char* cls;  // null: unsupported
        const char* text;
    } cases[] = {
        {14, 25, "TIS_HULM_EC_UTIL", nullptr},
        {61, 287, "TIS_HULM_MAC_MULT_UTIL", nullptr},
        {17, 609, nullptr, "Unknown/Unsupported device element specified for Kimberlow."},
        {53, 66, nullptr, "Unknown/Unsupported device element specified for Kimberlow."},
        {7, 609, "TIS_GORSE_LUTRAM_UTIL", nullptr},
        {45, 288, "TIS_GORSE_MAC_OUT_UTIL", nullptr},
        {55, 25, "TIS_GORSE_EC_UTIL", nullptr},
        {55, 752, nullptr, "Unknown/Unsupported device element specified for Gorse."},
        {8, 264, "TIS_WOLMERKV_RAM_UTIL", nullptr},
        {51, 848, "TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL", nullptr},
        {12, 288, nullptr, "Unknown/Unsupported device element specified for Gorse."},
        {18, 261, nullptr, "Unknown/Unsupported device element specified for Gorse."},
        {3, 25, nullptr, "Unknown/Unsupported device family specified for TIS_FACTORY"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.family) + "/" + std::to_string(c.element));
        MSG_TEST_CAPTURE capture;
        msg_test_set_debug_level(2);
        const TIS_FACTORY factory(family(c.family));
        // The support query and the creation must agree for each row, so both are asked of the
        // same factory.
        EXPECT_EQ(factory.is_util_supported(element(c.element)), c.cls != nullptr);
        const std::string cls = c.cls != nullptr ? c.cls : "";
        // A prefix test, as rfind from position 0 can match only at the start. Each class named in
        // the table has one of these prefixes, so the other branch handles just the unsupported
        // rows. A class with a new prefix would need adding here.
        if (cls.rfind("TIS_HULM_", 0) == 0 || cls.rfind("TIS_WOLMERKV_", 0) == 0 || cls.rfind("TIS_GORSE_", 0) == 0)
        {
            TIS_UTIL* util = factory.create_util(element(c.element));
            ASSERT_NE(util, nullptr);
            // A new util belongs to no registry yet: its index is -1 and it has no timing node.
            EXPECT_EQ(util->get_index(), -1);
            EXPECT_EQ(util->get_dtm_timing_node(), nullptr);
            std::ostringstream dump;
            util->dump_util(dump);
            // The dump contains the class name, which lets the test check the concrete type
            // without including a header for each util class.
            EXPECT_NE(dump.str().find(c.cls), std::string::npos) << dump.str();
            // create_util hands the object to its caller, who has to delete it.
            delete util;
        }
        else
        {
            // Checks the message left by is_util_supported above, so it must come before
            // create_util, which may add a message of its own.
            EXPECT_EQ(last_trace(capture), c.text);
            EXPECT_EQ(factory.create_util(element(c.element)), nullptr);
        }
    }
}

TEST(TisFactory, BlankUtilsOfGroupC)
{
    const TIS_FACTORY factory(family(9));
    for (int e : {25, 260, 66, 67, 287, 607, 608, 611, 612, 613, 752, 844, 847, 848})
    {
        SCOPED_TRACE(e);
        TIS_UTIL* util = factory.create_util(element(e));
        ASSERT_NE(util, nullptr);
        EXPECT_EQ(util->get_index(), -1);
        EXPECT_EQ(util->get_dtm_timing_node(), nullptr);
        EXPECT_EQ(util->get_key(), 0u);
        // Two new utils made for the same element compare equal, although they are separate
        // objects and each must be deleted.
        TIS_UTIL* twin = factory.create_util(element(e));
        EXPECT_TRUE(util->util_equals(twin));
        delete twin;
        delete util;
    }
    // The leveling delay chain, clock phase select and duty-cycle adjustment accept every
    // scripted set-up.
    DTM_NODE root;
    // One report is shared by the three utils below, so the single status check at the end covers
    // all of their set-up calls.
    DTM_TCL_REPORT report;
    std::string word = "ANYTHING";
    const std::vector<std::string*> words = {&word};
    for (int e : {752, 844, 847})
    {
        SCOPED_TRACE(e);
        TIS_UTIL* util = factory.create_util(element(e));
        // These three answer true even for a null util, so they do not look at their argument. The
        // loop above passes a real twin instead, as its list includes other kinds.
        EXPECT_TRUE(util->util_equals(nullptr));
        EXPECT_TRUE(util->push_string_set(&report, &words, &root));
        delete util;
    }
    EXPECT_EQ(report.get_status(), 0);
}

TEST(TisFactory, OtherCreationsByFamily)
{
    // Null names mark the families of groups A and B, whose object types are checked by
    // dynamic_cast further down. Only the group C row carries class names, and these choose the
    // branches in the loop.
    const struct
    {
        int family;
        const char* device;
        const char* pll_info;
        const char* info_manager;
    } cases[] = {
        {61, nullptr, nullptr, nullptr},
        {45, nullptr, nullptr, nullptr},
        {55, nullptr, nullptr, nullptr},
        {12, "TIS_WOLMERKV_DEVICE", "TIS_WOLMERKV_PLL_INFO", "TIS_WOLMERKV_INFO_MANAGER"},
    };
    auto na = [](const std::string& cls) { return "not available: " + cls + "::" + cls; };
    DTM_NODE root;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.family);
        const TIS_FACTORY factory(family(c.family));
        if (c.device != nullptr && std::string(c.device) == "TIS_WOLMERKV_DEVICE")
        {
            // Group C's registry is built: 105 empty sequences.
            TIS_DEVICE* device = factory.create_tis_device(4);
            // The factory returns the base type, so the cast is what proves which registry was
            // made. The assertion stops the test before a null result could be used.
            auto* wolmerkv = dynamic_cast<TIS_WOLMERKV_DEVICE*>(device);
            ASSERT_NE(wolmerkv, nullptr);
            EXPECT_EQ(wolmerkv->get_num_utils(TIS_WOLMERKV_GENERIC_UTIL_ENUM), 0);
            delete device;
        }
        else if (c.device != nullptr)
        {
            EXPECT_FATAL_INTERNAL_ERROR(factory.create_tis_device(4), na(c.device), "TIS");
        }
        else
        {
            // The registries of groups A and B are built: empty sequences of their own kind.
            TIS_DEVICE* device = factory.create_tis_device(4);
            // Family 61 is the group A row; the other two rows that get here, 45 and 55, are of
            // group B and share one registry class.
            if (c.family == 61)
            {
                auto* hulm = dynamic_cast<TIS_HULM_DEVICE*>(device);
                ASSERT_NE(hulm, nullptr);
                EXPECT_EQ(hulm->get_num_utils(TIS_HULM_DEFAULT_UTIL_ENUM), 0);
            }
            else
            {
                auto* gorse = dynamic_cast<TIS_GORSE_DEVICE*>(device);
                ASSERT_NE(gorse, nullptr);
                EXPECT_EQ(gorse->get_num_utils(TIS_GORSE_GENERIC_UTIL_ENUM), 0);
            }
            delete device;
        }
        if (c.pll_info != nullptr)
        {
            // Group C's PLL information and information manager are built: the base checks run.
            TIS_MANAGER_IMPL store(0);
            // The PLL information is given a pointer to the local store, so it is deleted before
            // the store goes out of scope.
            TIS_PLL_INFO* info = factory.create_pll_info(&root, &store);
            EXPECT_NE(dynamic_cast<TIS_WOLMERKV_PLL_INFO*>(info), nullptr);
            delete info;
            // The same call with a null store ends in the check of the common base class, which
            // shows that the constructor was reached.
            EXPECT_FATAL_INTERNAL_ERROR(factory.create_pll_info(&root, nullptr),
                                        "Must supply a TIS_MANAGER_IMPL to TIS_PLL_INFO", "TIS");
            // The check fails because no current device is installed, not because of the null
            // chip: a later test passes a null chip with a device in place and gets a manager.
            EXPECT_FATAL_INTERNAL_ERROR(factory.create_family_info_manager(nullptr, static_cast<dat_timing_models>(0)),
                                        "m_device != 0", "TIS");
        }
        else
        {
            // The PLL information and information managers of groups A and B are built: the base
            // checks run.
            TIS_MANAGER_IMPL store(0);
            TIS_PLL_INFO* info = factory.create_pll_info(&root, &store);
            if (c.family == 61)
                EXPECT_NE(dynamic_cast<TIS_HULM_PLL_INFO*>(info), nullptr);
            else
                EXPECT_NE(dynamic_cast<TIS_GORSE_PLL_INFO*>(info), nullptr);
            delete info;
            // Groups A and B reach the same base check as group C, again for want of a current
            // device.
            EXPECT_FATAL_INTERNAL_ERROR(factory.create_family_info_manager(nullptr, static_cast<dat_timing_models>(0)),
                                        "m_device != 0", "TIS");
        }
    }

    MSG_TEST_CAPTURE capture;
    msg_test_set_debug_level(2);
    // An unsupported family answers null from each creation call. Even the null store is harmless
    // to it, because the family is refused before a constructor could check the store, whereas
    // family 12 above ends in a fatal error.
    const TIS_FACTORY unsupported(family(3));
    EXPECT_EQ(unsupported.create_tis_device(4), nullptr);
    EXPECT_EQ(unsupported.create_pll_info(&root, nullptr), nullptr);
    EXPECT_EQ(last_trace(capture), "PLL info is Unknown/Unsupported for current device family");
    EXPECT_EQ(unsupported.create_family_info_manager(nullptr, static_cast<dat_timing_models>(0)), nullptr);
    msg_test_clear_messages();
    for (const auto& m : capture.messages())
        EXPECT_EQ(m.kind, MSG_TEST_INTERNAL_ERROR) << m.text;
    // Deleting a null manager is accepted, so a caller can pass on the result of a refused
    // creation without testing it.
    unsupported.delete_family_info_manager(nullptr);
}
}  // namespace

#include "cdb_atom_test.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dtm_test.h"
#include "dygr_test.h"
#include "dstr_translator_enums_auto.h"
#include "gen.h"
#include "kelmarsk_test.h"
#include "test_folder.h"
#include "tis_advanced_spice_rc_interface.h"
#include "tis_db_manager.h"
#include "tis_manager.h"
#include "tis_manager_impl.h"
#include "tis_pll_util.h"

namespace
{
// A current device of the family with its die info, and a die of 4 x 4 tiles.
void install_device_and_die(int value)
{
    // Only the family varies; device and part stay the same for each call. Both the device and the
    // die are global, so callers undo this with dygr_test_reset and dmgr_test_reset.
    DEV_TEST_DEVICE_BUILDER b;
    b.create_basic_info(family(value), DEV_DEVICE_HULM6, DEV_PART_GENERIC);
    b.create_die_info();
    dmgr_test_set_current_device(b.build());
    DYGR_TEST_DIE_BUILDER die;
    die.set_grid(4, 4);
    std::string error;
    dygr_test_install_die(die.build(&error));
}

TEST(TisFactoryAtomCalc, LoadsTheStoreFirstAndNeedsItsRoot)
{
    TEST_FOLDER folder;
    // Points the project directory at a temporary folder, so stores are looked for and written
    // there and a store saved elsewhere cannot answer for a missing one.
    gen_set_project_dir_path(folder.path());
    const dat_timing_models slow = static_cast<dat_timing_models>(0);
    const DEV_TIMING_MODEL_ENUM corner = static_cast<DEV_TIMING_MODEL_ENUM>(6);
    TIS_DB_MANAGER* db = TIS_DB_MANAGER::get_instance("rev");
    db->create_tis_manager(0, slow);
    TIS_MANAGER_IMPL* store = db->get_tis_manager_impl(slow);
    ASSERT_NE(store, nullptr);
    // The store in memory is labelled with its corner and then declared valid for it. A request
    // for this corner can then be met from memory; the end of the test asks for another corner and
    // fails.
    store->set_timing_corner(corner);
    db->set_valid_in_memory(slow, corner);

    // Family 3 has no calculator, yet the error is about the store's missing root. This shows the
    // order inside create_atom_calc: the store is checked first and the family is dispatched
    // afterwards.
    EXPECT_FATAL_INTERNAL_ERROR(TIS_FACTORY(family(3)).create_atom_calc(slow, corner, nullptr, false),
                                "persistent_dtm_node!=0", "TIS");
    // With a root in place the same call passes the store check and gets as far as the family,
    // which is refused with null and a debug line.
    store->set_dtm_persistent_root_node(new DTM_NODE());
    {
        MSG_TEST_CAPTURE capture;
        msg_test_set_debug_level(2);
        EXPECT_EQ(TIS_FACTORY(family(3)).create_atom_calc(slow, corner, nullptr, false), nullptr);
        EXPECT_EQ(last_trace(capture), "Unknown/Unsupported device family specified for TIS_FACTORY (ATOM_CALC)");
    }
    // A family value outside its enumeration is unsupported like any other, also on a design of
    // a supported family: its creations answer null with their debug line, and the interface
    // (which every family gets) is refused naming the family by its number.
    {
        // The design is of family 9, which is supported. The refusals below therefore come from
        // the factory's own family value and not from the design.
        CDB_TEST_NETLIST_BUILDER netlist(family(9));
        cdb_test_open_revision("rev");
        CDB_TEST_CHIP_ENTRY entry;
        entry.chip_name = "rev";
        entry.atom_netlist = netlist.get_netlist();
        cdb_test_set_chip_entry(entry);
        // The interface creation needs a real chip entry, so it is fetched through the revision
        // opened above. The pointer is used only inside this block, before cdb_test_reset.
        CDB_CHIP_DB_ENTRY* chip = hdb_get_current_name_mgr()->get_cmp_entry()->get_db_entries()->get_chip_db_entry();
        for (int outside : {0, -1, 99})
        {
            SCOPED_TRACE(outside);
            MSG_TEST_CAPTURE capture;
            msg_test_set_debug_level(2);
            const TIS_FACTORY factory(family(outside));
            EXPECT_EQ(factory.create_atom_calc(slow, corner, chip, false), nullptr);
            EXPECT_EQ(last_trace(capture), "Unknown/Unsupported device family specified for TIS_FACTORY (ATOM_CALC)");
            EXPECT_EQ(factory.create_family_info_manager(chip, slow), nullptr);
            EXPECT_EQ(last_trace(capture), "Unknown/Unsupported device family specified for TIS_FACTORY");
            // Unlike the two creations before it, this one reports an error to the user and not
            // just a debug line, and still returns null.
            EXPECT_EQ(factory.create_tis_advanced_spice_rc_interface(false, chip, nullptr, slow, nullptr, false, nullptr,
                                                                     false, false, nullptr),
                      nullptr);
            std::vector<MSG_TEST_RECORD> errors;
            // The capture also holds the debug lines of the earlier calls, so errors are picked
            // out by kind. Internal errors count too, which makes the size check below fail if the
            // refusal also raised one.
            for (const MSG_TEST_RECORD& m : capture.messages())
                if (m.kind == MSG_TEST_ERROR || m.kind == MSG_TEST_INTERNAL_ERROR)
                    errors.push_back(m);
            // An assertion and not an expectation, because the next lines read the first element.
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].id, 337018u);
            EXPECT_NE(errors[0].text.find("device family " + std::to_string(outside) + " cannot time"),
                      std::string::npos)
                << errors[0].text;
        }
        cdb_test_reset();
    }
    // The group-A calculator needs the current device (its PLL util reads the family).
    EXPECT_FATAL_INTERNAL_ERROR(TIS_FACTORY(family(61)).create_atom_calc(slow, corner, nullptr, false), "No device",
                                "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(TIS_FACTORY(family(55)).create_atom_calc(slow, corner, nullptr, true), "No device",
                                "TIS");

    // With a device of group B the factory's objects work: the calculator registers an atom into
    // the store's group-B registry, and the information manager of each family answers.
    for (int group_b : {7, 45, 54, 55})
    {
        SCOPED_TRACE(group_b);
        // The device must be there before the calculator is created, as the two calls above show.
        // The reset at the end of each pass lets the next family start without one.
        install_device_and_die(group_b);
        DTM_TEST_TREE_BUILDER tree;
        dmgr_test_set_dtm_root_node(slow, tree.take());
        const TIS_FACTORY factory(family(group_b));
        // Each pass gives the store a new registry for its family. That is why the count after one
        // atom is 1 in each pass and does not grow from 1 to 4.
        store->set_device(factory.create_tis_device(2));

        TIS_ATOM_CALCULATOR* calc = factory.create_atom_calc(slow, corner, nullptr, true);
        ASSERT_NE(dynamic_cast<TIS_GORSE_ATOM_CALCULATOR*>(calc), nullptr);
        CDB_TEST_NETLIST_BUILDER netlist(family(group_b));
        // The atom calls back into the calculator through accept, and the calculator then
        // registers a util for it in the store's device. The check below reads that registry and
        // not the calculator.
        netlist.add_atom(CDB_ATOM_GORSE_SPIBLOCK_ENUM)->accept(calc);
        EXPECT_EQ(dynamic_cast<TIS_GORSE_DEVICE*>(store->get_device())->get_num_utils(TIS_GORSE_SPIBLOCK_UTIL_ENUM), 1);
        delete calc;

        TIS_FAMILY_INFO_MANAGER* manager = factory.create_family_info_manager(nullptr, slow);
        // Within group B, family 55 has its own information manager, while 7, 45 and 54 share
        // another. Both kinds give the same limit of 6 below.
        if (group_b == 55)
            EXPECT_NE(dynamic_cast<TIS_GORSE_INFO_MANAGER*>(manager), nullptr);
        else
            EXPECT_NE(dynamic_cast<TIS_GGX_INFO_MANAGER*>(manager), nullptr);
        EXPECT_EQ(manager->get_max_num_equivalent_sclk_loads(), 6);
        // The manager is released through the factory that made it, not by a plain delete as for
        // the calculator.
        factory.delete_family_info_manager(manager);
        dygr_test_reset();
        dmgr_test_reset();
    }

    // Asked for another corner than the store's, with none of that corner saved: the report
    // names both corners.
    cdb_test_open_revision("rev");
    const DEV_TIMING_MODEL_ENUM other = static_cast<DEV_TIMING_MODEL_ENUM>(7);
    // Both strings are joined into the expected message below, and building a std::string from a
    // null pointer is undefined, so the test stops here if either is missing.
    ASSERT_NE(dstr_get_debug_string(corner), nullptr);
    ASSERT_NE(dstr_get_debug_string(other), nullptr);
    // Memory holds corner 6 and the request is for 7. The store is not used for the wrong corner;
    // the call looks on disk, finds nothing in the temporary folder and ends in a fatal error. No
    // device is installed at this point, so the store lookup has to fail before the device is
    // needed.
    EXPECT_FATAL_INTERNAL_ERROR(TIS_FACTORY(family(7)).create_atom_calc(slow, other, nullptr, true),
                                std::string("No timing store of the model for corner ") + dstr_get_debug_string(other) +
                                    " exists in memory or on disk: the store in memory was of corner " +
                                    dstr_get_debug_string(corner),
                                "TIS");
    cdb_test_reset();
}
}  // namespace

namespace
{
// A store prepared on a tree of the device manager (set_dat_run) whose tree the manager deleted
// since, as it does when a design is installed or the model unloaded: every entry that would read
// the tree refuses with one error that names the store and why, before any node of it is read
// (AddressSanitizer and valgrind see such a read).  Each row also runs while the tree is loaded,
// where the entry reads it.
TEST(TisFactoryAtomCalc, AStoreWhoseLentTreeWasDeletedIsReadByNoEntry)
{
    TEST_FOLDER folder;
    gen_set_project_dir_path(folder.path());
    cdb_test_open_revision("rev");
    const dat_timing_models slow = static_cast<dat_timing_models>(0);
    const DEV_TIMING_MODEL_ENUM corner = static_cast<DEV_TIMING_MODEL_ENUM>(6);
    const TDC_PULSE_WIDTH_ENUM pulse_width = static_cast<TDC_PULSE_WIDTH_ENUM>(1);
    const CDB_PWR_TILE_SETTING_ENUM no_tile = static_cast<CDB_PWR_TILE_SETTING_ENUM>(-1);
    // Device, die and design stay installed for all rows. Only the timing tree and the store are
    // made anew for each row.
    install_device_and_die(7);
    CDB_TEST_NETLIST_BUILDER netlist(family(7));
    CDB_TEST_CHIP_ENTRY entry;
    entry.chip_name = "rev";
    entry.atom_netlist = netlist.get_netlist();
    cdb_test_set_chip_entry(entry);
    CDB_CHIP_DB_ENTRY* chip = hdb_get_current_name_mgr()->get_cmp_entry()->get_db_entries()->get_chip_db_entry();
    const TIS_FACTORY factory(family(7));
    TIS_DB_MANAGER* db = TIS_DB_MANAGER::get_instance("rev");
    db->delete_tis_manager(static_cast<dat_timing_models>(5));

    // The model's tree, with a TBFF node for the store's own queries, lent to a new store.
    const auto prepare = [&]() {
        DTM_TEST_TREE_BUILDER tree;
        DTM_NODE* root = tree.take();
        DTM_NODE* tbff = new DTM_NODE(static_cast<DTM_NODE_ENUM>(97));
        // The two delays, 1001 and 501, are the values that the pulse-width and borrowing-window
        // rows expect to read. They differ so that a query which took the wrong entry would fail.
        tbff->add_node_delay(1001, static_cast<DTM_ENUM>(9), static_cast<DTM_NODE_ENUM>(pulse_width));
        tbff->add_node_delay(501, static_cast<DTM_ENUM>(1069), static_cast<DTM_NODE_ENUM>(pulse_width));
        // The node is attached before the root is handed to the device manager, so the tree is
        // complete when the store borrows it.
        root->add_node(tbff);
        dmgr_test_set_dtm_root_node(slow, root);
        db->create_tis_manager(0, slow);
        TIS_MANAGER* store = db->get_tis_manager(slow);
        store->set_timing_corner(corner);
        store->set_device(factory.create_tis_device(2));
        store->set_dat_run(DMGR_UTILITY::retrieve_dtm_root_node_for_model(slow));
        return store;
    };
    // One row is one way of reaching the store's tree. Its function returns true only if the entry
    // gave its real result, so a refusal must come back as false or throw.
    struct ROW
    {
        const char* name;
        // Whether the entry gave its result (true while the tree is loaded).
        std::function<bool(TIS_MANAGER*)> use;
        unsigned id;           // of the one error of the refusal
        bool fatal = false;    // the refusal then ends in a fatal internal error (a constructor)
        // When this is false the row runs only after the tree was deleted, so it checks the
        // refusal and makes no claim about the normal result.
        bool loaded = true;    // whether the row also runs while the tree is loaded
    } rows[] = {
        {"calculator",
         [&](TIS_MANAGER*) {
             // The atom is visited only if a calculator was made. With the tree loaded this also
             // exercises the calculator; after the deletion the pointer is null and the function
             // returns false.
             std::unique_ptr<TIS_ATOM_CALCULATOR> calc(factory.create_atom_calc(slow, corner, chip, true));
             if (calc != nullptr)
                 netlist.add_atom(CDB_ATOM_GORSE_SPIBLOCK_ENUM)->accept(calc.get());
             return calc != nullptr;
         },
         337028},
        {"routing-delay engine",
         [&](TIS_MANAGER* store) {
             std::unique_ptr<TIS_ADVANCED_SPICE_RC_INTERFACE> engine(factory.create_tis_advanced_spice_rc_interface(
                 false, chip, nullptr, slow, store, false, nullptr, false, false, nullptr));
             return engine != nullptr;
         },
         337028, false, false},
        {"PLL util of the model",
         [&](TIS_MANAGER*) {
             // A constructor cannot return null to refuse, so this row expects the fatal error to
             // be thrown after the ordinary one. It is the only row with the fatal flag set.
             TIS_PLL_UTIL util(slow);
             return util.get_pll_info() != nullptr;
         },
         337028, true},
        {"timing node by its path",
         [&](TIS_MANAGER* store) {
             return store->get_tis_manager_impl()->get_dtm_node_by_enum(static_cast<DTM_NODE_ENUM>(97)) != nullptr;
         },
         337028},
        {"TBFF pulse width",
         [&](TIS_MANAGER* store) { return store->get_tbff_pulse_width(pulse_width, no_tile) == 1001; }, 337028},
        {"TBFF borrowing window",
         [&](TIS_MANAGER* store) { return store->get_tbff_max_borrowing_window(pulse_width, no_tile) == 501; },
         337028},
        {"interconnect parameter",
         [&](TIS_MANAGER* store) { return store->get_interconnect_parameter(TIS_INTERCONNECT_RESISTANCE) > 0; },
         337028, false, false},
        {"timing node dump",
         [&](TIS_MANAGER* store) {
             std::ostringstream out;
             // Either a non-zero result or some output counts as having read the tree, so a partly
             // written dump would also fail the row.
             return store->get_tis_manager_impl()->dump_dtm_nodes(out, 0) != 0 || !out.str().empty();
         },
         337028, false, false},
        {"save", [&](TIS_MANAGER*) { return db->write_tis_manager(slow) && db->is_tis_manager_valid_on_disk(slow, corner); },
         337009, false, false},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Each row gets a new tree and store, because the row before it deleted both.
        TIS_MANAGER* store = prepare();
        if (row.loaded)
        {
            // This capture ends with the block, so its messages are not mixed with those of the
            // refusal below.
            MSG_TEST_CAPTURE capture;
            EXPECT_TRUE(row.use(store));
            for (const MSG_TEST_RECORD& m : capture.messages())
                EXPECT_NE(m.kind, MSG_TEST_ERROR) << m.text;
        }
        // The device manager's tree replaced: the store's lent one is deleted.
        DTM_TEST_TREE_BUILDER next;
        // Handing over a new tree makes the device manager delete the old one, which the store
        // still refers to. The store is not told by the test; it has to notice this by itself when
        // it is next used.
        dmgr_test_set_dtm_root_node(slow, next.take());
        // Created after the tree was replaced, so only what the entry itself reports is counted.
        MSG_TEST_CAPTURE capture;
        bool used = false;
        bool fatal = false;
        // Only the fatal internal error is caught. Another kind of exception would leave the loop
        // and fail the test.
        try
        {
            used = row.use(store);
        }
        catch (const MSG_FATAL_INTERNAL_ERROR&)
        {
            fatal = true;
        }
        // Stays false both when the entry returned a refusal and when it threw, since the
        // assignment is then skipped. The next check tells the two cases apart.
        EXPECT_FALSE(used);
        EXPECT_EQ(fatal, row.fatal);
        std::vector<MSG_TEST_RECORD> errors;
        // Only ordinary errors are collected. The internal error that follows in the PLL util row
        // is of another kind, so the expected count is one for that row too.
        for (const MSG_TEST_RECORD& m : capture.messages())
            if (m.kind == MSG_TEST_ERROR)
                errors.push_back(m);
        EXPECT_EQ(errors.size(), 1u);
        // Without an error there is no first element to read. The store is still deleted before
        // moving on, so one failing row does not disturb the next.
        if (errors.empty())
        {
            db->delete_tis_manager(slow);
            continue;
        }
        EXPECT_EQ(errors[0].id, row.id);
        // The message must name the store and give the reason with the remedy, so the same wording
        // is required from each entry.
        EXPECT_NE(errors[0].text.find("tiscmp.slow_"), std::string::npos) << errors[0].text;
        EXPECT_NE(errors[0].text.find("its timing-model tree, lent by set_dat_run, was deleted by the device manager "
                                      "since (another design installed or the model unloaded); prepare and compute "
                                      "the store again"),
                  std::string::npos)
            << errors[0].text;
        // Removes the store that refers to the deleted tree, so that prepare can create a new one
        // for the same model.
        db->delete_tis_manager(slow);
    }
    // The design, the die and the device are global, so they are removed here for the tests that
    // follow.
    cdb_test_reset();
    dygr_test_reset();
    dmgr_test_reset();
}
}  // namespace

