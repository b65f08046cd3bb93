/*
 * Builds small synthetic compiles and checks what the base-family-8 DQS setting objects write for
 * them, given as pairs of setting index and value. Most tests walk a table of rows with a fresh
 * JEBROV_DQS_COMPILE per row, so no netlist or model state passes from one row to the next. A row
 * first adds its atoms, settings and routing, then calls build8() to make the model, then
 * registers the group's I/O and its usage bits where the type needs them. run_type() then creates
 * the object for a type number through the factory and runs one phase over the atom. The outcome
 * is compared with the expected pairs, an empty set meaning that nothing was written, or with the
 * text of the expected internal error.
 */
#include "asmio_dqs_jebrov_test_fixture.h"

#include "asmio_dqs_w5.h"

#include <typeinfo>

namespace
{

// Generated from the table of base-family-8 DQS architecture-group types.
const std::pair<int, const std::type_info*> JEBROV_DQS_FACTORY_TABLE[] = {
    {342, &typeid(ASMIO_MIO_JEBROV_DQS_CGA_BOOL)},
    {346, &typeid(ASMIO_MIO_JEBROV_DQS_CGA_BOOL)},
    {349, &typeid(ASMIO_MIO_JEBROV_DQS_DELAY_CHAIN_INPUT_SELECT)},
    {350, &typeid(ASMIO_MIO_JEBROV_DQS_DELAY_CHAIN_INPUT_SELECT)},
    {368, &typeid(ASMIO_MIO_JEBROV_DQS_PROGRAMMABLE_INVERT)},
    {377, &typeid(ASMIO_MIO_JEBROV_DQS_DELAY_DQS_ENABLE_SELECTION)},
    {390, &typeid(ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM)},
    {391, &typeid(ASMIO_MIO_W5_DQS_CGA_ENUM)},
    {426, &typeid(ASMIO_MIO_JEBROV_DQS_PROGRAMMABLE_INVERT)},
    {427, &typeid(ASMIO_MIO_W5_DQS_CGA_ENUM)},
    {452, &typeid(ASMIO_MIO_JEBROV_DQS_CLK_PHASE_CGA_INT)},
    {467, &typeid(ASMIO_MIO_W5_DQS_CGA_ENUM)},
    {469, &typeid(ASMIO_MIO_JEBROV_DQS_CLK_PHASE_CGA_INT)},
    {478, &typeid(ASMIO_MIO_W5_DQS_CGA_ENUM)},
    {487, &typeid(ASMIO_MIO_JEBROV_DQS_CGA_BOOL)},
    {489, &typeid(ASMIO_MIO_W5_DQS_CGA_ENUM)},
    {501, &typeid(ASMIO_MIO_JEBROV_LEVELING_DLL_SELECT)},
    {503, &typeid(ASM_ARCH_GROUP)},
    {504, &typeid(ASM_ARCH_GROUP)},
    {907, &typeid(ASM_ARCH_GROUP)},
    {909, &typeid(ASMIO_MIO_JEBROV_DQS_PROGRAMMABLE_INVERT)},
    {911, &typeid(ASMIO_MIO_JEBROV_DQS_CGA_BOOL)},
    {919, &typeid(ASMIO_MIO_JEBROV_DQS_PROGRAMMABLE_INVERT)},
    {928, &typeid(ASM_ARCH_GROUP)},
    {937, &typeid(ASMIO_MIO_JEBROV_DQS_DFT_SELECT)},
    {940, &typeid(ASM_ARCH_GROUP)},
    {941, &typeid(ASM_ARCH_GROUP)},
    {947, &typeid(ASMIO_MIO_JEBROV_DQS_DFT_SELECT)},
    {955, &typeid(ASM_ARCH_GROUP)},
    {2658, &typeid(ASMIO_MIO_JEBROV_DQS_LOCAL_DQS_BUS_SELECT)},
    {2659, &typeid(ASM_ARCH_GROUP)},
    {2660, &typeid(ASM_ARCH_GROUP)},
    {2661, &typeid(ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM)},
    {2662, &typeid(ASMIO_MIO_JEBROV_DQS_PROGRAMMABLE_INVERT)},
    {2663, &typeid(ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM)},
    {2664, &typeid(ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM)},
    {2665, &typeid(ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM)},
    {2666, &typeid(ASMIO_MIO_RB_BYP_SEL_OCT)},
    {2667, &typeid(ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM)},
    {2668, &typeid(ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM)},
    {2669, &typeid(ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM)},
    {2670, &typeid(ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM)},
    {2671, &typeid(ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM)},
    {2672, &typeid(ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM)},
    {2673, &typeid(ASMIO_MIO_JEBROV_DQS_PROGRAMMABLE_INVERT)},
    {2674, &typeid(ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM)},
    {2675, &typeid(ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM)},
    {2676, &typeid(ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM)},
    {2677, &typeid(ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM)},
    {2678, &typeid(ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM)},
    {2679, &typeid(ASMIO_MIO_JEBROV_DQS_PROGRAMMABLE_INVERT)},
    {2680, &typeid(ASMIO_MIO_JEBROV_DQS_PROGRAMMABLE_INVERT)},
    {2681, &typeid(ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM)},
    {2682, &typeid(ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM)},
    {2683, &typeid(ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM)},
    {2684, &typeid(ASMIO_MIO_JEBROV_DQS_CGA_INT)},
    {2685, &typeid(ASMIO_MIO_JEBROV_DQS_PROGRAMMABLE_INVERT)},
    {2686, &typeid(ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM)},
    {2687, &typeid(ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM)},
    {2688, &typeid(ASMIO_MIO_JEBROV_DQS_CGA_BOOL)},
    {2689, &typeid(ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM)},
    {2690, &typeid(ASMIO_MIO_JEBROV_DQS_CGA_UINT)},
    {2691, &typeid(ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM)},
    {2692, &typeid(ASMIO_MIO_JEBROV_DQS_CGA_UINT)},
    {2693, &typeid(ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM)},
    {2694, &typeid(ASMIO_MIO_JEBROV_DQS_CGA_UINT)},
    {2695, &typeid(ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM)},
    {2696, &typeid(ASMIO_MIO_JEBROV_DQS_CGA_UINT)},
    {2697, &typeid(ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM)},
    {2698, &typeid(ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM)},
    {2699, &typeid(ASM_ARCH_GROUP)},
    {2700, &typeid(ASM_ARCH_GROUP)},
    {2701, &typeid(ASM_ARCH_GROUP)},
    {2702, &typeid(ASM_ARCH_GROUP)},
    {2703, &typeid(ASM_ARCH_GROUP)},
    {2705, &typeid(ASM_ARCH_GROUP)},
    {2706, &typeid(ASM_ARCH_GROUP)},
    {2707, &typeid(ASM_ARCH_GROUP)},
    {2708, &typeid(ASM_ARCH_GROUP)},
    {2709, &typeid(ASM_ARCH_GROUP)},
    {2710, &typeid(ASM_ARCH_GROUP)},
    {2711, &typeid(ASM_ARCH_GROUP)},
    {2712, &typeid(ASM_ARCH_GROUP)},
    {2713, &typeid(ASMIO_MIO_JEBROV_SERDES_LOADEN_FCLK_SELECT)},
    {2714, &typeid(ASMIO_MIO_JEBROV_SERDES_LOADEN_FCLK_SELECT)},
    {2716, &typeid(ASM_ARCH_GROUP)},
    {2785, &typeid(ASM_ARCH_GROUP)},
    {2786, &typeid(ASM_ARCH_GROUP)},
    {4524, &typeid(ASMIO_MIO_JEBROV_DQS_PROGRAMMABLE_INVERT)},
    {4525, &typeid(ASMIO_MIO_JEBROV_DQS_PROGRAMMABLE_INVERT)},
    {4528, &typeid(ASMIO_MIO_JEBROV_DQS_PROGRAMMABLE_INVERT)},
    {4529, &typeid(ASMIO_MIO_JEBROV_DQS_PROGRAMMABLE_INVERT)},
    {4531, &typeid(ASMIO_MIO_JEBROV_DELAY_CHAIN_POWER_SAVING)},
};

// The DQSJ_EL_ values are the element ids handed to jebrov_atom(). The pin model classifies an
// atom by element together with name and paths, so changing one of these numbers changes the usage
// that the atom gets.
constexpr int DQSJ_EL_DQS_DELAY_CHAIN = 635;
constexpr int DQSJ_EL_DQS_ENABLE_CTRL = 637;
constexpr int DQSJ_EL_DELAY_CHAIN = 638;
constexpr int DQSJ_EL_OBUF = 608;
constexpr int DQSJ_EL_CLK_PHASE_SELECT = 844;
constexpr int DQSJ_EL_LFIFO = 1127;
constexpr int DQSJ_EL_MP_DDIO_OE = 616;
// This is a path id, not an element id: it goes into the path list of jebrov_atom(), which puts
// the atom on that path of the chip model.
constexpr int DQSJ_PATH_DYNAMIC_OCT = 853;

// Gives an unnamed DQS delay chain that lies on no path, which several tests share as their
// default atom. Call it before build8(), as with any atom from jebrov_atom().
CDB_ATOM_NODE* dqsj_delay_chain(JEBROV_DQS_COMPILE& d)
{
    return d.jebrov_atom(CDB_ATOM_KIND_DQS_DELAY_CHAIN, DQSJ_EL_DQS_DELAY_CHAIN);
}

}  // namespace

