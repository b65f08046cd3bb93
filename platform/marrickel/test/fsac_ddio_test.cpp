/*
 * Runs the DDIO placement base class on a small two-LAB device, through a subclass that supplies
 * the bin groups, the cell group and the placement hook. The hooks append to `slots`, so the test
 * can check both the order in which the base class calls them and which bin group is offered at
 * which point. The op's bins, groups and cells are linked by plain pointers: a cell sits in a bin,
 * a bin belongs to one or more groups, and a cell group ends up locked to a bin group. A second
 * test checks the link between one bin and one cell.
 */
#include "fsac_ddio.h"
#include "halvardt_test.h"
#include "msg_test.h"

#include "cdb_atom_test.h"

#include <gtest/gtest.h>

namespace {

constexpr auto FF = static_cast<DEV_ELEMENT_ENUM>(604);
constexpr auto PAD = static_cast<DEV_ELEMENT_ENUM>(610);

// Two LABs of two register bins, sharing one pad between them; one cell group of two
// registers and the pad.  Slot 5 refuses the bin groups listed in `refused`.
class TEST_DDIO_OP : public FSAC_DDIO_PLACEMENT_OP_BASE
{
public:
    using FSAC_DDIO_PLACEMENT_OP_BASE::FSAC_DDIO_PLACEMENT_OP_BASE;
    bool build_ddio_bin_groups() override
    {
        slots.push_back("1");
        // Gid 4 comes right after the register bins' gids 0 to 3. The pad bin has to be in the
        // hash before the loop starts, because both groups look it up there by that gid.
        FSAC_DDIO_BIN* pad = create_ddio_bin(PAD, 4);
        m_ddio_bin_vec.push_back(pad);
        insert_ddio_bin_into_hash(pad, 4);
        for (int lab = 0; lab < 2; ++lab) {
            FSAC_DDIO_BIN_GROUP* group = create_ddio_bin_group();
            m_ddio_bin_group_vec.push_back(group);
            // The keys 100 and 101 are free choices for the lookup by gid; they are not the
            // group's LAB gid, which stays at -1 here.
            insert_ddio_bin_group_into_hash(group, 100 + lab);
            std::vector<int> ids;
            for (int z = 0; z < 2; ++z) {
                // The gids come out as 0 and 1 for the first LAB, 2 and 3 for the second. They
                // must follow the order in which the test adds the device locations, since a bin's
                // location is found through its gid.
                FSAC_DDIO_BIN* bin = create_ddio_bin(FF, lab * 2 + z);
                group->insert_ddio_lcell_bin(bin);
                m_ddio_bin_vec.push_back(bin);
                insert_ddio_bin_into_hash(bin, bin->get_gid());
                ids.push_back(bin->get_gid());
            }
            // Both groups receive the same bin object, so a pad placed through one group also uses
            // up the room in the other.
            group->insert_ddio_io_bin(get_ddio_bin_for_gid(4), FSAC_DDIO_IO_ANY);
            // The region is built from the register gids alone. The pad at X0_Y1 is left out,
            // which keeps the second group's region at X2_Y1 instead of stretching it to the pad.
            group->set_region_constraint(get_region_constraint_for_gid_list(ids));
        }
        return true;
    }
    bool build_ddio_cell_groups() override
    {
        slots.push_back("2");
        EXPECT_FALSE(cell_group_already_exists({0, 1, 2}));
        // The ids are those of the atoms "hi", "lo" and "pad" in the order the test adds them. The
        // same id list serves as the group's identity in the checks before and after.
        construct_cell_group_for_ddio_atoms({0, 1, 2}, FSAC_DDIO_IO_INPUT, FSAC_DDIO_GROUP_INPUT);
        EXPECT_TRUE(cell_group_already_exists({0, 1, 2}));
        return true;
    }
    void get_atom_location_constraint(const CDB_ATOM_NODE*, FMAIN_LOCATION_CONSTRAINT&) override {}
    bool try_place_cell_group_in_bin_group(FSAC_DDIO_BIN_GROUP* bin_group, FSAC_DDIO_CELL_GROUP* cell_group,
                                           MSG_I* msg) override
    {
        const int index = bin_group == m_ddio_bin_group_vec[0] ? 0 : 1;
        // Recorded before the decision, so refused offers show up in `slots` too.
        slots.push_back("5:" + std::to_string(index));
        // Refusal comes before any cell is placed, so a false return leaves the bins as they were.
        if (index == refused || !bin_group->is_legal_to_place_ddio_group(cell_group, msg))
            return false;
        for (const auto& cell : cell_group->get_cells()) {
            if (cell->get_atom_type() == FSAC_DDIO_ATOM_IO_PAD) {
                std::vector<FSAC_DDIO_BIN*> bins;
                bin_group->get_empty_io_bin_vec(cell->get_atom_type(), nullptr, cell_group->get_io_type(), bins);
                bins.at(0)->place_cell(cell.get());
            } else {
                // Placing a cell fills its bin, so the next request gets the next empty one: "hi"
                // lands on gid 2 and "lo" on gid 3, which is X2_Y1_N1.
                bin_group->get_empty_lcell_bin(FSAC_DDIO_BIN::atom_type_to_bin_type(cell->get_atom_type()))
                    ->place_cell(cell.get());
            }
        }
        // The lock is what keeps a later place() from offering this group again, so it is set once
        // all the cells have their bins.
        cell_group->lock_to_bin_group(bin_group);
        return true;
    }
    std::vector<std::string> slots;
    // Index of the bin group to turn down. As the index is 0 or 1, -1 turns down neither and
    // leaves the decision to the legality check.
    int refused = 0;
};

TEST(FsacDdioPlacementOpBase, BuildsThenOffersCellGroupsInOrder)
{
    fmain_test_reset();
    CDB_TEST_NETLIST_BUILDER netlist(static_cast<DEV_FAMILY_ENUM>(14));
    netlist.add_atom(CDB_ATOM_HULM_FF_ENUM, "hi");
    netlist.add_atom(CDB_ATOM_HULM_FF_ENUM, "lo");
    netlist.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, "pad");
    FITCC_TEST_ENV_BUILDER builder;
    builder.set_netlist(netlist.get_netlist());
    // The order fixes the gids used above: X1_Y1_N0 is 0, X1_Y1_N1 is 1, X2_Y1_N0 is 2, X2_Y1_N1
    // is 3, and the pad added last is 4.
    for (int lab = 0; lab < 2; ++lab)
        for (int z = 0; z < 2; ++z)
            builder.device().add_location(1 + lab, 1, z, FF);
    builder.device().add_location(0, 1, 0, PAD);
    FITCC_ENV* env = builder.install();

