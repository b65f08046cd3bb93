// The I/O buffer utils: table and simulated delays, loads, families, delay chains, rates, the
// process-model results and the scripted set-up.
#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "cfg.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dstr_translator_enums_auto.h"
#include "dtm_test.h"
#include "msg_test.h"
#include "sin_test.h"
#include "tis_hulm_util.h"
#include "tis_manager_impl.h"

namespace
{
// The two conditions are plain enum numbers that serve both as table keys and as query keys, so an
// expectation holds only if the node was filled under the same pair. NONE stands for a query
// without a transition, which has its own rules in the cases below.
constexpr DTM_NODE_ENUM HULM_IO_UTILS_RISE = static_cast<DTM_NODE_ENUM>(61);
constexpr DTM_NODE_ENUM HULM_IO_UTILS_FALL = static_cast<DTM_NODE_ENUM>(60);
constexpr DTM_NODE_ENUM NONE = DTM_NODE_NONE;
constexpr auto STANDARD = static_cast<DEV_IO_STANDARD_ENUM>(3);
constexpr auto BUFFER_IN = static_cast<DB_INPUT_PORT_TYPE>(9);
constexpr auto OUTPUT_ENABLE = static_cast<DB_INPUT_PORT_TYPE>(22);
constexpr auto BUFFER_OUT = static_cast<DB_OUTPUT_PORT_TYPE>(114);
constexpr auto BUFFER_OUTN = static_cast<DB_OUTPUT_PORT_TYPE>(115);

// Table entries are keyed by timing-model kinds, not by device enums, so a standard's number has
// to be converted before it can name a row in the tree.
int io_kind(int standard)
{
    return DTM_NODE::get_io_standard_dtm_enum_from_dev_enum(static_cast<DEV_IO_STANDARD_ENUM>(standard));
}

int strength_kind(int strength)
{
    return DTM_NODE::get_current_strength_dtm_enum_from_dev_enum(static_cast<DEV_CURRENT_STRENGTH_ENUM>(strength));
}

// The device is global state that the buffers take their family rules from. Set it before a buffer
// computes, and reset it afterwards so that the next test does not inherit the family.
void set_family(int family)
{
    DEV_TEST_DEVICE_BUILDER d;
    d.create_basic_info(static_cast<DEV_FAMILY_ENUM>(family), DEV_DEVICE_HULM6, DEV_PART_GENERIC);
    dmgr_test_set_current_device(d.build());
}

// An output buffer's node: standard 3 at the default strength for every transition pair.
void obuf_node(DTM_TEST_TREE_BUILDER& tree, std::initializer_list<int> at = {})
{
    const int k = io_kind(3);
    const int s = strength_kind(1);
    for (int p = 0; p < 5; ++p)
    {
        const int in = DTM_NODE::m_input_condition[p];
        const int out = DTM_NODE::m_output_condition[p];
        // For each pair, 500 is the output delay and 40 and 33's 25 are the two output enable
        // delays. The enable results expected further down build on the 40: 40 + pin 10 + load 10
        // = 60.
        tree.at(at).value(k, {s, 101, in, out}, 500).value(k, {s, 32, in, out}, 40).value(k, {s, 33, in, out}, 25);
        // The TCO chain has an entry for setting 2 only. Setting 2 adds 11, and any other setting
        // that is asked for has no row to find.
        tree.at(at).value(275, {DTM_NODE::get_dtm_enum_for_index(2), in, out}, 11);
        // The fall-back row, standard 1 at strength 235, holds 900 rather than 500 so that a
        // result shows which row was read.
        tree.at(at).value(io_kind(1), {235, 101, in, out}, 900);
    }
    // These are 2 per unit of load difference, 7 for the family's offset on the data path and 9
    // for the output enable's offset on the larkspur families.
    tree.at(at).value(k, {s, 102}, 2).value(235, {140}, 7).value(239, {140}, 9);
    // The rate starts at 300. A derating load above 5 adds 20 for each unit over it, so load 8
    // gives 300 + (8 - 5) * 20 = 360, while load 4 leaves 300.
    tree.at(at).value(k, {s, 86}, 300).value(k, {s, 141, 37}, 5).value(k, {s, 141, 142}, 20);
}

struct TisHulmIo : public ::testing::Test
{
    // The current device and the simulation stub's results outlive a test object, so both are
    // cleared here, also when a test stopped early.
    void TearDown() override
    {
        dmgr_test_reset();
        sin_test_reset();
    }
};
// Pushes the set-up lines of a scripted buffer and then "DONE": every set-up line is taken, DONE
// answers `done` and, when refused, says that it could not perform the action.
void push_set_up_then_done(TIS_UTIL& util, DTM_NODE* root, std::vector<std::vector<std::string>> lines, bool done)
{
    // The lines are taken by value, so DONE is appended to a private copy and the caller's list
    // stays as it was.
    lines.push_back({"DONE"});
    for (std::vector<std::string>& words : lines)
    {
        // The list holds pointers into the words, not copies. The loop therefore walks the lines
        // by reference, which keeps the strings alive and at the same address during the call.
        std::vector<std::string*> list;
        for (std::string& w : words)
            list.push_back(&w);
        // A fresh report for each line keeps the message check to that line alone; a shared one
        // could carry text over from an earlier line.
        DTM_TCL_REPORT report;
        const bool last = words[0] == "DONE";
        EXPECT_EQ(util.push_string_set(&report, &list, root), last ? done : true) << words[0];
        EXPECT_EQ(report.get_msg(), last && !done ? "Could not perform requested action.\n" : "") << words[0];
    }
}
}  // namespace

