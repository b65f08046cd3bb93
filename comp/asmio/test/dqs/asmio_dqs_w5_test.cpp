/*
 * Checks the W5 DQS groundwork: which class the factory creates for a type number, and how the
 * shared operations find DLL sides, DQS indexes, clock phases and named routing elements. As a
 * rule a test builds a small netlist in W5_COMPILE, calls build51, and then either runs a type on
 * one placed atom or calls the operation directly on a group object. W5_TEST_GROUP republishes
 * shared operations of its base class so that the tests can call them. Routing is given as named
 * elements behind an input, which the code under test walks back from the atom. Cases with broken
 * input expect a fatal internal error from one source file.
 */
#include "asmio_dqs_w5_test_fixture.h"

#include <typeinfo>

namespace
{

// Source path expected of the fatal errors below, passed along with the module name and the text
// of the check.
constexpr const char* W5_SOURCE = "comp/asmio/dqs/asmio_dqs_w5.cpp";
// Text of the check on a DLL source. The null test comes first and the && stops there, so a null
// source fails this check instead of being dereferenced.
constexpr const char* W5_DLL_SOURCE_CHECK =
    "(source_dll != NULL) && (source_dll->is_dll() || source_dll->is_dll_offset_ctrl())";

// Generated from the table of W5 DQS architecture-group types.
const std::pair<int, const std::type_info*> W5_FACTORY_TABLE[] = {
    {343, &typeid(ASMIO_MIO_W5_DQS_CGA_INT)},
    {379, &typeid(ASMIO_MIO_W5_DQS_CGA_INT)},
    {347, &typeid(ASMIO_MIO_W5_DQS_CGA_BOOL)},
    {380, &typeid(ASMIO_MIO_W5_DQS_CGA_BOOL)},
    {425, &typeid(ASMIO_MIO_W5_DQS_CGA_BOOL)},
    {457, &typeid(ASMIO_MIO_W5_DQS_CGA_BOOL)},
    {466, &typeid(ASMIO_MIO_W5_DQS_CGA_BOOL)},
    {470, &typeid(ASMIO_MIO_W5_DQS_CGA_BOOL)},
    {471, &typeid(ASMIO_MIO_W5_DQS_CGA_BOOL)},
    {472, &typeid(ASMIO_MIO_W5_DQS_CGA_BOOL)},
    {473, &typeid(ASMIO_MIO_W5_DQS_CGA_BOOL)},
    {487, &typeid(ASMIO_MIO_W5_DQS_CGA_BOOL)},
    {491, &typeid(ASMIO_MIO_W5_DQS_CGA_BOOL)},
    {492, &typeid(ASMIO_MIO_W5_DQS_CGA_BOOL)},
    {495, &typeid(ASMIO_MIO_W5_DQS_CGA_BOOL)},
    {516, &typeid(ASMIO_MIO_W5_DQS_CGA_BOOL)},
    {518, &typeid(ASMIO_MIO_W5_DQS_CGA_BOOL)},
    {520, &typeid(ASMIO_MIO_W5_DQS_CGA_BOOL)},
    {949, &typeid(ASMIO_MIO_W5_DQS_CGA_BOOL)},
    {349, &typeid(ASMIO_MIO_W5_DQS_DELAY_CHAIN_INPUT_SELECT)},
    {352, &typeid(ASMIO_MIO_W5_DQS_DELAY_CHAIN_INPUT_SELECT)},
    {367, &typeid(ASMIO_MIO_W5_DQS_PROGRAMMABLE_INVERT)},
    {368, &typeid(ASMIO_MIO_W5_DQS_PROGRAMMABLE_INVERT)},
    {397, &typeid(ASMIO_MIO_W5_DQS_PROGRAMMABLE_INVERT)},
    {426, &typeid(ASMIO_MIO_W5_DQS_PROGRAMMABLE_INVERT)},
    {433, &typeid(ASMIO_MIO_W5_DQS_PROGRAMMABLE_INVERT)},
    {434, &typeid(ASMIO_MIO_W5_DQS_PROGRAMMABLE_INVERT)},
    {435, &typeid(ASMIO_MIO_W5_DQS_PROGRAMMABLE_INVERT)},
    {449, &typeid(ASMIO_MIO_W5_DQS_PROGRAMMABLE_INVERT)},
    {482, &typeid(ASMIO_MIO_W5_DQS_PROGRAMMABLE_INVERT)},
    {502, &typeid(ASMIO_MIO_W5_DQS_PROGRAMMABLE_INVERT)},
    {503, &typeid(ASMIO_MIO_W5_DQS_PROGRAMMABLE_INVERT)},
    {504, &typeid(ASMIO_MIO_W5_DQS_PROGRAMMABLE_INVERT)},
    {517, &typeid(ASMIO_MIO_W5_DQS_PROGRAMMABLE_INVERT)},
    {909, &typeid(ASMIO_MIO_W5_DQS_PROGRAMMABLE_INVERT)},
    {919, &typeid(ASMIO_MIO_W5_DQS_PROGRAMMABLE_INVERT)},
    {932, &typeid(ASMIO_MIO_W5_DQS_PROGRAMMABLE_INVERT)},
    {950, &typeid(ASMIO_MIO_W5_DQS_PROGRAMMABLE_INVERT)},
    {975, &typeid(ASMIO_MIO_W5_DQS_PROGRAMMABLE_INVERT)},
    {985, &typeid(ASMIO_MIO_W5_DQS_PROGRAMMABLE_INVERT)},
    {377, &typeid(ASMIO_MIO_W5_DQS_DELAY_DQS_ENABLE_SELECTION)},
    {378, &typeid(ASMIO_MIO_W5_DQS_EXISTS_ATOM)},
    {381, &typeid(ASMIO_MIO_W5_DQS_EXISTS_ATOM)},
    {386, &typeid(ASMIO_MIO_W5_DQS_EXISTS_ATOM)},
    {390, &typeid(ASMIO_MIO_W5_DQS_EXISTS_ATOM)},
    {394, &typeid(ASMIO_MIO_W5_DQS_EXISTS_ATOM)},
    {498, &typeid(ASMIO_MIO_W5_DQS_EXISTS_ATOM)},
    {911, &typeid(ASMIO_MIO_W5_DQS_EXISTS_ATOM)},
    {925, &typeid(ASMIO_MIO_W5_DQS_EXISTS_ATOM)},
    {956, &typeid(ASMIO_MIO_W5_DQS_EXISTS_ATOM)},
    {959, &typeid(ASMIO_MIO_W5_DQS_EXISTS_ATOM)},
    {382, &typeid(ASMIO_MIO_DQS_STATIC_T11_DELAY_SETTING)},
    {383, &typeid(ASMIO_MIO_DQS_STATIC_T11_DELAY_SETTING)},
    {384, &typeid(ASMIO_MIO_DQS_STATIC_T11_DELAY_SETTING)},
    {385, &typeid(ASMIO_MIO_DQS_STATIC_T11_DELAY_SETTING)},
    {387, &typeid(ASM_ARCH_GROUP)},
    {511, &typeid(ASM_ARCH_GROUP)},
    {514, &typeid(ASM_ARCH_GROUP)},
    {515, &typeid(ASM_ARCH_GROUP)},
    {519, &typeid(ASM_ARCH_GROUP)},
    {521, &typeid(ASM_ARCH_GROUP)},
    {903, &typeid(ASM_ARCH_GROUP)},
    {907, &typeid(ASM_ARCH_GROUP)},
    {921, &typeid(ASM_ARCH_GROUP)},
    {928, &typeid(ASM_ARCH_GROUP)},
    {929, &typeid(ASM_ARCH_GROUP)},
    {933, &typeid(ASM_ARCH_GROUP)},
    {937, &typeid(ASM_ARCH_GROUP)},
    {941, &typeid(ASM_ARCH_GROUP)},
    {942, &typeid(ASM_ARCH_GROUP)},
    {944, &typeid(ASM_ARCH_GROUP)},
    {946, &typeid(ASM_ARCH_GROUP)},
    {947, &typeid(ASM_ARCH_GROUP)},
    {952, &typeid(ASM_ARCH_GROUP)},
    {955, &typeid(ASM_ARCH_GROUP)},
    {957, &typeid(ASM_ARCH_GROUP)},
    {962, &typeid(ASM_ARCH_GROUP)},
    {963, &typeid(ASM_ARCH_GROUP)},
    {965, &typeid(ASM_ARCH_GROUP)},
    {966, &typeid(ASM_ARCH_GROUP)},
    {967, &typeid(ASM_ARCH_GROUP)},
    {968, &typeid(ASM_ARCH_GROUP)},
    {969, &typeid(ASM_ARCH_GROUP)},
    {970, &typeid(ASM_ARCH_GROUP)},
    {971, &typeid(ASM_ARCH_GROUP)},
    {974, &typeid(ASM_ARCH_GROUP)},
    {980, &typeid(ASM_ARCH_GROUP)},
    {981, &typeid(ASM_ARCH_GROUP)},
    {982, &typeid(ASM_ARCH_GROUP)},
    {983, &typeid(ASM_ARCH_GROUP)},
    {986, &typeid(ASM_ARCH_GROUP)},
    {388, &typeid(ASMIO_MIO_W5_DQS_PSTAMBLE_EXTRA_DELAY)},
    {389, &typeid(ASMIO_MIO_W5_DQS_PSTAMBLE_EXTRA_DELAY)},
    {391, &typeid(ASMIO_MIO_W5_DQS_CGA_ENUM)},
    {427, &typeid(ASMIO_MIO_W5_DQS_CGA_ENUM)},
    {450, &typeid(ASMIO_MIO_W5_DQS_CGA_ENUM)},
    {454, &typeid(ASMIO_MIO_W5_DQS_CGA_ENUM)},
    {456, &typeid(ASMIO_MIO_W5_DQS_CGA_ENUM)},
    {458, &typeid(ASMIO_MIO_W5_DQS_CGA_ENUM)},
    {462, &typeid(ASMIO_MIO_W5_DQS_CGA_ENUM)},
    {463, &typeid(ASMIO_MIO_W5_DQS_CGA_ENUM)},
    {464, &typeid(ASMIO_MIO_W5_DQS_CGA_ENUM)},
    {467, &typeid(ASMIO_MIO_W5_DQS_CGA_ENUM)},
    {468, &typeid(ASMIO_MIO_W5_DQS_CGA_ENUM)},
    {478, &typeid(ASMIO_MIO_W5_DQS_CGA_ENUM)},
    {481, &typeid(ASMIO_MIO_W5_DQS_CGA_ENUM)},
    {483, &typeid(ASMIO_MIO_W5_DQS_CGA_ENUM)},
    {484, &typeid(ASMIO_MIO_W5_DQS_CGA_ENUM)},
    {485, &typeid(ASMIO_MIO_W5_DQS_CGA_ENUM)},
    {489, &typeid(ASMIO_MIO_W5_DQS_CGA_ENUM)},
    {493, &typeid(ASMIO_MIO_W5_DQS_CGA_ENUM)},
    {496, &typeid(ASMIO_MIO_W5_DQS_CGA_ENUM)},
    {497, &typeid(ASMIO_MIO_W5_DQS_CGA_ENUM)},
    {915, &typeid(ASMIO_MIO_W5_DQS_CGA_ENUM)},
    {935, &typeid(ASMIO_MIO_W5_DQS_CGA_ENUM)},
    {938, &typeid(ASMIO_MIO_W5_DQS_CGA_ENUM)},
    {392, &typeid(ASMIO_MIO_W5_DQS_CGA_UINT)},
    {904, &typeid(ASMIO_MIO_W5_DQS_CGA_UINT)},
    {418, &typeid(ASMIO_MIO_W5_DQS_LOCAL_DQS_BUS_SELECT)},
    {419, &typeid(ASMIO_MIO_W5_DQS_LOCAL_DQS_BUS_SELECT)},
    {486, &typeid(ASMIO_MIO_W5_DQS_LOCAL_DQS_BUS_SELECT)},
    {512, &typeid(ASMIO_MIO_W5_DQS_LOCAL_DQS_BUS_SELECT)},
    {513, &typeid(ASMIO_MIO_W5_DQS_LOCAL_DQS_BUS_SELECT)},
    {936, &typeid(ASMIO_MIO_W5_DQS_LOCAL_DQS_BUS_SELECT)},
    {451, &typeid(ASMIO_MIO_W5_DQS_CLK_PHASE_CGA_INT)},
    {452, &typeid(ASMIO_MIO_W5_DQS_CLK_PHASE_CGA_INT)},
    {453, &typeid(ASMIO_MIO_W5_DQS_CLK_PHASE_CGA_INT)},
    {455, &typeid(ASMIO_MIO_W5_DQS_CLK_PHASE_CGA_INT)},
    {459, &typeid(ASMIO_MIO_W5_DQS_CLK_PHASE_CGA_INT)},
    {461, &typeid(ASMIO_MIO_W5_DQS_CLK_PHASE_CGA_INT)},
    {469, &typeid(ASMIO_MIO_W5_DQS_CLK_PHASE_CGA_INT)},
    {474, &typeid(ASMIO_MIO_W5_DQS_CLK_PHASE_CGA_INT)},
    {477, &typeid(ASMIO_MIO_W5_DQS_CLK_PHASE_CGA_INT)},
    {480, &typeid(ASMIO_MIO_W5_DQS_CLK_PHASE_CGA_INT)},
    {488, &typeid(ASMIO_MIO_W5_DQS_CLK_PHASE_CGA_INT)},
    {465, &typeid(ASMIO_MIO_W5_DQS_CLOCK_DIVIDER_INPUT_SELECT)},
    {475, &typeid(ASMIO_MIO_DQS_W5_DYNAMIC_DELAY_SETTING)},
    {476, &typeid(ASMIO_MIO_DQS_W5_DYNAMIC_DELAY_SETTING)},
    {972, &typeid(ASMIO_MIO_DQS_W5_DYNAMIC_DELAY_SETTING)},
    {973, &typeid(ASMIO_MIO_DQS_W5_DYNAMIC_DELAY_SETTING)},
    {479, &typeid(ASMIO_MIO_W5_DQS_USE_MASTER_IN)},
    {494, &typeid(ASMIO_MIO_W5_DYN_OCT_HR_CLK_SOURCE_SEL)},
    {499, &typeid(ASMIO_MIO_W5_DQS_HALF_RATE_RSC_CLOCK_SELECT)},
    {501, &typeid(ASMIO_MIO_W5_LEVELING_DLL_SELECT)},
    {926, &typeid(ASMIO_MIO_W5_DQS_OCTRT_OUT_SEL)},
    {930, &typeid(ASMIO_MIO_W5_OCT_OUT_CYCLE_DLY_SELECT)},
    {934, &typeid(ASMIO_MIO_DQS_W5_PVT_DELAY_SETTING)},
    {958, &typeid(ASMIO_MIO_DQS_W5_PVT_DELAY_SETTING)},
    {939, &typeid(ASMIO_MIO_DQS_W5_POWER_SAVING_SETTING)},
    {945, &typeid(ASMIO_MIO_DQS_W5_POWER_SAVING_SETTING)},
    {993, &typeid(ASMIO_MIO_DQS_W5_POWER_SAVING_SETTING)},
    {996, &typeid(ASMIO_MIO_DQS_W5_POWER_SAVING_SETTING)},
    {940, &typeid(ASMIO_MIO_DQS_DELAY_CHAIN_RB_CO)},
    {943, &typeid(ASMIO_MIO_W5_DYN_OCT_LVL_CLK_SOURCE_SEL)},
    {948, &typeid(ASMIO_MIO_W5_DQS_PST_HALF_RATE_RESYNC_CLOCK_SELECT)},
    {951, &typeid(ASMIO_MIO_DQS_W5_DYNAMIC_DCC)},
    {964, &typeid(ASMIO_MIO_DQS_W5_DYNAMIC_DCC)},
    {954, &typeid(ASMIO_MIO_DQS_DFT_RDFT2_ITG)},
    {960, &typeid(ASMIO_MIO_DQS_RBL_IP_SC_CLK_PWR_SVG_N)},
    {961, &typeid(ASMIO_MIO_DQS_RBL_PHYCLK_PWR_SVG_N)},
    {984, &typeid(ASMIO_MIO_DQS_W5_PVT_COMP_RECONFIG)},
    {2604, &typeid(ASMIO_MIO_DQS_W5_ENABLE_VT_TRACKING)},
};

// The shared operations within reach.
class W5_TEST_GROUP : public ASMIO_MIO_DQS_ARCH_GROUP
{
public:
    using ASMIO_MIO_DQS_ARCH_GROUP::ASMIO_MIO_DQS_ARCH_GROUP;
    using ASMIO_MIO_DQS_ARCH_GROUP::get_w5_clk_phase_select_type;
    using ASMIO_MIO_DQS_ARCH_GROUP::has_named_re_on_input_path;
    using ASMIO_MIO_DQS_ARCH_GROUP::resolve_dqs_io_index;
    using ASMIO_MIO_DQS_ARCH_GROUP::resolve_w5_dqs_io_index;
};

}  // namespace

