/*
 * Checks how `get_io_type` turns an atom into an I/O usage from its kinds, the element and
 * implementation of its location, its mode, its design name and the paths it lies on. Each of the
 * three `classify` helpers builds a fresh compile for one case, puts a preset value into the
 * usage, runs the query and compares the result or the fatal text. The generic and
 * resynchronisation cases keep the compile's own families, while the family cases switch to base
 * family 51 or 8 after the model is built. The last test keeps one model over several queries and
 * a change of family.
 */
#include "asmio_pin_model_test_compile.h"

#include "cdb_re_test.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>

namespace
{

constexpr int UNCHANGED = -1;  // the caller's value stays as it was
// Queries start from this value, so a rule that assigns nothing can be told from one that writes a
// usage, `ASMIO_USAGE_END` included.
constexpr USAGE PRESET = PIN_MODEL::ASMIO_USAGE_BEGIN;

// One classification: the atom's kinds, its location's element and physical implementation,
// its own mode, and either the usage it gets or the fatal text.
struct GENERIC_CASE
{
    const char* what;
    // The list only refers to its elements. They live as long as the local `cases` array the row
    // is written in, so a row must not be copied somewhere that outlasts the test.
    std::initializer_list<CDB_ATOM_KIND> kinds;
    DEV_ELEMENT_ENUM element;
    int phys_impl;
    // The atom's own mode, which can differ from the location's implementation; the register rows
    // use that to set one against the other.
    int mode;
    // Kept as an int so that it can hold `UNCHANGED` as well as a usage. Rows with a fatal text
    // put a filler here that is not compared.
    int expected;
    const char* fatal;
};

// Classifies one atom under the families the compile starts with. An atom may have several kinds
// at once, which is how the table tests which rule is tried first.
void classify(const GENERIC_CASE& k)
{
    SCOPED_TRACE(k.what);
    COMPILE c;
    // The atom is created with the first kind, so the list must not be empty. The loop then adds
    // every kind, the first one a second time.
    CDB_ATOM_NODE* atom = c.atom(*k.kinds.begin(), k.element, k.phys_impl, "", k.mode);
    for (CDB_ATOM_KIND kind : k.kinds)
        CDB_TEST_NETLIST_BUILDER::add_kind(atom, kind);
    std::unique_ptr<TEST_PIN_MODEL> model = c.build(14);
    USAGE usage = PRESET;
    if (k.fatal != nullptr)
    {
        // A fatal case ends here: no usage is compared after the query has stopped.
        EXPECT_FATAL_INTERNAL_ERROR(model->get_io_type(atom, usage), k.fatal, "ASMIO");
        return;
    }
    model->get_io_type(atom, usage);
    // Turns `UNCHANGED` back into the preset. An atom without an I/O kind, for example, must leave
    // `PRESET` in place.
    EXPECT_EQ(usage, k.expected == UNCHANGED ? PRESET : k.expected);
}

}  // namespace

