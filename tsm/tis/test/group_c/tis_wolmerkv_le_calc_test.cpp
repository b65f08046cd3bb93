// Group-C logic-element utils computing: the LUT cell's LUT and chain arcs, the register's arcs by
// implementation and input mode, the LUT RAM's minimum period, and the analyser's words.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cfg.h"
#include "dtm_test.h"
#include "msg_test.h"
#include "tis_wolmerkv_le_util.h"

namespace
{
// Edge codes handed to every lookup as DTM_NODE_ENUM; the "rise pair" of the comments below is
// (61, 61).
constexpr int WLC_R = 61;
constexpr int WLC_F = 60;
// The four edge combinations plus a (0, 0) entry. The cell model files its chain arcs under all
// five, so a lookup made with no particular edges also finds them.
constexpr int WLC_PAIRS[][2] = {{61, 61}, {61, 60}, {60, 61}, {60, 60}, {0, 0}};

DTM_NODE_ENUM wlc_ne(int value)
{
    return static_cast<DTM_NODE_ENUM>(value);
}
// With the defaults this reads the arc filed without a condition for the rise pair, which is where
// calc_util leaves its results. Pass a condition to read a tagged source arc instead.
int wlc_in_out(const DTM_NODE* n, int from, int to, int condition = 0, int in = WLC_R, int out = WLC_R)
{
    return n->get_p2p_node_delay(static_cast<DB_INPUT_PORT_TYPE>(from), static_cast<DB_OUTPUT_PORT_TYPE>(to),
                                 static_cast<DTM_ENUM>(condition), wlc_ne(in), wlc_ne(out));
}
int wlc_in_buried(const DTM_NODE* n, int from, int to, int condition = 0)
{
    return n->get_p2p_node_delay(static_cast<DB_INPUT_PORT_TYPE>(from), static_cast<DB_BURIED_PORT_TYPE>(to),
                                 static_cast<DTM_ENUM>(condition), wlc_ne(WLC_R), wlc_ne(WLC_R));
}
// The register model holds 28 -> 10 only under tags 957 and 958, so a value read here without a
// condition shows which of the two calc_util copied.
int wlc_buried_out(const DTM_NODE* n, int from, int to)
{
    return n->get_p2p_node_delay(static_cast<DB_BURIED_PORT_TYPE>(from), static_cast<DB_OUTPUT_PORT_TYPE>(to),
                                 DTM_NONE, wlc_ne(WLC_R), wlc_ne(WLC_R));
}
// Reads a register value rather than an arc: `kind` is 9 for the hold time of register 28 and 24
// for the minimum period of the LUT RAM ports.
int wlc_reg(const DTM_NODE* n, int reg, int kind, int in = WLC_R, int out = WLC_R)
{
    return n->get_ff_node_delay(static_cast<DB_BURIED_PORT_TYPE>(reg), static_cast<DTM_ENUM>(kind), wlc_ne(in),
                                wlc_ne(out));
}

// Builds the std::string pointer list that push_string_set takes. The object owns the strings, so
// it must outlive each call that is given `pointers`.
struct WLC_WORDS
{
    explicit WLC_WORDS(std::vector<const char*> list)
    {
        // A null word stays a null pointer instead of becoming an empty string, which lets a case
        // pass a missing first word to the parser.
        for (const char* w : list)
            storage.push_back(w != nullptr ? std::make_unique<std::string>(w) : nullptr);
        for (auto& s : storage)
            pointers.push_back(s.get());
    }
    std::vector<std::unique_ptr<std::string>> storage;
    // Borrowed from `storage`, in the same order and with the same length; null where the word was
    // null.
    std::vector<std::string*> pointers;
};

// LUT arcs 12 .. 18 -> 9 of the selected node for the rise pair: base + k.
void wlc_lut_arcs(DTM_TEST_TREE_BUILDER& t, std::initializer_list<int> path, int base)
{
    // The builder stays on this node after the return, so a caller that goes on adding values has
    // to select its own node again.
    t.at(path);
    for (int k = 0; k < 7; ++k)
        t.arc(DTM_TEST_INPUT_OUTPUT, 12 + k, 9, base + k, 0, WLC_R, WLC_R);
}

// A LUT cell node (96): LUT arcs of the node (100 + k) and of its variants (10 x variant + k),
// memory-LAB arcs 14 and 15, the feedback and cascade values, and the chain
// arcs of every transition pair: untagged 1, under chain mode 803 5000 + input, under 638
// 6000 + input; BLE-1 chain variants 7000 + input, a memory-LAB one 8012.
DTM_NODE* wlc_cell_model(bool with_variants = true)
{
    DTM_TEST_TREE_BUILDER t(96);
    wlc_lut_arcs(t, {}, 100);
    if (with_variants)
    {
        // Bases are ten apart and k stops at 6, so a delay names its source: 2383 can only be arc
        // 15 of variant 238.
        for (int variant : {34, 237, 238, 239})
            wlc_lut_arcs(t, {variant}, variant * 10);
        // Variants nested below 237 get 20000 on top, which tells 237/34 (20340 and up) from the
        // direct variant 34 (340 and up).
        for (int variant : {34, 239})
            wlc_lut_arcs(t, {237, variant}, 20000 + variant * 10);
        // The memory-LAB variant exists both directly and below 237 and carries arcs 14 and 15
        // alone, so the other LUT inputs must keep what an earlier choice gave them.
        for (std::initializer_list<int> path : {std::initializer_list<int>{236}, {237, 236}})
        {
            t.at(path);
            t.arc(DTM_TEST_INPUT_OUTPUT, 14, 9, 3614, 0, WLC_R, WLC_R).arc(DTM_TEST_INPUT_OUTPUT, 15, 9, 3615, 0, WLC_R, WLC_R);
        }
    }
    // Back to the cell node itself, since the loops above left the builder on a variant.
    t.at({});
    // Each value is ten times its kind, so an expected 6150 means kind 615 was read. Kind 614 is
    // the reference that the chain offset is taken from.
    for (int kind : {616, 812, 615, 651, 811, 813, 614})
        t.value(kind, {WLC_R, WLC_R}, kind * 10);
    // Output 9 is left out on purpose of the LUT arcs: these entries cover outputs 0, 8 and 252
    // and cannot disturb the values wlc_lut_arcs filed.
    for (const auto& p : WLC_PAIRS)
        for (int input : {12, 13, 14, 15, 17, 2, 273})
            for (int output : {0, 8, 252})
            {
                // The delay 1 marks an arc that was not replaced; no other source in this model
                // has that value.
                t.arc(DTM_TEST_INPUT_OUTPUT, input, output, 1, 0, p[0], p[1]);
                t.arc(DTM_TEST_INPUT_OUTPUT, input, output, 5000 + input, 803, p[0], p[1]);
                t.arc(DTM_TEST_INPUT_OUTPUT, input, output, 6000 + input, 638, p[0], p[1]);
            }
    if (with_variants)
    {
        // Filed for output 0 only. A lookup for output 252 on the second BLE therefore misses here
        // and must fall back to the cell's own 5000 values.
        t.at({237});
        for (int input : {12, 13, 14, 15, 17, 2, 273})
            t.arc(DTM_TEST_INPUT_OUTPUT, input, 0, 7000 + input, 803, WLC_R, WLC_R);
        // A single arc, 12 -> 0, so that input 13 on a memory LAB shows the fallback to 5013.
        t.at({236});
        t.arc(DTM_TEST_INPUT_OUTPUT, 12, 0, 8012, 803, WLC_R, WLC_R);
    }
    // The caller takes ownership of the built node; the tests wrap it in a unique_ptr or release
    // it into a larger tree.
    return t.take();
}

// One configuration of the LUT cell, a field for each setter the test calls, with the delays
// expected after calc_util.
struct WLC_CELL_CASE
{
    const char* name;
    int ble;
    // 1 is the light loading that selects variant 34, 2 the heavy one that selects nothing.
    int mux_loading;
    bool fractured, extended, datad_reg, datae_reg, datad_cascade;
    // 605 is the ordinary element in these cases; 606 makes the util use the memory-LAB variant.
    int element;
    int lut[7];  // expected 12 .. 18 -> 9
    int sumout;  // expected 15 -> 8
};
}  // namespace

