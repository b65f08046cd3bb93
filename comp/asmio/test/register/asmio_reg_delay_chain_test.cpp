/*
 * Checks register-setting classes for I/O delays by the writes they produce for small hand-built
 * compiles. A test creates the atoms to be examined in a REG_COMPILE, builds it for a pair of
 * families, records usages for I/O 0 and then puts values or connections on the atoms. A setting
 * constructed from an architecture group is run over chosen atoms, and the REG_WRITES that come
 * back are compared with the expected list, where an empty list means that nothing was written.
 * Refused input is checked by the text of the fatal error instead. Two helpers cover settings that
 * depend on pad values and on routing, while the delay chain tests wire up their own control
 * sources.
 */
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
    // The compile lives only for this call, so every use of the helper starts from a fresh netlist
    // and I/O, and no value can leak from one expectation into the next.
    REG_COMPILE f;
    CDB_ATOM_NODE* pad = f.pad();
    f.build(family, family);
    f.io(0, usages, pad);
    // Only the listed items are set. An item left out stays absent, which is not the same as zero:
    // an empty list makes the static delay of type 216 stop with "Illegal io pad atom".
    for (const auto& [item, value] : values)
        NB::set_uint_setting(pad, item, value);
    // Boolean 20 is set in every run, so a pad that is not the negative pin carries an explicit
    // false rather than no value.
    NB::set_bool_setting(pad, 20, neg_pin);
    // The setting's constructor takes a pointer to the group, so the group is a named local
    // declared before the setting and outlives it.
    const ASMDB_ARCH_GROUP_BASE group = reg_group(type, index);
    SETTING setting(&group);
    return f.run(setting, {pad});
}

// A delay chain of family 51, told apart by its design name, on the path of `path` (852
// input, 851 output, 850 output enable).
CDB_ATOM_NODE* delay_test_named_chain(REG_COMPILE& f, const char* name, int path)
{
    // Every chain made here gets the same element and the same 1, which leaves the name and the
    // path as the only differences between two chains.
    CDB_ATOM_NODE* chain = f.c.atom(CDB_ATOM_KIND_DELAY_CHAIN, static_cast<DEV_ELEMENT_ENUM>(EL_DELAY_CHAIN), 1, name);
    // The path is set before the caller builds the compile. It separates chains of equal name:
    // "delay_chain_t9_b" has usage 83 on path 851 and usage 84 on path 850.
    f.c.on_path(chain, path);
    return chain;
}

// Picks the atom that dual_func_run builds. The enumeration is unscoped, so a failing case can
// stream it as a plain number.
enum DUAL_FUNC_ATOM
{
    DUAL_IN_FF,
    DUAL_DDIO_IN,
    DUAL_IBUF,
};