// The register rows show which property decides. On a plain FF element the DDIO kind is not
// consulted and nothing is assigned, though the implementation says output register. On an
// `MP_DDIO_OUT` element the usage is the output register, but only if the mode agrees: with the
// input mode the query stops on its check. Rows with a fatal text for the element or
// implementation put a kind on a location it does not belong to.
TEST(AsmioIoType, GenericRules)
{
    const GENERIC_CASE cases[] = {
        // Rule order: a register decides by rule 1 alone, even when it assigns nothing.
        {"FF and DDIO output on a plain FF", {CDB_ATOM_KIND_FF, CDB_ATOM_KIND_DDIO_OUT}, DEV_ELEMENT_FF,
         DEV_PHYS_IMPL_IO_OUT_FF, 0, UNCHANGED, nullptr},
        {"FF and DDIO output on an MP_DDIO_OUT", {CDB_ATOM_KIND_FF, CDB_ATOM_KIND_DDIO_OUT}, DEV_ELEMENT_MP_DDIO_OUT,
         DEV_PHYS_IMPL_DEFAULT, DEV_PHYS_IMPL_IO_OUT_FF, PIN_MODEL::ASMIO_OUT_FF, nullptr},
        {"input FF", {CDB_ATOM_KIND_FF}, DEV_ELEMENT_FF, DEV_PHYS_IMPL_IO_IN_FF, DEV_PHYS_IMPL_IO_IN_FF,
         PIN_MODEL::ASMIO_IN_FF, nullptr},
        {"OCT register", {CDB_ATOM_KIND_FF}, DEV_ELEMENT_MP_OCT_CONTROL_REG, DEV_PHYS_IMPL_DEFAULT,
         DEV_PHYS_IMPL_IO_OCT_FF, PIN_MODEL::ASMIO_DQS_FF_RTENA, nullptr},
        {"output FF in the wrong mode", {CDB_ATOM_KIND_FF}, DEV_ELEMENT_MP_DDIO_OUT, DEV_PHYS_IMPL_DEFAULT,
         DEV_PHYS_IMPL_IO_IN_FF, 0, "atom->get_mode() == DEV_PHYS_IMPL_IO_OUT_FF"},
        {"DDIO OE on the OCT register", {CDB_ATOM_KIND_DDIO_OE}, DEV_ELEMENT_MP_OCT_CONTROL_REG, DEV_PHYS_IMPL_DEFAULT,
         0, PIN_MODEL::ASMIO_DQS_DDIO_OE_RTENA, nullptr},
        {"DDIO output, default on DDIO_OUT", {CDB_ATOM_KIND_DDIO_OUT}, DEV_ELEMENT_DDIO_OUT, DEV_PHYS_IMPL_DEFAULT, 0,
         UNCHANGED, nullptr},
        {"DDIO output, half-rate high", {CDB_ATOM_KIND_DDIO_OUT}, DEV_ELEMENT_DDIO_OUT,
         DEV_PHYS_IMPL_HALF_RATE_OUTPUT_HI, 0, PIN_MODEL::ASMIO_DDIO_OUT_HR_HI, nullptr},
        {"DDIO output, half-rate elsewhere", {CDB_ATOM_KIND_DDIO_OUT}, DEV_ELEMENT_MP_DDIO_OE,
         DEV_PHYS_IMPL_HALF_RATE_DQSENA, 0, 0, "elem_type == DEV_ELEMENT_DDIO_OUT"},
        {"pad", {CDB_ATOM_KIND_IO_PAD}, DEV_ELEMENT_IO_PAD, DEV_PHYS_IMPL_DEFAULT, 0, PIN_MODEL::ASMIO_PAD, nullptr},
        {"input buffer not at its default", {CDB_ATOM_KIND_IO_IBUF}, DEV_ELEMENT_IO_INPUT_BUFFER, DEV_PHYS_IMPL_T1, 0,
         0, "phys_impl == DEV_PHYS_IMPL_DEFAULT"},
        {"input buffer at a pad", {CDB_ATOM_KIND_IO_IBUF}, DEV_ELEMENT_IO_PAD, DEV_PHYS_IMPL_DEFAULT, 0, 0,
         "elem_type == DEV_ELEMENT_IO_INPUT_BUFFER"},
        // Rule 12 has no default check: T1 passes and assigns nothing.
        {"input phase alignment on T1", {CDB_ATOM_KIND_INPUT_PHASE_ALIGNMENT}, DEV_ELEMENT_INPUT_PHASE_ALIGNMENT,
         DEV_PHYS_IMPL_T1, 0, UNCHANGED, nullptr},
        {"input phase alignment, low", {CDB_ATOM_KIND_INPUT_PHASE_ALIGNMENT}, DEV_ELEMENT_INPUT_PHASE_ALIGNMENT,
         DEV_PHYS_IMPL_LO, 0, PIN_MODEL::ASMIO_INPUT_PHASE_ALIGN_LO, nullptr},
        {"output phase alignment on a plain FF", {CDB_ATOM_KIND_OUTPUT_PHASE_ALIGNMENT}, DEV_ELEMENT_FF,
         DEV_PHYS_IMPL_DEFAULT, 0, UNCHANGED, nullptr},
        {"output phase alignment not at its default", {CDB_ATOM_KIND_OUTPUT_PHASE_ALIGNMENT}, DEV_ELEMENT_MP_DDIO_OUT,
         DEV_PHYS_IMPL_T1, 0, 0, "phys_impl == DEV_PHYS_IMPL_DEFAULT"},
        {"delay chain T8", {CDB_ATOM_KIND_DELAY_CHAIN}, DEV_ELEMENT_DELAY_CHAIN, DEV_PHYS_IMPL_T8, 0, UNCHANGED,
         nullptr},
        {"delay chain T9", {CDB_ATOM_KIND_DELAY_CHAIN}, DEV_ELEMENT_DELAY_CHAIN, DEV_PHYS_IMPL_T9, 0, UNCHANGED,
         nullptr},
        {"delay chain T11", {CDB_ATOM_KIND_DELAY_CHAIN}, DEV_ELEMENT_DELAY_CHAIN, DEV_PHYS_IMPL_T11, 0,
         PIN_MODEL::ASMIO_DQS_T11_DELAY_CHAIN, nullptr},
        {"DQS enable", {CDB_ATOM_KIND_DQS_ENABLE}, DEV_ELEMENT_DQS_ENABLE, DEV_PHYS_IMPL_DEFAULT, 0,
         PIN_MODEL::ASMIO_DQS_ENABLE, nullptr},
        {"clock phase selector", {CDB_ATOM_KIND_CLK_PHASE_SELECT}, DEV_ELEMENT_CLK_PHASE_SELECT, DEV_PHYS_IMPL_DEFAULT,
         0, PIN_MODEL::ASMIO_CLK_PHASE_SELECT, nullptr},
        {"no I/O kind", {CDB_ATOM_KIND_LCELL_COMB}, DEV_ELEMENT_FF, DEV_PHYS_IMPL_DEFAULT, 0, UNCHANGED, nullptr},
    };
    for (const GENERIC_CASE& k : cases)
        classify(k);
}