// Covers both directions of the factory: a listed number gives exactly the listed class, and
// numbers outside the table give a null pointer.
TEST(AsmioDqsW5Factory, EveryRowGivesItsClassAndOtherTypesNone)
{
    W5_COMPILE d;
    d.build51();
    // ASSERT_NE returns from the lambda and not from the test, so a type without a class is
    // reported and the following types are still checked.
    const auto expect_class = [&d](int type, const std::type_info& expected) {
        std::unique_ptr<ASM_ARCH_GROUP> setting = d.create(type);
        ASSERT_NE(setting, nullptr) << type;
        // typeid on a reference to the object gives its dynamic class. The comparison is exact, so
        // a class derived from the expected one would not pass.
        const ASM_ARCH_GROUP& made = *setting;
        EXPECT_EQ(typeid(made), expected) << type;
    };
    for (const auto& [type, expected] : W5_FACTORY_TABLE)
        expect_class(type, *expected);
    // The numbers lie at the edges of the table: 342 and 346 come just before listed types, 997
    // just after 996, and 2603 just before 2604.
    for (int type : {342, 346, 997, 0, 2603})
        EXPECT_EQ(d.create(type), nullptr) << type;
    expect_class(387, typeid(ASM_ARCH_GROUP));
    expect_class(2604, typeid(ASMIO_MIO_DQS_W5_ENABLE_VT_TRACKING));
    // The plain group writes nothing; the delay-chain class of type 940 neither.
    CDB_ATOM_NODE* chain = d.atom(CDB_ATOM_KIND_DQS_DELAY_CHAIN);
    EXPECT_TRUE(d.run_type(387, chain, dqs_at(0)).empty());
    EXPECT_TRUE(d.run_type(940, chain, dqs_at(0)).empty());
}