// The dual-function delay of an atom of `kind` at I/O 0 (with `usages` and a pad carrying
// values 12 = 5 and 13 = 6) under a group of index `index`, whose output `port` reaches, in
// the routing, elements of the (type, line index) pairs in order.
REG_WRITES dual_func_run(DUAL_FUNC_ATOM kind, const std::vector<int>& usages, int index, int port,
                         const std::vector<std::pair<int, int>>& fanouts, bool pad_values = true)
{
    REG_COMPILE f;
    // Any kind other than the first two falls through to the input buffer.
    CDB_ATOM_NODE* a = kind == DUAL_IN_FF     ? f.ff(REG_IN_FF)
                       : kind == DUAL_DDIO_IN ? f.atom(CDB_ATOM_KIND_DDIO_IN, EL_MP_DDIO_IN)
                                              : f.ibuf();
    CDB_ATOM_NODE* pad = f.pad();
    f.build(45, 14);
    // Each usage is recorded by its own call with the same pad, so {3, 5} puts both usages on I/O
    // 0.
    for (int usage : usages)
        f.io(0, {usage}, pad);
    // Without these two values an input buffer that reaches its line has no delay to write, which
    // is how the "Illegal delay value" case is reached.
    if (pad_values)
    {
        NB::set_uint_setting(pad, 12, 5);
        NB::set_uint_setting(pad, 13, 6);
    }
    // This is the netlist side of the output: the port drives an input of a newly added atom. The
    // routing side is built separately below, starting from the same atom and port.
    NB::connect(NB::add_oterm(a, reg_out(port)),
                NB::add_iterm(f.c.netlist.add_atom(static_cast<CDB_ATOM_TYPE>(898)), reg_in(1)));
    // The counter is raised for every node added, so the output's node and all fan-out nodes have
    // distinct ids.
    unsigned gid = 61000;
    CDB_RE_OBJECT* out = f.rb.add_output(f.rb.add_node(gid++, static_cast<CDB_RE_TYPE>(14), a), reg_out(port), 0);
    // The nodes are connected in list order, so a case can put a passed-over or a refused type in
    // front of the one that would match.
    for (const auto& [type, line] : fanouts)
    {
        CDB_RE_NODE* node = f.rb.add_node(gid++, static_cast<CDB_RE_TYPE>(type));
        f.rb.set_index(node, line);
        f.rb.connect(out, node, reg_in(1));
    }
    // The group type is 1 for all runs; only the index varies, and it selects which of the two
    // delays is being set.
    const ASMDB_ARCH_GROUP_BASE group = reg_group(1, index);
    ASMIO_MIO_SET_PAD_TO_CORE_DUAL_FUNC_DELAY setting(&group);
    return f.run(setting, {a});
}

}  // namespace

// The pad value is written unchanged: 145 = 3 gives 3 for T2, and 151 = 5 gives 5 for T8. T3
// differs, since a value of 1 in item 146 is refused with a fatal error instead of being written.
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
    // The last two arguments are the group index 0 and the negative pin flag. With the flag true,
    // the same usage and value that are fatal below give a write of 2.
    EXPECT_EQ(delay_run_pad<ASMIO_MIO_SET_T4_DELAY_CHAIN>(14, {1}, {{148, 2}}, 1, 0, true), (REG_WRITES{{0, 2}}));
    EXPECT_EQ(delay_run_pad<ASMIO_MIO_SET_T4_DELAY_CHAIN>(14, {8}, {{148, 2}}, 1), (REG_WRITES{{0, 2}}));
    // The expected text is the whole condition of the assertion, so renaming or reordering a term
    // in the class means changing it here too.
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
    // The four items hold different numbers, so the written value tells which item was read. Usage
    // 1 reads 12 or 13 for index 0 or 1, giving 1 or 2. With usage 5 index 0 moves to 294 and
    // gives 3, and with usage 9 index 1 moves to 296 and gives 4. Index 2 is refused. The list can
    // be a local because its backing array lives as long as the named list.
    const std::initializer_list<std::pair<int, unsigned>> values = {{12, 1}, {13, 2}, {294, 3}, {296, 4}};
    EXPECT_EQ(delay_run_pad<ASMIO_MIO_SET_IO_DATAIN_DELAY>(14, {1}, values, 1, 0), (REG_WRITES{{0, 1}}));
    EXPECT_EQ(delay_run_pad<ASMIO_MIO_SET_IO_DATAIN_DELAY>(14, {1}, values, 1, 1), (REG_WRITES{{0, 2}}));
    EXPECT_EQ(delay_run_pad<ASMIO_MIO_SET_IO_DATAIN_DELAY>(14, {5}, values, 1, 0), (REG_WRITES{{0, 3}}));
    EXPECT_EQ(delay_run_pad<ASMIO_MIO_SET_IO_DATAIN_DELAY>(14, {9}, values, 1, 1), (REG_WRITES{{0, 4}}));
    EXPECT_FATAL_INTERNAL_ERROR(delay_run_pad<ASMIO_MIO_SET_IO_DATAIN_DELAY>(14, {1}, values, 1, 2),
                                "Invalid I/O index", "ASMIO");
}

