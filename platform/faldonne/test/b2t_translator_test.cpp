/*
 * Tests the port map, the translator registry and the table of atom types through their public
 * calls. The port map is compared with small hand-written cases and with a plain list that is
 * searched linearly. The registry tests follow the order callers must keep: set the data, load the
 * type, then fetch the translator. Since the registry is shared by the whole process, the fixture
 * empties it after each test.
 */
#include "b2t_translator.h"

#include "cdb_atom_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// Serves only as a key into the registry; the tests need it to differ from 120 and 5, the other
// types they use.
constexpr TINFO_NETLIST_ENUM RAM = TINFO_NETLIST_ENUM(119);

// The type and index are narrowed to 16 bits, so arguments must stay below 32768; the largest type
// used here is 999.
DB_PORT_ID input(int type, int index)
{
    DB_PORT_ID p;
    p.m_port_type = DB_PORT_DIRECTION_INPUT;
    p.m_port_enum = static_cast<std::int16_t>(type);
    p.m_index = static_cast<std::int16_t>(index);
    return p;
}

// Only which atom is which matters here.
const CDB_ATOM_NODE* atom(int i)
{
    return cdb_test_distinct_atom(i);
}

class B2tTest : public ::testing::Test
{
protected:
    // Runs after a failed ASSERT as well, so a test that stops early leaves no translators or
    // types to the next one.
    void TearDown() override { b2t_test_reset(); }
};

TEST_F(B2tTest, PortMapAnswersBothWays)
{
    B2T_PORT_MAP_DATA map;
    // Differs from b_data0 in the atom id alone, which checks that the id is part of a port's
    // identity.
    const U2B_PORT a_data0(4, input(35, 0));
    const U2B_PORT b_data0(5, input(35, 0));
    const U2B_PORT a_clk(4, input(6, 0));
    const U2B_PORT re = U2B_PORT::make_re_port(1234, DEV_ELEMENT_LOCAL, 2);
    const std::uint64_t pin = 0x8000000000000001ull;  // a 64-bit port id above 32 bits
    map.add_mapping(pin, a_data0, 0);
    map.add_mapping(pin, b_data0, 0);
    map.add_mapping(pin, re, 1);
    map.add_mapping(7, a_clk, 0);

    // The pin was mapped three times but is listed once, at the place of its first mapping.
    EXPECT_EQ(map.get_all_physical_ports(), (std::vector<std::uint64_t>{pin, 7}));
    EXPECT_EQ(map.get_all_logical_ports(), (std::vector<U2B_PORT>{a_data0, b_data0, re, a_clk}));
    EXPECT_EQ(map.number_logical_mappings(pin, 0), 2);
    EXPECT_EQ(map.number_logical_mappings(pin, 1), 1);
    EXPECT_EQ(map.number_logical_mappings(8, 0), 0);
    std::vector<U2B_PORT> ports;
    map.get_logical_ports(pin, ports, 0);
    EXPECT_EQ(ports, (std::vector<U2B_PORT>{a_data0, b_data0}));
    // Atom id 5 narrows the two ports of group 0 down to the one on that atom.
    map.get_logical_ports(pin, ports, 0, 5);
    EXPECT_EQ(ports, (std::vector<U2B_PORT>{b_data0}));
    map.get_logical_ports(pin, ports, 1);
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_EQ(ports[0].get_port_meta_type(), U2B_PORT_TYPE_RE_PORT);
    EXPECT_EQ(ports[0].get_id(), 1234u);
    EXPECT_EQ(ports[0].get_re_port_type(), DEV_ELEMENT_LOCAL);
    EXPECT_EQ(ports[0].get_db_input_port_type(), -1);

    // Every logical port finds the physical port it came from.
    for (const U2B_PORT& p : map.get_all_logical_ports()) {
        const std::uint64_t physical = map.get_physical_port(p);
        // The routing-element port was the only one added in group 1, so the group to ask for
        // follows from the kind of port.
        map.get_logical_ports(physical, ports, p.get_port_meta_type() == U2B_PORT_TYPE_RE_PORT ? 1 : 0);
        EXPECT_NE(std::find(ports.begin(), ports.end(), p), ports.end());
    }
    // Same atom and type as a_data0 but index 1 instead of 0, which is enough to make it unknown.
    EXPECT_EQ(map.get_physical_port(U2B_PORT(4, input(35, 1))), B2T_NO_PHYSICAL_PORT);
    EXPECT_EQ(U2B_PORT(4, input(35, 1)).get_db_input_port_type(), 35);
    EXPECT_EQ(U2B_PORT(4, 12, 3).get_db_port().m_port_type, DB_PORT_DIRECTION_BURIED);
    EXPECT_EQ(U2B_PORT().get_port_meta_type(), U2B_PORT_TYPE_NONE);
}

