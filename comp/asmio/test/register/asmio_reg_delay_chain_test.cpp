#include "../../register/asmio_reg_clock_delay.h"
#include "asmio_reg_test_fixture.h"

using namespace asmio_reg_test;

namespace
{

// A pad atom of I/O 0 with the unsigned values given, under a group of `type` and `index`.
template <typename SETTING>
REG_WRITES delay_run_pad(int family, std::initializer_list<int> usages,
                         std::initializer_list<std::pair<int, unsigned>> values, int type, int index = 0,
                         bool neg_pin = false)
{
    REG_COMPILE f;
    CDB_ATOM_NODE* pad = f.pad();
    f.build(family, family);
    f.io(0, usages, pad);
    for (const auto& [item, value] : values)
        NB::set_uint_setting(pad, item, value);
    NB::set_bool_setting(pad, 20, neg_pin);
    const ASMDB_ARCH_GROUP_BASE group = reg_group(type, index);
    SETTING setting(&group);
    return f.run(setting, {pad});
}

}  // namespace

TEST(AsmioRegDelayChain, PadValues)
{
    EXPECT_EQ(delay_run_pad<ASMIO_MIO_SET_T2_DELAY_CHAIN>(14, {2}, {{145, 3}}, 1), (REG_WRITES{{0, 3}}));
    EXPECT_EQ(delay_run_pad<ASMIO_MIO_SET_T8_DELAY_FOR_NEG_CLK>(14, {2}, {{151, 5}}, 1), (REG_WRITES{{0, 5}}));
    EXPECT_FATAL_INTERNAL_ERROR(delay_run_pad<ASMIO_MIO_SET_T3_DELAY1_CHAIN>(14, {2}, {{146, 1}}, 1),
                                "Illegal T3 delay setting", "ASMIO");
}

// A T4 delay of 0 writes nothing even without an output register; 2 on an input-only I/O
// stops the run unless the pad is the negative pin.
TEST(AsmioRegDelayChain, T4DelayNeedsOutputRegisterOrNegativePin)
{
    EXPECT_EQ(delay_run_pad<ASMIO_MIO_SET_T4_DELAY_CHAIN>(14, {1}, {{148, 0}}, 1), REG_WRITES{});
    EXPECT_EQ(delay_run_pad<ASMIO_MIO_SET_T4_DELAY_CHAIN>(14, {1}, {{148, 2}}, 1, 0, true), (REG_WRITES{{0, 2}}));
    EXPECT_EQ(delay_run_pad<ASMIO_MIO_SET_T4_DELAY_CHAIN>(14, {8}, {{148, 2}}, 1), (REG_WRITES{{0, 2}}));
    EXPECT_FATAL_INTERNAL_ERROR(
        delay_run_pad<ASMIO_MIO_SET_T4_DELAY_CHAIN>(14, {1}, {{148, 2}}, 1),
        "(mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_DDIO_OUT)) || "
        "(mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OUTPUT_PHASE_ALIGN_OUT)) || "
        "(mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OUTPUT_PHASE_ALIGN_OUT_LO)) || "
        "(mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OUTPUT_PHASE_ALIGN_OUT_HI)) || "
        "(mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OUTPUT_PHASE_ALIGN_OE)) || is_neg_pin",
        "ASMIO");
}

