/*
 * Tests the hard-block netlist, the configuration database and the translator factory on atoms
 * that serve merely as distinct pointers. The netlist tests check that an id leads to the index of
 * its block, or to -1. The last test follows one path from end to end: atoms go into a
 * configuration, come back out of it as a list, and that list picks a translator that makes a
 * content.
 */
#include "u2b_translator.h"

#include "cdb_atom_test.h"

#include <gtest/gtest.h>

#include <vector>

#include <memory>

namespace
{

// Only which atom is which matters here.
const CDB_ATOM_NODE* atom(int i)
{
    // The tests call this again for the same number and rely on getting the same atom.
    return cdb_test_distinct_atom(i);
}

TEST(U2bTest, HardBlockNetlistFindsTheBlockOfAnAtom)
{
    U2B_BCM_NETLIST netlist;
    U2B_ATOM_CONTENT first, second;
    first.push_back(atom(0));
    first.push_back(atom(1));
    second.push_back(atom(2));
    EXPECT_EQ(netlist.add_block(std::make_unique<U2B_BCM_CONTENT>(119, "ram_0"), first, {10, 11}), 0);
    EXPECT_EQ(netlist.add_block(nullptr, second, {12, 11}), 1);  // 11 stays with block 0
    EXPECT_EQ(netlist.get_index(11), 0);
    EXPECT_EQ(netlist.get_index(12), 1);
    EXPECT_EQ(netlist.get_index(13), -1);
    EXPECT_EQ(netlist.get_bcm_info()[0]->get_name(), "ram_0");
    // A block added without a content still takes an index, so later blocks keep their numbers.
    EXPECT_EQ(netlist.get_bcm_info()[1], nullptr);
    EXPECT_EQ(netlist.get_atom_info()[0], first);
}

// Ids with gaps: the entry as far from the first as an id is from the first id may hold another
// id, and ids below the first, in a gap and past the last belong to no block.
TEST(U2bTest, HardBlockNetlistFindsBlocksOfIdsWithGaps)
{
    U2B_BCM_NETLIST netlist;
    U2B_ATOM_CONTENT atoms;
    atoms.push_back(atom(0));
    netlist.add_block(nullptr, atoms, {20, 13});  // block 0, given out of order
    netlist.add_block(nullptr, atoms, {10, 11});  // block 1
    netlist.add_block(nullptr, atoms, {40, 12});  // block 2
    // In ascending order the ids are 10, 11, 12, 13, 20, 40. Id 14 is four above the first, where
    // 20 stands in that order, and must still give -1; 20 is ten above the first, past the six
    // entries, and must give block 0.
    const struct
    {
        unsigned id;
        int block;
    } cases[] = {{9, -1}, {10, 1}, {11, 1}, {12, 2}, {13, 0}, {14, -1}, {19, -1}, {20, 0},
                 {21, -1}, {40, 2}, {41, -1}, {0, -1}, {4294967295u, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(netlist.get_index(c.id), c.block) << "id " << c.id;
    EXPECT_EQ(U2B_BCM_NETLIST().get_index(0), -1);
}

TEST(U2bTest, ConfigurationsAndTranslations)
{
    U2B_CONFIG_DB db;
    EXPECT_FALSE(db.fpp_has_run());
    // One call for M10K and two for PLL, so the differing counts show which number belongs to
    // which kind.
    db.synch_up_m10k_configs(nullptr);
    db.synch_up_pll_configs(nullptr, nullptr);
    db.synch_up_pll_configs(nullptr, nullptr);
    EXPECT_EQ(db.get_synch_count(0), 0);
    EXPECT_EQ(db.get_synch_count(1), 1);
    EXPECT_EQ(db.get_synch_count(2), 2);

    auto lutram = std::make_unique<U2B_CONFIG_WV_LUTRAM>();
    lutram->add_atom_to_config(atom(3), 0);
    lutram->add_atom_to_config(atom(4), 1);
    lutram->set_input_port(35, 6);
    lutram->set_data_output_port(6, 1);
    EXPECT_EQ(lutram->get_input_port(35), 6);
    EXPECT_EQ(lutram->get_input_port(36), -1);
    EXPECT_EQ(lutram->get_data_output_port(6), 1);
    // Taken before the move: handing over the unique_ptr leaves the object at its address, so the
    // lookup can be compared with this pointer.
    const U2B_CONFIG* config = lutram.get();
    db.add_config(std::move(lutram));
    EXPECT_EQ(db.lookup_config(atom(4)), config);
    EXPECT_EQ(db.lookup_config(atom(5)), nullptr);
    U2B_ATOM_CONTENT atoms;
    ASSERT_TRUE(config->get_atoms_in_config(atoms));
    EXPECT_EQ(atoms.size(), 2u);
    U2B_CONFIG empty;
    EXPECT_FALSE(empty.get_atoms_in_config(atoms));

    // The factory goes by the first atom, so this relies on atom 3, added first, leading the list.
    u2b_test_set_translation(atom(3), 190, "lutram_slice", true);
    EXPECT_EQ(U2B_TRANSLATOR_FACTORY::get_translator(atoms, nullptr), nullptr);  // needs its configuration
    EXPECT_EQ(U2B_TRANSLATOR_FACTORY::get_translator(U2B_ATOM_CONTENT(), config), nullptr);
    std::unique_ptr<U2B_TRANSLATOR> translator(U2B_TRANSLATOR_FACTORY::get_translator(atoms, config));
    ASSERT_NE(translator, nullptr);
    std::unique_ptr<U2B_BCM_CONTENT> content(translator->translate());
    EXPECT_EQ(content->get_netlist_type(), 190);
    EXPECT_EQ(content->get_name(), "lutram_slice");
    // The table outlives the test, so the entry has to go; the same lookup then finds nothing.
    u2b_test_reset_translations();
    EXPECT_EQ(U2B_TRANSLATOR_FACTORY::get_translator(atoms, config), nullptr);
}

}  // namespace