// The -1 stands for a location with no implementation. The lookup then fails, and because the
// lookup is itself the checked condition, its whole text is what the error reports.
TEST(AsmioIoType, LocationWithoutPhysicalImplementationIsFatal)
{
    COMPILE c;
    CDB_ATOM_NODE* atom = c.atom(CDB_ATOM_KIND_IO_PAD, DEV_ELEMENT_IO_PAD, -1);
    std::unique_ptr<TEST_PIN_MODEL> model = c.build(14);
    USAGE usage = PRESET;
    EXPECT_FATAL_INTERNAL_ERROR(
        model->get_io_type(atom, usage),
        "s_ddb_proxy->get_die_info()->get_int_data(gid, DEV_DIE_INFO_INT_PHYS_IMPL_ENUM, &phys_impl_temp)", "ASMIO");
}

namespace
{

// An input-resynchronisation register whose data routing ends at a data-input element of
// location index `index`, fed by a DDIO input: its output `feeding_port` (509 or 510) drives the
// register's data input; `first_ddio_output`, when set, is a second DDIO output that feeds
// another element.
struct RESYNC
{
    // Picks both the half and the DDIO output expected to feed the register: 1 goes with the low
    // half and output 509, 0 with the high half and output 510.
    int index = 1;
    // The output that really drives the register's data input. Setting it against `index` gives
    // the mismatches tested below.
    int feeding_port = 509;
    // Affects only the atom netlist; the routing from the register to the data-input element is
    // drawn either way.
    bool connect_reg_out = true;
    // The type of the routing element that feeds the register. Anything but the DDIO input type is
    // refused.
    CDB_RE_TYPE source_type = CDB_RE_GORSE_DDIO_IN_ENUM;
    // When set, 509 or 510: that output also drives an element unrelated to the register.
    std::optional<int> other_output;
};

// Draws the surroundings of one register twice, as atoms with their ports and as routing elements.
// The classification follows the register's output to the data-input element to read its index,
// and checks from the register's input that the matching DDIO output feeds it. The two drawings
// have to agree on port numbers: 10 for the register's output, 20 for its data input.
void classify_resync(const RESYNC& r, int expected, const char* fatal)
{
    COMPILE c;
    CDB_ATOM_NODE* reg = c.atom(CDB_ATOM_KIND_FF, DEV_ELEMENT_FF, DEV_PHYS_IMPL_IO_RESYNC_FF);
    CDB_ATOM_NODE* ddio = c.atom(CDB_ATOM_KIND_DDIO_IN, DEV_ELEMENT_MP_DDIO_IN, DEV_PHYS_IMPL_DEFAULT);
    CDB_ATOM_NODE* sink = c.atom(CDB_ATOM_KIND_LCELL_COMB, DEV_ELEMENT_FF, DEV_PHYS_IMPL_DEFAULT);
    const unsigned datain_gid = 5000;
    // The same id is given to the routing element below, and that is how the index stored at this
    // site is found from the route.
    c.device().add_die_site(datain_gid, DEV_ELEMENT_FF, "datain", {{DEV_LOCATION_INDEX, r.index}});

    CDB_ATOM_OTERM* reg_out = CDB_TEST_NETLIST_BUILDER::add_oterm(reg, static_cast<DB_OUTPUT_PORT_TYPE>(10));
    if (r.connect_reg_out)
        CDB_TEST_NETLIST_BUILDER::connect(reg_out, CDB_TEST_NETLIST_BUILDER::add_iterm(sink, static_cast<DB_INPUT_PORT_TYPE>(1)));
    // Not connected in the atom netlist. Its source is known only through the routing, where this
    // input is attached to the edge that arrives from the DDIO.
    CDB_ATOM_ITERM* data_in = CDB_TEST_NETLIST_BUILDER::add_iterm(reg, static_cast<DB_INPUT_PORT_TYPE>(20));
    CDB_TEST_NETLIST_BUILDER::add_oterm(ddio, static_cast<DB_OUTPUT_PORT_TYPE>(509));
    CDB_TEST_NETLIST_BUILDER::add_oterm(ddio, static_cast<DB_OUTPUT_PORT_TYPE>(510));

    CDB_TEST_RE_NETLIST_BUILDER rb;
    // The register has two routing elements: this one carries its output, and number 103 receives
    // its data.
    CDB_RE_NODE* reg_node = rb.add_node(100, CDB_RE_LOCAL_LINE_ENUM, reg);
    CDB_RE_OBJECT* reg_re_out = rb.add_single_output(reg_node, static_cast<DB_OUTPUT_PORT_TYPE>(10));
    rb.connect(reg_re_out, rb.add_node(datain_gid, CDB_RE_IO_DATAIN_ENUM), static_cast<DB_INPUT_PORT_TYPE>(1));
    CDB_RE_NODE* ddio_node = rb.add_node(102, r.source_type, ddio);
    // Both outputs exist on the element in every case, so an output that feeds nothing is there
    // with no fan-out instead of being absent.
    CDB_RE_OBJECT* ddio_509 = rb.add_output(ddio_node, static_cast<DB_OUTPUT_PORT_TYPE>(509));
    CDB_RE_OBJECT* ddio_510 = rb.add_output(ddio_node, static_cast<DB_OUTPUT_PORT_TYPE>(510));
    CDB_RE_NODE* reg_sink = rb.add_node(103, CDB_RE_LOCAL_LINE_ENUM, reg, true);
    // Passing `data_in` ties the routing input to the register's atom input, so that the check can
    // walk back from the register to the DDIO output.
    rb.connect(r.feeding_port == 509 ? ddio_509 : ddio_510, reg_sink, static_cast<DB_INPUT_PORT_TYPE>(20), 0, data_in);
    // Goes to an element of its own, so this output has exactly one fan-out, but not the register.
    // That gets past the fan-out count and reaches the comparison of inputs.
    if (r.other_output)
        rb.connect(*r.other_output == 509 ? ddio_509 : ddio_510, rb.add_node(104, CDB_RE_LOCAL_LINE_ENUM),
                   static_cast<DB_INPUT_PORT_TYPE>(1));

    std::unique_ptr<TEST_PIN_MODEL> model = c.build(14);
    USAGE usage = PRESET;
    if (fatal != nullptr)
    {
        EXPECT_FATAL_INTERNAL_ERROR(model->get_io_type(reg, usage), fatal, "ASMIO");
        return;
    }
    model->get_io_type(reg, usage);
    EXPECT_EQ(usage, expected == UNCHANGED ? PRESET : expected);
}

}  // namespace