// Every row of the table gives its class; the types between them give none.  The SERDES class
// keeps the user-family flag it was created with.
TEST(AsmioDqsJebrovFactory, EveryRowGivesItsClassAndOtherTypesNone)
{
    // The model has to exist before the first create(), so build8() runs even though this test
    // adds no atoms.
    JEBROV_DQS_COMPILE d;
    d.build8();
    // The fatal assertion inside the lambda returns from the lambda alone. A type that yields no
    // object is reported and the remaining types are still checked.
    const auto expect_class = [&d](int type, const std::type_info& cls) {
        std::unique_ptr<ASM_ARCH_GROUP> object = d.create(type);
        ASSERT_NE(object, nullptr) << type;
        // Applied to a reference to a polymorphic object, typeid gives the dynamic class. The
        // comparison is therefore exact: a row that lists ASM_ARCH_GROUP fails if the factory
        // returns a class derived from it.
        const ASM_ARCH_GROUP& made = *object;
        EXPECT_EQ(typeid(made), cls) << type;
    };
    // Collects the types that the table covers, so that the sweep below can demand a null result
    // for the rest.
    std::set<int> listed;
    for (const auto& [type, cls] : JEBROV_DQS_FACTORY_TABLE)
    {
        listed.insert(type);
        expect_class(type, *cls);
    }
    // The sweep starts below zero and runs past the last row, 4531, so it covers a negative type,
    // zero and the numbers beyond the table as well as the gaps within it. A type added to the
    // factory without a row in the table fails here.
    for (int type = -1; type <= 5000; ++type)
    {
        if (listed.count(type) == 0)
        {
            EXPECT_EQ(d.create(type), nullptr) << type;
        }
    }
    // 2704 and 2715 are the two holes in the otherwise unbroken run from 2658 to 2716. They are
    // named together with their upper neighbours 2705 and 2716, where a range check that is off by
    // one would show.
    EXPECT_EQ(d.create(2704), nullptr);
    EXPECT_EQ(d.create(2715), nullptr);
    expect_class(2705, typeid(ASM_ARCH_GROUP));
    expect_class(2716, typeid(ASM_ARCH_GROUP));
    // Both values of the flag are tried because a class that ignored its argument and kept a
    // constant would pass with one of them.
    for (const bool user_family_8 : {true, false})
    {
        std::unique_ptr<ASM_ARCH_GROUP> serdes = d.create(2713, 0, 52, user_family_8);
        EXPECT_EQ(dynamic_cast<ASMIO_MIO_JEBROV_SERDES_LOADEN_FCLK_SELECT&>(*serdes).is_jebrov_user_family(),
                  user_family_8);
    }
}