// The data-in delay id by the group's index, registered or not.
TEST(AsmioRegDelayChain, DataInDelayByIndex)
{
    const std::initializer_list<std::pair<int, unsigned>> values = {{12, 1}, {13, 2}, {294, 3}, {296, 4}};
    EXPECT_EQ(delay_run_pad<ASMIO_MIO_SET_IO_DATAIN_DELAY>(14, {1}, values, 1, 0), (REG_WRITES{{0, 1}}));
    EXPECT_EQ(delay_run_pad<ASMIO_MIO_SET_IO_DATAIN_DELAY>(14, {1}, values, 1, 1), (REG_WRITES{{0, 2}}));
    EXPECT_EQ(delay_run_pad<ASMIO_MIO_SET_IO_DATAIN_DELAY>(14, {5}, values, 1, 0), (REG_WRITES{{0, 3}}));
    EXPECT_EQ(delay_run_pad<ASMIO_MIO_SET_IO_DATAIN_DELAY>(14, {9}, values, 1, 1), (REG_WRITES{{0, 4}}));
    EXPECT_FATAL_INTERNAL_ERROR(delay_run_pad<ASMIO_MIO_SET_IO_DATAIN_DELAY>(14, {1}, values, 1, 2),
                                "Invalid I/O index", "ASMIO");
}

TEST(AsmioRegDelayChain, TcoDelayNeedsRegisterAboveOne)
{
    EXPECT_EQ(delay_run_pad<ASMIO_MIO_TCO_DELAY_SELECT>(14, {1}, {{14, 1}}, 1), (REG_WRITES{{0, 1}}));
    EXPECT_EQ(delay_run_pad<ASMIO_MIO_TCO_DELAY_SELECT>(14, {4}, {{14, 3}}, 1), (REG_WRITES{{0, 3}}));
    EXPECT_FATAL_INTERNAL_ERROR(delay_run_pad<ASMIO_MIO_TCO_DELAY_SELECT>(14, {1}, {{14, 2}}, 1), "reg_exists",
                                "ASMIO");
}

TEST(AsmioRegDelayChain, PadToInputRegisterDelayBound)
{
    EXPECT_EQ(delay_run_pad<ASMIO_MIO_SET_PAD_TO_INPUT_REG_DELAY>(14, {5}, {{15, 7}}, 1), (REG_WRITES{{0, 7}}));
    EXPECT_EQ(delay_run_pad<ASMIO_MIO_SET_PAD_TO_INPUT_REG_DELAY>(14, {1}, {{15, 7}}, 1), REG_WRITES{});
    EXPECT_FATAL_INTERNAL_ERROR(delay_run_pad<ASMIO_MIO_SET_PAD_TO_INPUT_REG_DELAY>(14, {5}, {{15, 8}}, 1),
                                "delay_value < m_max_delay_value", "ASMIO");
    EXPECT_FATAL_INTERNAL_ERROR(delay_run_pad<ASMIO_MIO_SET_PAD_TO_INPUT_REG_DELAY>(45, {5}, {{15, 1}}, 1),
                                "Unsupported Family", "ASMIO");
}

// The output-enable delay is bounded per family: 2 steps on 14 and 47, 7 on 45.
TEST(AsmioRegDelayChain, OutputEnableDelayPerFamily)
{
    EXPECT_EQ(delay_run_pad<ASMIO_MIO_OE_DELAY_SELECT>(45, {6}, {{16, 6}}, 1), (REG_WRITES{{0, 6}}));
    EXPECT_FATAL_INTERNAL_ERROR(delay_run_pad<ASMIO_MIO_OE_DELAY_SELECT>(45, {6}, {{16, 7}}, 1),
                                "tcoe_delay < m_max_tcoe_delay", "ASMIO");
    EXPECT_EQ(delay_run_pad<ASMIO_MIO_OE_DELAY_SELECT>(47, {6}, {{16, 1}}, 1), (REG_WRITES{{0, 1}}));
    EXPECT_FATAL_INTERNAL_ERROR(delay_run_pad<ASMIO_MIO_OE_DELAY_SELECT>(14, {6}, {{16, 2}}, 1),
                                "tcoe_delay < m_max_tcoe_delay", "ASMIO");
    EXPECT_FATAL_INTERNAL_ERROR(delay_run_pad<ASMIO_MIO_OE_DELAY_SELECT>(14, {2}, {{16, 1}}, 1), "reg_exists",
                                "ASMIO");
    EXPECT_EQ(delay_run_pad<ASMIO_MIO_OE_DELAY_SELECT>(14, {2}, {{16, 0}}, 1), (REG_WRITES{{0, 0}}));
    EXPECT_FATAL_INTERNAL_ERROR(delay_run_pad<ASMIO_MIO_OE_DELAY_SELECT>(51, {6}, {{16, 0}}, 1),
                                "Unsupported Family", "ASMIO");
}