// Each case computes one output buffer on a freshly filled node and checks the data path, the
// enable path and the rate. The data delay is the sum of its parts: in the first case 500 from the
// table + (8 - 3) * 2 for the loads + pin delay 10 = 520. Family 61 adds its offset of 7 to that
// and reaches 527.
TEST_F(TisHulmIo, OutputBufferCases)
{
    const struct
    {
        const char* what;
        int family;
        int pin;
        // The data path uses the difference between the reported and the measured load, so 3 and 3
        // add nothing. The derating load affects only the rate, and -1 leaves the rate at its
        // table value.
        int report, measured, derating;
        // In picoseconds. Zero means that no simulation is set up, and the delay then comes from
        // the table even on family 61.
        int trise, tfall;
        // With simulated values the output buffer chooses by the input condition: a rising input
        // takes trise even though the output falls. The input buffer cases further down choose by
        // the output condition instead.
        DTM_NODE_ENUM in, out;
        bool oe, decoder_out;
        int tco;
        // Matters when there is no transition to choose by: model 0 takes the larger of the two
        // simulated values, 320 + 7 = 327, and model 1 the smaller, 300 + 7 = 307.
        int model;
        // Data and enable are path delays and rate is a node delay. The enable figure is compared
        // only when oe is set. A simulated data delay gets no load term, and a pin delay of 100
        // raises it from 307 to 346, by 39 and not by the full 100.
        int data, enable, rate;
    } cases[] = {
        {"loads, family 14 without offset", 14, 10, 8, 3, -1, 0, 0, HULM_IO_UTILS_RISE, HULM_IO_UTILS_RISE, false, false, -1, 0, 520, 0, 300},
        {"equal loads skip the per-load value", 14, 10, 3, 3, -1, 0, 0, HULM_IO_UTILS_RISE, HULM_IO_UTILS_RISE, false, false, -1, 0, 510, 0, 300},
        {"family 61 adds the offset", 61, 10, 8, 3, -1, 0, 0, HULM_IO_UTILS_RISE, HULM_IO_UTILS_RISE, false, false, -1, 0, 527, 0, 300},
        {"decoder register: no offset", 61, 10, 8, 3, -1, 0, 0, HULM_IO_UTILS_RISE, HULM_IO_UTILS_RISE, false, true, -1, 0, 520, 0, 300},
        {"family 53 never adds it", 53, 10, 8, 3, -1, 0, 0, HULM_IO_UTILS_RISE, HULM_IO_UTILS_RISE, false, false, -1, 0, 520, 0, 300},
        {"simulated rise", 61, 0, 8, 3, -1, 300, 320, HULM_IO_UTILS_RISE, HULM_IO_UTILS_FALL, false, false, -1, 0, 307, 0, 300},
        {"simulated fall", 61, 0, 8, 3, -1, 300, 320, HULM_IO_UTILS_FALL, HULM_IO_UTILS_RISE, false, false, -1, 0, 327, 0, 300},
        {"no transition, slow model", 61, 0, 8, 3, -1, 300, 320, NONE, NONE, false, false, -1, 0, 327, 0, 300},
        {"no transition, fast model", 61, 0, 8, 3, -1, 300, 320, NONE, NONE, false, false, -1, 1, 307, 0, 300},
        {"simulated with pin delay 100", 61, 100, 8, 3, -1, 300, 320, HULM_IO_UTILS_RISE, HULM_IO_UTILS_FALL, false, false, -1, 0, 346, 0, 300},
        {"TCO chain", 14, 10, 3, 3, -1, 0, 0, HULM_IO_UTILS_RISE, HULM_IO_UTILS_RISE, false, false, 2, 0, 521, 0, 300},
        {"rate derating", 14, 10, 3, 3, 8, 0, 0, HULM_IO_UTILS_RISE, HULM_IO_UTILS_RISE, false, false, -1, 0, 510, 0, 360},
        {"derating below the threshold", 14, 10, 3, 3, 4, 0, 0, HULM_IO_UTILS_RISE, HULM_IO_UTILS_RISE, false, false, -1, 0, 510, 0, 300},
        {"hulm-style enable", 14, 10, 8, 3, -1, 0, 0, HULM_IO_UTILS_RISE, HULM_IO_UTILS_RISE, true, false, -1, 0, 520, 60, 300},
        {"larkspur-style enable", 15, 0, 3, 3, -1, 0, 0, HULM_IO_UTILS_RISE, HULM_IO_UTILS_RISE, true, false, -1, 0, 507, 999948, 300},
        {"larkspur-style enable, pin delay", 17, 5, 3, 3, -1, 0, 0, HULM_IO_UTILS_RISE, HULM_IO_UTILS_RISE, true, false, -1, 0, 512, 1000009, 300},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        set_family(c.family);
        // The root itself is the buffer's node here, so obuf_node fills it without a path and the
        // buffer is given the root directly. The scripted tests use a nested node instead.
        DTM_TEST_TREE_BUILDER tree(8);
        obuf_node(tree);
        TIS_MANAGER_IMPL manager(0);
        // The model has to be chosen before the simulation results are stored, because they are
        // filed under the manager's current model and corner.
        manager.set_timing_model(static_cast<dat_timing_models>(c.model));
        TIS_HULM_IO_OBUF_UTIL util(tree.root(), 0);
        util.set_manager(&manager);
        util.set_io_standard(STANDARD);
        util.set_pin_delay(c.pin);
        util.set_report_output_load(c.report);
        util.set_measured_output_load(c.measured);
        util.set_report_output_load_for_fmax_derating(c.derating);
        util.set_oe_port_connected(c.oe);
        util.set_reg_used_in_io_decoder_out_path(c.decoder_out);
        if (c.tco >= 0)
            util.set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(14), c.tco);
        util.set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(16), 9);  // has no table: needs an enable
        if (c.trise != 0)
        {
            // The simulated values arrive through the process model's results.
            sin_test_add_process_model(manager.get_timing_model(), manager.get_timing_corner());
            // The test uses only the address, as the identity of an atom. The result must be
            // stored and asked for with the same pointer.
            static char atom;
            auto* obuf = reinterpret_cast<CDB_ATOM_NODE*>(&atom);
            // Results are given in seconds and kept by the buffer in whole picoseconds: 300 *
            // 1e-12 is read back as 300.
            sin_test_set_result(SIN_TEST_OUTPUT, obuf, manager.get_timing_model(), manager.get_timing_corner(), true,
                                {c.trise * 1e-12, c.tfall * 1e-12});
            util.conduct_aiot_simulations(obuf);
        }
        // With the enable connected the chain would be used, and its setting of 9 has no table
        // entry, so it is taken back before the computation. The other cases keep the 9 and
        // thereby show that it is ignored without an enable.
        if (c.oe)
            util.set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(16), -1);
        util.calc_util(c.in, c.out);
        DTM_NODE* n = tree.root();
        EXPECT_EQ(n->get_p2p_node_delay(BUFFER_IN, BUFFER_OUT, DTM_NONE, c.in, c.out), c.data);
        // The inverted output port gets the same delay as the plain one.
        EXPECT_EQ(n->get_p2p_node_delay(BUFFER_IN, BUFFER_OUTN, DTM_NONE, c.in, c.out), c.data);
        // Without a connected enable this path must stay unset, not become zero.
        EXPECT_EQ(n->get_p2p_node_delay(OUTPUT_ENABLE, BUFFER_OUT, DTM_NONE, c.in, c.out),
                  c.oe ? c.enable : DTM_ILLEGAL_DELAY);
        EXPECT_EQ(n->get_node_delay(static_cast<DTM_ENUM>(23)), c.rate);
        // TearDown runs once for the whole test, not once per case, so the device and the stored
        // results are cleared here before the next family is set.
        dmgr_test_reset();
        sin_test_reset();
    }
}