// The DQS index: the atom's own, else its HSIO converted (-2 there is none); any other block
// type is a broken invariant.
TEST(AsmioDqsJebrovGroup, IndexResolution)
{
    JEBROV_DQS_COMPILE d;
    CDB_ATOM_NODE* chain = dqsj_delay_chain(d);
    d.build8();
    // The conversions go from a block type and index to another block type and index. This call
    // ties DQS group 4 (block type 52) to I/O 4 (block type 5) with no usage bits, which is why
    // type 377 writes 3, the unused value, for the delay chain.
    d.dqs_io({}, 4);
    // HSIO 7 converts to DQS index 4, so a placement that knows only block 132 index 7 must give
    // the same pair {4, 3} as dqs_at(4). HSIO 8 converts to -2 and must write nothing, like a
    // placement without any location.
    d.convert(132, 52, 7, 4);
    d.convert(132, 52, 8, -2);
    EXPECT_EQ(d.run_type(377, chain, dqs_at(4)), (SETTINGS{{4, 3}}));
    EXPECT_EQ(d.run_type(377, chain, ASM_ATOM_PLACEMENT().at(132, 7)), (SETTINGS{{4, 3}}));
    EXPECT_EQ(d.run_type(377, chain, ASM_ATOM_PLACEMENT().at(132, 8)), SETTINGS{});
    EXPECT_EQ(d.run_type(377, chain, ASM_ATOM_PLACEMENT()), SETTINGS{});
    // The descriptor carries block type 53 in place of the 52 that create() uses by default. It is
    // declared before the object built from its address, so it is destroyed after it.
    const ASMDB_ARCH_GROUP_BASE group = arch_group(377, 0, 53);
    std::unique_ptr<ASM_ARCH_GROUP> object(asmio_search_for_jebrov_dqs_arch_groups(&group, nullptr, nullptr, true));
    EXPECT_FATAL_INTERNAL_ERROR_IN(d.run(object.get(), chain, dqs_at(4)), "don't know how to resolve this block type",
                                   "ASMIO", JEBROV_DQS_SOURCE);
}