TEST(AsmioRegDelayChain, StaticDelayIds)
{
    EXPECT_EQ(delay_run_pad<ASMIO_MIO_STATIC_DELAY_SETTING>(51, {2}, {{299, 4}, {153, 9}}, 215), (REG_WRITES{{0, 4}}));
    EXPECT_EQ(delay_run_pad<ASMIO_MIO_STATIC_DELAY_SETTING>(51, {2}, {{153, 9}}, 215), (REG_WRITES{{0, 9}}));
    EXPECT_EQ(delay_run_pad<ASMIO_MIO_STATIC_DELAY_SETTING>(51, {2}, {{144, 2}}, 201), (REG_WRITES{{0, 2}}));
    EXPECT_EQ(delay_run_pad<ASMIO_MIO_STATIC_DELAY_SETTING>(51, {2}, {{150, 6}}, 2636), (REG_WRITES{{0, 6}}));
    EXPECT_FATAL_INTERNAL_ERROR(delay_run_pad<ASMIO_MIO_STATIC_DELAY_SETTING>(51, {2}, {{144, 2}}, 205),
                                "unknown arch_type for MIO_STATIC_DELAY_CHAIN archgroup", "ASMIO");
    EXPECT_FATAL_INTERNAL_ERROR(delay_run_pad<ASMIO_MIO_STATIC_DELAY_SETTING>(51, {2}, {}, 216),
                                "Illegal io pad atom", "ASMIO");
}

// The deskew value is sliced: the low two bits for the first type of a pair, the next four for
// the second; the four types without a value write 0.
TEST(AsmioRegDelayChain, DeskewSlicing)
{
    struct CASE
    {
        int type;
        int expected;  // -1: fatal
    };
    const CASE cases[] = {{2631, 1}, {2632, 7}, {2639, 1}, {2640, 7}, {2633, 0}, {2642, 0}, {2635, -1}};
    for (const CASE& c : cases)
    {
        if (c.expected == -1)
        {
            EXPECT_FATAL_INTERNAL_ERROR(
                delay_run_pad<ASMIO_MIO_STATIC_DESKEW_DELAY_SETTING>(51, {2}, {{144, 29}, {152, 29}}, c.type),
                "Unlnown delay chain arch group detected.", "ASMIO");
            continue;
        }
        EXPECT_EQ(delay_run_pad<ASMIO_MIO_STATIC_DESKEW_DELAY_SETTING>(51, {2}, {{144, 29}, {152, 29}}, c.type),
                  (REG_WRITES{{0, c.expected}}))
            << c.type;
    }
    EXPECT_EQ(delay_run_pad<ASMIO_MIO_STATIC_TRF_DELAY_SETTING>(51, {2}, {}, 2629), (REG_WRITES{{0, 3}}));
    EXPECT_EQ(delay_run_pad<ASMIO_MIO_STATIC_TRF_DELAY_SETTING>(51, {2}, {}, 2630), (REG_WRITES{{0, 0}}));
    EXPECT_FATAL_INTERNAL_ERROR(delay_run_pad<ASMIO_MIO_STATIC_TRF_DELAY_SETTING>(51, {2}, {}, 2631),
                                "Unsupported delay chain arch group detected", "ASMIO");
}