// One buffer is used twice: first for the replacement of a standard and the fall-back row, then
// with a chain setting that must stop the computation.
TEST_F(TisHulmIo, OutputBufferFallbacksAndFaults)
{
    set_family(14);
    DTM_TEST_TREE_BUILDER tree(8);
    obuf_node(tree);
    TIS_HULM_IO_OBUF_UTIL util(tree.root(), 0);
    util.set_pin_delay(0);
    // Standard 16 becomes 17 for good; 17 has no table of its own: standard 1 at strength 235.
    util.set_io_standard(static_cast<DEV_IO_STANDARD_ENUM>(16));
    util.calc_util(HULM_IO_UTILS_RISE, HULM_IO_UTILS_RISE);
    // The replacement is visible through the getter after the computation, so the buffer's own
    // state has changed and not just the key of one lookup.
    EXPECT_EQ(util.get_io_standard(), 17);
    EXPECT_EQ(tree.root()->get_p2p_node_delay(BUFFER_IN, BUFFER_OUT, DTM_NONE, HULM_IO_UTILS_RISE, HULM_IO_UTILS_RISE), 900);
    // A TCO setting the table does not know.
    util.set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(14), 3);
    // obuf_node fills the TCO chain for setting 2 only. A missing entry is a fatal error naming
    // the chain and the setting; it is not counted as a delay of zero.
    EXPECT_FATAL_INTERNAL_ERROR(util.calc_util(HULM_IO_UTILS_RISE, HULM_IO_UTILS_RISE), "Invalid delay chain. Chain: TCO\tSetting: 3", "TIS");
}