TEST(WolmerkvLeCalc, LutCellArcsFollowTheConfiguration)
{
    // Expected values follow two steps: a variant supplies the LUT arcs, then feedback or cascade
    // values replace single ones. For "fractured datad feedback", variant 238 gives 2380 to 2386,
    // kind 615 replaces 15 -> 9 with 6150 and kind 651 replaces 15 -> 8 with 6510. Cascade takes
    // kinds 811 and 813 when fractured, but 812 and no SUMOUT change when not. Datae feedback puts
    // kind 616 on input 16.
    const WLC_CELL_CASE cases[] = {
        // Heavy mux loading and nothing else: nothing is written.
        {"plain", 0, 2, false, false, false, false, false, 605, {100, 101, 102, 103, 104, 105, 106}, 1},
        // Light mux loading reads below 34 and writes all seven arcs; 15 -> 8 keeps its delay.
        {"light mux", 0, 1, false, false, false, false, false, 605, {340, 341, 342, 343, 344, 345, 346}, 1},
        {"ble 1", 1, 2, false, false, false, false, false, 605, {2370, 2371, 2372, 2373, 2374, 2375, 2376}, 1},
        {"ble 1 light mux", 1, 1, false, false, false, false, false, 605,
         {20340, 20341, 20342, 20343, 20344, 20345, 20346}, 1},
        {"fractured wins over mux", 0, 1, true, false, false, false, false, 605,
         {2380, 2381, 2382, 2383, 2384, 2385, 2386}, 1},
        {"fractured datad feedback", 0, 2, true, false, true, false, false, 605,
         {2380, 2381, 2382, 6150, 2384, 2385, 2386}, 6510},
        {"fractured cascade", 0, 2, true, false, false, false, true, 605, {2380, 2381, 2382, 8110, 2384, 2385, 2386}, 8130},
        {"datae feedback and cascade", 0, 2, false, false, false, true, true, 605,
         {100, 101, 102, 8120, 6160, 105, 106}, 1},
        {"memory LAB", 0, 2, false, false, false, false, false, 606, {100, 101, 3614, 3615, 104, 105, 106}, 1},
        {"extended on ble 1 swaps 14 and 18", 1, 2, false, true, false, false, false, 605,
         {22390, 22391, 22396, 22393, 22394, 22395, 22392}, 1},
    };
    for (const WLC_CELL_CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        // calc_util writes into the node it is given, so each case needs a fresh model; otherwise
        // one case would read delays left by the last.
        std::unique_ptr<DTM_NODE> node(wlc_cell_model());
        TIS_WOLMERKV_LCELL_COMB_UTIL util(node.get(), 0);
        util.set_ble_index(c.ble);
        util.set_mux_loading(c.mux_loading);
        util.set_is_fractured_mode(c.fractured);
        util.set_extended_lut(c.extended);
        util.set_is_datad_reg_feedback(c.datad_reg);
        util.set_is_datae_reg_feedback(c.datae_reg);
        util.set_is_datad_lut_cascade(c.datad_cascade);
        util.set_dev_element(static_cast<DEV_ELEMENT_ENUM>(c.element));
        util.calc_util(wlc_ne(WLC_R), wlc_ne(WLC_R));
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(wlc_in_out(node.get(), 12 + k, 9), c.lut[k]) << 12 + k;
        EXPECT_EQ(wlc_in_out(node.get(), 15, 8), c.sumout);
    }

    // A variant the model lacks leaves the lookup where it is.
    std::unique_ptr<DTM_NODE> bare(wlc_cell_model(false));
    // BLE 1 and fractured mode ask for variants 237 and 238, neither of which is in this model, so
    // the cell's own 100 to 106 must survive.
    TIS_WOLMERKV_LCELL_COMB_UTIL util(bare.get(), 0);
    util.set_ble_index(1);
    util.set_is_fractured_mode(true);
    util.calc_util(wlc_ne(WLC_R), wlc_ne(WLC_R));
    EXPECT_EQ(wlc_in_out(bare.get(), 12, 9), 100);
    EXPECT_EQ(wlc_in_out(bare.get(), 18, 9), 106);
}

