// RAM enable conversion: the family's cells and registers, and the write, read and dual
// conversions on each of their paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bpm_boundary_port_manager.h"
#include "cut_block_util.h"
#include "fhulm_main_ram_enable_conversion.h"
#include "fhulm_test_fit.h"
#include "fmain_env.h"
#include "pemberlyn_test.h"

namespace
{

// Tests how a RAM's write and read enables are turned into clock enables. A RAM with four driven
// inputs is built, the family's utility converts one of its ports, and the test follows the
// drivers back from the RAM to see which gates and registers were put in. The framework's
// questions, such as whether a clock enable is available, can be given scripted answers, and these
// choose the path a conversion takes. Debug lines are read from the recorded calls of the same
// class, so the scripts and the records share the class name held here.
constexpr const char* RAM_UTIL_CLASS = "FSAC_RAM_ENABLE_CONVERSION_UTIL";

// The utility with its table of netlist modifications in view.
class FHULM_RAM_ENABLE_TEST_UTIL : public FHULM_RAM_ENABLE_CONVERSION_UTIL
{
public:
    using FHULM_RAM_ENABLE_CONVERSION_UTIL::FHULM_RAM_ENABLE_CONVERSION_UTIL;
    // Opens up the table the base class keeps for itself, so that the test can compare a row with
    // each atom that is made.
    const FITCC_RDB_TABLE& table() const { return m_rdb_table; }
};

// A RAM "mem|ram" whose port A has its write enable (90), read enable (91), clock 0 (35) and
// core clock enable (37) driven by logic cells of those names.
struct FHULM_RAM_FIT
{
    FHULM_TEST_FIT fit;
    CDB_ATOM_NODE* ram = nullptr;
    CDB_ATOM_NODE* we = nullptr;
    CDB_ATOM_NODE* re = nullptr;
    CDB_ATOM_NODE* clk = nullptr;
    CDB_ATOM_NODE* ena = nullptr;
    // Leaves the netlist uninstalled, so a test can still invert an input or set a boundary port
    // manager before it calls install().
    FHULM_RAM_FIT()
    {
        ram = fit.add_atom(static_cast<CDB_ATOM_TYPE>(600), "mem|ram");
        // The kind is set apart from the type given above, and it is what marks the atom as a RAM.
        CDB_TEST_NETLIST_BUILDER::add_kind(ram, CDB_ATOM_KIND_RAM);
        we = fit.add_comb("we");
        re = fit.add_comb("re");
        clk = fit.add_comb("clk");
        ena = fit.add_comb("ena");
        FHULM_TEST_FIT::connect(we, 9, ram, 90);
        FHULM_TEST_FIT::connect(re, 9, ram, 91);
        FHULM_TEST_FIT::connect(clk, 9, ram, 35);
        FHULM_TEST_FIT::connect(ena, 9, ram, 37);
    }
    // Gives null for an input that does not exist, which the write tests use to show that port 39
    // was left alone.
    CDB_ATOM_ITERM* ram_input(int port) const
    {
        return ram->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(port));
    }
    // The atoms named after the RAM with the suffix ("mem|ram~<suffix>", "mem|ram~<suffix>~1", ...),
    // in id order.
    std::vector<CDB_ATOM_NODE*> made(const std::string& suffix) const
    {
        const std::string stem = "mem|ram~" + suffix;
        std::vector<CDB_ATOM_NODE*> atoms;
        for (auto it = fit.netlist()->begin_node_list(); it != fit.netlist()->end_node_list(); ++it) {
            const std::string& name = (*it)->get_string_hpath();
            // The suffix must end the name or be followed by a tilde. Asking for RAM_ENABLE_DFF
            // therefore finds RAM_ENABLE_DFF~1 but not RAM_ENABLE_DFFE.
            if (name == stem || name.rfind(stem + "~", 0) == 0)
                atoms.push_back(*it);
        }
        return atoms;
    }
};

CDB_ATOM_NODE* ram_enable_driver(const CDB_ATOM_NODE* atom, int port)
{
    const CDB_ATOM_ITERM* iterm = atom->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(port));
    // An input that is missing and one without a source both give null, so a comparison with the
    // expected driver fails cleanly and does not crash.
    return iterm == nullptr || iterm->get_source() == nullptr ? nullptr : iterm->get_source()->get_my_node();
}