// The configuration copiers write the value of the atom of their usage; a missing value is an
// illegal atom state.
TEST(AsmioDqsJebrovCga, ValuesByTypeAndUsage)
{
    // One row is one atom with at most one setting on it. The kind, element, name and paths decide
    // the usage that the pin model assigns, and the type decides which usage the object looks for.
    struct ROW
    {
        int type;
        int kind;
        int element;
        const char* name;
        std::initializer_list<int> paths;
        int setting;  // -1: none set
        int value;
        SETTINGS expected;
        const char* fatal;
    };
    // The two rows for 487 differ only in the atom's name: PST_SELECT copies the bool, while
    // ADDR_SELECT is a different usage and leaves the setting unwritten, without an error. The
    // value -5 for 2684 shows that a negative integer is copied with its sign.
    const ROW rows[] = {
        {342, CDB_ATOM_KIND_DQS_DELAY_CHAIN, DQSJ_EL_DQS_DELAY_CHAIN, "", {}, 500, 1, {{0, 1}}, nullptr},
        {346, CDB_ATOM_KIND_DQS_DELAY_CHAIN, DQSJ_EL_DQS_DELAY_CHAIN, "", {}, 498, 0, {{0, 0}}, nullptr},
        {487, CDB_ATOM_KIND_CLK_PHASE_SELECT, DQSJ_EL_CLK_PHASE_SELECT, "PST_SELECT", {}, 242, 1, {{0, 1}}, nullptr},
        {487, CDB_ATOM_KIND_CLK_PHASE_SELECT, DQSJ_EL_CLK_PHASE_SELECT, "ADDR_SELECT", {}, 242, 1, {}, nullptr},
        {2688, CDB_ATOM_KIND_CLK_PHASE_SELECT, DQSJ_EL_CLK_PHASE_SELECT, "PST_0PHASE_SELECT", {}, 568, 1, {{0, 1}},
         nullptr},
        // Usage 19 copies bool 579, usage 20 is always in use.
        {911, CDB_ATOM_KIND_DDIO_OE, DQSJ_EL_MP_DDIO_OE, "", {DQSJ_PATH_DYNAMIC_OCT}, 579, 0, {{0, 0}}, nullptr},
        {911, CDB_ATOM_KIND_FF, DQSJ_EL_MP_DDIO_OE, "", {DQSJ_PATH_DYNAMIC_OCT}, -1, 0, {{0, 1}}, nullptr},
        {342, CDB_ATOM_KIND_DQS_DELAY_CHAIN, DQSJ_EL_DQS_DELAY_CHAIN, "", {}, -1, 0, {}, "Illegal DQS atom state"},
        {2684, CDB_ATOM_KIND_LFIFO, DQSJ_EL_LFIFO, "", {}, 400, -5, {{0, -5}}, nullptr},
        {2684, CDB_ATOM_KIND_LFIFO, DQSJ_EL_LFIFO, "", {}, -1, 0, {}, "Illegal DQS atom state"},
    };
    for (const ROW& row : rows)
    {
        JEBROV_DQS_COMPILE d;
        CDB_ATOM_NODE* a = d.jebrov_atom(row.kind, row.element, row.name, row.paths);
        // Setting 400 is the one integer setting in the rows; the others are bools. With -1 the
        // atom stays without a value, which leads to the illegal-state error for 342 and 2684 but
        // not for the FF row of 911, whose result of 1 needs no setting.
        if (row.setting == 400)
            NB::set_int_setting(a, row.setting, row.value);
        else if (row.setting != -1)
            NB::set_bool_setting(a, row.setting, row.value != 0);
        d.build8();
        // The group's I/O is registered with an empty usage mask, and after build8(), because the
        // model is created there.
        d.dqs_io({});
        SCOPED_TRACE(row.type);
        if (row.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(row.type, a, dqs_at(0)), row.fatal, "ASMIO", JEBROV_DQS_SOURCE);
        else
            EXPECT_EQ(d.run_type(row.type, a, dqs_at(0)), row.expected);
    }
}

// The unsigned copiers read the pad of the group's I/O for delay chains whose chain is unused,
// and the pad of the atom's own I/O for the termination of an output buffer.
TEST(AsmioDqsJebrovCga, UnsignedValuesFromThePads)
{
    // A row gives the usage bits of the group's I/O and says whether the atom is an output buffer
    // or a DQS delay chain. Where a usage bit is listed, the expected set is empty, since the
    // chain is then in use.
    struct ROW
    {
        int type;
        std::initializer_list<int> usages;
        bool obuf;
        SETTINGS expected;
    };
    const ROW rows[] = {
        {2690, {}, false, {{0, 57}}},
        {2690, {63}, false, {}},
        {2692, {}, false, {{0, 58}}},
        {2694, {11}, false, {}},
        {2696, {}, true, {{0, 154}}},
        {2696, {23}, true, {}},
    };
    for (const ROW& row : rows)
    {
        JEBROV_DQS_COMPILE d;
        CDB_ATOM_NODE* a = row.obuf ? d.jebrov_atom(CDB_ATOM_KIND_IO_OBUF, DQSJ_EL_OBUF) : dqsj_delay_chain(d);
        // Two pads with different settings show which pad was read: 57 and 58 can come only from
        // the group's pad, 154 only from the atom's own. A lookup on the wrong pad finds no such
        // setting instead of a plausible value.
        CDB_ATOM_NODE* group_pad = d.atom(CDB_ATOM_KIND_IO_PAD);
        CDB_ATOM_NODE* own_pad = d.atom(CDB_ATOM_KIND_IO_PAD);
        NB::set_uint_setting(group_pad, 157, 57);
        NB::set_uint_setting(group_pad, 158, 58);
        NB::set_uint_setting(group_pad, 149, 49);
        NB::set_uint_setting(own_pad, 154, 154);
        // The output buffer gets a real driver on input 569, the termination control, since the
        // value for 2696 belongs to the buffer's termination.
        if (row.obuf)
            NB::connect(d.atom(-1), port_out(1), a, port_in(569), 0);
        d.build8();
        d.dqs_io(row.usages);
        // Pads are looked up by block type and index. I/O 0 is the one that dqs_io() ties to group
        // 0, and I/O 3 is the atom's own location in the placement used below. The entries can be
        // set only after build8(), which creates the model.
        d.model->m_index_to_pad[5][0] = group_pad;
        d.model->m_index_to_pad[5][3] = own_pad;
        SCOPED_TRACE(row.type);
        EXPECT_EQ(d.run_type(row.type, a, dqs_at(0).at(5, 3)), row.expected);
    }
    // The group's I/O must exist.
    JEBROV_DQS_COMPILE d;
    CDB_ATOM_NODE* chain = dqsj_delay_chain(d);
    d.build8();
    // dqs_io() is left out on purpose here, so group 0 has no conversion to an I/O and its index
    // stays -1.
    EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(2690, chain, dqs_at(0)), "dqs_io_index != -1", "ASMIO", JEBROV_DQS_SOURCE);
}