// The core data line multiplexer's value for every group type and code 0 to 16.
TEST(AsmioRegDelayChain, CdatainValueTable)
{
    struct CASE
    {
        int type;
        int values[17];  // -1: fatal
        const char* unknown;
    };
    const CASE cases[] = {
        {240, {17, 18, 18, 19, 19, 20, 17, 17, -1, -1, 20, 20, -1, -1, -1, -1, -1},
         "unknown setting for CDATA0IN mux on input register"},
        {241, {21, 22, 22, 23, -1, 5, -1, -1, 21, 21, -1, -1, 23, 23, -1, -1, -1},
         "unknown setting for CDATA1IN mux on input register"},
        {242, {-1, -1, 2, 3, -1, 5, -1, -1, -1, -1, 24, 24, 25, 25, 14, 15, 16},
         "unknown setting for CDATA2IN mux on input register"},
        {243, {-1, 1, 2, 3, -1, 5, -1, -1, -1, -1, 24, 24, 25, 25, -1, 15, 16},
         "unknown setting for CDATA3IN mux on input register"},
        {244, {0, 0, 1, 0, 1, 1, 1, 1, -1, -1, 0, 0, -1, -1, -1, -1, -1},
         "unknown setting for CDATA0IN mux on input register"},
        {245, {0, 0, 1, 0, -1, 0, -1, -1, 1, 1, -1, -1, 1, 1, -1, -1, -1},
         "unknown setting for CDATA1IN mux on input register"},
    };
    for (const CASE& c : cases)
        for (int code = 0; code < 17; ++code)
        {
            if (c.values[code] == -1)
                EXPECT_FATAL_INTERNAL_ERROR(asmio_cdatain_value(c.type, code), c.unknown, "ASMIO");
            else
                EXPECT_EQ(asmio_cdatain_value(c.type, code), c.values[code]) << c.type << " " << code;
        }
    EXPECT_FATAL_INTERNAL_ERROR(asmio_cdatain_value(246, 0), "unknown arch type on cdatain mux of input register",
                                "ASMIO");
}

TEST(AsmioRegDelayChain, InputModeConstructors)
{
    REG_COMPILE f;
    f.build(54, 14);
    const ASMDB_ARCH_GROUP_BASE unsupported = reg_group(237);
    EXPECT_FATAL_INTERNAL_ERROR(ASMIO_MIO_SELECT_INPUT_REGISTER_MODE{&unsupported}, "Unsupported archgroup", "ASMIO");
    EXPECT_FATAL_INTERNAL_ERROR(ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER_MODE{&unsupported}, "Unhandled arch type",
                                "ASMIO");
    f.c.set_families(51, 14);
    const ASMDB_ARCH_GROUP_BASE group = reg_group(238);
    EXPECT_FATAL_INTERNAL_ERROR(ASMIO_MIO_SELECT_INPUT_REGISTER_MODE{&group}, "Unsupported Family", "ASMIO");
    EXPECT_FATAL_INTERNAL_ERROR(ASMIO_MIO_T10_OUTPUT_SETTINGS_SHARED_WITH_OE_SETTINGS{&group}, "Unsupported Family",
                                "ASMIO");
}

