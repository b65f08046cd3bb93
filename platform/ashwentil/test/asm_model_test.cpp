/*
 * Drives ASM_PHASE_RUNNER with small recording objects and checks what reaches them and in what
 * order. Each recording object appends a line to the shared call log and writes a value into the
 * setting streams, so a test can compare the log with the expected calls and, in the first test,
 * the stream records with the expected writes. Because the log is global, a test empties it just
 * before each run it wants to check. The remaining tests cover the do-nothing base model, the
 * parsing of digit runs out of names, and the setting and clearing of the ASM_MODEL statics by the
 * compile context.
 */
#include "ashwentil_test.h"
#include "cdb_atom_test.h"
#include "asmdb.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// Outlives the single test and grows with every run, so leftovers from an earlier run would break
// the exact comparison unless it is cleared first.
std::vector<std::string> g_calls;

// A setting object that writes its resolved index (or the hio static) for every atom, and
// logs each call.
class LOGGING_GROUP : public ASM_ARCH_GROUP
{
public:
    // The two flags are handed back unchanged by query_atom and query_end_of_phase, which is how a
    // test builds an object that declines one of the steps.
    LOGGING_GROUP(const ASMDB_ARCH_GROUP_BASE* group, std::string name, int wants_atoms, int wants_end)
        : ASM_ARCH_GROUP(group), m_name(std::move(name)), m_wants_atoms(wants_atoms), m_wants_end(wants_end)
    {
    }
    int query_beginning_of_phase() override { return 1; }
    void process_beginning_of_phase() override { g_calls.push_back(m_name + " begin"); }
    int query_atom() override { return m_wants_atoms; }
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override
    {
        // The statics are read during the call itself, so the log shows what the runner had set
        // for this very atom. Both are logged, whichever block the group belongs to.
        g_calls.push_back(m_name + " atom " + std::to_string(atom->get_id()) + " hio " +
                          std::to_string(s_hio_index) + " gpio " + std::to_string(s_gpio_index));
        // The atom id doubles as the written value, which lets a stream record be traced back to
        // its atom: value 0 comes from a0 and value 1 from a1.
        mux_select(resolve_index(), atom->get_id(), streams);
    }
    int query_end_of_phase() override { return m_wants_end; }
    void process_end_of_phase(ASMDB_SETTING_STREAMS& streams) override
    {
        g_calls.push_back(m_name + " end");
        // 77 matches no atom id used here, so a record with this value can only come from the end
        // step.
        mux_select_cga_enum(0, 77, streams);
    }

private:
    std::string m_name;
    int m_wants_atoms;
    int m_wants_end;
};

}  // namespace