// Maps of many sizes, one map object emptied between them (as an annotator keeps one per
// thread): each answers as a plain list of (physical, logical, group) would, remapped ports
// moved in place, nothing left over from the map before.
TEST_F(B2tTest, ReusedLargeMapsAnswerAsAPlainListWould)
{
    struct MAPPING
    {
        std::uint64_t physical;
        U2B_PORT logical;
        int group;
    };
    B2T_PORT_MAP_DATA map;
    // Sizes fall as well as rise: 40 after 200 or 16 after 1000 would expose entries left from the
    // larger fill, and 0 checks that an emptied map lists nothing.
    for (const int ports : {3, 17, 200, 40, 1000, 16, 0, 33})
    {
        SCOPED_TRACE(ports);
        map.clear();
        std::vector<MAPPING> plain;
        // Applies each mapping to the map and to the reference list. The list follows the same
        // rule in the simplest way: an equal port and group changes its physical port in place,
        // anything else goes to the end.
        const auto add = [&](std::uint64_t physical, const U2B_PORT& logical, int group) {
            map.add_mapping(physical, logical, group);
            for (MAPPING& m : plain)
                if (m.logical == logical && m.group == group)
                {
                    m.physical = physical;
                    return;
                }
            plain.push_back({physical, logical, group});
        };
        for (int i = 0; i < ports; ++i)
        {
            // Atom ports of two atoms, routing-element ports, one logical port in both groups.
            const U2B_PORT logical = i % 5 == 4 ? U2B_PORT::make_re_port(static_cast<unsigned>(i), DEV_ELEMENT_LOCAL, i % 3)
                                                : U2B_PORT(static_cast<unsigned>(i % 2), input(i / 2, i % 3));
            // Dividing by 4 gives up to four neighbours one physical port, such as 1 for i = 4 to
            // 7, so the list of physical ports has duplicates to drop.
            add(static_cast<std::uint64_t>(i / 4), logical, i % 5 == 4 ? 1 : 0);
            // For i = 7 this adds the port a second time, in group 1. For i = 14 the port is a
            // routing element already in group 1, so the call repeats a mapping and adds nothing.
            if (i % 7 == 0)
                add(static_cast<std::uint64_t>(i / 4), logical, 1);
            // Moves an earlier entry to a new physical port above 32 bits; i = 5 remaps entry 1.
            // The entry exists because each i has added at least one, so i / 3 is always within
            // the list.
            if (i % 6 == 5)
                add(0x900000000ull + static_cast<std::uint64_t>(i), plain[static_cast<std::size_t>(i) / 3].logical,
                    plain[static_cast<std::size_t>(i) / 3].group);
        }
        std::vector<U2B_PORT> logical;
        std::vector<std::uint64_t> physical;
        for (const MAPPING& m : plain)
        {
            logical.push_back(m.logical);
            if (std::find(physical.begin(), physical.end(), m.physical) == physical.end())
                physical.push_back(m.physical);
        }
        EXPECT_EQ(map.get_all_logical_ports(), logical);
        EXPECT_EQ(map.get_all_physical_ports(), physical);
        for (const MAPPING& m : plain)
        {
            // The lookup takes no group, so the expected answer is the first entry with this port
            // in whichever group. Port 0 is entries 0 and 1; after i = 5 remaps entry 1 to
            // 0x900000005, the answer is still 0 from entry 0.
            const auto first = std::find_if(plain.begin(), plain.end(),
                                            [&](const MAPPING& o) { return o.logical == m.logical; });
            EXPECT_EQ(map.get_physical_port(m.logical), first->physical);
            int count = 0;
            for (const MAPPING& o : plain)
                count += o.physical == m.physical && o.group == m.group ? 1 : 0;
            EXPECT_EQ(map.number_logical_mappings(m.physical, m.group), count);
        }
        // The loop uses only atom ids 0 and 1 for atom ports, so atom 7 is unknown at each size.
        EXPECT_EQ(map.get_physical_port(U2B_PORT(7, input(999, 0))), B2T_NO_PHYSICAL_PORT);
    }
}