// The side of a DLL is read from its location name, and the base device selects one of two naming
// rules. The test feeds the same names to both and compares the answers.
TEST(AsmioDqsW5Dll, NamingRuleByBaseDevice)
{
    struct ROW
    {
        int base_device;
        // True where the base device follows the rule in which the t0 name means side 1 and the r1
        // and b1 names are unknown.
        bool alternate;
    };
    // Every base device of the rule and its neighbours; the catalogue has devices of only some
    // of them.
    const ROW rows[] = {{93, true},   {94, true},   {556, true},  {557, true},  {558, true},  {559, true},
                        {560, true},  {561, true},  {562, true},  {563, true},  {583, true},  {584, true},
                        {585, true},  {555, false}, {564, false}, {565, false}, {580, false}, {581, false},
                        {582, false}, {586, false}, {587, false}};
    // Rows without a device are skipped, so this records which of the two rules was really
    // exercised. The final expectation fails if either was not, which keeps the loop from passing
    // without having tested anything.
    bool tested[2] = {false, false};
    for (const ROW& row : rows)
    {
        const int device = w5_device_of_base(row.base_device);
        if (device == -1)
            continue;
        tested[row.alternate ? 1 : 0] = true;
        W5_COMPILE d;
        d.device(device);
        CDB_ATOM_NODE* chain = d.atom(CDB_ATOM_KIND_DQS_DELAY_CHAIN);
        // The names carry extra text on purpose: "dll_t0_x" has a tail and "x_dll_l0" a prefix,
        // and both must still be recognised by the part in the middle.
        CDB_ATOM_NODE* t0 = w5_dll(d, "dll_t0_x");
        CDB_ATOM_NODE* r1 = w5_dll(d, "dll_r1");
        CDB_ATOM_NODE* l1 = w5_dll(d, "dll_l1");
        CDB_ATOM_NODE* l0 = w5_dll(d, "x_dll_l0");
        CDB_ATOM_NODE* b1 = w5_dll(d, "dll_b1");
        d.build51();
        const ASMDB_ARCH_GROUP_BASE group = arch_group(349);
        ASMIO_MIO_W5_DQS_DELAY_CHAIN_INPUT_SELECT g(&group);
        const auto in = port_in(271);
        const auto out = port_out(251);
        // The t0 name is the one that both rules accept with different answers, 1 under the
        // alternate rule and 0 otherwise. The l names give 0 under both.
        EXPECT_EQ(g.get_w5_dll_source(t0, chain, in, out), row.alternate ? 1 : 0) << row.base_device;
        EXPECT_EQ(g.get_w5_dll_source(l1, chain, in, out), 0) << row.base_device;
        EXPECT_EQ(g.get_w5_dll_source(l0, chain, in, out), 0) << row.base_device;
        // Under the alternate rule r1 and b1 stop the compile, whereas the ordinary rule puts both
        // on side 1.
        if (row.alternate)
        {
            EXPECT_FATAL_INTERNAL_ERROR_IN(g.get_w5_dll_source(r1, chain, in, out), "Unknown DLL icd string location",
                                           "ASMIO", W5_SOURCE);
            EXPECT_FATAL_INTERNAL_ERROR_IN(g.get_w5_dll_source(b1, chain, in, out), "Unknown DLL icd string location",
                                           "ASMIO", W5_SOURCE);
        }
        else
        {
            EXPECT_EQ(g.get_w5_dll_source(r1, chain, in, out), 1) << row.base_device;
            EXPECT_EQ(g.get_w5_dll_source(b1, chain, in, out), 1) << row.base_device;
        }
    }
    EXPECT_TRUE(tested[0] && tested[1]);
}