    TEST_DDIO_OP op(env);
    ASSERT_TRUE(op.initialize());
    EXPECT_TRUE(op.place());
    EXPECT_EQ(op.slots, (std::vector<std::string>{"1", "2", "5:0", "5:1"}));
    const FSAC_DDIO_CELL_GROUP* group = op.get_cell_groups().at(0).get();
    ASSERT_NE(group->get_locked_bin_group(), nullptr);
    EXPECT_EQ(group->get_locked_bin_group()->get_lab_gid(), -1);
    EXPECT_EQ(op.get_ddio_bin_group_for_gid(101), group->get_locked_bin_group());
    EXPECT_EQ(group->get_locked_bin_group()->get_region_constraint().get_descriptive_location_string(),
              "X2_Y1_TO_X2_Y1");
    const FSAC_DDIO_BIN* bin = group->get_cells().at(1)->get_bin();
    ASSERT_NE(bin, nullptr);
    EXPECT_EQ(op.get_bin_location_constraint(bin).get_descriptive_location_string(), "X2_Y1_N1");
    EXPECT_EQ(op.get_bin_location_constraint(op.get_ddio_bin_for_gid(4)).get_descriptive_location_string(), "X0_Y1_N0");
    // A locked group is not offered again.
    EXPECT_TRUE(op.place());
    EXPECT_EQ(op.slots.size(), 4u);

    // The pad bin is shared: once taken, no group has room for another pad.
    const FSAC_DDIO_CELL_GROUP* second = op.construct_cell_group_for_ddio_atoms({2}, FSAC_DDIO_IO_INPUT, FSAC_DDIO_GROUP_INPUT);
    EXPECT_FALSE(op.get_ddio_bin_group_for_gid(100)->is_legal_to_place_ddio_group(second, nullptr));
    // With the scripted refusal off, the occupied pad bin alone makes placement fail.
    op.refused = -1;
    EXPECT_FALSE(op.place());

    // Built outside the op and never put in its hash, so the op has no location for it.
    FSAC_DDIO_BIN spare(FF, 77);
    EXPECT_FATAL_INTERNAL_ERROR(op.get_bin_location_constraint(&spare), "known", "MARRICKEL");
    EXPECT_FATAL_INTERNAL_ERROR(op.construct_cell_group_for_ddio_atoms({9}, FSAC_DDIO_IO_INPUT, FSAC_DDIO_GROUP_INPUT),
                                "atom != nullptr", "MARRICKEL");
    fmain_test_reset();
}

TEST(FsacDdioBin, TakesOneCell)
{
    FSAC_DDIO_BIN bin(FF, 3);
    FSAC_DDIO_CELL first(1, FSAC_DDIO_ATOM_FF);
    FSAC_DDIO_CELL second(2, FSAC_DDIO_ATOM_FF_LATCH);
    bin.place_cell(&first);
    EXPECT_EQ(first.get_bin(), &bin);
    // The assertion covers three rules at once: a real cell, an empty bin, and a cell not yet
    // placed elsewhere. Here the second one breaks, as the bin still holds `first`.
    EXPECT_FATAL_INTERNAL_ERROR(bin.place_cell(&second), "cell != nullptr && m_cell == nullptr && cell->m_bin == nullptr",
                                "MARRICKEL");
    // Clears the link on both sides: the cell no longer counts as placed either.
    bin.unplace_cell();
    EXPECT_FALSE(first.is_placed());
    EXPECT_TRUE(FSAC_DDIO_CELL::is_fsac_ddio_lcell_ff(FSAC_DDIO_ATOM_FF_LATCH));
    EXPECT_FALSE(FSAC_DDIO_CELL::is_fsac_ddio_lcell_ff(FSAC_DDIO_ATOM_MUX_LUT));
    EXPECT_EQ(FSAC_DDIO_BIN::atom_type_to_bin_type(FSAC_DDIO_ATOM_IO_BUFFER), static_cast<DEV_ELEMENT_ENUM>(607));
}

}  // namespace