TEST(WolmerkvLeCalc, ChainArcsTakeTheirVariantAndTheFeedbackOffset)
{
    std::unique_ptr<DTM_NODE> node(wlc_cell_model());
    TIS_WOLMERKV_LCELL_COMB_UTIL util(node.get(), 0);
    util.set_output_chain_mode(static_cast<DTM_ENUM>(803));
    util.set_is_datad_reg_feedback(true);
    util.calc_util(wlc_ne(WLC_R), wlc_ne(WLC_R));
    // Kind 615 minus kind 614, that is 10. It is added only to chain arcs that start at input 15,
    // so 5015 becomes 5025 while 12 and 273 keep their plain 5000 values.
    const int offset = 6150 - 6140;
    EXPECT_EQ(wlc_in_out(node.get(), 12, 0), 5012);
    EXPECT_EQ(wlc_in_out(node.get(), 15, 0), 5015 + offset);
    EXPECT_EQ(wlc_in_out(node.get(), 15, 252), 5015 + offset);
    EXPECT_EQ(wlc_in_out(node.get(), 273, 0), 5273);
    // SUMOUT arcs are rewritten from their untagged arc; 15 -> 8 is left to the LUT step.
    EXPECT_EQ(wlc_in_out(node.get(), 12, 8), 1);
    // Datad feedback alone does not change this arc; it takes the value of kind 651 only when the
    // cell is also fractured, as the configuration cases show.
    EXPECT_EQ(wlc_in_out(node.get(), 15, 8), 1);

    // The second BLE's variant where it has one, the memory-LAB variant on element 606.
    std::unique_ptr<DTM_NODE> ble_node(wlc_cell_model());
    TIS_WOLMERKV_LCELL_COMB_UTIL ble(ble_node.get(), 0);
    ble.set_output_chain_mode(static_cast<DTM_ENUM>(803));
    ble.set_ble_index(1);
    ble.calc_util(wlc_ne(WLC_R), wlc_ne(WLC_R));
    // 7013 comes from variant 237, while output 252 has no arc there and takes the cell's 5013:
    // the fallback is decided arc by arc, not once for the whole variant.
    EXPECT_EQ(wlc_in_out(ble_node.get(), 13, 0), 7013);
    EXPECT_EQ(wlc_in_out(ble_node.get(), 13, 252), 5013);
    std::unique_ptr<DTM_NODE> lab_node(wlc_cell_model());
    TIS_WOLMERKV_LCELL_COMB_UTIL lab(lab_node.get(), 0);
    lab.set_output_chain_mode(static_cast<DTM_ENUM>(803));
    lab.set_dev_element(static_cast<DEV_ELEMENT_ENUM>(606));
    lab.calc_util(wlc_ne(WLC_R), wlc_ne(WLC_R));
    EXPECT_EQ(wlc_in_out(lab_node.get(), 12, 0), 8012);
    EXPECT_EQ(wlc_in_out(lab_node.get(), 13, 0), 5013);

    // A chain mode whose arc the node lacks under every variant that applies.
    std::unique_ptr<DTM_NODE> other(wlc_cell_model());
    TIS_WOLMERKV_LCELL_COMB_UTIL missing(other.get(), 0);
    // The model tags its chain arcs 803 and 638 only, so mode 801 finds nothing even on the cell
    // itself, and a direct calc_util stops.
    missing.set_output_chain_mode(static_cast<DTM_ENUM>(801));
    EXPECT_FATAL_INTERNAL_ERROR(missing.calc_util(wlc_ne(WLC_R), wlc_ne(WLC_R)), "Bad IE!", "TIS");
}