// The default `RESYNC` is the valid low half, and each block changes only what it is about. Valid
// cases need the index and the feeding output to match; the failing ones break one link of the
// chain at a time.
TEST(AsmioIoType, ResynchronisationRegisters)
{
    {
        SCOPED_TRACE("index 1 is the low half");
        classify_resync({}, PIN_MODEL::ASMIO_IN_RESYNC_LO, nullptr);
    }
    {
        SCOPED_TRACE("index 0 is the high half");
        RESYNC r;
        // Changed together with the feeding port, since index 0 goes with output 510.
        r.index = 0;
        r.feeding_port = 510;
        classify_resync(r, PIN_MODEL::ASMIO_IN_RESYNC_HI, nullptr);
    }
    {
        SCOPED_TRACE("unconnected register output");
        RESYNC r;
        // Without a connected output there is no usage to derive, and the preset survives. It is
        // not an error.
        r.connect_reg_out = false;
        classify_resync(r, UNCHANGED, nullptr);
    }
    {
        SCOPED_TRACE("index outside the two halves");
        RESYNC r;
        r.index = 2;
        classify_resync(r, 0, "(index == 1) || (index == 0)");
    }
    {
        SCOPED_TRACE("data from another element");
        RESYNC r;
        r.source_type = CDB_RE_LOCAL_LINE_ENUM;
        classify_resync(r, 0, "re_type == CDB_RE_GORSE_DDIO_IN_ENUM");
    }
    {
        SCOPED_TRACE("the half of the index feeds another input");
        // The index stays 1, which selects output 509. That output has one fan-out, the extra
        // element, while the register hangs on 510, so the two inputs differ.
        RESYNC r;
        r.feeding_port = 510;
        r.other_output = 509;
        classify_resync(r, 0, "re_iterm == dst_re_iterm");
    }
    {
        SCOPED_TRACE("the half of the index feeds nothing");
        // Index 1 again selects 509, but now nothing is connected to it. The count of exactly one
        // fan-out fails before any inputs are compared.
        RESYNC r;
        r.feeding_port = 510;
        classify_resync(r, 0, "re_oterm->has_fanout_exactly(1)");
    }
}