// Separates the two things that could select the offset form, the kind of the source atom and the
// pair of ports, and then goes through the sources that must be refused.
TEST(AsmioDqsW5Dll, OffsetControlAndBrokenSources)
{
    W5_COMPILE d;
    CDB_ATOM_NODE* chain = d.atom(CDB_ATOM_KIND_DQS_DELAY_CHAIN);
    CDB_ATOM_NODE* right = w5_dll(d, "dll_r0", CDB_ATOM_KIND_DLL_OFFSET_CTRL);
    CDB_ATOM_NODE* left = w5_dll(d, "dll_b0");
    // Has a location, but one whose name does not contain a DLL part, so it fails on the name.
    CDB_ATOM_NODE* unnamed = w5_dll(d, "pll_l0");
    // Made without a location, so it has no container and fails before a name can be looked at.
    CDB_ATOM_NODE* outside = d.atom(CDB_ATOM_KIND_DLL);
    d.build51();
    const ASMDB_ARCH_GROUP_BASE group = arch_group(501);
    ASMIO_MIO_W5_LEVELING_DLL_SELECT g(&group);
    // The offset form adds 5 to the side: the right source gives 6 here and 1 with the other port
    // pairs below. The left one is a plain DLL and still gives 5, so the ports decide and not the
    // kind of atom.
    EXPECT_EQ(g.get_w5_dll_source(right, chain, port_in(272), port_out(345)), 6);
    EXPECT_EQ(g.get_w5_dll_source(left, chain, port_in(272), port_out(345)), 5);
    // The offset form only for output 345 into input 272.
    EXPECT_EQ(g.get_w5_dll_source(right, chain, port_in(271), port_out(345)), 1);
    EXPECT_EQ(g.get_w5_dll_source(right, chain, port_in(272), port_out(251)), 1);
    EXPECT_FATAL_INTERNAL_ERROR_IN(g.get_w5_dll_source(unnamed, chain, port_in(271), port_out(251)),
                                   "Unknown DLL icd string location", "ASMIO", W5_SOURCE);
    EXPECT_FATAL_INTERNAL_ERROR_IN(g.get_w5_dll_source(outside, chain, port_in(271), port_out(251)),
                                   "container_gid != DEV_ILLEGAL_GLOBAL_ID", "ASMIO", W5_SOURCE);
    // The delay chain stands in as its own source: it is neither a DLL nor an offset control, so
    // the kind check refuses it.
    EXPECT_FATAL_INTERNAL_ERROR_IN(g.get_w5_dll_source(chain, chain, port_in(271), port_out(251)), W5_DLL_SOURCE_CHECK,
                                   "ASMIO", W5_SOURCE);
    EXPECT_FATAL_INTERNAL_ERROR_IN(g.get_w5_dll_source(nullptr, chain, port_in(271), port_out(251)),
                                   W5_DLL_SOURCE_CHECK, "ASMIO", W5_SOURCE);
}