TEST_F(B2tTest, TranslatorsExistOnlyOnceLoaded)
{
    B2T_TEST_TRANSLATOR t;
    t.setting_ids = {1, 2};
    t.setting_names = {"MODE_SIMPLE", "MODE_TRUE_DUAL", "REG_OUT"};
    t.port_map = {{0x100000001ull, U2B_PORT(4, input(35, 0)), 0}};
    t.port_names = {{0x100000001ull, "PORTADATAIN0"}};
    b2t_test_set_translator(RAM, t);
    B2T_TEST_TRANSLATOR broken;
    // Makes only get_port_map fail; the translator still registers and loads like the other one.
    broken.port_map_ok = false;
    b2t_test_set_translator(TINFO_NETLIST_ENUM(120), broken);
    b2t_test_set_atom_types(atom(0), {RAM, TINFO_NETLIST_ENUM(120)});

    B2T_GENERIC_TRANSLATOR_MANAGER* manager = B2T_GENERIC_TRANSLATOR_MANAGER::get_translator_manager();
    EXPECT_EQ(manager, B2T_GENERIC_TRANSLATOR_MANAGER::get_translator_manager());
    EXPECT_EQ(manager->get_bcm_ip_type(atom(0)), (std::vector<TINFO_NETLIST_ENUM>{RAM, TINFO_NETLIST_ENUM(120)}));
    EXPECT_TRUE(manager->get_bcm_ip_type(atom(1)).empty());
    // Setting the data isn't enough: the translator is null until the type is loaded.
    EXPECT_EQ(manager->get_atom_translator(RAM), nullptr);
    EXPECT_FALSE(manager->load_atom_translator(TINFO_NETLIST_ENUM(5)));
    ASSERT_TRUE(manager->load_atom_translator(RAM));
    B2T_GENERIC_ATOM_TRANSLATOR* tr = manager->get_atom_translator(RAM);
    ASSERT_NE(tr, nullptr);

    U2B_ATOM_CONTENT atoms;
    atoms.push_back(atom(0));
    std::vector<int> ids;
    // The null block content is accepted because the translator answers from its stored data and
    // doesn't read that argument.
    ASSERT_TRUE(tr->get_settings(atoms, nullptr, ids));
    EXPECT_EQ(ids, (std::vector<int>{1, 2}));
    B2T_PORT_MAP_DATA map;
    ASSERT_TRUE(tr->get_port_map(atoms, nullptr, map));
    EXPECT_EQ(map.number_logical_mappings(0x100000001ull, 0), 1);
    std::string name;
    ASSERT_TRUE(tr->get_physical_port_name(0x100000001ull, name));
    EXPECT_EQ(name, "PORTADATAIN0");
    EXPECT_FALSE(tr->get_physical_port_name(2, name));
    // The last of three names has id 2; id 3 below is the first one out of range.
    ASSERT_TRUE(tr->get_setting_name(2, name));
    EXPECT_EQ(name, "REG_OUT");
    EXPECT_FALSE(tr->get_setting_name(3, name));

    ASSERT_TRUE(manager->load_atom_translator(TINFO_NETLIST_ENUM(120)));
    EXPECT_FALSE(manager->get_atom_translator(TINFO_NETLIST_ENUM(120))->get_port_map(atoms, nullptr, map));
}

TEST_F(B2tTest, PortsByPositionMapEachBlockOntoItsOwnAtoms)
{
    B2T_TEST_TRANSLATOR t;
    t.atom_ports_by_position = true;
    const U2B_PORT re = U2B_PORT::make_re_port(1234, DEV_ELEMENT_LOCAL, 2);
    // The atom ids 0, 1 and 2 are positions in the block here. The routing-element port must come
    // through unchanged, although its id 1234 is no position at all.
    t.port_map = {{1, U2B_PORT(0, input(35, 0)), 0}, {2, U2B_PORT(1, 12, 3), 0}, {3, re, 1},
                  {4, U2B_PORT(2, input(6, 0)), 0}};  // no third atom in either block
    b2t_test_set_translator(RAM, t);
    B2T_GENERIC_TRANSLATOR_MANAGER* manager = B2T_GENERIC_TRANSLATOR_MANAGER::get_translator_manager();
    ASSERT_TRUE(manager->load_atom_translator(RAM));

    // One loaded translator serves both blocks, atoms 2 and 3 and then 5 and 6, so the result must
    // depend on the atoms passed in and not on the earlier call.
    for (int first : {2, 5})
    {
        U2B_ATOM_CONTENT atoms;
        atoms.push_back(atom(first));
        atoms.push_back(atom(first + 1));
        B2T_PORT_MAP_DATA map;
        ASSERT_TRUE(manager->get_atom_translator(RAM)->get_port_map(atoms, nullptr, map));
        const unsigned a = static_cast<unsigned>(atom(first)->get_id());
        const unsigned b = static_cast<unsigned>(atom(first + 1)->get_id());
        EXPECT_EQ(map.get_all_logical_ports(), (std::vector<U2B_PORT>{U2B_PORT(a, input(35, 0)), U2B_PORT(b, 12, 3), re}))
            << first;
        // Physical port 4 is absent because its logical port names position 2, which a block of
        // two atoms doesn't have.
        EXPECT_EQ(map.get_all_physical_ports(), (std::vector<std::uint64_t>{1, 2, 3}));
    }
}

}  // namespace