namespace
{

constexpr int OUTPUT = DEV_ELEMENT_IO_OUTPUT_PATH;
constexpr int OE = DEV_ELEMENT_IO_OUTPUT_ENABLE_PATH;
constexpr int OCT = DEV_ELEMENT_DYNAMIC_OCT_CONTROL_PATH;
constexpr int POSTAMBLE = DEV_ELEMENT_DQS_POSTAMBLE_PATH;
constexpr int LFIFO = DEV_ELEMENT_LFIFO_PATH;
constexpr int MRANK = DEV_ELEMENT_MRANK_WRITE_CONTROL_PATH;

// One classification of base family 51 or 8: the atom, its design name and the paths its
// location lies on.
struct FAMILY_CASE
{
    const char* what;
    int family;
    CDB_ATOM_KIND kind;
    DEV_ELEMENT_ENUM element;
    int phys_impl;
    const char* name;
    // May be empty. Several paths at once are how a row tests which path step has the last word.
    std::initializer_list<int> paths;
    // Compared as it stands, with no `UNCHANGED` here: the family rules also write a value for
    // kinds they do not classify, namely `END`.
    int expected;
    const char* fatal;
    // Comes after `fatal` with a default, as does `soc`, so that rows only spell these out when
    // they need them.
    int mode = 0;
    bool soc = false;
};

// Like `classify`, but with one kind, a design name and paths. The atom is put on its paths before
// the build, and the families are switched afterwards, so the query has to go by the families in
// force when it runs.
void classify_family(const FAMILY_CASE& k)
{
    SCOPED_TRACE(k.what);
    COMPILE c;
    CDB_ATOM_NODE* atom = c.atom(k.kind, k.element, k.phys_impl, k.name, k.mode);
    for (int path : k.paths)
        c.on_path(atom, path);
    std::unique_ptr<TEST_PIN_MODEL> model = c.build(14, k.soc);
    c.set_families(k.family, k.family);
    USAGE usage = PRESET;
    if (k.fatal != nullptr)
    {
        EXPECT_FATAL_INTERNAL_ERROR(model->get_io_type(atom, usage), k.fatal, "ASMIO");
        return;
    }
    model->get_io_type(atom, usage);
    // The preset differs from `END`, so a row expecting `END` proves that the query wrote it over
    // the caller's value.
    EXPECT_EQ(usage, k.expected);
}

constexpr int W = 51;
constexpr int J = 8;
constexpr int END = PIN_MODEL::ASMIO_USAGE_END;

}  // namespace