// The limit without a register lies between 1 and 2: usage 1 alone still writes 1 but stops on 2,
// while usage 4 lets 3 through.
TEST(AsmioRegDelayChain, TcoDelayNeedsRegisterAboveOne)
{
    EXPECT_EQ(delay_run_pad<ASMIO_MIO_TCO_DELAY_SELECT>(14, {1}, {{14, 1}}, 1), (REG_WRITES{{0, 1}}));
    EXPECT_EQ(delay_run_pad<ASMIO_MIO_TCO_DELAY_SELECT>(14, {4}, {{14, 3}}, 1), (REG_WRITES{{0, 3}}));
    EXPECT_FATAL_INTERNAL_ERROR(delay_run_pad<ASMIO_MIO_TCO_DELAY_SELECT>(14, {1}, {{14, 2}}, 1), "reg_exists",
                                "ASMIO");
}

// The bound is exclusive, so 7 is written and 8 is fatal. An I/O without the input register writes
// nothing even for the valid value 7; the absence of a register is not an error here, unlike for
// the Tco and output-enable delays. Family 45 is refused although 1 is within the bound.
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
    // The limits are exclusive: family 45 accepts 6 and stops on 7, family 14 stops on 2.
    EXPECT_EQ(delay_run_pad<ASMIO_MIO_OE_DELAY_SELECT>(45, {6}, {{16, 6}}, 1), (REG_WRITES{{0, 6}}));
    EXPECT_FATAL_INTERNAL_ERROR(delay_run_pad<ASMIO_MIO_OE_DELAY_SELECT>(45, {6}, {{16, 7}}, 1),
                                "tcoe_delay < m_max_tcoe_delay", "ASMIO");
    EXPECT_EQ(delay_run_pad<ASMIO_MIO_OE_DELAY_SELECT>(47, {6}, {{16, 1}}, 1), (REG_WRITES{{0, 1}}));
    EXPECT_FATAL_INTERNAL_ERROR(delay_run_pad<ASMIO_MIO_OE_DELAY_SELECT>(14, {6}, {{16, 2}}, 1),
                                "tcoe_delay < m_max_tcoe_delay", "ASMIO");
    // Without an output-enable register a nonzero delay stops the run, while the zero delay below
    // is still written as 0. The T4 delay behaves differently, as its zero gives no write.
    EXPECT_FATAL_INTERNAL_ERROR(delay_run_pad<ASMIO_MIO_OE_DELAY_SELECT>(14, {2}, {{16, 1}}, 1), "reg_exists",
                                "ASMIO");
    EXPECT_EQ(delay_run_pad<ASMIO_MIO_OE_DELAY_SELECT>(14, {2}, {{16, 0}}, 1), (REG_WRITES{{0, 0}}));
    // The family is refused even for a delay of 0 with the register present, so the zero value is
    // no way round the family check.
    EXPECT_FATAL_INTERNAL_ERROR(delay_run_pad<ASMIO_MIO_OE_DELAY_SELECT>(51, {6}, {{16, 0}}, 1),
                                "Unsupported Family", "ASMIO");
}

