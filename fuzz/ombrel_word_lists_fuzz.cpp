// Feeds the scripted set-up words of the timing model's scripting command to the utils.  The
// first byte picks the util class (see s_classes); the rest is split into command lines at line
// ends and into words at blanks, a word made of the single byte 0x01 standing for a null word.
// Every line goes to the same util, in order, against a small timing model that holds what the
// utils' computations read, so that a "DONE" after a good set-up computes.  Each word also goes
// to the number readers.  A line whose first word is the single byte 0x02 does not go to the util:
// its second word names the device family for the lines after it, one of s_families (the input
// starts on family 14), so that the family groups' own paths are reached too.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dev_test.h"
#include "dmgr_test.h"
#include "dtm_test.h"
#include "tis_export_util.h"
#include "tis_gorse_io_util.h"
#include "tis_ggx_hssi_util.h"
#include "tis_gorse_ec_util.h"
#include "tis_gorse_ff_util.h"
#include "tis_gorse_lcell_comb_util.h"
#include "tis_gorse_lutram_util.h"
#include "tis_gorse_mac_util.h"
#include "tis_gorse_util.h"
#include "tis_hulm_util.h"
#include "tis_util.h"
#include "tis_wolmerkv_le_util.h"
#include "tis_wolmerkv_util.h"
#include "tis_word.h"