// The pin model comes first at every step; the index statics follow each atom's placement and
// go back to -1 for what it leaves out; objects that decline atoms or the end see none; an
// atom outside the group's block resolves to -1 and is refused by the streams.
TEST(AsmPhaseRunner, OrderPlacementAndRefusals)
{
    ASM_COMPILE_CONTEXT context;
    CDB_TEST_NETLIST_BUILDER netlist(static_cast<DEV_FAMILY_ENUM>(51));
    CDB_ATOM_NODE* a0 = netlist.add_atom(static_cast<CDB_ATOM_TYPE>(5));
    CDB_ATOM_NODE* a1 = netlist.add_atom(static_cast<CDB_ATOM_TYPE>(5));
    const ASMDB_ARCH_GROUP_BASE hio_group(static_cast<ASMDB_ARCH_GROUP_TYPE>(156), 1, BLOCK_HIO);
    const ASMDB_ARCH_GROUP_BASE gpio_group(static_cast<ASMDB_ARCH_GROUP_TYPE>(160), 0,
                                           static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(132));
    LOGGING_GROUP pin_model(&hio_group, "pin", 1, 1);
    LOGGING_GROUP hio(&hio_group, "hio", 1, 0);
    LOGGING_GROUP quiet(&gpio_group, "quiet", 0, 1);
    LOGGING_GROUP gpio(&gpio_group, "gpio", 1, 0);

    ASM_PHASE_RUNNER runner;
    runner.add_model(&hio);
    runner.add_model(&quiet);
    runner.add_model(&gpio);
    // Set after the other models on purpose: its place at the front of every step must come from
    // its role and not from the order of registration.
    runner.set_pin_model(&pin_model);
    // Block type 5 feeds the hio static and 132 the gpio static, so the two atoms are visible to
    // different groups.
    runner.add_atom(a0, ASM_ATOM_PLACEMENT().at(5, 3));
    runner.add_atom(a1, ASM_ATOM_PLACEMENT().at(132, 8));
    g_calls.clear();
    ASMDB_SETTING_STREAMS streams;
    runner.run(streams);

    // The runner goes step by step, not object by object: all beginnings, then every object for
    // atom 0, then every object for atom 1, then the ends. quiet has a beginning and an end but no
    // atom lines, while hio and gpio have no end line.
    const std::vector<std::string> expected_calls = {
        "pin begin", "hio begin", "quiet begin", "gpio begin",
        "pin atom 0 hio 3 gpio -1", "hio atom 0 hio 3 gpio -1", "gpio atom 0 hio 3 gpio -1",
        "pin atom 1 hio -1 gpio 8", "hio atom 1 hio -1 gpio 8", "gpio atom 1 hio -1 gpio 8",
        "pin end", "quiet end",
    };
    EXPECT_EQ(g_calls, expected_calls);
    EXPECT_EQ(ASM_MODEL::s_hio_index, -1);  // nothing placed after the atoms

    struct ROW
    {
        int group_type;
        long index;
        int value;
        bool refused;
    };
    // One row per write, in call order. Atom 0 sits at hio 3, so pin and hio write index 3 and
    // gpio is refused at -1; atom 1 sits at gpio 8, so the outcome is reversed. The last two rows
    // are the end steps of pin and quiet. A refused write still leaves a record, which is why
    // eight rows are expected.
    const ROW expected[] = {
        {156, 3, 0, false}, {156, 3, 0, false}, {160, -1, 0, true},
        {156, -1, 1, true}, {156, -1, 1, true}, {160, 8, 1, false},
        {156, 0, 77, false}, {160, 0, 77, false},
    };
    const auto& records = streams.get_records();
    // Has to stop the test on a mismatch, because the loop below uses the record index to read the
    // expected array.
    ASSERT_EQ(records.size(), std::size(expected));
    for (std::size_t i = 0; i < records.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].group_type, expected[i].group_type);
        EXPECT_EQ(records[i].index, expected[i].index);
        EXPECT_EQ(records[i].value, expected[i].value);
        EXPECT_EQ(records[i].refused, expected[i].refused);
    }
}

// Atoms of one I/O share a placement, an atom placed nowhere has none: each still sees its own
// indices, whatever its neighbours had.
TEST(AsmPhaseRunner, EachAtomSeesItsOwnPlacement)
{
    ASM_COMPILE_CONTEXT context;
    CDB_TEST_NETLIST_BUILDER netlist(static_cast<DEV_FAMILY_ENUM>(51));
    const ASMDB_ARCH_GROUP_BASE hio_group(static_cast<ASMDB_ARCH_GROUP_TYPE>(156), 0, BLOCK_HIO);
    LOGGING_GROUP pin_model(&hio_group, "pin", 1, 0);
    ASM_PHASE_RUNNER runner;
    runner.set_pin_model(&pin_model);
    // The order matters. The fourth atom returns to index 3 after an unplaced one, so a runner
    // that skips setting a placement it has seen before would leave -1 there. The last two share
    // the number 4 in different blocks, so hio must fall back to -1 while gpio becomes 4.
    const ASM_ATOM_PLACEMENT placements[] = {ASM_ATOM_PLACEMENT().at(5, 3), ASM_ATOM_PLACEMENT().at(5, 3),
                                             ASM_ATOM_PLACEMENT(),          ASM_ATOM_PLACEMENT().at(5, 3),
                                             ASM_ATOM_PLACEMENT().at(5, 4), ASM_ATOM_PLACEMENT().at(132, 4)};
    for (const ASM_ATOM_PLACEMENT& placement : placements)
        runner.add_atom(netlist.add_atom(static_cast<CDB_ATOM_TYPE>(5)), placement);
    g_calls.clear();
    ASMDB_SETTING_STREAMS streams;
    runner.run(streams);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"pin begin", "pin atom 0 hio 3 gpio -1", "pin atom 1 hio 3 gpio -1",
                                                 "pin atom 2 hio -1 gpio -1", "pin atom 3 hio 3 gpio -1",
                                                 "pin atom 4 hio 4 gpio -1", "pin atom 5 hio -1 gpio 4"}));
}