// The connected inputs of the chain must agree on one result. A DLL gives its side, other sources
// give 2, and unconnected inputs are passed over.
TEST(AsmioDqsW5Dll, DelayChainInputSelectOverSevenInputs)
{
    // How each delay-control input is fed: a DLL of a side ("l" or "r"), a tie, a plain atom,
    // nothing.
    struct ROW
    {
        const char* name;
        int type;
        // Written to bool 421 of the chain, and also selects the port that the row feeds: 272 with
        // offset control, 271 without.
        bool offset_enabled;
        std::vector<const char*> inputs;  // per index
        SETTINGS expected;
        const char* fatal;
    };
    // The expected index 3 is the DQS index of the placement. In "a DLL and a tie" the left DLL
    // gives 0 and the tie gives 2, so the results differ and the check fires. In "ties give 2" the
    // gap at index 1 is skipped and both ties agree on 2.
    const ROW rows[] = {
        {"all from the right DLL", 349, false, {"r", "r", "r", "r", "r", "r", "r"}, {{3, 1}}, nullptr},
        {"ties give 2", 349, false, {"vcc", "", "gnd"}, {{3, 2}}, nullptr},
        {"a plain source gives 2", 349, false, {"atom", "vcc"}, {{3, 2}}, nullptr},
        {"a core-routed DLL gives 2", 349, false, {"core"}, {{3, 2}}, nullptr},
        {"the last input counts too", 349, false, {"", "", "", "", "", "", "l"}, {{3, 0}}, nullptr},
        {"mixed sides", 349, false, {"l", "r"}, {}, "temp_result == result"},
        {"a DLL and a tie", 349, false, {"l", "vcc"}, {}, "temp_result == result"},
        {"an inverted DLL input", 349, false, {"inverted"}, {}, "!iterm->is_inverted()"},
        {"none connected", 349, false, {"", ""}, {}, nullptr},
        {"type 352 without offset control reads 271", 352, false, {"r"}, {{3, 1}}, nullptr},
        {"offset control reads 272 from output 345", 352, true, {"offset"}, {{3, 6}}, nullptr},
        {"offset control input tied", 352, true, {"vcc"}, {},
         "dqs_delay_chain error:  dqs_offsetctrl_enable==true but offsetctrlin is connected to vcc/gnd"},
    };
    for (const ROW& row : rows)
    {
        W5_COMPILE d;
        CDB_ATOM_NODE* chain = d.atom(CDB_ATOM_KIND_DQS_DELAY_CHAIN);
        // Set in both cases, since the chain may not lack this setting: an unset value is fatal
        // and not taken as false.
        NB::set_bool_setting(chain, 421, row.offset_enabled);
        CDB_ATOM_NODE* left = w5_dll(d, "dll_l0");
        CDB_ATOM_NODE* right = w5_dll(d, "dll_r0");
        const int port = row.offset_enabled ? 272 : 271;
        for (int index = 0; index < static_cast<int>(row.inputs.size()); ++index)
        {
            // Made into a std::string so that the comparisons below compare text; on const char*
            // they would compare addresses.
            const std::string input = row.inputs[static_cast<std::size_t>(index)];
            // An empty entry adds no terminal, which is how the rows leave gaps between connected
            // inputs.
            if (input.empty())
                continue;
            if (input == "vcc" || input == "gnd")
            {
                NB::tie(NB::add_iterm(chain, port_in(port), index), input == "vcc");
            }
            else if (input == "atom")
            {
                NB::connect(d.atom(-1), port_out(1), chain, port_in(port), index);
            }
            else if (input == "core")
            {
                // The right DLL reaches the input through an explicit route. Its driving element
                // is marked as core routing after build51.
                CDB_ATOM_ITERM* iterm = d.route(right, 251, chain, port, {1}, index);
                (void)iterm;
            }
            else
            {
                // Whatever is not "l" comes from the right DLL here, including "offset" and
                // "inverted". That is why the offset row expects 6, the side 1 plus the 5 of the
                // offset form.
                const int out = input == "offset" ? 345 : 251;
                NB::connect(input == "l" ? left : right, port_out(out), chain, port_in(port), index);
                if (input == "inverted")
                    NB::set_inverted(chain->get_input_term_by_type(port_in(port), index), true);
            }
        }
        d.build51();
        if (std::string(row.name) == "a core-routed DLL gives 2")
        {
            // The element that drives the input is core routing.
            CDB_RE_NODE* driver =
                chain->get_input_term_by_type(port_in(271))->get_equivalent_re_iterm()->get_source()->get_re_node();
            // Without this mark the row would be an ordinary connection to the right DLL with
            // result 1. Core routing on the way makes the source count as a non-DLL, so the result
            // is 2.
            d.rb.set_core(driver);
        }
        if (row.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(row.type, chain, dqs_at(3)), row.fatal, "ASMIO", W5_SOURCE);
        else
            EXPECT_EQ(d.run_type(row.type, chain, dqs_at(3)), row.expected) << row.name;
    }
    // The framework's own DQS index is written unchecked: outside every group it refuses.
    W5_COMPILE d;
    CDB_ATOM_NODE* chain = d.atom(CDB_ATOM_KIND_DQS_DELAY_CHAIN);
    // Offset control is off and input 271 is tied, so the value is 2 as in the table; just the
    // placement is different.
    NB::set_bool_setting(chain, 421, false);
    NB::tie(NB::add_iterm(chain, port_in(271), 0), true);
    d.build51();
    EXPECT_TRUE(d.run_type(349, chain, ASM_ATOM_PLACEMENT()).empty());
    // The value 2 was recorded at index -1, which run_type does not report as a setting.
    EXPECT_EQ(d.all_records(), (std::vector<std::pair<long, int>>{{-1, 2}}));
    // Without the offset-control setting the chain is broken.
    CDB_ATOM_NODE* bare = d.atom(CDB_ATOM_KIND_DQS_DELAY_CHAIN);
    EXPECT_FATAL_INTERNAL_ERROR_IN(
        d.run_type(349, bare, dqs_at(0)),
        "s_cga_interface->get_bool_data(atom, CGA_BOOL_DQS_OFFSETCTRL_ENABLE, &dqs_offsetctrl_enable)", "ASMIO",
        W5_SOURCE);
}

// Type 501 is placed by the leveling index instead of the DQS index, and it looks at the DLL
// inputs of a leveling delay chain.
TEST(AsmioDqsW5Dll, LevelingDllSelect)
{
    struct ROW
    {
        std::vector<const char*> inputs;  // "l", "r", "offset" (a DLL's output 345), "vcc", ""
        // Becomes the index of the expected setting; -1 stands for an atom outside every leveling
        // location, for which nothing is written.
        long leveling_index;
        SETTINGS expected;
        const char* fatal;
    };
    // In the first row the gap and the tie are ignored and inputs 0 and 2 both give side 1, so 1
    // is written at index 4. The delay-chain select counts a tie as 2, but here a tie alone yields
    // nothing. Two sides at once fail the comparison with the first one found.
    const ROW rows[] = {
        {{"r", "", "r", "vcc"}, 4, {{4, 1}}, nullptr},
        {{"", "", "", "", "", "l"}, 4, {{4, 0}}, nullptr},
        {{"vcc"}, 4, {}, nullptr},
        {{"r"}, -1, {}, nullptr},
        {{"l", "r"}, 4, {}, "dll_loc == this->get_w5_dll_source(source, atom, DB_DELAY_CTRL_IN, DB_DELAY_CTRL_OUT)"},
        {{"offset"}, 4, {}, "out_type == DB_DELAY_CTRL_OUT"},
        {{"atom"}, 4, {}, "source->is_dll()"},
    };
    for (const ROW& row : rows)
    {
        W5_COMPILE d;
        CDB_ATOM_NODE* chain = d.atom(CDB_ATOM_KIND_LEVELING_DELAY_CHAIN);
        CDB_ATOM_NODE* left = w5_dll(d, "dll_l0");
        CDB_ATOM_NODE* right = w5_dll(d, "dll_r0");
        for (int index = 0; index < static_cast<int>(row.inputs.size()); ++index)
        {
            const std::string input = row.inputs[static_cast<std::size_t>(index)];
            // A tie, a plain atom and a DLL need different calls, and an empty entry matches none
            // of the branches.
            if (input == "vcc")
                NB::tie(NB::add_iterm(chain, port_in(271), index), true);
            else if (input == "atom")
                NB::connect(d.atom(-1), port_out(251), chain, port_in(271), index);
            else if (!input.empty())
                NB::connect(input == "l" ? left : right, port_out(input == "offset" ? 345 : 251), chain, port_in(271),
                            index);
        }
        d.build51();
        ASM_ATOM_PLACEMENT placement;
        // The DQS and I/O indexes are left unset, so the result cannot depend on them.
        placement.leveling_index = row.leveling_index;
        if (row.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(501, chain, placement), row.fatal, "ASMIO", W5_SOURCE);
        else
            EXPECT_EQ(d.run_type(501, chain, placement), row.expected);
    }
}