// Dynamic control of a delay chain on family 14's T1 and T9 chains: with the pair of the
// chain present, all six control literals must come from the expected configuration output.
TEST(AsmioRegDelayChain, W5DynamicControlOfChainPairs)
{
    struct CASE
    {
        int type;
        int phys;   // 448 T1, 452 T9 out, 453 T9 oe
        int usage;  // of the chain
        int pair;   // the B partner in the mask (-1: none)
        int source;
        int last_source;  // of literal 5
        REG_WRITES expected;
        const char* fatal;
    };
    const CASE cases[] = {
        {2646, 448, 46, 82, 528, 528, {{0, 1}}, nullptr},
        {2646, 448, 46, 82, 528, 529, {}, "port_type == dynamic_src_type"},
        {2646, 448, 46, -1, 528, 528, {}, "Found only one T1 delay chain in the input path of IO register."},
        {2647, 452, 47, 83, 529, 529, {{0, 1}}, nullptr},
        {2647, 453, 48, 84, 529, 529, {{0, 1}}, nullptr},
        {2647, 453, 48, 84, 530, 530, {}, "port_type == dynamic_src_type"},
        {2647, 452, 47, -1, 529, 529, {}, nullptr},
        {2647, 453, 48, -1, 529, 529, {}, nullptr},
        {2647, 448, 46, 82, 528, 528, {}, nullptr},
        {2643, 448, 46, 82, 528, 528, {}, nullptr},
        {2644, 448, 46, 82, 528, 528, {}, "Unsupported Dynamic Delay Chain in IO register detected."},
    };
    for (const CASE& c : cases)
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* chain = f.atom(CDB_ATOM_KIND_DELAY_CHAIN, EL_DELAY_CHAIN, c.phys);
        CDB_ATOM_NODE* config = f.c.netlist.add_atom(static_cast<CDB_ATOM_TYPE>(898));
        NB::add_kind(config, CDB_ATOM_KIND_IO_CONFIG);
        f.build(14, 14);
        ASSERT_EQ(static_cast<int>(asmio_reg::usage_of(chain)), c.usage);
        f.io(0, {c.usage});
        if (c.pair != -1)
            f.io(0, {c.pair});
        for (int literal = 0; literal < 6; ++literal)
        {
            const int type = literal == 5 ? c.last_source : c.source;
            CDB_ATOM_OTERM* out = NB::add_oterm(config, reg_out(type), literal);
            NB::set_usage(out, reg_out(type));
            NB::connect(out, NB::add_iterm(chain, reg_in(271), literal));
        }
        const ASMDB_ARCH_GROUP_BASE group = reg_group(c.type);
        ASMIO_MIO_W5_DELAY_CHAIN_DYNAMIC_CONTROL setting(&group);
        if (c.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR(f.run(setting, {chain}), c.fatal, "ASMIO");
        else
            EXPECT_EQ(f.run(setting, {chain}), c.expected) << c.type << " " << c.phys << " " << c.pair;
    }
}

// Power saving of a delay chain: 0 is written for a type when the I/O has the chains it names;
// a type outside the list is reported and writes nothing.
TEST(AsmioRegDelayChain, W5PowerSavingByType)
{
    // The masks: T1 pair, T9 OE pair, T9 out pair, T8A, T8B, T1 alone.
    const std::vector<std::vector<int>> masks = {{46, 82}, {48, 84}, {47, 83}, {51}, {52}, {46}};
    struct CASE
    {
        int type;
        std::vector<bool> writes;  // per mask
    };
    const CASE cases[] = {
        {2589, {false, false, false, false, false, false}}, {2620, {false, false, false, false, false, false}},
        {2592, {false, true, false, false, false, false}},  {2593, {false, true, false, false, false, false}},
        {2606, {true, false, false, false, false, false}},  {2607, {true, false, false, false, false, false}},
        {2610, {false, false, false, false, true, false}},  {2611, {false, false, false, true, false, false}},
        {2621, {false, false, true, false, false, false}},  {2622, {false, false, true, false, false, false}},
    };
    for (const CASE& c : cases)
        for (std::size_t m = 0; m < masks.size(); ++m)
        {
            REG_COMPILE f;
            CDB_ATOM_NODE* chain = f.atom(CDB_ATOM_KIND_DELAY_CHAIN, EL_DELAY_CHAIN, 448);
            CDB_ATOM_NODE* pad = f.pad();
            f.build(14, 14);
            for (int usage : masks[m])
                f.io(0, {usage});
            const ASMDB_ARCH_GROUP_BASE group = reg_group(c.type);
            ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING setting(&group);
            EXPECT_EQ(f.run(setting, {pad}), REG_WRITES{});
            EXPECT_EQ(f.run(setting, {chain}), c.writes[m] ? (REG_WRITES{{0, 0}}) : REG_WRITES{})
                << c.type << " mask " << m;
        }
    REG_COMPILE f;
    CDB_ATOM_NODE* chain = f.atom(CDB_ATOM_KIND_DELAY_CHAIN, EL_DELAY_CHAIN, 448);
    f.build(14, 14);
    f.io(0, {46, 82});
    const ASMDB_ARCH_GROUP_BASE group = reg_group(2612);
    ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING setting(&group);
    EXPECT_EQ(f.run(setting, {chain}), REG_WRITES{});
    EXPECT_EQ(REG_COMPILE::reports(),
              (std::vector<std::string>{"Unsupported Power Saving attribute in IO register detected."}));
}

