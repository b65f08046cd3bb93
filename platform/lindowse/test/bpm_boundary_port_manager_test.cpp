/*
 * Walks the boundary port manager through a small rewiring, then checks the port map lookup by
 * type, port and implementation. Both work on process-wide state, so each test ends by taking down
 * what it set up, and the first one also expects to start without a manager.
 */
#include "bpm_boundary_port_manager.h"
#include "wys_info.h"

#include "cdb_atom_test.h"
#include "msg_test.h"

#include <gtest/gtest.h>

namespace
{

using B = CDB_TEST_NETLIST_BUILDER;
// These turn plain port numbers into the enumeration types that the builder and the lookups take.
DB_INPUT_PORT_TYPE in(int p) { return static_cast<DB_INPUT_PORT_TYPE>(p); }
DB_OUTPUT_PORT_TYPE out(int p) { return static_cast<DB_OUTPUT_PORT_TYPE>(p); }

TEST(BpmBoundaryPortManager, IdsFollowAtomsAndTermsAsTheFitterRewires)
{
    EXPECT_EQ(BPM_BOUNDARY_PORT_MANAGER::get_instance(), nullptr);
    BPM_BOUNDARY_PORT_MANAGER* bpm = BPM_BOUNDARY_PORT_MANAGER::create_instance();
    ASSERT_NE(bpm, nullptr);
    EXPECT_EQ(BPM_BOUNDARY_PORT_MANAGER::create_instance(), bpm);

    B b(static_cast<DEV_FAMILY_ENUM>(14));
    CDB_ATOM_NODE* reg = b.add_atom(CDB_ATOM_HULM_FF_ENUM, "reg");
    CDB_ATOM_NODE* mux = b.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, "mux");
    CDB_ATOM_NODE* src = b.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, "src");
    CDB_ATOM_ITERM* sload = B::add_iterm(reg, in(33));
    CDB_ATOM_ITERM* data = B::add_iterm(reg, in(20));
    CDB_ATOM_ITERM* mux_in = B::add_iterm(mux, in(12));

    bpm->add_atom(mux->get_id());
    EXPECT_TRUE(bpm->knows_atom(mux->get_id()));
    EXPECT_EQ(bpm->get_boundary_port_id(mux->get_id()), BPM_OPEN);
    bpm->set_boundary_port_id(reg->get_id(), 17);
    // This copies the id: the register keeps its 17, unlike the pass-on below, which empties its
    // source.
    bpm->set_boundary_port_id(mux->get_id(), bpm->get_boundary_port_id(reg->get_id()));
    EXPECT_EQ(bpm->get_boundary_port_id(mux->get_id()), 17);

    bpm->set_boundary_port_id(sload, 5);
    bpm->pass_on_boundary_port_id(sload, mux_in);
    EXPECT_EQ(bpm->get_boundary_port_id(mux_in), 5);
    EXPECT_EQ(bpm->get_boundary_port_id(sload), BPM_OPEN);
    // `data` has no id, so the call must not overwrite the 5 that the multiplexer input already
    // holds.
    bpm->pass_on_boundary_port_id(data, mux_in);  // nothing to pass on
    EXPECT_EQ(bpm->get_boundary_port_id(mux_in), 5);
    bpm->set_boundary_port_id(mux_in, BPM_OPEN);
    EXPECT_EQ(bpm->get_boundary_port_id(mux_in), BPM_OPEN);
    EXPECT_EQ(bpm->get_boundary_port_id(static_cast<const CDB_ATOM_ITERM*>(nullptr)), BPM_OPEN);

    // Terms are keyed by their port type: after a change of port type the term starts open.
    bpm->set_boundary_port_id(mux_in, 8);
    // The 8 stays stored under port type 12, but the lookup now builds its key with 13 and finds
    // nothing.
    mux_in->set_port_type(in(13));
    EXPECT_EQ(bpm->get_boundary_port_id(mux_in), BPM_OPEN);

    CDB_ATOM_OTERM* src_out = B::add_oterm(src, out(9));
    src_out->insert_fanout(data);
    // A null old source is logged as driver -1. The call records the move only; the fanout itself
    // was inserted just before.
    bpm->notify_source_changed(data, nullptr, src_out);
    // An ASSERT, because the lines below index the first entry and must not run on an empty log.
    ASSERT_EQ(bpm->get_source_changes().size(), 1u);
    EXPECT_EQ(bpm->get_source_changes()[0].atom_id, reg->get_id());
    EXPECT_EQ(bpm->get_source_changes()[0].port, 20);
    EXPECT_EQ(bpm->get_source_changes()[0].old_driver_id, -1);
    EXPECT_EQ(bpm->get_source_changes()[0].new_driver_id, src->get_id());

    BPM_BOUNDARY_PORT_MANAGER::destroy_instance();
    EXPECT_EQ(BPM_BOUNDARY_PORT_MANAGER::get_instance(), nullptr);
}

TEST(WysInfo, InputPortMapsByTypePortAndImplementation)
{
    const auto phy_clkbuf = CDB_ATOM_QUILLSTOKE_PHY_CLKBUF_ENUM;
    const auto impl = static_cast<DEV_PHYS_IMPL_ENUM>(1);
    WYS_PORT_MAP_VALUE none = WYS_INFO::get_input_port_map_value(phy_clkbuf, in(71), impl);
    EXPECT_EQ(none.port_type, CDB_MAXIMUM_PORT_TYPE);
    EXPECT_EQ(none.count, 0);
    wys_test_set_input_port_map(phy_clkbuf, in(71), impl, WYS_PORT_MAP_VALUE{71, 4});
    const WYS_PORT_MAP_VALUE map = WYS_INFO::get_input_port_map_value(phy_clkbuf, in(71), impl);
    EXPECT_EQ(map.port_type, 71);
    EXPECT_EQ(map.count, 4);
    // The same type and port under implementation 2 has no map, although implementation 1 does.
    EXPECT_EQ(WYS_INFO::get_input_port_map_value(phy_clkbuf, in(71), static_cast<DEV_PHYS_IMPL_ENUM>(2)).port_type,
              CDB_MAXIMUM_PORT_TYPE);
    // The expected text is the asserted condition as written in the source, so rewording that
    // condition means changing it here too.
    EXPECT_FATAL_INTERNAL_ERROR(wys_test_set_input_port_map(phy_clkbuf, in(71), impl, WYS_PORT_MAP_VALUE{71, -1}),
                                "value.count >= 0 && type >= 0 && type < CDB_ATOM_TYPE_MAX", "LINDOWSE");
    // After the reset the count is 0 again, not the 4 set above.
    wys_test_reset();
    EXPECT_EQ(WYS_INFO::get_input_port_map_value(phy_clkbuf, in(71), impl).count, 0);
}

}  // namespace