TEST(WolmerkvLeCalc, LutCellWords)
{
    DTM_TEST_TREE_BUILDER root;
    std::unique_ptr<DTM_NODE> high(wlc_cell_model());
    std::unique_ptr<DTM_NODE> low(wlc_cell_model());
    // The raw pointers are taken before release() empties the unique_ptrs; the checks below need
    // them to tell the two speed cells apart.
    DTM_NODE* high_node = high.get();
    DTM_NODE* low_node = low.get();
    root.root()->add_node(high.release(), wlc_ne(161));
    root.root()->add_node(low.release(), wlc_ne(162));

    // One command line for a fresh util, whether it is accepted, and the exact report text. An
    // empty text with a refusal means the line is turned down silently.
    struct CASE
    {
        std::vector<const char*> words;
        bool accepted;
        const char* message;
    };
    const CASE cases[] = {
        {{"IS_FRACTURED_MODE"}, true, ""},
        {{"OUTPUT_CHAIN_MODE", "LAB_EE_RED"}, true, ""},
        {{"OUTPUT_CHAIN_MODE", "lab_ee_red"}, false, "Unknown OUTPUT_CHAIN_MODE \"lab_ee_red\"\n"},
        {{"OUTPUT_CHAIN_MODE"}, false, "Please supply the 2nd string for output chain mode\n"},
        {{"SPEED"}, false, "Please supply the 2nd string for speed\n"},
        {{"SPEED", "MEDIUM"}, false, "Unknown SPEED \"MEDIUM\"\n"},
        {{"done"}, false, "Unknown action \"done\"\n"},
        {{}, false, ""},
        {{nullptr, "x"}, false, ""},
    };
    for (const CASE& c : cases)
    {
        TIS_WOLMERKV_LCELL_COMB_UTIL util;
        WLC_WORDS words(c.words);
        DTM_TCL_REPORT report;
        EXPECT_EQ(util.push_string_set(&report, &words.pointers, root.root()), c.accepted);
        EXPECT_EQ(report.get_msg(), c.message);
        // Status 3 goes with a message and 0 with none, so a silently refused line (no words, or a
        // null first word) leaves the report untouched.
        EXPECT_EQ(report.get_status(), c.message[0] != '\0' ? 3 : 0);
        // Holds for refused lines as well: the high-speed cell under 161 is the default, and a bad
        // word does not move the util off it.
        EXPECT_EQ(util.get_dtm_timing_node(), high_node);
    }

    // A set-up computes on the low-speed cell.
    TIS_WOLMERKV_LCELL_COMB_UTIL util;
    DTM_TCL_REPORT report;
    // The lines go to one util in turn, so their settings add up until "DONE" computes. The first
    // element names its type because the loop could not deduce one from nested braces alone.
    for (std::vector<const char*> line : {std::vector<const char*>{"SPEED", "LOW_SPEED"}, {"IS_DATAD_REG_FEEDBACK"},
                                          {"OUTPUT_CHAIN_MODE", "BASE"}, {"DONE"}})
    {
        WLC_WORDS words(line);
        EXPECT_TRUE(util.push_string_set(&report, &words.pointers, root.root())) << line[0];
    }
    EXPECT_EQ(util.get_speed(), 162);
    // "BASE" selects the arcs tagged 638, so the result is 6015 plus the feedback offset 6150 -
    // 6140, that is 6025.
    EXPECT_EQ(wlc_in_out(low_node, 15, 0), 6015 + 10);
    // The computation touched only the selected speed's cell; the high-speed one still has its
    // marker value.
    EXPECT_EQ(wlc_in_out(high_node, 15, 0), 1);
    // A chain mode the model has no arcs for is refused, not fatal.
    TIS_WOLMERKV_LCELL_COMB_UTIL refused;
    for (std::vector<const char*> line : {std::vector<const char*>{"OUTPUT_CHAIN_MODE", "LAB_LE"}, {"DONE"}})
    {
        WLC_WORDS words(line);
        DTM_TCL_REPORT r;
        // Each word but "DONE" is accepted, since the missing arcs are noticed only when the
        // delays are computed. The std::string makes this a comparison of text, not of pointers.
        EXPECT_EQ(refused.push_string_set(&r, &words.pointers, root.root()), line[0] != std::string("DONE"));
    }
    // A model without speed levels lacks the cell's node: refused.
    DTM_TEST_TREE_BUILDER flat;
    // Node 96 hangs directly from the root, with no 161 or 162 level above it, so the util cannot
    // reach it.
    flat.at({96});
    WLC_WORDS done({"DONE"});
    DTM_TCL_REPORT flat_report;
    TIS_WOLMERKV_LCELL_COMB_UTIL flat_util;
    EXPECT_FALSE(flat_util.push_string_set(&flat_report, &done.pointers, flat.root()));
    EXPECT_EQ(flat_report.get_status(), 3);
    // A null report is a broken precondition and stops the program, unlike a missing node, which
    // is reported and refused.
    EXPECT_FATAL_INTERNAL_ERROR(flat_util.push_string_set(nullptr, &done.pointers, flat.root()),
                                "(report != 0) && (str_vector != 0) && (node != 0)", "TIS");
}