// Resolves the same placement by the W5 rules and by the generic rules inside one run. The rows
// show where the two agree and where they part.
TEST(AsmioDqsW5Group, IndexResolutionBesideTheGenericOne)
{
    struct ROW
    {
        int block_type;
        // Placement indexes in blocks 52, 5, 6 and 132, followed by the leveling index; -1 means
        // that the atom has none of that kind.
        long dqs, hio, vio, hsio, leveling;
        long w5;
        long generic;
    };
    // For block 56 and HIO 3 the steps are 3 to 7 in block 58, 7 to 12 in block 55, and 12 to 13.
    // With DQS index 1 the path is 1 to 20 to 21 and the HIO index is not used. For block 53 and
    // DQS index 2 there is no conversion: the W5 rules stop at -1, while the generic ones go on
    // with the HIO index and reach 11.
    const ROW rows[] = {
        {52, 2, 3, -1, -1, -1, 2, 2},
        {52, -1, 3, -1, -1, -1, -1, 7},   // only an HIO index: none by the W5 rules
        {52, -1, -1, -1, 4, -1, 9, 8},    // an HSIO index: straight into block 52
        {172, -1, -1, -1, -1, -1, -1, -1},
        {53, 2, 3, -1, -1, -1, -1, 11},   // no counterpart of the DQS index: no fall-back
        {53, -1, 3, -1, -1, -1, 11, 11},
        {54, -1, -1, 5, -1, -1, 14, 14},
        {55, -1, 3, -1, -1, -1, 12, 12},
        {56, -1, 3, -1, -1, -1, 13, 13},
        {56, 1, 3, -1, -1, -1, 21, 21},
        {57, -1, -1, 5, -1, -1, 23, 23},
        {156, 2, -1, -1, -1, 6, 6, 6},
    };
    for (const ROW& row : rows)
    {
        W5_COMPILE d;
        d.build51();
        // The arguments are source block, target block, source index and target index. The numbers
        // reached in block 58, such as 7 and 15, are used again below as source indexes of block
        // 52.
        d.convert(5, 58, 3, 7);
        d.convert(6, 58, 5, 15);
        d.convert(132, 58, 4, 8);
        // HSIO 4 has two counterparts, 8 in block 58 and 9 in block 52. The different numbers show
        // which way a rule went: the W5 result is 9 and the generic one 8.
        d.convert(132, 52, 4, 9);
        d.convert(52, 53, 7, 11);
        d.convert(52, 54, 15, 14);
        d.convert(52, 55, 7, 12);
        d.convert(52, 55, 1, 20);
        d.convert(52, 55, 15, 22);
        d.convert(55, 56, 12, 13);
        d.convert(55, 56, 20, 21);
        d.convert(55, 57, 22, 23);
        ASM_ATOM_PLACEMENT placement;
        for (const auto& [block, index] : {std::pair<int, long>{52, row.dqs}, {5, row.hio}, {6, row.vio}, {132, row.hsio}})
            if (index != -1)
                placement.at(block, index);
        placement.leveling_index = row.leveling;
        const ASMDB_ARCH_GROUP_BASE group = arch_group(377, 0, row.block_type);
        W5_TEST_GROUP g(&group);
        // Starts at -2 because -1 is a valid answer. A probe that is not called would leave -2
        // behind and fail the comparison.
        long w5 = -2;
        long generic = -2;
        // The indexes are resolved while an atom is being processed, so both calls are made from
        // inside a model's process_atom. A local class cannot use the variables of the function
        // around it, hence the pointers.
        struct PROBE : ASM_MODEL
        {
            W5_TEST_GROUP* g;
            long* w5;
            long* generic;
            int query_atom() override { return 1; }
            void process_atom(CDB_ATOM_NODE*, ASMDB_SETTING_STREAMS&) override
            {
                *w5 = g->resolve_w5_dqs_io_index();
                *generic = g->resolve_dqs_io_index();
            }
        } probe;
        probe.g = &g;
        probe.w5 = &w5;
        probe.generic = &generic;
        // The run hands the placement to the probe; both results are written by the time it
        // returns.
        d.run(&probe, d.atom(-1), placement);
        EXPECT_EQ(w5, row.w5) << row.block_type << " dqs " << row.dqs;
        EXPECT_EQ(generic, row.generic) << row.block_type << " dqs " << row.dqs;
    }
    W5_COMPILE d;
    d.build51();
    // Block type 5 has no W5 rule. The refusal comes even without a running compile, so the block
    // type is judged before a placement is needed.
    const ASMDB_ARCH_GROUP_BASE group = arch_group(377, 0, 5);
    W5_TEST_GROUP g(&group);
    EXPECT_FATAL_INTERNAL_ERROR_IN(g.resolve_w5_dqs_io_index(), "don't know how to resolve this block type", "ASMIO",
                                   W5_SOURCE);
}

// Type 491 normally writes one setting. On an engineering sample of base device 580 it writes a
// second one at the complementary index taken from a table of the die.
TEST(AsmioDqsW5Group, ComplementaryWriteOnlyOnEngineeringSamplesOfBaseDevice580)
{
    // A catalogue part of a device of base 580; none is an engineering sample, so the trait is
    // overridden.
    int sample_part = -1;
    // Takes the first catalogue part whose device has base 580. The loop ends before
    // DEV_PART_GENERIC, and the assertion after it stops the test if there is no such part.
    for (int part = 1; part < DEV_PART_GENERIC && sample_part == -1; ++part)
        if (static_cast<int>(asmcc_get_base_device(DEV_PART_MANAGER::get_device_of(part))) == 580)
            sample_part = part;
    ASSERT_NE(sample_part, -1);
    const int sample_device = static_cast<int>(DEV_PART_MANAGER::get_device_of(sample_part));
    int other_part = -1;
    for (int part = 1; part < DEV_PART_GENERIC && other_part == -1; ++part)
    {
        const int base = static_cast<int>(asmcc_get_base_device(DEV_PART_MANAGER::get_device_of(part)));
        // A base of 0 or less is skipped, so the counterexample is a part with a real base device
        // that is not 580.
        if (base > 0 && base != 580)
            other_part = part;
    }
    ASSERT_NE(other_part, -1);

    struct ROW
    {
        int part;
        bool trait;
        // Whether the die table has the entry from 2 to 6; without it the complementary index
        // comes back as -1.
        bool table_entry;
        SETTINGS expected;
        const char* fatal;
    };
    // The first row fulfils all conditions and gets both writes, at 2 and at 6. Taking away the
    // trait or the base device leaves the write at 2 alone. With both conditions met but no table
    // entry the compile stops instead of dropping the second write.
    const ROW rows[] = {
        {sample_part, true, true, {{2, 1}, {6, 1}}, nullptr},
        {sample_part, false, true, {{2, 1}}, nullptr},
        {other_part, true, true, {{2, 1}}, nullptr},
        {sample_part, true, false, {}, "complementary_index != static_cast<DWORD>(-1)"},
    };
    for (const ROW& row : rows)
    {
        W5_COMPILE d;
        d.device(row.part == sample_part ? sample_device : static_cast<int>(DEV_PART_MANAGER::get_device_of(row.part)),
                 row.part);
        CDB_ATOM_NODE* cps = d.w5_atom(CDB_ATOM_KIND_CLK_PHASE_SELECT, DEV_ELEMENT_CLK_PHASE_SELECT, "dq_select");
        // Bool 242 is the value that type 491 writes, which is why the expected settings hold a 1.
        NB::set_bool_setting(cps, 242, true);
        d.build51();
        // The override belongs to a part number and not to this compile, so the row sets it in
        // either direction and does not rely on what an earlier row left.
        dev_test_override_part_trait(row.part, DEV_PART_TRAIT_ENGINEERING_SAMPLE, row.trait);
        if (row.table_entry)
            ASMDB_BUILDER::set_die_table_entry(&d.c.m_die, "dqs_to_dqs_complementary_index", 2, 6);
        if (row.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(491, cps, dqs_at(2)), row.fatal, "ASMIO", W5_SOURCE);
        else
            EXPECT_EQ(d.run_type(491, cps, dqs_at(2)), row.expected) << row.part << " " << row.trait;
    }
}