// The value id of a static delay chain by group type: a pad carrying every id (each holding
// its own number) shows which one is read; 215 falls back to 153 without 299.
TEST(AsmioRegDelayChain, StaticDelayIds)
{
    const std::initializer_list<std::pair<int, unsigned>> every_id = {
        {144, 144}, {150, 150}, {151, 151}, {152, 152}, {153, 153}, {299, 299},
        {300, 300}, {301, 301}, {303, 303}, {305, 305}, {306, 306}};
    // Each pair is a group type and the pad item it must read. Several types share an item: 211
    // and 2617 both read 153, and 215 and 2588 both read 299. For type 204 the pad's item 300
    // holds 300, so the expected write is 300.
    const std::pair<int, int> cases[] = {{201, 144},  {204, 300},  {211, 153},  {2617, 153}, {212, 301},
                                         {215, 299},  {216, 303},  {219, 152},  {220, 305},  {226, 306},
                                         {2588, 299}, {2635, 151}, {2636, 150}};
    for (const auto& [type, id] : cases)
        EXPECT_EQ(delay_run_pad<ASMIO_MIO_STATIC_DELAY_SETTING>(51, {2}, every_id, type), (REG_WRITES{{0, id}}))
            << type;
    // Only 153 is present here, so type 215 writes its 9. In the table above both items are
    // present and the same type gives 299, which shows that 299 takes precedence.
    EXPECT_EQ(delay_run_pad<ASMIO_MIO_STATIC_DELAY_SETTING>(51, {2}, {{153, 9}}, 215), (REG_WRITES{{0, 9}}));
    // The pad carries every id in the list, so this stop comes from the group type and not from an
    // absent value.
    EXPECT_FATAL_INTERNAL_ERROR(delay_run_pad<ASMIO_MIO_STATIC_DELAY_SETTING>(51, {2}, every_id, 205),
                                "unknown arch_type for MIO_STATIC_DELAY_CHAIN archgroup", "ASMIO");
    // Type 216 reads item 303 and has nothing to fall back on here, so an empty pad is fatal
    // instead of giving a write of 0.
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
    // The pad value 29 is 11101 in binary. Its low two bits are 01, so 2631 and 2639 expect 1;
    // shifted right by two it is 0111, so 2632 and 2640 expect 7. Type 2635 is refused by this
    // class although the static delay setting accepts it.
    const CASE cases[] = {{2631, 1}, {2632, 7}, {2639, 1}, {2640, 7}, {2633, 0}, {2642, 0}, {2635, -1}};
    // Items 144 and 152 both hold 29, so the two pairs of types expect the same slices.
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
    // The pad has no values at all, so the 3 for type 2629 and the 0 for type 2630 follow from the
    // group type alone.
    EXPECT_EQ(delay_run_pad<ASMIO_MIO_STATIC_TRF_DELAY_SETTING>(51, {2}, {}, 2629), (REG_WRITES{{0, 3}}));
    EXPECT_EQ(delay_run_pad<ASMIO_MIO_STATIC_TRF_DELAY_SETTING>(51, {2}, {}, 2630), (REG_WRITES{{0, 0}}));
    EXPECT_FATAL_INTERNAL_ERROR(delay_run_pad<ASMIO_MIO_STATIC_TRF_DELAY_SETTING>(51, {2}, {}, 2631),
                                "Unsupported delay chain arch group detected", "ASMIO");
}

// The core data line multiplexer's value for every group type and code 0 to 16.
TEST(AsmioRegDelayChain, CdatainValueTable)
{
    // The position in `values` is the code passed to the function, so an entry must stay in its
    // column when the table is edited. `unknown` is the message expected wherever the entry is -1.
    struct CASE
    {
        int type;
        int values[17];  // -1: fatal
        const char* unknown;
    };
    // For type 240 code 3 expects 19, while for type 244 the same code expects 0. Types 244 and
    // 245 only ever give 0 or 1, yet they share their error texts with 240 and 241, so a message
    // alone does not identify the type.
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
    // asmio_cdatain_value is a free function of type and code, so the table is checked without
    // building a compile.
    for (const CASE& c : cases)
        for (int code = 0; code < 17; ++code)
        {
            if (c.values[code] == -1)
                EXPECT_FATAL_INTERNAL_ERROR(asmio_cdatain_value(c.type, code), c.unknown, "ASMIO");
            else
                EXPECT_EQ(asmio_cdatain_value(c.type, code), c.values[code]) << c.type << " " << code;
        }
    // A type outside the table stops with a message of its own, even for code 0, which is valid
    // for several of the known types.
    EXPECT_FATAL_INTERNAL_ERROR(asmio_cdatain_value(246, 0), "unknown arch type on cdatain mux of input register",
                                "ASMIO");
}