namespace
{
// A register node (id `id`): arcs 20 and 32 (tagged 1010 .. 1013) to 28, the clock arc and its
// inversion variants, the register-output tags, the data-in values by source, the chain values,
// the hold time and its guard band, all for the rise pair.
DTM_NODE* wlc_register_node(int id = 97)
{
    // The id decides how a util treats the node: the tests use 97 for a logic register, 165 to 167
    // for I/O registers and 170 for the minimum tree.
    DTM_TEST_TREE_BUILDER t(id);
    t.at({}).arc(DTM_TEST_INPUT_BURIED, 20, 28, 100, 0, WLC_R, WLC_R);
    t.arc(DTM_TEST_INPUT_BURIED, 7, 28, 700, 0, WLC_R, WLC_R).arc(DTM_TEST_INPUT_BURIED, 7, 160, 760, 0, WLC_R, WLC_R);
    // Tag 995 is the only clock inversion present, so asking for 996 has nothing to find. Tag 958
    // on 20 -> 28 is the half-rate data arc.
    t.arc(DTM_TEST_INPUT_BURIED, 7, 28, 995, 995, WLC_R, WLC_R).arc(DTM_TEST_INPUT_BURIED, 20, 28, 958, 958, WLC_R, WLC_R);
    for (int condition = 1010; condition <= 1013; ++condition)
        t.arc(DTM_TEST_INPUT_BURIED, 32, 28, condition * 10, condition, WLC_R, WLC_R);
    t.arc(DTM_TEST_BURIED_OUTPUT, 28, 10, 9570, 957, WLC_R, WLC_R).arc(DTM_TEST_BURIED_OUTPUT, 28, 10, 9580, 958, WLC_R, WLC_R);
    for (int kind : {618, 619, 620, 621})
        t.value(kind, {WLC_R, WLC_R}, kind * 10);
    // Each chain kind has a value at one index only (832 at 3, 285 at 4, 277 at 5, 1016 at 6), so
    // a test gets a delay only by passing the matching index with its setting.
    t.value(832, {DTM_NODE::get_dtm_enum_for_index(3)}, 8).value(285, {DTM_NODE::get_dtm_enum_for_index(4)}, 40);
    t.value(277, {DTM_NODE::get_dtm_enum_for_index(5)}, 2000);
    t.value(1016, {DTM_NODE::get_dtm_enum_for_index(6), WLC_R, WLC_R}, 16);
    // The value of kind 1000 is the guard band that calc_util takes off the hold time: 200 - 30
    // gives 170.
    t.value(1000, {WLC_R, WLC_R}, 30).reg(28, 9, 200, WLC_R, WLC_R).reg(129, 24, 1290, WLC_R, WLC_R);
    return t.take();
}

CGA_UINT_DATA_ENUM wlc_chain(int setting)
{
    return static_cast<CGA_UINT_DATA_ENUM>(setting);
}
}  // namespace

TEST(WolmerkvLeCalc, LeRegisterByInputModeAndClockInversion)
{
    cfg_set_value("tdb_enable_minmax_clock_delays", "off");
    // Modes 1 to 4 take the data-in arc from their source's value; the packed modes 5 to 8 set
    // the SDATA arc of their condition and leave the data-in arc alone.
    const int data_in[] = {100, 6200, 6210, 6180, 6190, 100, 100, 100, 100};
    // Mode 0 selects no source and keeps the model's 100. Modes 1 to 4 read kinds 620, 621, 618
    // and 619, which is why the expected delays are not in ascending order.
    for (int mode = 0; mode <= 8; ++mode)
    {
        SCOPED_TRACE(mode);
        std::unique_ptr<DTM_NODE> node(wlc_register_node());
        TIS_WOLMERKV_FF_UTIL util(node.get(), 0);
        util.set_phys_impl(TIS_WOLMERKV_FF_PHYS_LE_FF);
        util.set_input_mode(static_cast<TIS_WOLMERKV_FF_INPUT_MODE>(mode));
        util.set_clock_inversion(static_cast<DTM_ENUM>(995));
        util.calc_util(wlc_ne(WLC_R), wlc_ne(WLC_R));
        EXPECT_EQ(wlc_in_buried(node.get(), 20, 28), data_in[mode]);
        // The inverted clock's delay replaces the plain 700; it is not added to it.
        EXPECT_EQ(wlc_in_buried(node.get(), 7, 28), 995);
        if (mode >= 5)
        {
            // Mode 5 goes with condition 1010 and mode 8 with 1013, so the expected delays run
            // from 10100 to 10130.
            EXPECT_EQ(wlc_in_buried(node.get(), 32, 28, 1005 + mode), (1005 + mode) * 10);
        }
    }
    std::unique_ptr<DTM_NODE> node(wlc_register_node());
    TIS_WOLMERKV_FF_UTIL inverted(node.get(), 0);
    inverted.set_phys_impl(TIS_WOLMERKV_FF_PHYS_LE_FF);
    // No clock arc is tagged 996 in the model, and a requested inversion without a delay is fatal
    // rather than ignored.
    inverted.set_clock_inversion(static_cast<DTM_ENUM>(996));
    EXPECT_FATAL_INTERNAL_ERROR(inverted.calc_util(wlc_ne(WLC_R), wlc_ne(WLC_R)),
                                "new_p2p_delay != DTM_ILLEGAL_DELAY", "TIS");
}