// Path steps run in a fixed order. `DDIO_OUT1` on the output and OCT paths ends as the OCT usage,
// because the later step overwrites the earlier. A later step need not assign, though:
// `MP_DDIO_OUT0` on the output and LFIFO paths keeps the usage from the output path. An unknown
// name is fatal on the output path, and so is a DDIO output or delay chain that lies on no path,
// whereas an unmatched VFIFO name just gives `END`. Family 8 does ignore case for input phase
// alignments, and its SoC relaxation covers the input buffer but not the pseudo-differential
// output.
TEST(AsmioIoType, FamilyRules)
{
    const FAMILY_CASE cases[] = {
        // Later path steps overwrite earlier ones; multi-rank returns at once.
        {"DDIO output on the output and OCT paths", W, CDB_ATOM_KIND_DDIO_OUT, DEV_ELEMENT_DDIO_OUT, 1, "DDIO_OUT1",
         {OUTPUT, OCT}, PIN_MODEL::ASMIO_DQS_DDIO_OUT_RTENA, nullptr},
        {"DDIO output, multi-rank", W, CDB_ATOM_KIND_DDIO_OUT, DEV_ELEMENT_DDIO_OUT, 1, "ddio_out0",
         {OUTPUT, POSTAMBLE, MRANK}, PIN_MODEL::ASMIO_DQS_DDIO_OUT_MRANK, nullptr},
        {"DDIO output, unknown on the output path", W, CDB_ATOM_KIND_DDIO_OUT, DEV_ELEMENT_DDIO_OUT, 1, "ddio_out2",
         {OUTPUT}, 0, "Unknown DDIO OUT element in the io output path"},
        {"DDIO output on no path", W, CDB_ATOM_KIND_DDIO_OUT, DEV_ELEMENT_DDIO_OUT, 1, "ddio_out0", {}, 0,
         "Unknown DDIO OUT element"},
        {"output alignment, multi-rank", W, CDB_ATOM_KIND_OUTPUT_ALIGNMENT, DEV_ELEMENT_MP_DDIO_OUT, 1,
         "output_alignment1", {OUTPUT, OCT, MRANK}, PIN_MODEL::ASMIO_DQS_OUTPUT_PHASE_ALIGN_MRANK, nullptr},
        {"output alignment, unknown name", W, CDB_ATOM_KIND_OUTPUT_ALIGNMENT, DEV_ELEMENT_MP_DDIO_OUT, 1,
         "output_alignment", {OUTPUT}, 0, "Unknown phase alignment type in the io output path"},
        {"DDIO OE of family 8 returns at OCT", J, CDB_ATOM_KIND_DDIO_OE, DEV_ELEMENT_MP_DDIO_OE, 1, "", {OE, OCT},
         PIN_MODEL::ASMIO_DQS_DDIO_OE_RTENA, nullptr},
        {"FF on the OCT path in OCT mode", W, CDB_ATOM_KIND_FF, DEV_ELEMENT_FF, DEV_PHYS_IMPL_IO_OCT_FF, "", {OCT}, 0,
         "phys_impl == DEV_PHYS_IMPL_IO_OE_FF"},
        {"FF, multi-rank", W, CDB_ATOM_KIND_FF, DEV_ELEMENT_MP_DDIO_OE, 1, "", {OE, MRANK},
         PIN_MODEL::ASMIO_DQS_FF_MRANK, nullptr},
        {"FF of family 8 on the postamble path", J, CDB_ATOM_KIND_FF, DEV_ELEMENT_FF, 1, "ff0", {POSTAMBLE}, 0,
         "Unknown FF element in the DQS postamble path"},
        // Multi-rank results of family 51.
        {"delay chain, multi-rank", W, CDB_ATOM_KIND_DELAY_CHAIN, DEV_ELEMENT_DELAY_CHAIN, 1, "T9_B", {MRANK},
         PIN_MODEL::ASMIO_T9B_MRANK, nullptr},
        // Family 51 lower-cases names, family 8 compares them as stored.
        {"family 51 delay chain named in capitals", W, CDB_ATOM_KIND_DELAY_CHAIN, DEV_ELEMENT_DELAY_CHAIN, 1,
         "DELAY_CHAIN_T9", {OUTPUT}, PIN_MODEL::ASMIO_T9_DELAY_OUT, nullptr},
        {"family 8 delay chain", J, CDB_ATOM_KIND_DELAY_CHAIN, DEV_ELEMENT_DELAY_CHAIN, 1, "DELAY_CHAIN_T9", {OE},
         PIN_MODEL::ASMIO_T9_DELAY_OE, nullptr},
        {"family 8 delay chain in lower case", J, CDB_ATOM_KIND_DELAY_CHAIN, DEV_ELEMENT_DELAY_CHAIN, 1,
         "delay_chain_t9", {OUTPUT}, 0, "Unknown Delay Chain in the io output path"},
        {"delay chain on no path", W, CDB_ATOM_KIND_DELAY_CHAIN, DEV_ELEMENT_DELAY_CHAIN, 1, "delay_chain_t9", {}, 0,
         "Unknown Delay Chain"},
        {"family 8 delay chain off its postamble path", J, CDB_ATOM_KIND_DELAY_CHAIN, DEV_ELEMENT_DELAY_CHAIN, 1,
         "DELAY_CHAIN_T9", {}, 0, "Unknown Delay Chain"},
        {"clock phase selector of family 51", W, CDB_ATOM_KIND_CLK_PHASE_SELECT, DEV_ELEMENT_CLK_PHASE_SELECT, 1,
         "DQS_Select", {}, PIN_MODEL::ASMIO_CLK_PHASE_DQS_SELECT, nullptr},
        {"CK_2X_SELECT of family 8", J, CDB_ATOM_KIND_CLK_PHASE_SELECT, DEV_ELEMENT_CLK_PHASE_SELECT, 1,
         "CK_2X_SELECT", {}, END, nullptr},
        {"SEQ_HR_SELECT of family 8", J, CDB_ATOM_KIND_CLK_PHASE_SELECT, DEV_ELEMENT_CLK_PHASE_SELECT, 1,
         "SEQ_HR_SELECT", {}, PIN_MODEL::ASMIO_CLK_PHASE_SEQ_HR_SEL, nullptr},
        {"input phase alignment of family 8, lower-cased", J, CDB_ATOM_KIND_INPUT_PHASE_ALIGNMENT,
         DEV_ELEMENT_INPUT_PHASE_ALIGNMENT, 1, "INPUT_PHASE_ALIGNMENT1", {}, PIN_MODEL::ASMIO_INPUT_PHASE_ALIGN_HI,
         nullptr},
        {"input phase alignment, unknown name", W, CDB_ATOM_KIND_INPUT_PHASE_ALIGNMENT,
         DEV_ELEMENT_INPUT_PHASE_ALIGNMENT, 1, "input_phase_alignment2", {}, 0, "Unknown input phase alignment"},
        // Postamble and LFIFO count names the other way round; LFIFO comes later.
        {"family 8 DDIO output on the postamble path", J, CDB_ATOM_KIND_DDIO_OUT, DEV_ELEMENT_DDIO_OUT, 1, "DDIO_OUT0",
         {POSTAMBLE}, PIN_MODEL::ASMIO_DQS_DDIO_OUT_DQSENA_HI, nullptr},
        {"family 8 DDIO output on the postamble and LFIFO paths", J, CDB_ATOM_KIND_DDIO_OUT, DEV_ELEMENT_DDIO_OUT, 1,
         "DDIO_OUT1", {POSTAMBLE, LFIFO}, PIN_MODEL::ASMIO_DDIO_OUT_LFIFO_HR_LO, nullptr},
        {"family 8 DDIO output, other name on the LFIFO path", J, CDB_ATOM_KIND_DDIO_OUT, DEV_ELEMENT_MP_DDIO_OUT, 1,
         "MP_DDIO_OUT0", {OUTPUT, LFIFO}, PIN_MODEL::ASMIO_DDIO_OUT, nullptr},
        {"family 8 DDIO output, unknown postamble name", J, CDB_ATOM_KIND_DDIO_OUT, DEV_ELEMENT_DDIO_OUT, 1,
         "DDIO_OUT2", {POSTAMBLE}, 0, "Unknown DDIO OUT element in the DQS postamble path"},
        // The SoC relaxation.
        {"family 8 input buffer off default on an SoC", J, CDB_ATOM_KIND_IO_IBUF, DEV_ELEMENT_IO_INPUT_BUFFER,
         DEV_PHYS_IMPL_T1, "", {}, PIN_MODEL::ASMIO_IBUF, nullptr, 0, true},
        {"family 8 input buffer off default", J, CDB_ATOM_KIND_IO_IBUF, DEV_ELEMENT_IO_INPUT_BUFFER, DEV_PHYS_IMPL_T1,
         "", {}, 0, "phys_impl == DEV_PHYS_IMPL_DEFAULT"},
        {"family 8 pseudo-differential output off default on an SoC", J, CDB_ATOM_KIND_PSEUDO_DIFF_OUT,
         DEV_ELEMENT_PSEUDO_DIFF_OUT, DEV_PHYS_IMPL_T1, "", {}, 0, "phys_impl == DEV_PHYS_IMPL_DEFAULT", 0, true},
        {"family 51 read FIFO elsewhere", W, CDB_ATOM_KIND_READ_FIFO, DEV_ELEMENT_IO_PAD, 1, "", {}, 0,
         "elem_type == DEV_ELEMENT_READ_FIFO"},
        // Kinds the families leave unclassified.
        {"family 51 DQS enable", W, CDB_ATOM_KIND_DQS_ENABLE, DEV_ELEMENT_DQS_ENABLE, 1, "", {}, END, nullptr},
        {"family 8 DQS enable", J, CDB_ATOM_KIND_DQS_ENABLE, DEV_ELEMENT_DQS_ENABLE, 1, "", {}, END, nullptr},
        {"family 51 LFIFO", W, CDB_ATOM_KIND_LFIFO, DEV_ELEMENT_LFIFO, 1, "", {}, END, nullptr},
        {"family 8 VFIFO", J, CDB_ATOM_KIND_VFIFO, DEV_ELEMENT_FF, 1, "VFIFO0", {POSTAMBLE},
         PIN_MODEL::ASMIO_DQS_VFF_DQSENA, nullptr},
        {"family 8 VFIFO named in lower case", J, CDB_ATOM_KIND_VFIFO, DEV_ELEMENT_FF, 1, "vfifo0", {POSTAMBLE}, END,
         nullptr},
    };
    for (const FAMILY_CASE& k : cases)
        classify_family(k);
}