TEST_F(TisHulmIo, OutputRateIgnored)
{
    // The node still holds a rate of 300, so the 0 expected at the end can come only from the
    // switch.
    cfg_set_on("TIS_IGNORE_IORATE", true);
    set_family(14);
    DTM_TEST_TREE_BUILDER tree(8);
    obuf_node(tree);
    TIS_HULM_IO_OBUF_UTIL util(tree.root(), 0);
    util.set_io_standard(STANDARD);
    util.set_pin_delay(0);
    util.calc_util(HULM_IO_UTILS_RISE, HULM_IO_UTILS_RISE);
    EXPECT_EQ(tree.root()->get_node_delay(static_cast<DTM_ENUM>(23)), 0);
}

// Follows one buffer through a full result, a missing result and a failed one. A missing result is
// accepted and clears the simulated values, whereas a failed one is fatal.
TEST_F(TisHulmIo, SimulationResultsByEndpoint)
{
    set_family(15);
    TIS_MANAGER_IMPL manager(0);
    sin_test_add_process_model(manager.get_timing_model(), manager.get_timing_corner());
    static char atoms[3];
    auto* with_endpoint = reinterpret_cast<CDB_ATOM_NODE*>(&atoms[0]);
    auto* without_result = reinterpret_cast<CDB_ATOM_NODE*>(&atoms[1]);
    auto* failed = reinterpret_cast<CDB_ATOM_NODE*>(&atoms[2]);
    const auto model = manager.get_timing_model();
    const auto corner = manager.get_timing_corner();
    // Gives this atom's pad an endpoint, which makes the buffer read the later numbers of each
    // result: 300 and 320 instead of 1 and 2, and the last four of the twelve enable values.
    sin_test_set_pad(with_endpoint, 0.0, 0.0, 487);
    sin_test_set_result(SIN_TEST_OUTPUT, with_endpoint, model, corner, true, {1e-12, 2e-12, 300e-12, 320e-12});
    sin_test_set_result(SIN_TEST_OUTPUT_ENABLE, with_endpoint, model, corner, true,
                        {0, 0, 0, 0, 0, 0, 0, 0, 11e-12, 12e-12, 13e-12, 1e300});
    sin_test_set_result(SIN_TEST_OUTPUT, failed, model, corner, false, {});

    TIS_HULM_IO_OBUF_UTIL util;
    util.set_manager(&manager);
    util.set_oe_port_connected(true);
    util.conduct_aiot_simulations(with_endpoint);
    // This buffer has the same manager and enable flag but never simulates, so it shows what the
    // other must equal once its simulated values are gone.
    TIS_HULM_IO_OBUF_UTIL expected;
    expected.set_manager(&manager);
    expected.set_oe_port_connected(true);
    std::ostringstream dump;
    util.dump_util(dump);
    // The second set of numbers; a value outside 32 bits of picoseconds is missing.
    EXPECT_NE(dump.str().find("\tm_aiot_trise = 300\n\tm_aiot_tfall = 320\n\tm_aiot_tzh = 11\n\tm_aiot_tzl = 12\n"
                              "\tm_aiot_thz = 13\n\tm_aiot_tlz = -2147483647\n"),
              std::string::npos)
        << dump.str();

    // Run on the buffer that still holds 300 and 320, so that stale values from the previous atom
    // would make the comparison fail.
    util.conduct_aiot_simulations(without_result);
    EXPECT_TRUE(util.util_equals(&expected));  // every simulated value missing again
    // Each process model taken for a simulation has been released again, also on the path that
    // found no result.
    EXPECT_EQ(sin_test_get_live_process_models(), 0);
    EXPECT_FATAL_INTERNAL_ERROR(util.conduct_aiot_simulations(failed), "sim_results->get_simulation_success()",
                                "TIS");
    TIS_HULM_IO_OBUF_UTIL without_store;
    // The atom is the one with a failed result, yet the message is about the manager: the missing
    // manager is noticed before the result is looked at.
    EXPECT_FATAL_INTERNAL_ERROR(without_store.conduct_aiot_simulations(failed), "tis_manager != NULL", "TIS");
}