std::uint16_t ram_enable_mask(const CDB_ATOM_NODE* atom)
{
    // The cast away from const is needed only to reach the cell's own type. The mask is read and
    // nothing is changed.
    return const_cast<CDB_ATOM_NODE*>(atom)->cast_to_hulm_lcell_comb()->get_lutmask().get_bits();
}

std::vector<std::string> ram_enable_debug_lines()
{
    std::vector<std::string> lines;
    // Keeps the order of the calls and drops the other operations recorded for the class, so whole
    // lists of lines can be compared.
    for (const FMAIN_TEST_CALL& call : fmain_test_get_calls(RAM_UTIL_CLASS))
        if (call.operation == "debug_print")
            lines.push_back(call.arguments);
    return lines;
}

void ram_enable_script(const char* question, int answer)
{
    // Scripts a single answer. A test that converts the same port twice scripts two answers
    // directly.
    fmain_test_script_results(RAM_UTIL_CLASS, question, {answer});
}

TEST(FhulmRamEnableTest, NewCellsAndRegistersCarryTheirSuffixMaskAndName)
{
    FHULM_RAM_FIT t;
    FHULM_RAM_ENABLE_TEST_UTIL util(t.fit.install());
    const struct
    {
        // Pointers to members let one loop go through the seven makers, which share the same
        // signature.
        CDB_ATOM_NODE* (FHULM_RAM_ENABLE_CONVERSION_UTIL::*make)(CDB_ATOM_NODE*);
        const char* name;
        int mask;  // -1: a register
        bool enable;
    } cases[] = {
        {&FHULM_RAM_ENABLE_CONVERSION_UTIL::new_inverter_atom, "mem|ram~RAM_ENABLE_INV", 0x5555, false},
        {&FHULM_RAM_ENABLE_CONVERSION_UTIL::new_or2_atom, "mem|ram~RAM_ENABLE_OR", 0xEEEE, false},
        {&FHULM_RAM_ENABLE_CONVERSION_UTIL::new_or4_atom, "mem|ram~RAM_ENABLE_OR~1", 0xFFFE, false},
        {&FHULM_RAM_ENABLE_CONVERSION_UTIL::new_and_atom, "mem|ram~RAM_ENABLE_AND", 0x8888, false},
        {&FHULM_RAM_ENABLE_CONVERSION_UTIL::new_dual_atom, "mem|ram~RAM_ENABLE_DUAL", 0xE0E0, false},
        {&FHULM_RAM_ENABLE_CONVERSION_UTIL::new_dff_atom, "mem|ram~RAM_ENABLE_DFF", -1, false},
        {&FHULM_RAM_ENABLE_CONVERSION_UTIL::new_dffe_atom, "mem|ram~RAM_ENABLE_DFFE", -1, true},
    };
    size_t made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDB_ATOM_NODE* atom = (util.*c.make)(t.ram);
        ASSERT_NE(atom, nullptr);
        EXPECT_EQ(t.fit.netlist()->get_atom_node(atom->get_id()), atom);
        EXPECT_EQ(atom->get_string_hpath(), c.name);
        EXPECT_TRUE(atom->get_instance_name().get_name_flags().test_flag(0x4000));
        if (c.mask >= 0) {
            EXPECT_TRUE(atom->is_lcell_comb());
            // Bit n of a mask is the output for input value n, with the first input as the lowest
            // bit. In 0x8888 bits 3, 7, 11 and 15 are set, the values where the first two inputs
            // are both 1, which is an AND. In 0xFFFE only bit 0 is clear, so any input gives 1.
            EXPECT_EQ(ram_enable_mask(atom), c.mask);
            EXPECT_NE(atom->get_output_term_by_type(static_cast<DB_OUTPUT_PORT_TYPE>(9)), nullptr);
        } else {
            EXPECT_TRUE(atom->is_ff());
            EXPECT_EQ(atom->get_mode(), FHULM_TEST_FIT::LAB);
            EXPECT_NE(atom->get_output_term_by_type(static_cast<DB_OUTPUT_PORT_TYPE>(10)), nullptr);
            for (const int port : {7, 20})
                EXPECT_NE(atom->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(port)), nullptr);
            // The enable input is the one difference between the two registers, so its absence on
            // the plain one is checked as well as its presence on the other.
            EXPECT_EQ(atom->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(8)) != nullptr, c.enable);
        }
        ++made;
        // One row is added for each atom, in the order they are made, so the last row belongs to
        // the atom just created.
        ASSERT_EQ(util.table().get_modifications().size(), made);
        const FITCC_RDB_NETLIST_MOD& mod = *util.table().get_modifications().back();
        EXPECT_EQ(mod.get_name(), c.name);
        EXPECT_EQ(mod.get_action(), 1);
        // The row names the output by which the new atom drives others, 9 for a logic cell and 10
        // for a register.
        EXPECT_EQ(static_cast<int>(mod.get_output_port()), c.mask >= 0 ? 9 : 10);
    }
    EXPECT_FATAL_INTERNAL_ERROR(util.new_and_atom(nullptr), "atom != NULL", "FHULM");
}