// The stops happen while the setting is being constructed, so no atom is needed and nothing is
// run.
TEST(AsmioRegDelayChain, InputModeConstructors)
{
    // The compile is not passed to the constructors, but it must stay alive here because its
    // families are changed below and decide the later outcomes.
    REG_COMPILE f;
    f.build(54, 14);
    const ASMDB_ARCH_GROUP_BASE unsupported = reg_group(237);
    EXPECT_FATAL_INTERNAL_ERROR(ASMIO_MIO_SELECT_INPUT_REGISTER_MODE{&unsupported}, "Unsupported archgroup", "ASMIO");
    EXPECT_FATAL_INTERNAL_ERROR(ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER_MODE{&unsupported}, "Unhandled arch type",
                                "ASMIO");
    // Only the families change; the compile is not built again. With 51 in place of 54, both
    // classes below must stop because of the family, and the group type is now 238 so that the
    // earlier unsupported type plays no part.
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
    // One chain, its usages on I/O 0 and the outputs that drive its control inputs. `fatal`
    // decides which check is made: when it is set, `expected` is not looked at.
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
    // The T1 chain of type 2646 needs source 528 on all literals, and the T9 chains of type 2647
    // need 529. An absent partner is fatal for T1 but gives no write for T9. A chain that does not
    // belong to the type is passed over, as 2647 and 2643 are on a T1 chain, whereas 2644 is
    // refused outright.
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
        // Confirms that the phys value leads to the usage in the table before the case relies on
        // it. ASSERT leaves the whole test on a mismatch, so the remaining cases are then not run.
        ASSERT_EQ(static_cast<int>(asmio_reg::usage_of(chain)), c.usage);
        f.io(0, {c.usage});
        // The partner exists only as a usage of the I/O; no second chain atom is created, so the
        // pair check rests on the recorded usages.
        if (c.pair != -1)
            f.io(0, {c.pair});
        for (int literal = 0; literal < 6; ++literal)
        {
            // Only the last literal can differ from the others. The case with 528 on literals 0 to
            // 4 and 529 on literal 5 must stop, which shows that the check reaches the final one.
            const int type = literal == 5 ? c.last_source : c.source;
            CDB_ATOM_OTERM* out = NB::add_oterm(config, reg_out(type), literal);
            NB::set_usage(out, reg_out(type));
            NB::connect(out, NB::add_iterm(chain, reg_in(271), literal));
        }
        const ASMDB_ARCH_GROUP_BASE group = reg_group(c.type);
        ASMIO_MIO_W5_DELAY_CHAIN_DYNAMIC_CONTROL setting(&group);
        // The sources are compared during the run, so the fatal error is expected from f.run and
        // not from the constructor.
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
        // Runs parallel to `masks`, so a mask added there needs a new entry in each row here.
        std::vector<bool> writes;  // per mask
    };
    // In the row of 2592 only entry 1 is true, which is the mask {48, 84}. Types 2606 and 2607 are
    // true for {46, 82} but false for {46} alone, so one half of the pair is not enough. Types
    // 2589 and 2620 write nothing for all six masks.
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
            // The same chain is used with every mask, and types such as 2592 still write for the
            // T9 pair. The outcome therefore follows the usages of the I/O, not the particular
            // chain atom handed to the run.
            CDB_ATOM_NODE* chain = f.atom(CDB_ATOM_KIND_DELAY_CHAIN, EL_DELAY_CHAIN, 448);
            CDB_ATOM_NODE* pad = f.pad();
            f.build(14, 14);
            for (int usage : masks[m])
                f.io(0, {usage});
            const ASMDB_ARCH_GROUP_BASE group = reg_group(c.type);
            ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING setting(&group);
            // The pad sits beside the same usages but is not a delay chain, so it must give no
            // write even where the chain does.
            EXPECT_EQ(f.run(setting, {pad}), REG_WRITES{});
            EXPECT_EQ(f.run(setting, {chain}), c.writes[m] ? (REG_WRITES{{0, 0}}) : REG_WRITES{})
                << c.type << " mask " << m;
        }
    // The last part uses a fresh compile with the full T1 pair, so the empty result for 2612 is
    // due to its type and not to an absent partner.
    REG_COMPILE f;
    CDB_ATOM_NODE* chain = f.atom(CDB_ATOM_KIND_DELAY_CHAIN, EL_DELAY_CHAIN, 448);
    f.build(14, 14);
    f.io(0, {46, 82});
    const ASMDB_ARCH_GROUP_BASE group = reg_group(2612);
    ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING setting(&group);
    EXPECT_EQ(f.run(setting, {chain}), REG_WRITES{});
    // Compares the complete list of reports, so a second message would fail the test as well.
    EXPECT_EQ(REG_COMPILE::reports(),
              (std::vector<std::string>{"Unsupported Power Saving attribute in IO register detected."}));
}