namespace
{

// The factory of the groups test: a logging object for types 156 and 160, one that fails at
// its first atom for type 999, nothing for any other type.
ASM_ARCH_GROUP* logging_factory(const ASMDB_ARCH_GROUP_BASE* group, const CDB_CHIP_DB_ENTRY*, const FIO_PATH*)
{
    // Accepts atoms and throws on the first one, so the error leaves the runner in the middle of
    // the atom step, while the index statics are set.
    struct FAILING : ASM_ARCH_GROUP
    {
        using ASM_ARCH_GROUP::ASM_ARCH_GROUP;
        int query_atom() override { return 1; }
        void process_atom(CDB_ATOM_NODE*, ASMDB_SETTING_STREAMS&) override { throw std::runtime_error("failed"); }
    };
    switch (static_cast<int>(group->get_type()))
    {
    case 156:
    case 160:
        return new LOGGING_GROUP(group, "group " + std::to_string(group->get_type()), 1, 0);
    case 999:
        return new FAILING(group);
    // Null tells the runner that the group has no setting object; such a group is counted as
    // skipped and is not an error.
    default:
        return nullptr;
    }
}

}  // namespace

// One object per group the factory knows, after the models already added; the runner keeps
// its own models and atoms for the next run, also when the phase ends in an error.
TEST(AsmPhaseRunner, RunsTheGroupsOfAFactory)
{
    ASM_COMPILE_CONTEXT context;
    CDB_TEST_NETLIST_BUILDER netlist(static_cast<DEV_FAMILY_ENUM>(51));
    CDB_ATOM_NODE* a0 = netlist.add_atom(static_cast<CDB_ATOM_TYPE>(5));
    const ASMDB_ARCH_GROUP_BASE own_group(static_cast<ASMDB_ARCH_GROUP_TYPE>(1), 0, BLOCK_HIO);
    LOGGING_GROUP own(&own_group, "own", 1, 0);
    // Type 7 stands between the two known types, so the run also shows that a skipped group does
    // not end the walk over the list.
    const std::vector<ASMDB_ARCH_GROUP_BASE> groups = {
        {static_cast<ASMDB_ARCH_GROUP_TYPE>(156), 0, BLOCK_HIO},
        {static_cast<ASMDB_ARCH_GROUP_TYPE>(7), 0, BLOCK_HIO},
        {static_cast<ASMDB_ARCH_GROUP_TYPE>(160), 0, BLOCK_HIO},
    };
    LOGGING_GROUP pin_model(&own_group, "pin", 1, 1);
    ASM_PHASE_RUNNER runner;
    runner.set_pin_model(&pin_model);
    runner.add_model(&own);
    runner.add_atom(a0, ASM_ATOM_PLACEMENT().at(5, 2));
    g_calls.clear();
    ASMDB_SETTING_STREAMS streams;
    std::size_t skipped = 0;
    // The result counts the objects made, here for types 156 and 160; type 7 goes into the skipped
    // count.
    EXPECT_EQ(runner.run_arch_groups(logging_factory, groups, streams, &skipped), 2u);
    EXPECT_EQ(skipped, 1u);
    // Here the pin model runs its whole phase, end included, before any other object begins. This
    // differs from run(), where its calls are interleaved with those of the other models.
    const std::vector<std::string> expected_calls = {
        "pin begin", "pin atom 0 hio 2 gpio -1", "pin end",
        "own begin", "group 156 begin", "group 160 begin",
        "own atom 0 hio 2 gpio -1", "group 156 atom 0 hio 2 gpio -1", "group 160 atom 0 hio 2 gpio -1",
    };
    EXPECT_EQ(g_calls, expected_calls);

    const std::vector<ASMDB_ARCH_GROUP_BASE> failing = {{static_cast<ASMDB_ARCH_GROUP_TYPE>(999), 0, BLOCK_HIO}};
    g_calls.clear();
    EXPECT_THROW(runner.run_arch_groups(logging_factory, failing, streams), std::runtime_error);
    // The atom was placed at hio 2 when the exception left the runner, so -1 shows that the static
    // is cleared on the error path as well.
    EXPECT_EQ(ASM_MODEL::s_hio_index, -1);
    g_calls.clear();
    runner.run(streams);
    // Only pin and own appear: the objects made for the factory groups, including the one that
    // threw, do not stay in the runner.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"pin begin", "own begin", "pin atom 0 hio 2 gpio -1",
                                                 "own atom 0 hio 2 gpio -1", "pin end"}));
}