// First checks the translation from atom name to select type, then the value that is computed from
// clock source and phase.
TEST(AsmioDqsW5Clock, PhaseSelectTypesAndSettings)
{
    // The order matters: the position in this array is the expected type number, so "addr_select"
    // is 0, "dq_2x_select" is 6 and "rsc_select" is 12.
    const char* names[] = {"addr_select",      "ck_2x_select", "dqs_0phase_select", "dqs_2x_select",
                           "dqs_select",       "dq_0phase_select", "dq_2x_select",  "dq_select",
                           "io_clkdiv0",       "pst_0phase_select", "pst_select",   "rsc_0phase_select",
                           "rsc_select"};
    {
        W5_COMPILE d;
        std::vector<CDB_ATOM_NODE*> atoms;
        for (const char* name : names)
            atoms.push_back(d.w5_atom(CDB_ATOM_KIND_CLK_PHASE_SELECT, DEV_ELEMENT_CLK_PHASE_SELECT, name));
        // A known name with a tail must not be accepted. Unlike the DLL locations, this name is
        // compared as a whole.
        CDB_ATOM_NODE* odd = d.w5_atom(CDB_ATOM_KIND_CLK_PHASE_SELECT, DEV_ELEMENT_CLK_PHASE_SELECT, "dq_select_1");
        CDB_ATOM_NODE* other = d.atom(CDB_ATOM_KIND_DQS_CONFIG);
        d.build51();
        const ASMDB_ARCH_GROUP_BASE group = arch_group(452);
        W5_TEST_GROUP g(&group);
        for (int i = 0; i < 13; ++i)
        {
            int type = -1;
            g.get_w5_clk_phase_select_type(atoms[static_cast<std::size_t>(i)], type);
            EXPECT_EQ(type, i) << names[i];
        }
        // The type is an in-out argument. An atom that is not a clock-phase select leaves it
        // untouched, so the 5 has to survive the call.
        int type = 5;
        g.get_w5_clk_phase_select_type(other, type);
        EXPECT_EQ(type, 5);
        EXPECT_FATAL_INTERNAL_ERROR_IN(g.get_w5_clk_phase_select_type(odd, type),
                                       "result_sel_type != ASM_DQS_CLK_PHASE_TYPE_MAX", "ASMIO", W5_SOURCE);
    }

    struct ROW
    {
        int group_type;
        const char* name;
        // Enum 144 of the leveling delay chain that drives the select; the setting is not on the
        // select itself.
        int clock_source;  // -1: no leveling delay chain feeds it
        int phase;
        SETTINGS expected;
        const char* fatal;
    };
    // The value is a base for the clock source plus the phase: source 0 starts at 0, source 2 at 4
    // and source 1 at 8. Source 1 with phase 2 gives 8 + 2 = 10, and source 2 with phase 3 gives 4
    // + 3 = 7. Phases end at 3, so 4 is refused, since it would run into the range of another
    // source.
    const ROW rows[] = {
        {488, "dq_2x_select", 1, 2, {{0, 10}}, nullptr},
        {488, "dq_2x_select", 2, 3, {{0, 7}}, nullptr},
        {488, "dq_2x_select", 0, 1, {{0, 1}}, nullptr},
        {452, "dq_2x_select", 0, 1, {}, nullptr},  // the group's own type only
        {453, "rsc_select", 2, 0, {{0, 4}}, nullptr},
        {488, "dq_2x_select", 1, 4, {}, "Unexpected phase setting"},
        {488, "dq_2x_select", 3, 0, {}, "Unknown clock phase select input clock type"},
        {488, "dq_2x_select", -1, 0, {},
         "s_cga_interface->get_enum_data(leveling_delay_chain_atom, CGA_ENUM_PHYSICAL_CLOCK_SOURCE, &clk_source)"},
    };
    for (const ROW& row : rows)
    {
        W5_COMPILE d;
        CDB_ATOM_NODE* cps = d.w5_atom(CDB_ATOM_KIND_CLK_PHASE_SELECT, DEV_ELEMENT_CLK_PHASE_SELECT, row.name);
        // Int 324 is the phase. It is set in all rows, so the failing rows fail for the reason
        // they name.
        NB::set_int_setting(cps, 324, row.phase);
        // A plain atom on the first leveling input, the leveling delay chain on the third.
        NB::connect(d.atom(-1), port_out(1), cps, port_in(3081), 0);
        if (row.clock_source != -1)
        {
            CDB_ATOM_NODE* leveling = d.atom(CDB_ATOM_KIND_LEVELING_DELAY_CHAIN);
            NB::set_enum_setting(leveling, 144, row.clock_source);
            // Connected at index 2 behind a plain atom at index 0, so the search has to go past a
            // source of another kind and past a gap.
            NB::connect(leveling, port_out(1), cps, port_in(3081), 2);
        }
        d.build51();
        if (row.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(row.group_type, cps, dqs_at(0)), row.fatal, "ASMIO", W5_SOURCE);
        else
            EXPECT_EQ(d.run_type(row.group_type, cps, dqs_at(0)), row.expected) << row.group_type << " " << row.phase;
    }
}