// The steps run in order on a single buffer, so each depends on what the earlier ones left behind.
// PADTYPE has to succeed first because it selects the node that the later lines work on, and a
// refused line must not spoil the ones after it.
TEST_F(TisHulmIo, OutputBufferScriptedSetUp)
{
    set_family(14);
    DTM_TEST_TREE_BUILDER tree;
    // Only the node under 8 and 46 exists, which is the one HPAD selects. VPAD is a known kind but
    // finds no node in this tree, so it is refused.
    obuf_node(tree, {8, 46});
    const char* padtype_first = "Could not perform requested action.\nPlease specify IO mode (HPAD, VPAD, CLKPAD, etc).\n"
                                "Example:  set_timing_variable PADTYPE HPAD\n";
    const struct
    {
        std::vector<std::string> words;
        bool result;
        const char* message;
    } steps[] = {
        {{"STANDARD", "LVDS"}, false, padtype_first},
        {{"DONE"}, false, "Could not perform requested action.\n"},
        {{"PADTYPE", "NO_SUCH_KIND"}, false, "Could not perform requested action.\n"},
        {{"PADTYPE", "VPAD"}, false, "Could not perform requested action.\n"},
        {{"PADTYPE", "HPAD"}, true, ""},
        {{"OE_DELAY_VALID", "MAYBE"}, false, "Invalid value for OE_DELAY_VALID.  Should be either TRUE or FALSE.\n"},
        {{"OE_DELAY_VALID", "TRUE"}, true, ""},
        {{"STANDARD", "no such standard"}, false, "Could not perform requested action.\n"},
        {{"DRIVE_STRENGTH", "no such strength"}, false, "Could not perform requested action.\n"},
        {{"SLEW"}, false, "Could not perform requested action - may not be supported yet.\n"},
        {{"STANDARD", dstr_get_debug_string(STANDARD)}, true, ""},
        {{"DONE"}, true, ""},
    };
    TIS_HULM_IO_OBUF_UTIL util;
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.words[0] + (step.words.size() > 1 ? " " + step.words[1] : ""));
        std::vector<std::string> storage = step.words;
        std::vector<std::string*> list;
        for (std::string& w : storage)
            list.push_back(&w);
        DTM_TCL_REPORT report;
        EXPECT_EQ(util.push_string_set(&report, &list, tree.root()), step.result);
        EXPECT_EQ(report.get_msg(), step.message);
    }
    EXPECT_EQ(util.get_io_standard(), STANDARD);
    // No line of the script sets a pin delay. It is 0 all the same, and not the illegal marker
    // that would stop a computation.
    EXPECT_EQ(util.get_pin_delay(), 0);
    EXPECT_EQ(tree.root()->get_node(static_cast<DTM_NODE_ENUM>(8), static_cast<DTM_NODE_ENUM>(46))
                  ->get_p2p_node_delay(OUTPUT_ENABLE, BUFFER_OUT, DTM_NONE, HULM_IO_UTILS_RISE, HULM_IO_UTILS_RISE),
              40);  // equal loads, family 14: the enable delay at pin delay 0
}