// Whether the T10 output delay shares the OE delay's settings: by the control source of port
// 271 (530 shares, 929 does not), the fine control's source of port 929, and on families that
// check them, equal fine settings of the pad.
TEST(AsmioRegDelayChain, T10SharingWithOutputEnable)
{
    struct CASE
    {
        int family;
        int source;       // of port 271
        int fine;         // value 440: -1 absent
        int fine_source;  // of port 929
        unsigned pad_301;
        unsigned pad_303;
        REG_WRITES expected;
        const char* fatal;
    };
    const CASE cases[] = {
        {55, 530, 0, 0, 1, 2, {{0, 1}}, nullptr},
        {55, 929, 0, 0, 1, 2, {{0, 0}}, nullptr},
        {55, 528, 0, 0, 1, 1, {}, "unknown control source for T10 output delay chain"},
        {55, 530, -1, 0, 1, 1, {}, "Illegal DELAY_CHAIN atom found"},
        {55, 530, 1, 925, 1, 2, {{0, 1}}, nullptr},
        {55, 929, 1, 925, 1, 1, {}, "share_with_oe"},
        {55, 929, 1, 927, 1, 1, {{0, 0}}, nullptr},
        {55, 530, 1, 927, 1, 1, {}, "!share_with_oe"},
        {55, 530, 1, 926, 1, 1, {}, "unknown control source for T10 output delay chain"},
        {54, 530, 0, 0, 2, 2, {{0, 1}}, nullptr},
        {54, 530, 0, 0, 1, 2, {}, "T10 output fine setting must match T10 output enable fine setting in this case"},
        {54, 929, 0, 0, 1, 2, {{0, 0}}, nullptr},
    };
    for (const CASE& c : cases)
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* chain = f.atom(CDB_ATOM_KIND_DELAY_CHAIN, EL_DELAY_CHAIN, 456);
        CDB_ATOM_NODE* pad = f.pad();
        CDB_ATOM_NODE* config = f.c.netlist.add_atom(static_cast<CDB_ATOM_TYPE>(898));
        NB::add_kind(config, CDB_ATOM_KIND_IO_CONFIG);
        f.build(c.family, c.family);
        f.io(0, {49}, pad);
        NB::set_uint_setting(pad, 301, c.pad_301);
        NB::set_uint_setting(pad, 303, c.pad_303);
        if (c.fine != -1)
            NB::set_bool_setting(chain, 440, c.fine != 0);
        CDB_ATOM_OTERM* out = NB::add_oterm(config, reg_out(c.source), 0);
        NB::set_usage(out, reg_out(c.source));
        NB::connect(out, NB::add_iterm(chain, reg_in(271), 0));
        if (c.fine_source != 0)
        {
            CDB_ATOM_OTERM* fine_out = NB::add_oterm(config, reg_out(c.fine_source), 1);
            NB::set_usage(fine_out, reg_out(c.fine_source));
            NB::connect(fine_out, NB::add_iterm(chain, reg_in(929), 0));
        }
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
        ASMIO_MIO_T10_OUTPUT_SETTINGS_SHARED_WITH_OE_SETTINGS setting(&group);
        if (c.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR(f.run(setting, {chain}), c.fatal, "ASMIO");
        else
            EXPECT_EQ(f.run(setting, {chain}), c.expected) << c.family << " " << c.source << " " << c.fine;
    }
}