// The phase code of a clock phase select: the phase, plus 4 behind clock source 2 and 12 behind
// sources 3 and 4.
TEST(AsmioDqsJebrovClock, PhaseCodeByClockSource)
{
    // A row puts one clock phase select behind an optional leveling delay chain. The type fixes
    // which select is meant: 452 takes ADDR_SELECT and 469 takes PST_SELECT.
    struct ROW
    {
        int type;
        const char* name;
        int clock_source;  // -1: no leveling delay chain
        int phase;
        SETTINGS expected;
        const char* fatal;
    };
    // Phase 3 behind source 2 gives 3 + 4 = 7, phase 1 behind source 3 gives 1 + 12 = 13, and
    // source 0 adds nothing. Phases run from 0 to 3, so 4 is an error, as is clock source 1.
    const ROW rows[] = {
        {452, "ADDR_SELECT", 0, 2, {{0, 2}}, nullptr},
        {469, "PST_SELECT", 2, 3, {{0, 7}}, nullptr},
        {452, "ADDR_SELECT", 3, 1, {{0, 13}}, nullptr},
        {452, "ADDR_SELECT", 4, 0, {{0, 12}}, nullptr},
        {452, "PST_SELECT", 0, 1, {}, nullptr},  // the type's own usage only
        {452, "ADDR_SELECT", 1, 0, {}, "Unknown clock phase select input clock type"},
        {452, "ADDR_SELECT", 0, 4, {}, "Unexpected phase setting"},
        {452, "ADDR_SELECT", -1, 0, {},
         "s_cga_interface->get_enum_data(leveling_delay_chain_atom, CGA_ENUM_PHYSICAL_CLOCK_SOURCE, &clk_source)"},
    };
    for (const ROW& row : rows)
    {
        JEBROV_DQS_COMPILE d;
        CDB_ATOM_NODE* cps = d.jebrov_atom(CDB_ATOM_KIND_CLK_PHASE_SELECT, DQSJ_EL_CLK_PHASE_SELECT, row.name);
        NB::set_int_setting(cps, 324, row.phase);
        // Input 0 is driven by a plain atom and the leveling delay chain sits on input 3. The
        // clock source must be read from the chain behind input 3; taking the first connected
        // input would find an atom without that setting.
        NB::connect(d.atom(-1), port_out(1), cps, port_in(3081), 0);
        // Without the chain no clock source can be read, and the run must end in the error of that
        // read rather than assume source 0.
        if (row.clock_source != -1)
        {
            CDB_ATOM_NODE* leveling = d.atom(CDB_ATOM_KIND_LEVELING_DELAY_CHAIN);
            NB::set_enum_setting(leveling, 144, row.clock_source);
            NB::connect(leveling, port_out(1), cps, port_in(3081), 3);
        }
        d.build8();
        d.dqs_io({});
        SCOPED_TRACE(row.clock_source);
        if (row.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(row.type, cps, dqs_at(0)), row.fatal, "ASMIO", JEBROV_DQS_SOURCE);
        else
            EXPECT_EQ(d.run_type(row.type, cps, dqs_at(0)), row.expected);
    }
}

