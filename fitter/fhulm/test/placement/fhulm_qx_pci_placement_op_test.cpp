#include "fhulm_qx_pci_placement_op.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cdb_atom_test.h"
#include "cga_interface.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dygr_test.h"
#include "halvardt_test.h"
#include "msg_test.h"
#include "pemberlyn_test.h"

namespace {

constexpr int PCI_TEST_PAD_GIDS = 4;

// A QX device whose package pins 0 .. 5 are: P0 (pad 0, dual-purpose clock pin at gid 0),
// P1 (pad 1 without the delay chain, gid 1), P2 (two pads), P3 (pad 4, gid 0 again), P4 (pad 5,
// gid 2) and P5 (pad 6 with the delay chain at gid 3, but no user I/O pin); gid g sits at
// (3, g, 0).  The design holds `pads` I/O pads with a user delay and one without.
class PciPlacementFixture
{
public:
    explicit PciPlacementFixture(int pads) : m_netlist(DEV_FAMILY_QUILLSTOKE)
    {
        fmain_test_reset();
        DEV_TEST_DEVICE_BUILDER device;
        device.create_basic_info(DEV_FAMILY_QUILLSTOKE, static_cast<DEV_DEVICE_ENUM>(705), 1);
        device.create_pad_info();
        device.create_pkg_info(static_cast<DEV_PKG_ENUM>(1));
        device.create_die_info();
        DYGR_TEST_DIE_BUILDER die;
        for (int gid = 0; gid < PCI_TEST_PAD_GIDS; ++gid) {
            EXPECT_EQ(die.add_element(DEV_ELEMENT_IO_PAD, 3, gid, 0, 0), static_cast<unsigned>(gid));
            device.add_die_site(static_cast<unsigned>(gid), DEV_ELEMENT_IO_PAD, "IOPAD",
                                {{static_cast<DEV_LOCATION_ENUM>(13), 3},
                                 {static_cast<DEV_LOCATION_ENUM>(14), gid},
                                 {static_cast<DEV_LOCATION_ENUM>(15), 0}});
        }
        const std::vector<std::pair<int, bool>> pad_gid_chain = {{0, true},  {1, false}, {2, true}, {2, true},
                                                                 {0, true},  {2, true},  {3, true}};
        for (int pad = 0; pad < static_cast<int>(pad_gid_chain.size()); ++pad) {
            device.set_pad_int(pad, DEV_PAD_INT_GLOBAL_ID, pad_gid_chain[pad].first);
            device.set_pad_bool(pad, DEV_PAD_BOOL_IS_BONDED, true);
            device.set_pad_bool(pad, static_cast<DEV_PAD_BOOL_DATA_ENUM>(55), pad_gid_chain[pad].second);
        }
        const std::vector<std::vector<int>> pin_pads = {{0}, {1}, {2, 3}, {4}, {5}, {6}};
        for (int pin = 0; pin < static_cast<int>(pin_pads.size()); ++pin) {
            device.add_pin("P" + std::to_string(pin), pin_pads[pin]);
            device.set_pin_bool(pin, static_cast<DEV_PIN_BOOL_DATA_ENUM>(0), pin != 5);
        }
        dmgr_test_set_current_device(device.build());
        std::string error;
        EXPECT_NE(dygr_test_install_die(die.build(&error)), nullptr) << error;

        for (int i = 0; i < pads; ++i) {
            CDB_ATOM_NODE* pad = m_netlist.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, "top|clk" + std::to_string(i));
            CDB_TEST_NETLIST_BUILDER::set_bool_setting(pad, CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN, true);
            user_pads.push_back(pad);
        }
        m_netlist.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, "top|plain");
        m_env.set_family(DEV_FAMILY_QUILLSTOKE);
        m_env.set_netlist(m_netlist.get_netlist());
        env = m_env.install();
        FITCC_PLACEMENT_DIRECTOR::create_director(env);
        msg_test_start_capture();
        msg_test_set_debug_level(2);
    }

    ~PciPlacementFixture()
    {
        msg_test_set_debug_level(0);
        msg_test_stop_capture();
        FITCC_PLACEMENT_DIRECTOR::destroy_director();
        dygr_test_reset();
        dmgr_test_reset();
    }

    // The y of the location each user pad was placed on, -1 for none.
    std::vector<int> placed_y() const
    {
        std::vector<int> ys;
        for (const CDB_ATOM_NODE* pad : user_pads) {
            const FMAIN_LOCKED_CONSTRAINT* locked = FITCC_PLACEMENT_DIRECTOR::get_director()
                                                        ->get_location_constraint(pad->get_id())
                                                        ->get_locked_constraint(FMAIN_CONSTRAINT_SOURCE(0x100000));
            ys.push_back(locked != nullptr ? locked->get_y() : -1);
        }
        return ys;
    }

    static std::vector<std::string> traces()
    {
        std::vector<std::string> lines;
        for (const MSG_TEST_RECORD& record : msg_test_get_messages())
            if (record.kind == MSG_TEST_DEBUG)
                lines.push_back(record.text);
        return lines;
    }

    FITCC_ENV* env = nullptr;
    std::vector<CDB_ATOM_NODE*> user_pads;

private:
    CDB_TEST_NETLIST_BUILDER m_netlist;
    FITCC_TEST_ENV_BUILDER m_env;
};

TEST(QxPciPlacementManager, ListsEachDualPurposeClockLocationOnceInPinOrder)
{
    PciPlacementFixture fit(0);
    FHULM_QX_PCI_PLACEMENT_MANAGER* manager = FHULM_QX_PCI_PLACEMENT_MANAGER::get_or_create_manager();
    EXPECT_EQ(FHULM_QX_PCI_PLACEMENT_MANAGER::get_or_create_manager(), manager);
    std::vector<int> gids;
    manager->collect_dual_purpose_clock_pin_gids(&gids);
    EXPECT_EQ(gids, (std::vector<int>{0, 2}));
    EXPECT_EQ(PciPlacementFixture::traces(), (std::vector<std::string>{"     DUAL_PURPOSE_CLOCK_PIN: P0",
                                                                       "     DUAL_PURPOSE_CLOCK_PIN: P4",
                                                                       "Available locations: 2"}));
    EXPECT_TRUE(manager->placement_op());  // no pad carries a delay
}

TEST(QxPciPlacementManager, PlacesPadsInIdOrderAndStopsAtTheFirstWithoutALocation)
{
    {
        PciPlacementFixture fit(2);
        EXPECT_TRUE(FHULM_QX_PCI_PLACEMENT_MANAGER::get_or_create_manager()->placement_op());
        EXPECT_EQ(fit.placed_y(), (std::vector<int>{0, 2}));
    }
    {
        PciPlacementFixture fit(4);
        EXPECT_FALSE(FHULM_QX_PCI_PLACEMENT_MANAGER::get_or_create_manager()->placement_op());
        EXPECT_EQ(fit.placed_y(), (std::vector<int>{0, 2, -1, -1}));
        bool tried = false;
        for (const std::string& line : PciPlacementFixture::traces())
            tried = tried || line.rfind("FAILURE   DUAL PURPOSE CLOCK PIN: top|clk2 placed at Pin location: ", 0) == 0;
        EXPECT_TRUE(tried);
    }
}

}  // namespace