TEST(FhulmRamEnableTest, WriteEnableConversionPaths)
{
    struct
    {
        const char* label;
        // The questions that get a scripted 0. The first case scripts nothing and takes the best
        // path, so an unscripted question counts as yes here.
        std::vector<std::pair<const char*, int>> answers;
        int enable_port;  // the clock enable that takes the write enable; 0: none
        // Compared only where a clock enable takes the write enable directly. The case with the
        // AND gate keeps the core enable in use and does not look at the flag.
        int mode_flag;
        bool and_gate;
        // The case without extra effort still expects the line although nothing was rewired. Only
        // an unfeasible conversion stays silent.
        bool debug;
    } cases[] = {
        {"normal clock enable", {}, 37, 1, false, true},
        {"alternate clock enable", {{"normal_clock_enable_is_available", 0}}, 39, 3, false, true},
        {"extra effort",
         {{"normal_clock_enable_is_available", 0}, {"alternate_clock_enable_is_available", 0}},
         37,
         0,
         true,
         true},
        {"no extra effort",
         {{"normal_clock_enable_is_available", 0},
          {"alternate_clock_enable_is_available", 0},
          {"pdc_is_extra_effort", 0}},
         0,
         0,
         false,
         true},
        {"not feasible", {{"wren_conversion_is_feasible", 0}}, 0, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FHULM_RAM_FIT t;
        FHULM_RAM_ENABLE_CONVERSION_UTIL util(t.fit.install());
        for (const auto& [question, answer] : c.answers)
            ram_enable_script(question, answer);
        // True does not mean that something was converted. The two cases that leave the RAM as it
        // was return true as well.
        EXPECT_TRUE(util.convert_write_enable(t.ram, CDB_RAM_PORT_A));

        EXPECT_EQ(ram_enable_debug_lines(),
                  c.debug ? std::vector<std::string>{"Performed write enable conversion"} : std::vector<std::string>{});
        EXPECT_EQ(t.made("RAM_ENABLE_AND").size(), c.and_gate ? 1u : 0u);
        if (c.and_gate) {
            const CDB_ATOM_NODE* gate = t.made("RAM_ENABLE_AND").front();
            // The old core enable must remain a factor of the new one. Had the write enable simply
            // replaced it, the RAM would be clocked at times when ena holds it still.
            EXPECT_EQ(ram_enable_driver(gate, 12), t.we);
            EXPECT_EQ(ram_enable_driver(gate, 13), t.ena);
            EXPECT_EQ(ram_enable_driver(t.ram, 37), gate);
        } else if (c.enable_port != 0) {
            EXPECT_EQ(ram_enable_driver(t.ram, c.enable_port), t.we);
            EXPECT_TRUE(CUT_RAM_UTIL::ram_mode_is(t.ram, CDB_RAM_PORT_A, c.mode_flag));
        } else {
            // Nothing was converted, so the core enable keeps its own driver and the alternate
            // enable was not created.
            EXPECT_EQ(ram_enable_driver(t.ram, 37), t.ena);
            EXPECT_EQ(t.ram_input(39), nullptr);
        }
    }
}

TEST(FhulmRamEnableTest, ReadEnableRegisteredAndOredIntoAClockEnable)
{
    for (const bool inverted : {false, true}) {
        SCOPED_TRACE(inverted ? "inverted read enable" : "read enable");
        FHULM_RAM_FIT t;
        // Inverts the RAM's input, not the cell that drives it. The conversion has to carry this
        // over, because the clock enable it builds takes the signal from before that inversion.
        CDB_TEST_NETLIST_BUILDER::set_inverted(t.ram_input(91), inverted);
        FHULM_RAM_ENABLE_CONVERSION_UTIL util(t.fit.install());
        EXPECT_TRUE(util.convert_read_enable(t.ram, CDB_RAM_PORT_A));

        ASSERT_EQ(t.made("RAM_ENABLE_DFF").size(), 1u);
        const CDB_ATOM_NODE* reg = t.made("RAM_ENABLE_DFF").front();
        // The register takes the read enable with the RAM's own clock, so it holds the value of
        // the clock before.
        EXPECT_EQ(ram_enable_driver(reg, 20), t.re);
        EXPECT_EQ(ram_enable_driver(reg, 7), t.clk);
        ASSERT_EQ(t.made("RAM_ENABLE_OR").size(), 1u);
        const CDB_ATOM_NODE* gate = t.made("RAM_ENABLE_OR").front();
        EXPECT_EQ(ram_enable_mask(gate), 0xEEEE);
        // The OR joins the read enable with its registered copy. The RAM clock therefore stays
        // enabled for one more clock after the read enable drops.
        EXPECT_EQ(ram_enable_driver(gate, 13), reg);
        ASSERT_EQ(t.made("RAM_ENABLE_INV").size(), inverted ? 1u : 0u);
        // The inversion becomes a cell of its own in front of the gate, and the clock enable input
        // of the RAM must then not be inverted.
        EXPECT_EQ(ram_enable_driver(gate, 12), inverted ? t.made("RAM_ENABLE_INV").front() : t.re);
        EXPECT_EQ(ram_enable_driver(t.ram, 37), gate);
        EXPECT_FALSE(t.ram_input(37)->is_inverted());
        EXPECT_TRUE(CUT_RAM_UTIL::ram_mode_is(t.ram, CDB_RAM_PORT_A, 1));
        EXPECT_EQ(ram_enable_debug_lines(), std::vector<std::string>{"Performed read enable conversion"});
    }
}

TEST(FhulmRamEnableTest, ReadEnableDualGateIsBuiltOnceAndThenReused)
{
    FHULM_RAM_FIT t;
    FHULM_RAM_ENABLE_CONVERSION_UTIL util(t.fit.install());
    // Each question gets two answers because the conversion is run twice, and both runs have to
    // take the path through the core clock enable.
    fmain_test_script_results(RAM_UTIL_CLASS, "normal_clock_enable_is_available", {0, 0});
    fmain_test_script_results(RAM_UTIL_CLASS, "alternate_clock_enable_is_available", {0, 0});

    EXPECT_TRUE(util.convert_read_enable(t.ram, CDB_RAM_PORT_A));
    ASSERT_EQ(t.made("RAM_ENABLE_DUAL").size(), 1u);
    const CDB_ATOM_NODE* dual = t.made("RAM_ENABLE_DUAL").front();
    const CDB_ATOM_NODE* reg = t.made("RAM_ENABLE_DFF").front();
    // In the low byte of 0xE0E0 bits 5, 6 and 7 are set, the values where the third input is 1 and
    // at least one of the first two is 1. With the drivers below this is (read enable or its
    // registered copy) and core enable, in one cell.
    EXPECT_EQ(ram_enable_mask(dual), 0xE0E0);
    EXPECT_EQ(ram_enable_driver(dual, 12), t.re);
    EXPECT_EQ(ram_enable_driver(dual, 13), reg);
    EXPECT_EQ(ram_enable_driver(dual, 14), t.ena);
    EXPECT_EQ(ram_enable_driver(t.ram, 37), dual);
    EXPECT_FALSE(CUT_RAM_UTIL::ram_mode_is(t.ram, CDB_RAM_PORT_A, 1));

    // The core enable is already driven by the dual gate at this point. Building another on top
    // would nest the gates, so the number of gates and the driver must stay the same.
    EXPECT_TRUE(util.convert_read_enable(t.ram, CDB_RAM_PORT_A));
    EXPECT_EQ(t.made("RAM_ENABLE_DUAL").size(), 1u);
    EXPECT_EQ(ram_enable_driver(t.ram, 37), dual);
    EXPECT_EQ(ram_enable_debug_lines(),
              (std::vector<std::string>{"RAM Enable Conversion created a dual gate", "Performed read enable conversion",
                                        "RAM Enable Conversion is reusing a dual gate",
                                        "Performed read enable conversion"}));
}

TEST(FhulmRamEnableTest, ReadAndDualConversionsNeedFeasibilityAndExtraEffort)
{
    // Three questions with two conversions make six runs. Four of them must be skipped, and the
    // other two answer no for the feasibility of the other conversion, which must not matter.
    for (const char* question : {"rden_conversion_is_feasible", "dual_conversion_is_feasible", "pdc_is_extra_effort"}) {
        for (const bool dual : {false, true}) {
            SCOPED_TRACE(std::string(question) + (dual ? " dual" : " read"));
            FHULM_RAM_FIT t;
            FHULM_RAM_ENABLE_CONVERSION_UTIL util(t.fit.install());
            fmain_test_script_results(RAM_UTIL_CLASS, question, {0});
            const int atoms = t.fit.netlist()->get_num_atoms();
            const bool converted =
                dual ? util.convert_dual_enable(t.ram, CDB_RAM_PORT_A) : util.convert_read_enable(t.ram, CDB_RAM_PORT_A);
            EXPECT_TRUE(converted);
            const bool skipped = std::string(question) == "pdc_is_extra_effort" ||
                                 std::string(question) == (dual ? "dual_conversion_is_feasible"
                                                                : "rden_conversion_is_feasible");
            // The number of atoms tells a skipped run from a real one, as the return value is true
            // for both.
            EXPECT_EQ(t.fit.netlist()->get_num_atoms() == atoms, skipped);
        }
    }
}

TEST(FhulmRamEnableTest, DualConversionRegistersBothEnables)
{
    for (const bool extra_and : {false, true}) {
        SCOPED_TRACE(extra_and ? "core clock enable" : "normal clock enable");
        FHULM_RAM_FIT t;
        // Only the write enable is inverted, so exactly one inverter is expected below.
        CDB_TEST_NETLIST_BUILDER::set_inverted(t.ram_input(90), true);
        FHULM_RAM_ENABLE_CONVERSION_UTIL util(t.fit.install());
        if (extra_and) {
            ram_enable_script("normal_clock_enable_is_available", 0);
            ram_enable_script("alternate_clock_enable_is_available", 0);
        }
        EXPECT_TRUE(util.convert_dual_enable(t.ram, CDB_RAM_PORT_A));

        // The inverted write enable goes through an inverter of its own.
        ASSERT_EQ(t.made("RAM_ENABLE_INV").size(), 1u);
        const CDB_ATOM_NODE* inverter = t.made("RAM_ENABLE_INV").front();
        EXPECT_EQ(ram_enable_driver(inverter, 12), t.we);
        // The RAM's own write enable is moved to the inverter too, and its inversion is cleared.
        // Leaving that set would invert the signal twice.
        EXPECT_EQ(ram_enable_driver(t.ram, 90), inverter);
        EXPECT_FALSE(t.ram_input(90)->is_inverted());

        const std::vector<CDB_ATOM_NODE*> regs = t.made("RAM_ENABLE_DFF");
        ASSERT_EQ(regs.size(), 2u);
        // Ids grow in the order of creation, so the register of the write enable comes first and
        // that of the read enable second.
        EXPECT_EQ(ram_enable_driver(regs[0], 20), inverter);
        EXPECT_EQ(ram_enable_driver(regs[1], 20), t.re);
        ASSERT_EQ(t.made("RAM_ENABLE_OR").size(), 1u);
        const CDB_ATOM_NODE* gate = t.made("RAM_ENABLE_OR").front();
        // The four inputs are both enables and their registered copies, so the clock runs if the
        // RAM is written or read now or was in the clock before.
        EXPECT_EQ(ram_enable_mask(gate), 0xFFFE);
        EXPECT_EQ(ram_enable_driver(gate, 12), regs[0]);
        EXPECT_EQ(ram_enable_driver(gate, 13), inverter);
        EXPECT_EQ(ram_enable_driver(gate, 14), regs[1]);
        EXPECT_EQ(ram_enable_driver(gate, 15), t.re);
        if (extra_and) {
            ASSERT_EQ(t.made("RAM_ENABLE_AND").size(), 1u);
            const CDB_ATOM_NODE* and_gate = t.made("RAM_ENABLE_AND").front();
            // With neither spare clock enable available, the OR is combined with the old core
            // enable by a separate AND gate, so that ena still holds the RAM.
            EXPECT_EQ(ram_enable_driver(and_gate, 12), gate);
            EXPECT_EQ(ram_enable_driver(and_gate, 13), t.ena);
            EXPECT_EQ(ram_enable_driver(t.ram, 37), and_gate);
        } else {
            EXPECT_EQ(ram_enable_driver(t.ram, 37), gate);
            EXPECT_TRUE(CUT_RAM_UTIL::ram_mode_is(t.ram, CDB_RAM_PORT_A, 1));
        }
        EXPECT_EQ(ram_enable_debug_lines().back(), "Performed dual enable conversion");
    }
}

TEST(FhulmRamEnableTest, BoundaryPortsOfTheRamAndItsEnables)
{
    // The manager is a single shared instance. It is destroyed after the inner block, when the
    // netlist and the utility that use it are already gone.
    BPM_BOUNDARY_PORT_MANAGER* ports = BPM_BOUNDARY_PORT_MANAGER::create_instance();
    {
        FHULM_RAM_FIT t;
        t.fit.env_builder().set_boundary_port_manager(ports);
        FHULM_RAM_ENABLE_CONVERSION_UTIL util(t.fit.install());
        // A RAM without a boundary port: a register can stand for it, a logic cell cannot.
        ports->add_atom(t.ram->get_id());
        EXPECT_NE(util.new_dff_atom(t.ram), nullptr);
        EXPECT_FATAL_INTERNAL_ERROR(util.new_or2_atom(t.ram), "pid != BPM_OPEN", "FHULM");

        // The ids differ from one another, so each check below shows where an id was taken from,
        // the RAM itself or one of its two inputs.
        ports->set_boundary_port_id(t.ram->get_id(), 40);
        ports->set_boundary_port_id(t.ram_input(91), 91);
        ports->set_boundary_port_id(t.ram_input(35), 35);
        EXPECT_TRUE(util.convert_read_enable(t.ram, CDB_RAM_PORT_A));
        const std::vector<CDB_ATOM_NODE*> regs = t.made("RAM_ENABLE_DFF");
        // One register is left from the direct call above, so the one the conversion made is at
        // index 1.
        ASSERT_EQ(regs.size(), 2u);
        const CDB_ATOM_NODE* gate = t.made("RAM_ENABLE_OR").front();
        // The new gate stands for the RAM and takes over its atom id of 40, while the new inputs
        // take the ids of the RAM inputs whose signals they carry.
        EXPECT_EQ(ports->get_boundary_port_id(gate->get_id()), 40);
        EXPECT_EQ(ports->get_boundary_port_id(regs[1]->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(20))),
                  91);
        EXPECT_EQ(ports->get_boundary_port_id(regs[1]->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(7))),
                  35);
        EXPECT_EQ(ports->get_boundary_port_id(gate->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(12))), 91);
    }
    BPM_BOUNDARY_PORT_MANAGER::destroy_instance();
}