// The DLL that feeds a delay chain's inputs: ties and core routing select "other" (2); a DLL
// reached over dedicated routing is named by the first element behind the input that names
// one, DLL 2 before DLL 1.  All connected inputs must agree.
TEST(AsmioDqsJebrovDll, DelayChainInputSelect)
{
    // How one input of the delay chain is fed. OPEN adds no input at all, and the last two kinds
    // both come from a DLL over dedicated routing and differ in the inversion of the input.
    enum INPUT
    {
        OPEN,
        GND,
        CORE_DLL,
        NAMED_DLL,
        INVERTED_DLL,
    };
    struct ROW
    {
        int type;
        std::initializer_list<INPUT> inputs;  // by index
        const char* line;                     // of the element behind the one that drives a named input
        int line_type;
        SETTINGS expected;
        const char* fatal;
    };
    // The results are 0 for DLL 1, 1 for DLL 2 and 2 for other. A name that contains both DLLs
    // gives 1 because DLL 2 is tested first. Ground and a core-routed DLL both give 2 and so
    // agree, while ground next to CTL_DLL2 gives 2 against 1 and is an error. With all seven
    // inputs open nothing is written.
    const ROW rows[] = {
        {350, {OPEN, OPEN, OPEN, OPEN, OPEN, OPEN, OPEN}, "", 777, {}, nullptr},
        {350, {GND, CORE_DLL}, "", 777, {{0, 2}}, nullptr},
        {349, {NAMED_DLL}, "CTL_DLL1", 777, {{0, 0}}, nullptr},
        {350, {OPEN, OPEN, NAMED_DLL}, "DELAY_CTRL_IN_2", 808, {{0, 1}}, nullptr},
        {349, {NAMED_DLL}, "CTL_DLL1_AND_CTL_DLL2", 777, {{0, 1}}, nullptr},
        {349, {NAMED_DLL}, "CTL_DLL1", 779, {},
         "re_type == CDB_RE_LEVELING_DELAY_CHAIN_GROUP_RE_ENUM || re_type == CDB_RE_DQS_DELAY_CHAIN_PATH_RE_ENUM"},
        // No name on the way back: the walk runs off the routing's start.
        {349, {NAMED_DLL}, "OTHER", 777, {}, "re_iterm != NULL"},
        {349, {INVERTED_DLL}, "CTL_DLL1", 777, {}, "!iterm->is_inverted()"},
        {350, {GND, NAMED_DLL}, "CTL_DLL2", 777, {}, "temp_result == result"},
    };
    for (const ROW& row : rows)
    {
        JEBROV_DQS_COMPILE d;
        CDB_ATOM_NODE* chain = dqsj_delay_chain(d);
        // The two types look at different input ports of the same atom: 349 at port 76 and 350 at
        // port 271.
        const int port = row.type == 349 ? 76 : 271;
        int index = 0;
        for (const INPUT input : row.inputs)
        {
            if (input == GND)
            {
                NB::tie(NB::add_iterm(chain, port_in(port), index), false);
            }
            else if (input == CORE_DLL)
            {
                // named_route() returns the elements from the farthest to the nearest, so back()
                // is the element that drives the input. Marking it as core routing makes the
                // result 2 although the source is a DLL.
                const std::vector<CDB_RE_NODE*> nodes =
                    d.named_route(d.atom(CDB_ATOM_KIND_DLL), chain, port, index, {{777, ""}, {1, ""}});
                d.rb.set_core(nodes.back());
            }
            else if (input != OPEN)
            {
                // The driving element is named CTL_DLL1 in each such row, yet that name must not
                // count. DELAY_CTRL_IN_2 behind it still gives 1, and OTHER behind it ends in an
                // error instead of giving 0. The walk has to begin with the element behind the
                // driver.
                d.named_route(d.atom(CDB_ATOM_KIND_DLL), chain, port, index, {{row.line_type, row.line}, {777, "CTL_DLL1"}});
                // The inversion comes after named_route(), because that call creates the input
                // terminal it is set on.
                if (input == INVERTED_DLL)
                    NB::set_inverted(chain->get_input_term_by_type(port_in(port), index), true);
            }
            // The counter also advances for OPEN, so the position in the row is the input index.
            // In the row with DELAY_CTRL_IN_2 the DLL sits on input 2, with inputs 0 and 1
            // missing.
            ++index;
        }
        d.build8();
        SCOPED_TRACE(row.line);
        if (row.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(row.type, chain, dqs_at(0)), row.fatal, "ASMIO", JEBROV_DQS_SOURCE);
        else
            EXPECT_EQ(d.run_type(row.type, chain, dqs_at(0)), row.expected);
    }
}

// The walk back from an input ends the run on a loop in the routing and when it reaches an atom.
TEST(AsmioDqsJebrovDll, WalkStopsOnLoopsAndAtoms)
{
    {
        JEBROV_DQS_COMPILE d;
        CDB_ATOM_NODE* chain = dqsj_delay_chain(d);
        // The logical connection is made separately from the routing, since named_route() can
        // build only a straight chain. The hand-picked ids from 96001 up stay clear of those that
        // it hands out from 95000.
        NB::connect(d.atom(CDB_ATOM_KIND_DLL), port_out(1), chain, port_in(76), 0);
        CDB_RE_NODE* a = d.rb.add_node(96001, static_cast<CDB_RE_TYPE>(777));
        CDB_RE_NODE* b = d.rb.add_node(96002, static_cast<CDB_RE_TYPE>(777));
        CDB_RE_OBJECT* out_a = d.rb.add_single_output(a, port_out(1));
        CDB_RE_OBJECT* out_b = d.rb.add_single_output(b, port_out(1));
        // The two elements drive each other, and the second also drives the chain's input. Going
        // back from the input visits b, a and then b again; neither has a name that would end the
        // walk earlier.
        d.rb.connect(out_a, b, port_in(1));
        d.rb.connect(out_b, a, port_in(1));
        // The core-routing search stops at the first element; the DLL walk goes on.
        d.rb.set_src_or_dest(b);
        d.rb.connect(out_b, d.rb.add_node(96003, CDB_RE_LOCAL_LINE_ENUM, chain, true), port_in(76), 0,
                     chain->get_input_term_by_type(port_in(76)));
        d.build8();
        EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(349, chain, dqs_at(0)), "routing loop", "ASMIO", JEBROV_DQS_SOURCE);
    }
    {
        JEBROV_DQS_COMPILE d;
        CDB_ATOM_NODE* chain = dqsj_delay_chain(d);
        CDB_ATOM_NODE* dll = d.atom(CDB_ATOM_KIND_DLL);
        NB::connect(dll, port_out(1), chain, port_in(76), 0);
        // This element belongs to the DLL atom itself and starts the route. The two lines after it
        // carry no names, so the walk passes them without a result and arrives at an element owned
        // by an atom, where it must stop with an error.
        CDB_RE_NODE* own = d.rb.add_node(96011, static_cast<CDB_RE_TYPE>(1), dll);
        CDB_RE_NODE* line = d.rb.add_node(96012, static_cast<CDB_RE_TYPE>(777));
        CDB_RE_NODE* last = d.rb.add_node(96013, static_cast<CDB_RE_TYPE>(777));
        d.rb.connect(d.rb.add_single_output(own, port_out(1)), line, port_in(1));
        d.rb.connect(d.rb.add_single_output(line, port_out(1)), last, port_in(1));
        d.rb.connect(d.rb.add_single_output(last, port_out(1)), d.rb.add_node(96014, CDB_RE_LOCAL_LINE_ENUM, chain, true),
                     port_in(76), 0, chain->get_input_term_by_type(port_in(76)));
        d.build8();
        EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(349, chain, dqs_at(0)), "found", "ASMIO", JEBROV_DQS_SOURCE);
    }
}