TEST(AsmModel, BaseBodiesDoNothingAndAnswerZero)
{
    ASM_MODEL model;
    ASMDB_SETTING_STREAMS streams;
    model.process_beginning_of_phase();
    // Null is fine for the base class because its bodies ignore their arguments; an overriding
    // class gets no such promise from this test.
    model.process_atom(nullptr, streams);
    model.process_routing_element(nullptr, streams);
    model.process_end_of_phase(streams);
    EXPECT_EQ(model.query_beginning_of_phase() + model.query_atom() + model.query_routing_element() +
                  model.query_end_of_phase(),
              0);
    EXPECT_TRUE(streams.get_records().empty());
}

TEST(AsmIndexFromString, FirstAndLastDigitRuns)
{
    struct CASE
    {
        const char* text;
        int first;
        int last;
    };
    // Covers where the runs lie and what does not fit. In "x7y9_z" the last run is 9 although the
    // text goes on after it, and "0042" is read as decimal 42, not as octal 34. A run above
    // 2147483647 gives 0 instead of being clamped, and each function judges only its own run. A
    // result of 0 therefore does not tell a missing number from a zero or an overflow.
    const CASE cases[] = {
        {"io_config_12", 12, 12},
        {"dqs3_group17", 3, 17},
        {"x7y9_z", 7, 9},
        {"no digits", 0, 0},
        {"", 0, 0},
        {"0042", 42, 42},
        {"2147483647", 2147483647, 2147483647},
        {"2147483648", 0, 0},                   // beyond int
        {"a99999999999999999999b5", 0, 5},      // a huge first run, a fitting last one
        {"leveling_5_2147483648", 5, 0},
    };
    for (const CASE& c : cases)
    {
        EXPECT_EQ(asm_get_index_from_string(c.text), c.first) << c.text;
        EXPECT_EQ(asm_get_index_from_string_at_end(c.text), c.last) << c.text;
    }
}

// Every static the context sets goes back to its empty value when it is reset.
TEST(AsmTestContext, SetsAndResetsTheStatics)
{
    ASMDB_DIRT dirt;
    ASMDB_DIE die;
    {
        // The inner block ends the context's life before the second group of checks, so the reset
        // is tested through its destructor.
        ASM_COMPILE_CONTEXT context;
        context.set_families(static_cast<DEV_FAMILY_ENUM>(8), static_cast<DEV_FAMILY_ENUM>(18));
        context.set_dirt(&dirt);
        context.set_die(&die);
        // Even without pad information a proxy is installed, and it answers the device question
        // from the flag.
        context.set_device(nullptr, true);
        EXPECT_EQ(ASM_MODEL::s_base_family, 8);
        EXPECT_EQ(ASM_MODEL::s_user_family, 18);
        EXPECT_EQ(ASM_MODEL::s_dirt, &dirt);
        EXPECT_EQ(ASM_MODEL::s_die, &die);
        ASSERT_NE(ASM_MODEL::s_ddb_proxy, nullptr);
        EXPECT_TRUE(ASM_MODEL::s_ddb_proxy->is_soc_device());
        EXPECT_EQ(ASM_MODEL::s_ddb_proxy->get_pad_info(), nullptr);
    }
    EXPECT_EQ(ASM_MODEL::s_base_family, 0);
    EXPECT_EQ(ASM_MODEL::s_dirt, nullptr);
    EXPECT_EQ(ASM_MODEL::s_die, nullptr);
    EXPECT_EQ(ASM_MODEL::s_ddb_proxy, nullptr);
}