TEST(FhulmRamEnableTest, OneUtilityIsInstalledAtATimeAndPortsAreAOrB)
{
    FHULM_RAM_FIT t;
    t.fit.install();
    // Installs the utility in two places, its own static pointer and the environment, and both
    // must name the same object.
    FHULM_RAM_ENABLE_CONVERSION_UTIL::create_utility();
    ASSERT_NE(FSAC_RAM_ENABLE_CONVERSION_UTIL::s_utility, nullptr);
    EXPECT_EQ(FMAIN_ENV::get_ram_enable_conversion_util(), FSAC_RAM_ENABLE_CONVERSION_UTIL::s_utility);
    EXPECT_FATAL_INTERNAL_ERROR(FHULM_RAM_ENABLE_CONVERSION_UTIL::create_utility(), "s_utility == NULL", "FHULM");

    FSAC_RAM_ENABLE_CONVERSION_UTIL* util = FSAC_RAM_ENABLE_CONVERSION_UTIL::s_utility;
    // Port 2 is neither A nor B. The RAM itself is valid here, so the error can come only from the
    // port.
    EXPECT_FATAL_INTERNAL_ERROR(util->convert_write_enable(t.ram, 2),
                                "ram_port == CDB_RAM_PORT_A || ram_port == CDB_RAM_PORT_B", "FHULM");
    EXPECT_FATAL_INTERNAL_ERROR(util->convert_read_enable(nullptr, 0), "ram_atom != NULL", "FHULM");
    // The environment's pointer is cleared before the utility is destroyed, as it would otherwise
    // be left pointing at an object that is gone.
    FMAIN_ENV::set_ram_enable_conversion_util(nullptr);
    FSAC_RAM_ENABLE_CONVERSION_UTIL::destroy_utility();
    EXPECT_EQ(FSAC_RAM_ENABLE_CONVERSION_UTIL::s_utility, nullptr);
}

}  // namespace