// A leveling delay chain takes the DLL of its delay-control inputs, written at its leveling
// index; every input must come from a DLL's delay-control output and name the same DLL.
TEST(AsmioDqsJebrovDll, LevelingDllSelect)
{
    // A row lists the line names by input, with a separate source atom for each of them. The flag
    // makes the sources DLLs or plain atoms, and the usage is set on their output.
    struct ROW
    {
        std::initializer_list<const char*> lines;  // by input
        bool dll;
        int usage;
        SETTINGS expected;
        const char* fatal;
    };
    // Usage 251 is accepted as the delay-control output and 252 is refused, even though the source
    // is a DLL. With no inputs connected nothing is written and no error is raised.
    const ROW rows[] = {
        {{"CTL_DLL2", "CTL_DLL2"}, true, 251, {{6, 1}}, nullptr},
        {{"CTL_DLL1"}, true, 251, {{6, 0}}, nullptr},
        {{}, true, 251, {}, nullptr},
        {{"CTL_DLL1", "CTL_DLL2"}, true, 251, {}, "dll_loc == this->get_jebrov_dll_source(source, atom, in_type)"},
        {{"CTL_DLL1"}, true, 252, {}, "out_type == DB_DELAY_CTRL_OUT"},
        {{"CTL_DLL1"}, false, 251, {}, "source->is_dll()"},
    };
    for (const ROW& row : rows)
    {
        JEBROV_DQS_COMPILE d;
        CDB_ATOM_NODE* leveling = d.atom(CDB_ATOM_KIND_LEVELING_DELAY_CHAIN);
        int index = 0;
        for (const char* line : row.lines)
        {
            CDB_ATOM_NODE* source = d.atom(row.dll ? CDB_ATOM_KIND_DLL : -1);
            // The named element is the far one and the nearer, unnamed one drives the input, in
            // keeping with a walk that looks behind the driver.
            d.named_route(source, leveling, 271, index++, {{808, line}, {777, ""}});
            // The output terminal exists only once named_route() has connected the source, so its
            // usage cannot be set earlier.
            NB::set_usage(source->get_output_term_by_type(port_out(1)), port_out(row.usage));
        }
        d.build8();
        // The placement carries a leveling index and no DQS index. The expected pairs start with
        // 6, so an object that used a DQS index here would fail.
        ASM_ATOM_PLACEMENT placement;
        placement.leveling_index = 6;
        SCOPED_TRACE(row.lines.size());
        if (row.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(501, leveling, placement), row.fatal, "ASMIO", JEBROV_DQS_SOURCE);
        else
            EXPECT_EQ(d.run_type(501, leveling, placement), row.expected);
    }
}