TEST(WolmerkvLeCalc, IoRegistersAddTheirChains)
{
    cfg_set_value("tdb_enable_minmax_clock_delays", "off");
    // Input register: t8 and then DQS on the one clock arc, the data-in chain, the resync output.
    std::unique_ptr<DTM_NODE> in_node(wlc_register_node(165));
    TIS_WOLMERKV_FF_UTIL in(in_node.get(), 0);
    in.set_phys_impl(TIS_WOLMERKV_FF_PHYS_IO_IN);
    // The second argument is the index into the chain's values: setting 150 at 3 gives 8, 17 at 4
    // gives 40 and 294 at 5 gives 2000.
    in.set_delay_chain_setting(wlc_chain(150), 3);
    in.set_delay_chain_setting(wlc_chain(17), 4);
    in.set_delay_chain_setting(wlc_chain(294), 5);
    in.set_is_regout_driving_resync_ff_only(true);
    in.calc_util(wlc_ne(WLC_R), wlc_ne(WLC_R));
    // Both clock chains must accumulate on the same arc, 700 + 8 + 40 = 748; if the second started
    // again from the model's delay, the result would be 740.
    EXPECT_EQ(wlc_in_buried(in_node.get(), 7, 28), 700 + 8 + 40);
    EXPECT_EQ(wlc_in_buried(in_node.get(), 20, 28), 100 + 2000);
    // Driving only the resync register selects tag 958; without that flag the output arc takes tag
    // 957, as the plain register below shows.
    EXPECT_EQ(wlc_buried_out(in_node.get(), 28, 10), 9580);

    // Without settings only the clock arc is needed; a model without it stops.
    std::unique_ptr<DTM_NODE> plain_node(wlc_register_node(165));
    TIS_WOLMERKV_FF_UTIL plain(plain_node.get(), 0);
    plain.set_phys_impl(TIS_WOLMERKV_FF_PHYS_IO_IN);
    plain.calc_util(wlc_ne(WLC_R), wlc_ne(WLC_R));
    EXPECT_EQ(wlc_in_buried(plain_node.get(), 7, 28), 700);
    EXPECT_EQ(wlc_buried_out(plain_node.get(), 28, 10), 9570);
    // A node with no arcs at all. Even with no chain set, the input register reads its clock arc,
    // so calc_util stops here.
    DTM_TEST_TREE_BUILDER empty(165);
    TIS_WOLMERKV_FF_UTIL clockless(empty.root(), 0);
    clockless.set_phys_impl(TIS_WOLMERKV_FF_PHYS_IO_IN);
    EXPECT_FATAL_INTERNAL_ERROR(clockless.calc_util(wlc_ne(WLC_R), wlc_ne(WLC_R)), "p2p_delay != DTM_ILLEGAL_DELAY",
                                "TIS");

    // Output register: the half-rate data arc, the output clock chain.
    std::unique_ptr<DTM_NODE> out_node(wlc_register_node(166));
    TIS_WOLMERKV_FF_UTIL out(out_node.get(), 0);
    out.set_phys_impl(TIS_WOLMERKV_FF_PHYS_IO_OUT);
    out.set_is_datain_driven_by_half_rate_ddio_out(true);
    out.set_delay_chain_setting(wlc_chain(306), 6);
    out.calc_util(wlc_ne(WLC_R), wlc_ne(WLC_R));
    // The arc tagged 958 replaces the plain data delay of 100.
    EXPECT_EQ(wlc_in_buried(out_node.get(), 20, 28), 958);
    // Setting 306 at index 6 adds 16 to the clock arc's 700.
    EXPECT_EQ(wlc_in_buried(out_node.get(), 7, 28), 716);
    // The resync register and the output-enable register without settings change nothing.
    for (TIS_WOLMERKV_FF_PHYS_IMPL impl : {TIS_WOLMERKV_FF_PHYS_IO_RESYNC, TIS_WOLMERKV_FF_PHYS_IO_OE})
    {
        std::unique_ptr<DTM_NODE> n(wlc_register_node(167));
        TIS_WOLMERKV_FF_UTIL u(n.get(), 0);
        u.set_phys_impl(impl);
        u.calc_util(wlc_ne(WLC_R), wlc_ne(WLC_R));
        EXPECT_EQ(wlc_in_buried(n.get(), 7, 28), 700);
        EXPECT_EQ(wlc_in_buried(n.get(), 20, 28), 100);
    }
}

TEST(WolmerkvLeCalc, HoldIsSkippedAfterAReportCommand)
{
    std::unique_ptr<DTM_NODE> node(wlc_register_node());
    TIS_WOLMERKV_FF_UTIL util(node.get(), 0);
    util.set_phys_impl(TIS_WOLMERKV_FF_PHYS_LE_FF);
    util.calc_util(wlc_ne(WLC_R), wlc_ne(WLC_R));
    EXPECT_EQ(wlc_reg(node.get(), 28, 9), 200 - 30);

    std::unique_ptr<DTM_NODE> reported_node(wlc_register_node());
    TIS_WOLMERKV_FF_UTIL reported(reported_node.get(), 0);
    WLC_WORDS words({"COMBOUT"});
    DTM_TCL_REPORT report;
    DTM_TEST_TREE_BUILDER root;
    // The root is empty, yet the word is accepted and the util keeps the node it was constructed
    // with: the 6200 checked below lands there. The call also marks the util as set from a report.
    EXPECT_TRUE(reported.push_string_set(&report, &words.pointers, root.root()));
    reported.set_phys_impl(TIS_WOLMERKV_FF_PHYS_LE_FF);
    reported.calc_util(wlc_ne(WLC_R), wlc_ne(WLC_R));
    // The guard band is not taken off for such a util, while the data-in step still runs:
    // "COMBOUT" selects kind 620, hence 6200.
    EXPECT_EQ(wlc_reg(reported_node.get(), 28, 9), 200);
    EXPECT_EQ(wlc_in_buried(reported_node.get(), 20, 28), 6200);
}