// Asks one model about the same atoms repeatedly. Whatever the model may remember between queries
// must not show: neither a value one caller passed in, nor a result obtained under other families.
TEST(AsmioIoType, RepeatedQueriesFollowTheCompile)
{
    COMPILE c;
    CDB_ATOM_NODE* dqs_enable = c.atom(CDB_ATOM_KIND_DQS_ENABLE, DEV_ELEMENT_DQS_ENABLE, DEV_PHYS_IMPL_DEFAULT);
    CDB_ATOM_NODE* t8 = c.atom(CDB_ATOM_KIND_DELAY_CHAIN, DEV_ELEMENT_DELAY_CHAIN, DEV_PHYS_IMPL_T8);
    std::unique_ptr<TEST_PIN_MODEL> model = c.build(14);
    for (int round = 0; round < 2; ++round)
    {
        // Starts from `END`, so the DQS enable usage must be written afresh in both rounds, not
        // only in the first.
        USAGE usage = PIN_MODEL::ASMIO_USAGE_END;
        model->get_io_type(dqs_enable, usage);
        EXPECT_EQ(usage, PIN_MODEL::ASMIO_DQS_ENABLE);
        // An atom no rule places leaves each caller's own value alone.
        usage = round == 0 ? PRESET : PIN_MODEL::ASMIO_PAD;
        model->get_io_type(t8, usage);
        // The first round passes in `PRESET` and the second the pad usage. Were the first outcome
        // stored and handed back as a usage, the second caller would wrongly receive `PRESET`.
        EXPECT_EQ(usage, round == 0 ? PRESET : PIN_MODEL::ASMIO_PAD);
    }
    // Base family 51 classifies the same atom its own way.
    c.set_families(51, 51);
    // The usage is set back to the preset, so the `END` expected below can only come from this
    // query. The model is not rebuilt after the change of family: the same atom that gave the DQS
    // enable usage twice must now come out unclassified.
    USAGE usage = PRESET;
    model->get_io_type(dqs_enable, usage);
    EXPECT_EQ(usage, PIN_MODEL::ASMIO_USAGE_END);
}