namespace
{
// An atom's types, of one to three types.
std::vector<TINFO_NETLIST_ENUM> types_of(int atom, int round)
{
    std::vector<TINFO_NETLIST_ENUM> types;
    // The count and the values both depend on the round, so a stale record shows up. Atom 4 in
    // round 1 gets (4 + 1) % 3 + 1 = 3 types: 69, 70 and 71.
    for (int t = 0; t <= (atom + round) % 3; ++t)
        types.push_back(TINFO_NETLIST_ENUM(40 + (atom * 7 + t + round) % 50));
    return types;
}

// The types of many atoms answer whatever order they are asked in: in the order they were set,
// backwards, by strides, after some atoms' types were set again and after a reset (whose atoms
// then come in another order).
TEST_F(B2tTest, TypesOfManyAtomsAnswerInAnyOrder)
{
    // Enough to make the table grow while it fills: from 64 slots it doubles at the 33rd, 65th,
    // 129th and 257th atom, ending at 1024.
    constexpr int ATOMS = 300;
    CDB_TEST_NETLIST_BUILDER netlist(static_cast<DEV_FAMILY_ENUM>(12));
    std::vector<const CDB_ATOM_NODE*> atoms;
    for (int a = 0; a < ATOMS; ++a)
        atoms.push_back(netlist.add_atom(CDB_ATOM_JEBROV_FRACTIONAL_PLL_ENUM, "a" + std::to_string(a)));
    const CDB_ATOM_NODE* unknown = netlist.add_atom(CDB_ATOM_JEBROV_FRACTIONAL_PLL_ENUM, "unknown");
    B2T_GENERIC_TRANSLATOR_MANAGER* manager = B2T_GENERIC_TRANSLATOR_MANAGER::get_translator_manager();

    struct ORDER
    {
        const char* name;
        std::vector<int> atoms;
    };
    std::vector<int> forward(ATOMS);
    for (int a = 0; a < ATOMS; ++a)
        forward[static_cast<std::size_t>(a)] = a;
    const std::vector<int> backward(forward.rbegin(), forward.rend());
    // Goes 0, 3, 6 and so on, then 1, 4, 7, so the next atom asked for is rarely the one set next
    // and the lookup has to go through the slots.
    std::vector<int> strides;
    for (int start = 0; start < 3; ++start)
        for (int a = start; a < ATOMS; a += 3)
            strides.push_back(a);
    const ORDER orders[] = {{"forward", forward}, {"backward", backward}, {"strides", strides}};

    // Types run from 40 to 89, so 97 to 99 can't be expected for an atom, and a value left over
    // from this vector would be noticed.
    std::vector<TINFO_NETLIST_ENUM> reused{TINFO_NETLIST_ENUM(99), TINFO_NETLIST_ENUM(98), TINFO_NETLIST_ENUM(97)};
    // Round 0 sets every atom forwards, round 1 again every fifth one, round 2 (after a
    // reset) only the even atoms, backwards.
    for (int round = 0; round < 3; ++round)
    {
        if (round == 2)
            b2t_test_reset();
        for (int a : round == 2 ? backward : forward)
            if (round == 0 || (round == 1 && a % 5 == 0) || (round == 2 && a % 2 == 0))
                b2t_test_set_atom_types(atoms[static_cast<std::size_t>(a)], types_of(a, round));
        for (const ORDER& order : orders)
        {
            for (int a : order.atoms)
            {
                // The round whose types the atom should have now, or -1 for none. In round 1 atom
                // 10 answers with round 1's types and atom 11 still with round 0's; in round 2 the
                // odd atoms have none after the reset.
                const int set_in = round == 2 ? (a % 2 == 0 ? 2 : -1) : (round == 1 && a % 5 == 0 ? 1 : 0);
                const std::vector<TINFO_NETLIST_ENUM> expected =
                    set_in < 0 ? std::vector<TINFO_NETLIST_ENUM>{} : types_of(a, set_in);
                EXPECT_EQ(manager->get_bcm_ip_type(atoms[static_cast<std::size_t>(a)]), expected)
                    << "round " << round << ", " << order.name << ", atom " << a;
                // The filling form replaces what the caller's vector held before.
                manager->get_bcm_ip_type(atoms[static_cast<std::size_t>(a)], reused);
                EXPECT_EQ(reused, expected) << "round " << round << ", " << order.name << ", atom " << a;
            }
            // Asked right after a full walk, when the thread's remembered position comes from
            // another atom, to check that an atom never set still has no types.
            EXPECT_TRUE(manager->get_bcm_ip_type(unknown).empty());
            manager->get_bcm_ip_type(unknown, reused);
            EXPECT_TRUE(reused.empty());
        }
    }
}
}  // namespace