// Type 465 derives the divider's clock input from the names found on the way back from port 7, not
// from the netlist source.
TEST(AsmioDqsW5Clock, ClockDividerInputSelectByNamedPath)
{
    struct ROW
    {
        std::initializer_list<const char*> path;  // farthest first; the last drives the input
        SETTINGS expected;
        const char* fatal;
    };
    // One name must be found: DQS_BUS gives 0, RSC_CLK gives 1 and RSC_0PHASE_CLK gives 2. Two
    // names make the exclusive-or 0 and fail. Three make it 1 ^ 1 ^ 1 = 1, which would pass, so a
    // second check with & catches that case.
    const ROW rows[] = {
        {{"", "DQS_BUS", "x", ""}, {{0, 0}}, nullptr},
        {{"RSC_CLK", ""}, {{0, 1}}, nullptr},
        {{"RSC_0PHASE_CLK", "", ""}, {{0, 2}}, nullptr},
        // The element right behind the input is not compared.
        {{"", "DQS_BUS"}, {}, "found_dqs_bus ^ found_resync ^ found_resync_0phase"},
        {{"DQS_BUS", "RSC_CLK", ""}, {}, "found_dqs_bus ^ found_resync ^ found_resync_0phase"},
        {{"DQS_BUS", "RSC_CLK", "RSC_0PHASE_CLK", ""}, {}, "!(found_dqs_bus & found_resync & found_resync_0phase)"},
    };
    for (const ROW& row : rows)
    {
        W5_COMPILE d;
        CDB_ATOM_NODE* divider = d.atom(CDB_ATOM_KIND_IO_CLOCK_DIVIDER);
        // The route has to be in place before build51, like the other connections of the netlist.
        w5_named_route(d, divider, 7, row.path);
        d.build51();
        if (row.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(465, divider, dqs_at(0)), row.fatal, "ASMIO", W5_SOURCE);
        else
            EXPECT_EQ(d.run_type(465, divider, dqs_at(0)), row.expected);
    }
    // A divider outside every group is a broken compile; other atoms are passed over.
    W5_COMPILE d;
    CDB_ATOM_NODE* divider = d.atom(CDB_ATOM_KIND_IO_CLOCK_DIVIDER);
    w5_named_route(d, divider, 7, {"RSC_CLK", ""});
    d.build51();
    EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(465, divider, ASM_ATOM_PLACEMENT()), "io_index != -1", "ASMIO", W5_SOURCE);
    // The kind of the atom is checked before the index: this plain atom has no group either, yet
    // it gives an empty result and no error.
    EXPECT_TRUE(d.run_type(465, d.atom(-1), ASM_ATOM_PLACEMENT()).empty());
}

// Builds one path per way the walk can end: the name is found, a source element is reached, the
// input has no routing, or the path closes on itself.
TEST(AsmioDqsW5Clock, NamedPathWalkEndsAtSourcesAndStopsOnALoop)
{
    W5_COMPILE d;
    CDB_ATOM_NODE* atom = d.atom(-1);
    w5_named_route(d, atom, 7, {"HR_CLK", "", ""});
    CDB_ATOM_NODE* clock_divided = d.atom(-1);
    // Element type 639 is given so that the test can see it come back through the output argument.
    w5_named_route(d, clock_divided, 7, {"CLK_OUT", "", ""}, 639);
    // The element behind the input is fed by one that it feeds itself.
    CDB_ATOM_NODE* looped = d.atom(-1);
    NB::connect(d.atom(-1), port_out(1), looped, port_in(7));
    CDB_RE_NODE* a = d.rb.add_node(95000, static_cast<CDB_RE_TYPE>(779));
    CDB_RE_NODE* b = d.rb.add_node(95001, static_cast<CDB_RE_TYPE>(779));
    CDB_RE_OBJECT* a_out = d.rb.add_single_output(a, port_out(1));
    CDB_RE_OBJECT* b_out = d.rb.add_single_output(b, port_out(1));
    // Closes the loop: b drives a and a drives b. Since a also drives the input, the walk goes
    // from a to b and back to a without meeting the name.
    d.rb.connect(b_out, a, port_in(1));
    d.rb.connect(a_out, b, port_in(1));
    d.rb.connect(a_out, d.rb.add_node(95002, CDB_RE_LOCAL_LINE_ENUM, looped, true), port_in(7), 0,
                 looped->get_input_term_by_type(port_in(7)));
    // A source element ends the walk before the name behind it.
    CDB_ATOM_NODE* sourced = d.atom(-1);
    NB::connect(d.atom(-1), port_out(1), sourced, port_in(7));
    CDB_RE_NODE* named = d.rb.add_node(95010, static_cast<CDB_RE_TYPE>(779));
    d.rb.set_blc_names(named, static_cast<DEV_ELEMENT_ENUM>(845), "blc", "HR_CLK", 0);
    CDB_RE_NODE* source = d.rb.add_node(95011, static_cast<CDB_RE_TYPE>(779));
    // The mark sits between the named element and the input. The chain is otherwise complete, so a
    // walk that ignored the mark would find HR_CLK.
    d.rb.set_src_or_dest(source);
    CDB_RE_NODE* last = d.rb.add_node(95012, static_cast<CDB_RE_TYPE>(779));
    d.rb.connect(d.rb.add_single_output(named, port_out(1)), source, port_in(1));
    d.rb.connect(d.rb.add_single_output(source, port_out(1)), last, port_in(1));
    d.rb.connect(d.rb.add_single_output(last, port_out(1)), d.rb.add_node(95013, CDB_RE_LOCAL_LINE_ENUM, sourced, true),
                 port_in(7), 0, sourced->get_input_term_by_type(port_in(7)));
    CDB_ATOM_NODE* tied = d.atom(-1);
    // A tied input has a terminal but no routing behind it, so the answer must be false and not an
    // error.
    NB::tie(NB::add_iterm(tied, port_in(7)), true);
    d.build51();

    const ASMDB_ARCH_GROUP_BASE group = arch_group(465);
    W5_TEST_GROUP g(&group);
    DEV_ELEMENT_ENUM element = static_cast<DEV_ELEMENT_ENUM>(0);
    EXPECT_TRUE(g.has_named_re_on_input_path(atom, 7, 0, "HR_CLK"));
    // HR_CLK is the beginning of HR_CLK_IN, so this shows that a partial match does not count.
    EXPECT_FALSE(g.has_named_re_on_input_path(atom, 7, 0, "HR_CLK_IN"));
    // The number after the name has to match too: the same path that was found without it is not
    // found with 1.
    EXPECT_FALSE(g.has_named_re_on_input_path(atom, 7, 0, "HR_CLK", 1, element));
    EXPECT_TRUE(g.has_named_re_on_input_path(clock_divided, 7, 0, "CLK_OUT", 0, element));
    // The element started as 0, and the failed search before did not supply 639, so the value
    // comes from the successful search.
    EXPECT_EQ(static_cast<int>(element), 639);
    EXPECT_FALSE(g.has_named_re_on_input_path(sourced, 7, 0, "HR_CLK"));
    EXPECT_FALSE(g.has_named_re_on_input_path(tied, 7, 0, "HR_CLK"));
    // The atom has no input 8; asking for it is allowed and simply finds nothing.
    EXPECT_FALSE(g.has_named_re_on_input_path(atom, 8, 0, "HR_CLK"));
    // A walk without loop detection would not return here. The loop is reported as a fatal error,
    // because false would hide broken routing.
    EXPECT_FATAL_INTERNAL_ERROR_IN(g.has_named_re_on_input_path(looped, 7, 0, "HR_CLK"),
                                   "routing loop in has_named_re_on_input_path", "ASMIO", W5_SOURCE);
}