TEST(WolmerkvLeCalc, LabClockTakesTheMinimumOnTheMinTreeAndTheMaximumElsewhere)
{
    cfg_set_value("tis_lump_labclk_delay_to_ff", "on");
    cfg_set_value("tdb_enable_minmax_clock_delays", "off");
    DTM_TEST_TREE_BUILDER root;
    // Two clock paths end at 432. Under 161 the larger is 22, and under 161/170 the smaller is 3,
    // so taking the wrong extreme would give 11 or 5.
    root.at({161}).arc(DTM_TEST_INPUT_BURIED, 225, 432, 11, 0, WLC_R).arc(DTM_TEST_INPUT_BURIED, 284, 432, 22, 0, WLC_R);
    root.at({161, 170}).arc(DTM_TEST_INPUT_BURIED, 225, 432, 5, 0, WLC_R).arc(DTM_TEST_INPUT_BURIED, 284, 432, 3, 0, WLC_R);
    for (int id : {97, 170})
    {
        SCOPED_TRACE(id);
        std::unique_ptr<DTM_NODE> node(wlc_register_node(id));
        TIS_WOLMERKV_FF_UTIL util(node.get(), 0);
        util.set_phys_impl(TIS_WOLMERKV_FF_PHYS_LE_FF);
        // Lumping needs the root, because the LAB clock arcs are filed under the speed node and
        // not in the register's own node.
        util.set_root_dtm_node(root.root());
        util.calc_util(wlc_ne(WLC_R), wlc_ne(WLC_R));
        // The chosen LAB delay goes on both clock arcs, giving 722 and 782 for node 97 but 703 and
        // 763 for node 170.
        EXPECT_EQ(wlc_in_buried(node.get(), 7, 28), 700 + (id == 170 ? 3 : 22));
        EXPECT_EQ(wlc_in_buried(node.get(), 7, 160), 760 + (id == 170 ? 3 : 22));
    }
    // Without root (a util filled by the analyser's words) nothing is lumped.
    std::unique_ptr<DTM_NODE> node(wlc_register_node());
    TIS_WOLMERKV_FF_UTIL rootless(node.get(), 0);
    rootless.set_phys_impl(TIS_WOLMERKV_FF_PHYS_LE_FF);
    rootless.calc_util(wlc_ne(WLC_R), wlc_ne(WLC_R));
    EXPECT_EQ(wlc_in_buried(node.get(), 7, 28), 700);
}

TEST(WolmerkvLeCalc, RegisterWords)
{
    DTM_TEST_TREE_BUILDER root;
    // The only I/O register is an output one on the 8/46/29 path, so IO_IN and VPAD in the cases
    // below have no node to select.
    for (std::initializer_list<int> path : {std::initializer_list<int>{161, 97}, {162, 97}, {8, 46, 29, 166}})
        root.at(path);
    struct CASE
    {
        std::vector<const char*> words;
        bool accepted;
        const char* message;
        std::initializer_list<int> node;  // the util's node afterwards
    };
    // A refused choice leaves the util on the default 161/97 instead of on a null node. IO_OUT
    // without a pad type resolves to the same node as HPAD, and "DELAYCHAIN" with nothing after it
    // is refused without a message.
    const CASE cases[] = {
        {{"PHYS_IMPL", "IO_OUT"}, true, "", {8, 46, 29, 166}},
        {{"PHYS_IMPL", "IO_OUT", "HPAD"}, true, "", {8, 46, 29, 166}},
        {{"PHYS_IMPL", "IO_OUT", "VPAD"}, false, "m_dtm_node != 0\n", {161, 97}},
        {{"PHYS_IMPL", "IO_OUT", "XPAD"}, false, "Unknown PAD_TYPE \"XPAD\"\n", {161, 97}},
        {{"PHYS_IMPL", "LUT_FF"}, false, "Unknown PHYS_IMPL \"LUT_FF\"\n", {161, 97}},
        {{"PHYS_IMPL"}, false, "Please supply the 3rd string for the physical implementation\n", {161, 97}},
        {{"PHYS_IMPL", "IO_IN"}, false, "m_dtm_node != 0\n", {161, 97}},
        {{"SPEED", "LOW_SPEED"}, true, "", {162, 97}},
        {{"REG_CASC_THRU_LCB"}, true, "", {161, 97}},
        {{"DELAYCHAIN"}, false, "", {161, 97}},
        {{"LUTREG"}, false, "Unknown action \"LUTREG\"\n", {161, 97}},
        {{}, false, "", {161, 97}},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.words.empty() ? "(none)" : c.words[0]);
        TIS_WOLMERKV_FF_UTIL util;
        WLC_WORDS words(c.words);
        DTM_TCL_REPORT report;
        EXPECT_EQ(util.push_string_set(&report, &words.pointers, root.root()), c.accepted);
        EXPECT_EQ(report.get_msg(), c.message);
        EXPECT_EQ(report.get_status(), c.message[0] != '\0' ? 3 : 0);
        // Paths here have two or four ids; unused positions are filled with DTM_NODE_NONE, and the
        // size checks keep the shorter lists from being read past their end.
        EXPECT_EQ(util.get_dtm_timing_node(), root.root()->get_node(
                                                   wlc_ne(c.node.begin()[0]), wlc_ne(c.node.begin()[1]),
                                                   c.node.size() > 2 ? wlc_ne(c.node.begin()[2]) : DTM_NODE_NONE,
                                                   c.node.size() > 3 ? wlc_ne(c.node.begin()[3]) : DTM_NODE_NONE));
        // Even a refused or empty line sets this mark, the one that makes calc_util leave the hold
        // time alone.
        EXPECT_TRUE(util.is_set_from_report());
    }
    // "LE_FF" after "SPEED LOW_SPEED" keeps the low-speed node; the input mode word sets the mode.
    TIS_WOLMERKV_FF_UTIL util;
    DTM_TCL_REPORT report;
    for (std::vector<const char*> line :
         {std::vector<const char*>{"SPEED", "LOW_SPEED"}, {"PHYS_IMPL", "LE_FF"}, {"SUMOUT"}})
    {
        WLC_WORDS words(line);
        EXPECT_TRUE(util.push_string_set(&report, &words.pointers, root.root()));
    }
    EXPECT_EQ(util.get_dtm_timing_node(), root.root()->get_node(wlc_ne(162), wlc_ne(97)));
    EXPECT_EQ(util.get_phys_impl(), TIS_WOLMERKV_FF_PHYS_LE_FF);
    EXPECT_EQ(util.get_input_mode(), TIS_WOLMERKV_FF_INPUT_SUMOUT);

    // "DONE" on an I/O output register with a clock chain, whose model lacks the clock arc, is
    // refused.
    WLC_WORDS io({"PHYS_IMPL", "IO_OUT"});
    WLC_WORDS done({"DONE"});
    TIS_WOLMERKV_FF_UTIL io_util;
    DTM_TCL_REPORT io_report;
    EXPECT_TRUE(io_util.push_string_set(&io_report, &io.pointers, root.root()));
    // The path 8/46/29/166 was created without arcs, so the clock chain has no delay to add to.
    // Through "DONE" this comes back as a refusal with status 3, not as a fatal error.
    io_util.set_delay_chain_setting(wlc_chain(306), 2);
    EXPECT_FALSE(io_util.push_string_set(&io_report, &done.pointers, root.root()));
    EXPECT_EQ(io_report.get_status(), 3);
}