// A scripted DONE computes only on a node that holds, for every transition pair, what the
// computation reads (the output delay, with the output enable its two delays or, on the larkspur
// families, its combinational offset, and the family's offsets), and with the output enable only
// on a family that computes it; otherwise it is refused and the node keeps no delay.
TEST_F(TisHulmIo, OutputBufferScriptedDoneNeedsTheModelsValues)
{
    // Fills the row for standard 1 at strength 235, which the computation falls back on, since
    // these scripts name neither a standard nor a drive strength. Each listed kind is stored for
    // every transition pair.
    const auto fallback = [](DTM_TEST_TREE_BUILDER& tree, std::initializer_list<int> kinds) {
        for (int p = 0; p < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++p)
            for (int kind : kinds)
                tree.at({8, 47}).value(io_kind(1), {235, kind, DTM_NODE::m_input_condition[p], DTM_NODE::m_output_condition[p]}, 100);
    };
    const struct
    {
        const char* name;
        // The family decides what is needed: 14 needs no offset, 61 needs the 7, and 15, 17 and 47
        // also need the separate enable offset once the enable is on. Family 16 refuses the enable
        // even with all the values present.
        int family;
        bool enable;
        std::initializer_list<int> values;  // fall-back delays the node holds
        bool offset;                        // the node holds the combinational offset
        bool result;
        bool oe_offset = false;             // the node holds the output enable's offset
    } cases[] = {
        {"no values", 14, false, {}, false, false},
        {"output delay", 14, false, {101}, false, true},
        {"enable without its delays", 14, true, {101}, false, false},
        {"enable with one of its delays", 14, true, {101, 32}, false, false},
        {"enable with its delays", 14, true, {101, 32, 33}, false, true},
        {"family with an offset, without it", 61, false, {101}, false, false},
        {"family with an offset, with it", 61, false, {101}, true, true},
        {"larkspur enable without its offset", 15, true, {101}, true, false},
        {"larkspur enable with its offset", 47, true, {101}, true, true, true},
        {"larkspur enable, only its offset", 17, true, {101}, false, false, true},
        {"larkspur without the enable", 17, false, {101}, true, true},
        {"enable on a family that does not compute it", 16, true, {101, 32, 33}, true, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        set_family(c.family);
        DTM_TEST_TREE_BUILDER tree;
        // Creates the node even when the case stores nothing in it. Without this, PADTYPE VPAD
        // would already be refused and the case would never reach DONE.
        tree.at({8, 47});
        fallback(tree, c.values);
        if (c.offset)
            tree.at({8, 47}).value(235, {140}, 7);
        if (c.oe_offset)
            tree.at({8, 47}).value(239, {140}, 9);
        TIS_HULM_IO_OBUF_UTIL util;
        push_set_up_then_done(util, tree.root(), {{"PADTYPE", "VPAD"}, {"OE_DELAY_VALID", c.enable ? "TRUE" : "FALSE"}},
                              c.result);
        const int delay = tree.root()->get_node(static_cast<DTM_NODE_ENUM>(8), static_cast<DTM_NODE_ENUM>(47))
                              ->get_p2p_node_delay(BUFFER_IN, BUFFER_OUT, DTM_NONE, HULM_IO_UTILS_RISE, HULM_IO_UTILS_RISE);
        // Ties the answer to the effect: a refused DONE must leave the path unset, and an accepted
        // one must have written it.
        EXPECT_EQ(delay != DTM_ILLEGAL_DELAY, c.result);
        dmgr_test_reset();
    }
}

// --- Input buffer ------------------------------------------------------------------------------

namespace
{
// The coefficients 100, 50 and 25 belong to the transition-time formula, and 400 is the plain
// table delay. The two ways give clearly different results, so a test can tell which was taken.
// The 77 is the node's separate delay.
void ibuf_node(DTM_TEST_TREE_BUILDER& tree)
{
    const int k = io_kind(3);
    for (int p = 0; p < 5; ++p)
    {
        const int in = DTM_NODE::m_input_condition[p];
        const int out = DTM_NODE::m_output_condition[p];
        tree.at({}).value(k, {986, 219, in, out}, 100).value(k, {987, 219, in, out}, 50).value(k, {988, 219, in, out}, 25);
        tree.at({}).value(k, {234, 100, in, out}, 400);
    }
    tree.at({}).value(k, {241, 86}, 77);
}
}  // namespace

// Each case takes one of three sources for the input delay: the transition-time coefficients, the
// table or the simulated values, and then adds the pin delay of 5. At slew 1 the coefficients give
// 100 + 50 + 25 = 175, so 180 is expected.
TEST_F(TisHulmIo, InputBufferCases)
{
    const struct
    {
        const char* what;
        int family;
        bool differential, hssi;
        // A larger slew shrinks two of the three terms: at 4, the 50 is halved and the 25 is
        // quartered, so 25 + 100 + 6.25 is cut to 131. With no transition both slews are worked
        // out and the larger delay wins: 131 against 175 gives 175.
        float rise_slew, fall_slew;
        // Simulated delays in picoseconds, chosen by the output condition, or the larger one when
        // there is no transition. A negative value is not added: -50 with pin delay 5 gives 5, not
        // -45.
        int rise, fall;
        DTM_NODE_ENUM in, out;
        int expected;
    } cases[] = {
        {"transition time, slew 1", 14, false, false, 1.0f, 1.0f, 0, 0, HULM_IO_UTILS_RISE, HULM_IO_UTILS_RISE, 175 + 5},
        {"slew 4: 50/2 + 100 + 25/4", 53, false, false, 4.0f, 1.0f, 0, 0, HULM_IO_UTILS_RISE, HULM_IO_UTILS_RISE, 131 + 5},
        {"no transition takes the larger", 14, false, false, 4.0f, 1.0f, 0, 0, NONE, NONE, 175 + 5},
        {"a slew that is no positive number counts as 1", 14, false, false, -3.0f, 1.0f, 0, 0, HULM_IO_UTILS_RISE, HULM_IO_UTILS_RISE, 175 + 5},
        {"differential takes the table", 53, true, false, 1.0f, 1.0f, 0, 0, HULM_IO_UTILS_RISE, HULM_IO_UTILS_RISE, 400 + 5},
        {"simulated rise", 61, false, false, 1.0f, 1.0f, 200, 230, HULM_IO_UTILS_FALL, HULM_IO_UTILS_RISE, 200 + 5},
        {"simulated fall", 61, false, false, 1.0f, 1.0f, 200, 230, HULM_IO_UTILS_RISE, HULM_IO_UTILS_FALL, 230 + 5},
        {"simulated, no transition", 61, false, false, 1.0f, 1.0f, 200, 230, NONE, NONE, 230 + 5},
        {"negative delay adds only the pin", 61, false, false, 1.0f, 1.0f, -50, -60, HULM_IO_UTILS_RISE, HULM_IO_UTILS_RISE, 5},
        {"HSSI takes the table", 15, false, true, 1.0f, 1.0f, 0, 0, HULM_IO_UTILS_RISE, HULM_IO_UTILS_RISE, 400 + 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        set_family(c.family);
        // Set again for each case, false included, because the reset at the end of the loop clears
        // the stub. A differential standard takes the 400 from the table even on a family that
        // otherwise uses the coefficients.
        sin_test_set_differential(STANDARD, c.differential, false);
        DTM_TEST_TREE_BUILDER tree(8);
        ibuf_node(tree);
        TIS_HULM_IO_IBUF_UTIL util(tree.root(), 0);
        util.set_io_standard(STANDARD);
        util.set_pin_delay(5);
        util.set_is_hssi_differential(c.hssi);
        util.set_rise_input_slew_rate(c.rise_slew);
        util.set_fall_input_slew_rate(c.fall_slew);
        // Without simulated values the setters are not called at all, so the delays keep their
        // unset marker; passing 0 would count as a real delay.
        if (c.rise != 0)
        {
            util.set_input_rise_delay(c.rise);
            util.set_input_fall_delay(c.fall);
        }
        util.calc_util(c.in, c.out);
        EXPECT_EQ(tree.root()->get_p2p_node_delay(static_cast<DB_INPUT_PORT_TYPE>(10), BUFFER_OUT, DTM_NONE, c.in, c.out),
                  c.expected);
        EXPECT_EQ(tree.root()->get_node_delay(static_cast<DTM_ENUM>(22)), 77);
        dmgr_test_reset();
        sin_test_reset();
    }
}

// Covers what the case table cannot: the switch that turns the transition-time formula off, the
// fatal checks on missing inputs, and the rules for comparing two buffers.
TEST_F(TisHulmIo, InputBufferTransitionTimeSwitchOffAndFaults)
{
    // Family 14 would otherwise use the coefficients and give 175; with the switch off it must
    // give the table's 400.
    cfg_set_on("TIS_USE_INPUT_TRANSITION_TIME", false);
    set_family(14);
    DTM_TEST_TREE_BUILDER tree(8);
    ibuf_node(tree);
    TIS_HULM_IO_IBUF_UTIL util(tree.root(), 0);
    util.set_io_standard(STANDARD);
    // No pin delay has been set yet. The unset marker must stop the computation and never be added
    // as if it were a number.
    EXPECT_FATAL_INTERNAL_ERROR(util.calc_util(HULM_IO_UTILS_RISE, HULM_IO_UTILS_RISE), "m_pin_delay != DTM_ILLEGAL_DELAY", "TIS");
    util.set_pin_delay(0);
    util.calc_util(HULM_IO_UTILS_RISE, HULM_IO_UTILS_RISE);
    EXPECT_EQ(tree.root()->get_p2p_node_delay(static_cast<DB_INPUT_PORT_TYPE>(10), BUFFER_OUT, DTM_NONE, HULM_IO_UTILS_RISE, HULM_IO_UTILS_RISE),
              400);
    // Equality ignores the simulated delays; a NaN slew is never equal.
    TIS_HULM_IO_IBUF_UTIL a;
    TIS_HULM_IO_IBUF_UTIL b;
    a.set_input_rise_delay(1);
    EXPECT_TRUE(a.util_equals(&b));
    a.set_rise_input_slew_rate(std::numeric_limits<float>::quiet_NaN());
    b.set_rise_input_slew_rate(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(a.util_equals(&b));

    // Family 61 needs simulated delays, and neither has been set on this buffer. A direct
    // computation treats that as a fatal error, while the scripted path below reports it to the
    // user.
    set_family(61);
    TIS_HULM_IO_IBUF_UTIL simulated(tree.root(), 0);
    simulated.set_pin_delay(0);
    EXPECT_FATAL_INTERNAL_ERROR(simulated.calc_util(HULM_IO_UTILS_RISE, HULM_IO_UTILS_RISE),
                                "m_input_rise_delay != DTM_ILLEGAL_DELAY && m_input_fall_delay != DTM_ILLEGAL_DELAY",
                                "TIS");
    // The scripted "DONE" of a buffer that needs simulated delays is refused instead.
    std::vector<std::string> storage{"DONE"};
    std::vector<std::string*> list{&storage[0]};
    DTM_TCL_REPORT report;
    EXPECT_FALSE(simulated.push_string_set(&report, &list, tree.root()));
    EXPECT_EQ(report.get_msg(), "Could not perform requested action.\n");
}

// A scripted DONE on a transition-time family computes only on a pad node that holds the
// standard's three coefficients for every transition pair; otherwise it is refused and the node
// keeps no delay.  A differential standard reads the table instead.
TEST_F(TisHulmIo, InputBufferScriptedDoneNeedsTheStandardsCoefficients)
{
    const struct
    {
        const char* name;
        // Pair 4 is the one without a transition. Its delay is the larger of the rising and
        // falling results, so its own coefficients may be absent without DONE being refused.
        int missing_pair;         // transition pair without coefficients, -1: none
        int missing_coefficient;  // 986, 987 or 988
        bool differential;
        bool result;
    } cases[] = {
        {"every coefficient", -1, 0, false, true},
        {"no third coefficient of a rising to falling pair", 1, 988, false, false},
        {"no first coefficient of the falling pair", 3, 986, false, false},
        {"the unconditioned pair's own are not read", 4, 986, false, true},
        {"differential reads the table", 1, 987, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        set_family(14);
        sin_test_set_differential(STANDARD, c.differential, false);
        DTM_TEST_TREE_BUILDER tree;
        for (int p = 0; p < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++p)
        {
            const int in = DTM_NODE::m_input_condition[p];
            const int out = DTM_NODE::m_output_condition[p];
            for (int coefficient : {986, 987, 988})
                if (p != c.missing_pair || coefficient != c.missing_coefficient)
                    tree.at({8, 47}).value(io_kind(3), {coefficient, 219, in, out}, 100);
            // The table delay is present in every case, so a refusal shows that a non-differential
            // standard does not fall back on the table when a coefficient is missing.
            tree.at({8, 47}).value(io_kind(3), {234, 100, in, out}, 400);
        }
        TIS_HULM_IO_IBUF_UTIL util;
        // The standard has to be named in the script, since the coefficients are stored under
        // standard 3 only.
        push_set_up_then_done(util, tree.root(), {{"PADTYPE", "VPAD"}, {"STANDARD", dstr_get_debug_string(STANDARD)}},
                              c.result);
        const int delay = tree.root()->get_node(static_cast<DTM_NODE_ENUM>(8), static_cast<DTM_NODE_ENUM>(47))
                              ->get_p2p_node_delay(static_cast<DB_INPUT_PORT_TYPE>(10), BUFFER_OUT, DTM_NONE,
                                                   HULM_IO_UTILS_RISE, HULM_IO_UTILS_RISE);
        EXPECT_EQ(delay != DTM_ILLEGAL_DELAY, c.result);
        dmgr_test_reset();
        sin_test_reset();
    }
}

// Reads the rise and fall delay of an input buffer from its simulation result. Unlike the output
// buffer, which accepts an atom without a result, this path treats a missing result as fatal.
TEST_F(TisHulmIo, InputTimingResultsReleaseTheResultFirst)
{
    TIS_MANAGER_IMPL manager(0);
    sin_test_add_process_model(manager.get_timing_model(), manager.get_timing_corner());
    static char atom;
    auto* ibuf = reinterpret_cast<CDB_ATOM_NODE*>(&atom);
    // The rise and fall delays are the fifth and sixth numbers of an input result. The zeros in
    // front would show up in the getters if the wrong positions were read.
    sin_test_set_result(SIN_TEST_INPUT, ibuf, manager.get_timing_model(), manager.get_timing_corner(), true,
                        {0, 0, 0, 0, 200e-12, 230e-12});
    TIS_HULM_IO_IBUF_UTIL util;
    util.set_manager(&manager);
    util.get_input_timing_results(ibuf);
    EXPECT_EQ(util.get_rise_delay(), 200);
    EXPECT_EQ(util.get_fall_delay(), 230);
    EXPECT_EQ(sin_test_get_live_process_models(), 0);
    // A second address that no result was stored for, so the lookup finds nothing although the
    // process model exists.
    static char other;
    EXPECT_FATAL_INTERNAL_ERROR(util.get_input_timing_results(reinterpret_cast<CDB_ATOM_NODE*>(&other)),
                                "results != NULL", "TIS");
}