// Whether the T10 output delay shares the OE delay's settings: by the control source of port
// 271 (530 shares, 929 does not), the fine control's source of port 929, and on families that
// check them, equal fine settings of the pad.
TEST(AsmioRegDelayChain, T10SharingWithOutputEnable)
{
    // The number 929 appears in two roles: in `source` it is an output type driving port 271, and
    // in the description of `fine_source` it is an input port of the chain.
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
    // With value 440 true, the two sources must agree: 530 goes with 925 for sharing, and 929 goes
    // with 927 for not sharing. Crossing them fails one of the two share_with_oe assertions.
    // Family 55 accepts pad values 1 and 2 with sharing, while family 54 stops on them; without
    // sharing, family 54 accepts them too and writes 0.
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
        // At -1 the value stays absent, which is fatal, whereas 0 stores an explicit false and
        // lets the run go on.
        if (c.fine != -1)
            NB::set_bool_setting(chain, 440, c.fine != 0);
        CDB_ATOM_OTERM* out = NB::add_oterm(config, reg_out(c.source), 0);
        NB::set_usage(out, reg_out(c.source));
        NB::connect(out, NB::add_iterm(chain, reg_in(271), 0));
        // Zero leaves port 929 without a driver. The cases that do so with value 440 false still
        // succeed, so the port matters only once that value is true.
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

// The dual-function delay: a register's output reaching a line of its group's index sets 7, an
// input buffer's sets the pad's delay of that index; passed-over types are skipped, others stop.
TEST(AsmioRegDelayChain, DualFunctionDelayByRouting)
{
    // `fanouts` lists the type and line index of each routing element that the output `port`
    // reaches.
    struct CASE
    {
        DUAL_FUNC_ATOM kind;
        std::vector<int> usages;
        int index;
        int port;
        std::vector<std::pair<int, int>> fanouts;
        REG_WRITES expected;
    };
    const CASE cases[] = {
        {DUAL_IN_FF, {5}, 0, 10, {{231, 0}}, {{0, 7}}},
        {DUAL_IN_FF, {5}, 1, 10, {{215, 1}, {2043, 1}, {2221, 1}}, {{0, 7}}},
        {DUAL_IN_FF, {5}, 1, 10, {{231, 0}}, {}},
        {DUAL_DDIO_IN, {9}, 0, 509, {{231, 0}}, {{0, 7}}},
        {DUAL_DDIO_IN, {9}, 1, 510, {{2226, 0}, {231, 1}}, {{0, 7}}},
        {DUAL_DDIO_IN, {9}, 0, 510, {{231, 0}}, {}},
        {DUAL_IBUF, {3}, 0, 114, {{231, 0}}, {{0, 5}}},
        {DUAL_IBUF, {3, 5}, 1, 114, {{232, 1}, {1771, 0}, {2237, 1}, {231, 1}}, {{0, 6}}},
        {DUAL_IBUF, {3}, 1, 114, {}, {}},
        {DUAL_IBUF, {2}, 0, 114, {{231, 0}}, {}},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(dual_func_run(c.kind, c.usages, c.index, c.port, c.fanouts), c.expected)
            << c.kind << " index " << c.index << " port " << c.port;
    EXPECT_FATAL_INTERNAL_ERROR(dual_func_run(DUAL_IN_FF, {5}, 0, 10, {{1914, 0}, {231, 0}}), "Unable to handle RE.",
                                "ASMIO");
    EXPECT_FATAL_INTERNAL_ERROR(dual_func_run(DUAL_DDIO_IN, {9}, 2, 509, {{231, 2}}), "Invalid I/O index", "ASMIO");
    EXPECT_FATAL_INTERNAL_ERROR(dual_func_run(DUAL_IBUF, {3}, 2, 114, {{231, 2}}), "Invalid I/O index", "ASMIO");
    EXPECT_FATAL_INTERNAL_ERROR(dual_func_run(DUAL_IBUF, {3}, 0, 114, {{231, 0}}, false), "Illegal delay value",
                                "ASMIO");
    // Usage 46 by itself is not a state the class knows for an input buffer, and that is fatal,
    // unlike usage 2 above, which gives no write.
    EXPECT_FATAL_INTERNAL_ERROR(dual_func_run(DUAL_IBUF, {46}, 0, 114, {{231, 0}}), "Unknown I/O mask state",
                                "ASMIO");
}

// Dynamic control of the T8 and B chains, which family 51 tells apart by name: T8A and T8B
// check two control literals from their own configuration outputs, the B chains six.
TEST(AsmioRegDelayChain, W5DynamicControlOfNamedChains)
{
    // `usage` is what the chain must be recognised as, while `mask` is what the I/O is told it
    // has. They are separate so that a chain can be tried on an I/O that does not list it.
    struct CASE
    {
        int type;
        const char* name;
        int path;
        int usage;
        std::vector<int> mask;
        int source;
        int literals;  // wired
        REG_WRITES expected;
        const char* fatal;
    };
    // The B chains have other sources than their A partners: 4524 for T1 where the A chain has
    // 528, and 530 for T9 where the A chain has 529. With only the B usage recorded, T1 stops the
    // run and T9 writes nothing. A T8A chain on an I/O that lists just 52 is passed over.
    const CASE cases[] = {
        {2643, "delay_chain_t8a", 852, 51, {51}, 4523, 2, {{0, 1}}, nullptr},
        {2643, "delay_chain_t8b", 852, 52, {52}, 4525, 2, {{0, 1}}, nullptr},
        {2643, "delay_chain_t8a", 852, 51, {52}, 4523, 2, {}, nullptr},
        {2643, "delay_chain_t8b", 852, 52, {52}, 4523, 2, {}, "port_type == dynamic_src_type"},
        {2643, "delay_chain_t8a", 852, 51, {51}, 4523, 1, {}, "cdb_is_connected(iterm) && !iterm->is_vcc_or_gnd()"},
        {2646, "delay_chain_t1_b", 852, 82, {46, 82}, 4524, 6, {{0, 1}}, nullptr},
        {2646, "delay_chain_t1_b", 852, 82, {46, 82}, 528, 6, {}, "port_type == dynamic_src_type"},
        {2646, "delay_chain_t1_b", 852, 82, {82}, 4524, 6, {},
         "Found only one T1 delay chain in the input path of IO register."},
        {2647, "delay_chain_t9_b", 851, 83, {47, 83}, 530, 6, {{0, 1}}, nullptr},
        {2647, "delay_chain_t9_b", 850, 84, {48, 84}, 530, 6, {{0, 1}}, nullptr},
        {2647, "delay_chain_t9_b", 851, 83, {83}, 530, 6, {}, nullptr},
    };
    for (const CASE& c : cases)
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* chain = delay_test_named_chain(f, c.name, c.path);
        CDB_ATOM_NODE* config = f.c.netlist.add_atom(static_cast<CDB_ATOM_TYPE>(898));
        NB::add_kind(config, CDB_ATOM_KIND_IO_CONFIG);
        f.build(51, 51);
        ASSERT_EQ(static_cast<int>(asmio_reg::usage_of(chain)), c.usage) << c.name;
        for (int usage : c.mask)
            f.io(0, {usage});
        // Only the first `literals` inputs are wired. With 1 for a T8A chain the second input has
        // no connection, and the connection assertion stops the run.
        for (int literal = 0; literal < c.literals; ++literal)
        {
            CDB_ATOM_OTERM* out = NB::add_oterm(config, reg_out(c.source), literal);
            NB::set_usage(out, reg_out(c.source));
            NB::connect(out, NB::add_iterm(chain, reg_in(271), literal));
        }
        const ASMDB_ARCH_GROUP_BASE group = reg_group(c.type);
        ASMIO_MIO_W5_DELAY_CHAIN_DYNAMIC_CONTROL setting(&group);
        if (c.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR(f.run(setting, {chain}), c.fatal, "ASMIO");
        else
            EXPECT_EQ(f.run(setting, {chain}), c.expected) << c.type << " " << c.name << " " << c.path;
    }
}

// PVT compensation: with boolean 496 set, 1 is written for a T1 chain (2598) or a T9 chain
// (2627) whose pair the I/O has, the A and B chain alike.
TEST(AsmioRegDelayChain, W5PvtCompensation)
{
    // `pvt` is set on the chain only; the pad in these cases has a fixed value of its own.
    struct CASE
    {
        int type;
        const char* name;
        int path;
        std::vector<int> mask;
        int pvt;  // boolean 496: -1 absent
        REG_WRITES expected;
        const char* fatal;
    };
    // Usages 47 and 84, or 48 and 83, are halves of different pairs and give no write. The
    // unsupported type 2599 is fatal with the boolean true but writes nothing with it false, so
    // the boolean decides before the type is refused.
    const CASE cases[] = {
        {2598, "delay_chain_t1", 852, {46, 82}, 1, {{0, 1}}, nullptr},
        {2598, "delay_chain_t1_b", 852, {46, 82}, 1, {{0, 1}}, nullptr},
        {2598, "delay_chain_t1", 852, {46}, 1, {}, nullptr},
        {2598, "delay_chain_t1", 852, {46, 82}, 0, {}, nullptr},
        {2598, "delay_chain_t9", 851, {47, 83}, 1, {}, nullptr},
        {2627, "delay_chain_t9", 851, {47, 83}, 1, {{0, 1}}, nullptr},
        {2627, "delay_chain_t9_b", 851, {47, 83}, 1, {{0, 1}}, nullptr},
        {2627, "delay_chain_t9", 850, {48, 84}, 1, {{0, 1}}, nullptr},
        {2627, "delay_chain_t9_b", 850, {48, 83}, 1, {}, nullptr},
        {2627, "delay_chain_t9", 851, {47, 84}, 1, {}, nullptr},
        {2627, "delay_chain_t1", 852, {46, 82}, 1, {}, nullptr},
        {2598, "delay_chain_t1", 852, {46, 82}, -1, {}, "Not able to fetch use pvt compensation parameter."},
        {2599, "delay_chain_t1", 852, {46, 82}, 1, {}, "Unsupported arch group encountered for pvt compensation."},
        {2599, "delay_chain_t1", 852, {46, 82}, 0, {}, nullptr},
    };
    for (const CASE& c : cases)
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* chain = delay_test_named_chain(f, c.name, c.path);
        CDB_ATOM_NODE* pad = f.pad();
        f.build(51, 51);
        for (int usage : c.mask)
            f.io(0, {usage});
        if (c.pvt != -1)
            NB::set_bool_setting(chain, 496, c.pvt != 0);
        // The pad carries the boolean as well. It still writes nothing when run, and the case with
        // -1 still stops, so the pad's value does not stand in for an absent one on the chain.
        NB::set_bool_setting(pad, 496, true);
        const ASMDB_ARCH_GROUP_BASE group = reg_group(c.type);
        ASMIO_MIO_W5_PVT_DELAY_SETTING setting(&group);
        EXPECT_EQ(f.run(setting, {pad}), REG_WRITES{});
        if (c.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR(f.run(setting, {chain}), c.fatal, "ASMIO");
        else
            EXPECT_EQ(f.run(setting, {chain}), c.expected) << c.type << " " << c.name << " " << c.path;
    }
}