TEST(WolmerkvLeCalc, LutRamMinimumPeriodByMode)
{
    // Indexed by mode, giving the kind that holds its minimum period; entry 0 only fills the place
    // of the illegal mode, as the loop starts at 1.
    const int kinds[] = {0, 843, 842, 844, 839, 841};
    for (int mode = 1; mode <= 5; ++mode)
    {
        SCOPED_TRACE(mode);
        DTM_TEST_TREE_BUILDER t(159);
        for (int kind : {843, 842, 844, 839, 841})
            t.at({}).value(kind, {}, kind);
        // Port 87 starts with a period of 1, so the check shows that an existing value is
        // overwritten; the other five ports start with none.
        t.reg(87, 24, 1, WLC_F, WLC_R);
        TIS_WOLMERKV_LUTRAM_UTIL util(t.root(), 0);
        util.set_mode(static_cast<TIS_LUTRAM_MODE>(mode));
        util.calc_util(wlc_ne(WLC_F), wlc_ne(WLC_R));
        // All six ports receive the same period, for the edge pair that calc_util was given.
        for (int port : {87, 88, 89, 160, 145, 95})
            EXPECT_EQ(wlc_reg(t.root(), port, 24, WLC_F, WLC_R), kinds[mode]) << port;
    }
    DTM_TEST_TREE_BUILDER absent(159);
    TIS_WOLMERKV_LUTRAM_UTIL quiet(absent.root(), 0);
    quiet.set_mode(TIS_LUTRAM_MODE_READ_ONLY);
    quiet.calc_util(wlc_ne(WLC_R), wlc_ne(WLC_R));
    // Without a period in the model nothing is written and nothing fails; the port still reads as
    // illegal.
    EXPECT_EQ(wlc_reg(absent.root(), 87, 24), DTM_ILLEGAL_DELAY);

    DTM_TEST_TREE_BUILDER zero(159);
    // A period that is present but zero is treated differently from an absent one: it stops the
    // computation.
    zero.at({}).value(844, {}, 0);
    TIS_WOLMERKV_LUTRAM_UTIL zero_util(zero.root(), 0);
    zero_util.set_mode(TIS_LUTRAM_MODE_READ_ONLY);
    EXPECT_FATAL_INTERNAL_ERROR(zero_util.calc_util(wlc_ne(WLC_R), wlc_ne(WLC_R)), "tmin != 0", "TIS");
    // The node still has the zero period, but the mode is checked first, so that is the condition
    // reported.
    TIS_WOLMERKV_LUTRAM_UTIL modeless(zero.root(), 0);
    EXPECT_FATAL_INTERNAL_ERROR(modeless.calc_util(wlc_ne(WLC_R), wlc_ne(WLC_R)),
                                "m_mode != TIS_ILLEGAL_LUTRAM_MODE", "TIS");

    // The analyser's words: no word sets the mode, so "DONE" is refused on a fresh util.
    DTM_TEST_TREE_BUILDER root;
    root.at({161, 159}).value(843, {}, 843);
    root.at({162, 159});
    WLC_WORDS done({"DONE"});
    DTM_TCL_REPORT report;
    TIS_WOLMERKV_LUTRAM_UTIL fresh;
    // "DONE" turns the failed mode check into a message and a refusal, where the direct calc_util
    // call above stopped.
    EXPECT_FALSE(fresh.push_string_set(&report, &done.pointers, root.root()));
    EXPECT_EQ(report.get_msg(), "m_mode != TIS_ILLEGAL_LUTRAM_MODE\n");
    // The mode can only come from the setter, after which the same util accepts "DONE".
    fresh.set_mode(TIS_LUTRAM_MODE_DUAL_PORT_X32_X64);
    DTM_TCL_REPORT ok;
    EXPECT_TRUE(fresh.push_string_set(&ok, &done.pointers, root.root()));
    // "DONE" is given no edges, so its result is read back with the pair (0, 0).
    EXPECT_EQ(wlc_reg(root.root()->get_node(wlc_ne(161), wlc_ne(159)), 95, 24, 0, 0), 843);
    WLC_WORDS low({"SPEED", "LOW_SPEED"});
    EXPECT_TRUE(fresh.push_string_set(&ok, &low.pointers, root.root()));
    EXPECT_EQ(fresh.get_speed(), 162);
    WLC_WORDS other({"MODE", "3"});
    // A new report, because get_msg is compared as a whole and must hold this refusal alone.
    DTM_TCL_REPORT refused;
    EXPECT_FALSE(fresh.push_string_set(&refused, &other.pointers, root.root()));
    EXPECT_EQ(refused.get_msg(), "Unknown action \"MODE\"\n");
}