namespace
{
template <class T>
std::function<TIS_UTIL*()> make()
{
    return [] { return new T(); };
}

// The classes the dispatcher reaches, by the first byte modulo their count.  Family groups add
// theirs at the end, so that the committed seeds keep their classes.
const std::vector<std::function<TIS_UTIL*()>> s_classes = {
    make<TIS_UTIL_WITH_DELAY_CHAIN_INFO>(),        // 0
    make<TIS_UTIL_WITH_IO_TYPE>(),                 // 1
    make<TIS_HULM_LCELL_COMB_UTIL>(),              // 2
    make<TIS_HULM_FF_UTIL>(),                      // 3
    make<TIS_HULM_JTAG_UTIL>(),                    // 4
    make<TIS_HULM_CRC_UTIL>(),                     // 5
    make<TIS_HULM_RU_UTIL>(),                      // 6
    make<TIS_HULM_APF_UTIL>(),                     // 7
    make<TIS_HULM_OSC_UTIL>(),                     // 8
    make<TIS_HULM_TERMINATION_UTIL>(),             // 9
    make<TIS_HULM_IO_PAD_UTIL>(),                  // 10
    make<TIS_HULM_MAC_OUT_UTIL>(),                 // 11
    make<TIS_HULM_DDIO_OUT_UTIL>(),                // 12
    make<TIS_HULM_DDIO_OE_UTIL>(),                 // 13
    make<TIS_LARKSPUR_HSSI_CMU_UTIL>(),            // 14
    make<TIS_LARKSPUR_HSSI_RX_PCS_UTIL>(),         // 15
    make<TIS_LARKSPUR_HSSI_RX_PMA_UTIL>(),         // 16
    make<TIS_LARKSPUR_HSSI_TX_PCS_UTIL>(),         // 17
    make<TIS_LARKSPUR_HSSI_TX_PMA_UTIL>(),         // 18
    make<TIS_LARKSPUR_HSSI_PCIE_HIP_UTIL>(),       // 19
    make<TIS_QUILLSTOKE_DDIO_IN_UTIL>(),           // 20
    make<TIS_QUILLSTOKE_DDIO_OE_UTIL>(),           // 21
    make<TIS_QUILLSTOKE_DDIO_OUT_UTIL>(),          // 22
    make<TIS_QUILLSTOKE_IO_CLOCK_DIVIDER_UTIL>(),  // 23
    make<TIS_QUILLSTOKE_PHY_CLKBUF_UTIL>(),        // 24
    make<TIS_QUILLSTOKE_PHASE_DETECTOR_UTIL>(),    // 25
    make<TIS_QUILLSTOKE_UNVM_UTIL>(),              // 26
    make<TIS_QUILLSTOKE_ADCBLOCK_UTIL>(),          // 27
    make<TIS_HULM_IO_OBUF_UTIL>(),                 // 28
    make<TIS_HULM_IO_IBUF_UTIL>(),                 // 29
    make<TIS_HULM_PLL_UTIL>(),                     // 30
    make<TIS_HULM_EC_UTIL>(),                      // 31
    make<TIS_HULM_MAC_MULT_UTIL>(),                // 32
    make<TIS_HULM_CLK_BUF_UTIL>(),                 // 33
    make<TIS_WOLMERKV_JTAG_UTIL>(),                     // 34
    make<TIS_WOLMERKV_CRCBLOCK_UTIL>(),                 // 35
    make<TIS_WOLMERKV_RUBLOCK_UTIL>(),                  // 36
    make<TIS_WOLMERKV_TSDBLOCK_UTIL>(),                 // 37
    make<TIS_WOLMERKV_BIAS_BLOCK_UTIL>(),               // 38
    make<TIS_WOLMERKV_TERMINATION_UTIL>(),              // 39
    make<TIS_WOLMERKV_OSC_UTIL>(),                      // 40
    make<TIS_WOLMERKV_TERMINATION_LOGIC_UTIL>(),        // 41
    make<TIS_WOLMERKV_SPIBLOCK_UTIL>(),                 // 42
    make<TIS_WOLMERKV_IO_PAD_UTIL>(),                   // 43
    make<TIS_WOLMERKV_DLL_UTIL>(),                      // 44
    make<TIS_WOLMERKV_DLL_OFFSET_CTRL_UTIL>(),          // 45
    make<TIS_WOLMERKV_DELAY_CHAIN_UTIL>(),              // 46
    make<TIS_WOLMERKV_IO_CONFIG_UTIL>(),                // 47
    make<TIS_WOLMERKV_DQS_CONFIG_UTIL>(),               // 48
    make<TIS_WOLMERKV_LEVELING_DELAY_CHAIN_UTIL>(),     // 49
    make<TIS_WOLMERKV_CLK_PHASE_SELECT_UTIL>(),         // 50
    make<TIS_WOLMERKV_DUTY_CYCLE_ADJUSTMENT_UTIL>(),    // 51
    make<TIS_WOLMERKV_READ_FIFO_UTIL>(),                // 52
    make<TIS_WOLMERKV_READ_FIFO_READ_ENABLE_UTIL>(),    // 53
    make<TIS_WOLMERKV_CLKBUF_UTIL>(),                   // 54
    make<TIS_WOLMERKV_CLKSELECT_UTIL>(),                // 55
    make<TIS_WOLMERKV_LVDS_RX_UTIL>(),                  // 56
    make<TIS_WOLMERKV_LVDS_TX_UTIL>(),                  // 57
    make<TIS_WOLMERKV_PSEUDO_DIFF_OUT_UTIL>(),          // 58
    make<TIS_JEBROV_SERDES_DPA_UTIL>(),                 // 59
    make<TIS_JEBROV_IR_FIFO_USERDES_UTIL>(),            // 60
    make<TIS_WOLMERKV_DDIO_IN_UTIL>(),                  // 61
    make<TIS_WOLMERKV_DDIO_OUT_UTIL>(),                 // 62
    make<TIS_WOLMERKV_DDIO_OE_UTIL>(),                  // 63
    make<TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL>(),          // 64
    make<TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL>(),         // 65
    make<TIS_WOLMERKV_DQS_ENABLE_CTRL_UTIL>(),          // 66
    make<TIS_WOLMERKV_IO_CLOCK_DIVIDER_UTIL>(),         // 67
    make<TIS_WOLMERKV_INPUT_PHASE_ALIGNMENT_UTIL>(),    // 68
    make<TIS_WOLMERKV_HALF_RATE_INPUT_UTIL>(),          // 69
    make<TIS_WOLMERKV_RAM_UTIL>(),                      // 70
    make<TIS_WOLMERKV_MAC_UTIL>(),                      // 71
    make<TIS_WOLMERKV_IO_IBUF_UTIL>(),                  // 72
    make<TIS_WOLMERKV_IO_OBUF_UTIL>(),                  // 73
    make<TIS_GORSE_JTAG_UTIL>(),                        // 74
    make<TIS_GORSE_CRC_UTIL>(),                         // 75
    make<TIS_GORSE_RU_UTIL>(),                          // 76
    make<TIS_GORSE_TSD_UTIL>(),                         // 77
    make<TIS_GORSE_BIASGEN_UTIL>(),                     // 78
    make<TIS_GORSE_TERMINATION_UTIL>(),                 // 79
    make<TIS_GORSE_TERMINATION_LOGIC_UTIL>(),           // 80
    make<TIS_GORSE_SPIBLOCK_UTIL>(),                    // 81
    make<TIS_MARBECK_CONTROLLER_UTIL>(),                // 82
    make<TIS_MARBECK_OSCILLATOR_UTIL>(),                // 83
    make<TIS_GORSE_CLK_BUF_UTIL>(),                     // 84
    make<TIS_GORSE_CLK_SELECT_UTIL>(),                  // 85
    make<TIS_GORSE_IO_PAD_UTIL>(),                      // 86
    make<TIS_GORSE_IO_IBUF_UTIL>(),                     // 87
    make<TIS_GORSE_IO_OBUF_UTIL>(),                     // 88
    make<TIS_GORSE_LVDS_RX_UTIL>(),                     // 89
    make<TIS_GORSE_LVDS_TX_UTIL>(),                     // 90
    make<TIS_GORSE_PSEUDO_DIFF_OUT_UTIL>(),             // 91
    make<TIS_GORSE_DDIO_IN_UTIL>(),                     // 92
    make<TIS_GORSE_DDIO_OUT_UTIL>(),                    // 93
    make<TIS_GORSE_DDIO_OE_UTIL>(),                     // 94
    make<TIS_MARBECK_DDIO_IN_UTIL>(),                   // 95
    make<TIS_GORSE_OUTPUT_PHASE_ALIGNMENT_UTIL>(),      // 96
    make<TIS_GORSE_INPUT_PHASE_ALIGNMENT_UTIL>(),       // 97
    make<TIS_GORSE_HALF_RATE_INPUT_UTIL>(),             // 98
    make<TIS_GORSE_DQS_DELAY_CHAIN_UTIL>(),             // 99
    make<TIS_GORSE_DQS_ENABLE_UTIL>(),                  // 100
    make<TIS_GORSE_DQS_ENABLE_CTRL_UTIL>(),             // 101
    make<TIS_GORSE_IO_CLOCK_DIVIDER_UTIL>(),            // 102
    make<TIS_GORSE_DLL_UTIL>(),                         // 103
    make<TIS_GORSE_DLL_OFFSET_CTRL_UTIL>(),             // 104
    make<TIS_GORSE_DELAY_CHAIN_UTIL>(),                 // 105
    make<TIS_GORSE_IO_CONFIG_UTIL>(),                   // 106
    make<TIS_GORSE_DQS_CONFIG_UTIL>(),                  // 107
    make<TIS_GORSE_LCELL_COMB_UTIL>(),                  // 108
    make<TIS_GGX_LCELL_COMB_UTIL>(),                    // 109
    make<TIS_GORSE_FF_UTIL>(),                          // 110
    make<TIS_GORSE_LUTRAM_UTIL>(),                      // 111
    make<TIS_GORSE_MAC_MULT_UTIL>(),                    // 112
    make<TIS_GORSE_MAC_OUT_UTIL>(),                     // 113
    make<TIS_GGX_HSSI_TX_PCS_UTIL>(),                   // 114
    make<TIS_GGX_HSSI_RX_PCS_UTIL>(),                   // 115
    make<TIS_GGX_HSSI_CMU_UTIL>(),                      // 116
    make<TIS_GGX_HSSI_PCIE_HIP_UTIL>(),                 // 117
    make<TIS_GGX_HSSI_TX_PMA_UTIL>(),                   // 118
    make<TIS_GGX_HSSI_RX_PMA_UTIL>(),                   // 119
    make<TIS_GGX_HSSI_PLL_UTIL>(),                      // 120
    make<TIS_WOLMERKV_LCELL_COMB_UTIL>(),               // 121
    make<TIS_WOLMERKV_FF_UTIL>(),                       // 122
    make<TIS_WOLMERKV_LUTRAM_UTIL>(),                   // 123
    make<TIS_GORSE_EC_UTIL>(),                          // 124
};

// The fixture model: the block nodes the set-ups take, and at each the values that "DONE" reads,
// for every transition pair (I/O values for every standard, at the fall-back strengths).
DTM_NODE* fixture_root()
{
    static DTM_TEST_TREE_BUILDER* tree = [] {
        auto* t = new DTM_TEST_TREE_BUILDER();
        for (int kind : {23, 168, 95, 205, 206, 2, 96, 97})
            t->at({kind});
        t->at({8, 29, 165});
        t->at({8, 29, 166});
        t->at({8, 29, 167});
        t->at({172, 46, 166});
        t->at({172, 167});
        for (int p = 0; p < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++p)
        {
            const int in = DTM_NODE::m_input_condition[p];
            const int out = DTM_NODE::m_output_condition[p];
            for (int standard = 0; standard < DTM_NODE::DTM_IO_STANDARD_COUNT; ++standard)
            {
                const int k = DTM_NODE::get_io_standard_dtm_enum_from_dev_enum(static_cast<DEV_IO_STANDARD_ENUM>(standard));
                if (k == 0)
                    continue;
                t->at({8, 46}).value(k, {986, 219, in, out}, 100).value(k, {987, 219, in, out}, 50);
                t->at({8, 46}).value(k, {988, 219, in, out}, 25).value(k, {234, 100, in, out}, 400);
            }
            const int fallback = DTM_NODE::get_io_standard_dtm_enum_from_dev_enum(static_cast<DEV_IO_STANDARD_ENUM>(1));
            t->at({8, 46}).value(fallback, {235, 101, in, out}, 500).value(fallback, {235, 32, in, out}, 40);
            t->at({8, 46}).value(fallback, {235, 33, in, out}, 30);
            t->at({6, 79}).value(770, {in, out}, 250).value(540, {in, out}, 300);
            for (int kind : {211, 212, 215, 216, 219, 220, 223, 224})
                t->at({1}).value(kind, {in, out}, 100);
        }
        t->at({1}).value(770, {71}, 30).value(770, {72}, 40);
        // The output path's combinational offset that families other than 14 and 53 add (the
        // output enable's is left out, so that a set-up with the enable is refused there).
        t->at({8, 46}).value(235, {140}, 7);

        // Group B: the data and second-clock arcs of the marbeck DDIO input.
        for (int p = 0; p < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++p)
        {
            const int in = DTM_NODE::m_input_condition[p];
            const int out = DTM_NODE::m_output_condition[p];
            t->at({172, 165}).arc(DTM_TEST_INPUT_BURIED, 20, 158, 100, 0, in, out).arc(DTM_TEST_INPUT_BURIED, 20, 28, 100, 0, in, out);
            t->at({172, 165}).arc(DTM_TEST_INPUT_BURIED, 552, 158, 100, 0, in, out).arc(DTM_TEST_INPUT_BURIED, 552, 159, 100, 0, in, out);
        }

        // Group C: the blocks' nodes and what "DONE" reads.  Chain delays are 0, so that arcs
        // rewritten again and again keep their values.
        for (int kind : {203, 204, 83, 14, 15, 16, 17})
            t->at({kind});
        t->at({172, 165});
        t->at({172, 166});
        for (int i = -1; i < DTM_NODE::DTM_INDEX_ENUM_COUNT; ++i)
            t->at({172, 165}).value(832, {DTM_NODE::get_dtm_enum_for_index(i)}, 0);
        for (int p = 0; p < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++p)
        {
            const int in = DTM_NODE::m_input_condition[p];
            const int out = DTM_NODE::m_output_condition[p];
            const int chain = DTM_NODE::get_dtm_enum_for_index(0);
            t->at({172, 165}).arc(DTM_TEST_INPUT_BURIED, 7, 28, 100, 0, in, out).arc(DTM_TEST_INPUT_BURIED, 7, 158, 100, 0, in, out);
            t->at({172, 165}).arc(DTM_TEST_INPUT_BURIED, 7, 159, 100, 0, in, out).arc(DTM_TEST_INPUT_BURIED, 552, 28, 100, 0, in, out);
            t->at({14}).value(601, {chain, in, out}, 0);
            t->at({14}).arc(DTM_TEST_INPUT_BURIED, 20, 161, 50, 0, in, out).arc(DTM_TEST_INPUT_BURIED, 20, 162, 50, 0, in, out);
            t->at({15}).value(602, {chain, in, out}, 0);
            t->at({15}).arc(DTM_TEST_BURIED_OUTPUT, 96, 3, 50, 0, in, out).arc(DTM_TEST_BURIED_OUTPUT, 21, 3, 50, 0, in, out);
            t->at({16}).value(601, {chain, in, out}, 0).value(602, {chain, in, out}, 0);
            t->at({16}).arc(DTM_TEST_INPUT_BURIED, 3377, 161, 50, 0, in, out).arc(DTM_TEST_INPUT_BURIED, 3377, 162, 50, 0, in, out);
            t->at({16}).arc(DTM_TEST_BURIED_OUTPUT, 22, 4631, 50, 0, in, out).arc(DTM_TEST_INPUT_OUTPUT, 3376, 4631, 50, 0, in, out);
            t->at({1, 71}).reg(28, 24, 900, in, out);
            for (const std::initializer_list<int>& ram : {std::initializer_list<int>{6}, std::initializer_list<int>{6, 79}})
            {
                for (int reg : {93, 91, 94})
                    t->at(ram).arc(DTM_TEST_BURIED_BURIED, reg, 95, 50, 0, in, out).arc(DTM_TEST_BURIED_OUTPUT, reg, 42, 50, 0, in, out);
            }
        }
        for (const std::initializer_list<int>& ram : {std::initializer_list<int>{6}, std::initializer_list<int>{6, 79}})
        {
            for (int mode_input = 896; mode_input <= 899; ++mode_input)
                for (int output : {41, 42, 419, 513, 876, 878})
                    t->at(ram).arc(DTM_TEST_INPUT_OUTPUT, mode_input, output, 1000);
        }

        // Group C, I/O registers: the clock and data arcs of the input register of each side.
        for (int side : {46, 47})
            for (int p = 0; p < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++p)
            {
                const int in = DTM_NODE::m_input_condition[p];
                const int out = DTM_NODE::m_output_condition[p];
                t->at({8, side, 29, 165}).arc(DTM_TEST_INPUT_BURIED, 7, 28, 100, 0, in, out).arc(DTM_TEST_INPUT_BURIED, 20, 28, 100, 0, in, out);
            }
        // Group B, embedded RAMs: the width lists of the four modes (9 and 36 wide) and the cycle
        // arcs of those widths and of ECC, at the MEAB and at the MRAM's compatibility child,
        // with the MRAM's port-B clock-to-output arcs.
        for (int p = 0; p < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++p)
        {
            const int in = DTM_NODE::m_input_condition[p];
            const int out = DTM_NODE::m_output_condition[p];
            for (const std::initializer_list<int>& ram :
                 {std::initializer_list<int>{6, 79}, std::initializer_list<int>{6, 80}})
            {
                for (int mode = 579; mode <= 582; ++mode)
                    t->at(ram).value(mode, {237, in, out}, 2);
                for (int reg : {93, 91, 94})
                    t->at(ram).arc(DTM_TEST_BURIED_BURIED, reg, 95, 50, 0, in, out).arc(DTM_TEST_BURIED_OUTPUT, reg, 42, 50, 0, in, out);
            }
            for (const std::initializer_list<int>& arcs :
                 {std::initializer_list<int>{6, 79}, std::initializer_list<int>{6, 80, 287, 121}})
                for (int width : {9, 36, 64})
                    for (int mode_input = 896; mode_input <= 899; ++mode_input)
                        for (int output : {41, 42, 513, 876, 878})
                            t->at(arcs).arc(DTM_TEST_INPUT_OUTPUT, mode_input, output, 1000,
                                            DTM_NODE::get_dtm_enum_for_index(width), in, out);
        }
        for (const std::initializer_list<int>& ram : {std::initializer_list<int>{6, 79}, std::initializer_list<int>{6, 80}})
            for (int mode = 579; mode <= 582; ++mode)
                t->at(ram).value(mode, {DTM_NODE::get_dtm_enum_for_index(0)}, 9).value(mode, {DTM_NODE::get_dtm_enum_for_index(1)}, 36);

        // Group B, lcell_comb: both speeds' cells with the variant subtrees the words can select
        // and the chain arcs of every chain mode.
        for (int speed : {161, 162})
        {
            for (int p = 0; p < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++p)
            {
                const int in = DTM_NODE::m_input_condition[p];
                const int out = DTM_NODE::m_output_condition[p];
                for (int mode : {0, 638, 799, 800, 801, 802, 803, 804, 805, 806, 807, 808})
                    for (int input : {12, 13, 14, 15, 17, 2, 273})
                        for (int output : {0, 8, 252})
                            t->at({speed, 96}).arc(DTM_TEST_INPUT_OUTPUT, input, output, 10, mode, in, out);
                for (int subtree : {238, 239})
                    for (int input = 12; input <= 18; ++input)
                        t->at({speed, 96, subtree}).arc(DTM_TEST_INPUT_OUTPUT, input, 9, 20, 0, in, out);
                // Registers and LUT RAMs: the data-in values and the write side.
                for (int kind : {97, 158})
                    t->at({speed, kind}).value(620, {in, out}, 5).arc(DTM_TEST_INPUT_BURIED, 20, 28, 5, 0, in, out);
                t->at({speed, 159}).value(769, {in, out}, 0);
                for (int reg : {145, 146, 148})
                    t->at({speed, 159}).reg(reg, 9, 1, in, out);
            }
        }
        return t;
    }();
    return tree->root();
}

// The families a family line may name: those the group-A utils tell apart, and one they do not.
const int s_families[] = {14, 15, 16, 17, 47, 53, 61};

// Makes a device of the family current, unless it already is.
void set_device(int family)
{
    static int current = 0;
    if (family == current)
        return;
    DEV_TEST_DEVICE_BUILDER d;
    d.create_basic_info(static_cast<DEV_FAMILY_ENUM>(family), DEV_DEVICE_HULM6, DEV_PART_GENERIC);
    dmgr_test_set_current_device(d.build());
    current = family;
}

// The family a family line names, or 0 when the line names none of s_families.
int named_family(const std::vector<std::string>& line)
{
    if (line.size() != 2 || line[0] != "\x02")
        return 0;
    for (int family : s_families)
        if (line[1] == std::to_string(family))
            return family;
    return 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    set_device(14);
    std::unique_ptr<TIS_UTIL> util(s_classes[data[0] % s_classes.size()]());

    std::vector<std::vector<std::string>> lines(1);
    std::string word;
    for (std::size_t i = 1; i <= size; ++i)
    {
        const char c = i < size ? static_cast<char>(data[i]) : '\n';
        if (c == ' ' || c == '\n')
        {
            lines.back().push_back(word);
            word.clear();
            if (c == '\n')
                lines.emplace_back();
        }
        else
            word.push_back(c);
    }

    const TIS_EXPORT_UTIL numbers;
    for (std::vector<std::string>& line : lines)
    {
        if (!line.empty() && line[0] == "\x02")
        {
            if (const int family = named_family(line))
                set_device(family);
            continue;
        }
        std::vector<std::string*> words;
        for (std::string& w : line)
        {
            words.push_back(w == "\x01" ? nullptr : &w);
            int value = 0;
            tis_read_decimal_word(w.c_str(), &value);
            numbers.my_atoi(w.c_str());
        }
        DTM_TCL_REPORT report;
        util->push_string_set(&report, &words, fixture_root());
    }
    std::ostringstream dump;
    util->dump_util(dump);
    return 0;
}