// The DQS-enable delay of an enable control in use, "unused" (3) on a delay chain without one;
// the test-mode selects; and power saving of delay chains whose group uses no chain.
TEST(AsmioDqsJebrovSelect, EnableDelayTestModeAndPowerSaving)
{
    // The atom follows from the flag and the type, and the setting number follows from the type in
    // the loop. The usages belong to the group's I/O, not to the atom.
    struct ROW
    {
        int type;
        bool enable_ctrl;  // else a DQS delay chain (a plain delay chain for 4531)
        std::initializer_list<int> usages;
        int setting;  // -1: none
        SETTINGS expected;
        const char* fatal;
    };
    // For 377, usage 14 decides which atom writes: with it the enable control does and the delay
    // chain stays silent, without it the reverse holds. The two atoms of one group thus do not
    // compete for the same index. The enum is mapped, not copied: 0 gives 1, 5 gives 0 and 6 gives
    // 2. Types 937 and 947 read the same enum with opposite sense, so 1 gives 0 for the first and
    // 1 for the second.
    const ROW rows[] = {
        {377, true, {14}, 0, {{0, 1}}, nullptr},
        {377, true, {14}, 5, {{0, 0}}, nullptr},
        {377, true, {14}, 6, {{0, 2}}, nullptr},
        {377, true, {}, 6, {}, nullptr},
        {377, false, {}, -1, {{0, 3}}, nullptr},
        {377, false, {14}, -1, {}, nullptr},
        {377, true, {14}, 7, {}, "Unknown clock phase select input clock type"},
        {377, true, {14}, -1, {}, "s_cga_interface->get_enum_data(atom, CGA_ENUM_DELAY_DQS_ENABLE, &delay_dqs)"},
        {937, false, {}, 0, {{0, 1}}, nullptr},
        {937, false, {}, 1, {{0, 0}}, nullptr},
        {947, false, {}, 1, {{0, 1}}, nullptr},
        {947, false, {}, -1, {}, "Illegal DQS atom state"},
        {4531, false, {}, -1, {{0, 1}}, nullptr},
        {4531, false, {23}, -1, {{0, 0}}, nullptr},
        {4531, false, {64}, -1, {{0, 0}}, nullptr},
    };
    for (const ROW& row : rows)
    {
        JEBROV_DQS_COMPILE d;
        CDB_ATOM_NODE* a = nullptr;
        // Type 4531 needs a plain delay chain that the model can classify, hence the name and the
        // path. Its result falls from 1 to 0 as soon as the group has usage 23 or 64.
        if (row.enable_ctrl)
            a = d.jebrov_atom(CDB_ATOM_KIND_DQS_ENABLE_CTRL, DQSJ_EL_DQS_ENABLE_CTRL);
        else if (row.type == 4531)
            a = d.jebrov_atom(CDB_ATOM_KIND_DELAY_CHAIN, DQSJ_EL_DELAY_CHAIN, "DELAY_CHAIN_T7", {856});
        else
            a = dqsj_delay_chain(d);
        // Type 377 reads enum 98 and the test-mode selects read enum 227. With -1 the atom has no
        // value, which is an error for the types that need one and has no effect on 4531.
        if (row.setting != -1)
            NB::set_enum_setting(a, row.type == 377 ? 98 : 227, row.setting);
        d.build8();
        d.dqs_io(row.usages);
        SCOPED_TRACE(row.type);
        if (row.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(row.type, a, dqs_at(0)), row.fatal, "ASMIO", JEBROV_DQS_SOURCE);
        else
            EXPECT_EQ(d.run_type(row.type, a, dqs_at(0)), row.expected);
    }
}

// The termination bypass of an output buffer with a driven termination control, by the usage
// of its group's I/O.
TEST(AsmioDqsJebrovSelect, TerminationBypass)
{
    // The usages describe the group's I/O, while the flag tells whether the buffer's termination
    // control has a real driver or a constant.
    struct ROW
    {
        std::initializer_list<int> usages;
        bool driven;
        SETTINGS expected;
        const char* fatal;
    };
    // Usage 67 outranks 19: both together give 5, just as 67 alone does, while 19 or 20 alone
    // gives 2 and no usage gives 4. A control without a driver suppresses the write whatever the
    // usages are, and usage 18 is not allowed.
    const ROW rows[] = {
        {{19, 67}, true, {{0, 5}}, nullptr},
        {{19}, true, {{0, 2}}, nullptr},
        {{67}, true, {{0, 5}}, nullptr},
        {{20}, true, {{0, 2}}, nullptr},
        {{}, true, {{0, 4}}, nullptr},
        {{19, 67}, false, {}, nullptr},
        {{18}, true, {}, "!usage_flag.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_DQS_DDIO_OUT_RTENA)"},
    };
    for (const ROW& row : rows)
    {
        JEBROV_DQS_COMPILE d;
        CDB_ATOM_NODE* obuf = d.jebrov_atom(CDB_ATOM_KIND_IO_OBUF, DQSJ_EL_OBUF);
        // The alternative is an input tied to a constant one. It is present on the atom but has no
        // driver, which is the case that must write nothing.
        if (row.driven)
            NB::connect(d.atom(-1), port_out(1), obuf, port_in(569), 0);
        else
            NB::tie(NB::add_iterm(obuf, port_in(569)), true);
        d.build8();
        d.dqs_io(row.usages);
        // The buffer sits on I/O 2 while the usage bits were set on I/O 0 of the group. The bypass
        // value must come from the group's I/O and be written at DQS index 0, not at the buffer's
        // own index.
        if (row.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(2666, obuf, dqs_at(0).at(5, 2)), row.fatal, "ASMIO",
                                           JEBROV_DQS_SOURCE);
        else
            EXPECT_EQ(d.run_type(2666, obuf, dqs_at(0).at(5, 2)), row.expected);
    }
    JEBROV_DQS_COMPILE d;
    CDB_ATOM_NODE* obuf = d.jebrov_atom(CDB_ATOM_KIND_IO_OBUF, DQSJ_EL_OBUF);
    d.build8();
    d.dqs_io({});
    // This placement names the DQS group but no I/O for the buffer itself, so its local I/O index
    // is -1. Knowing the group is not enough for this type.
    EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(2666, obuf, dqs_at(0)), "local_io_index != -1", "ASMIO", JEBROV_DQS_SOURCE);
}
