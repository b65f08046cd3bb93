/*
 * Evaluates termination settings against small hand-built netlists and compares the outcome, a
 * setting value or a fatal error, with tables of expected results. OCT_COMPILE supplies the device
 * pads and wires pad and buffer atoms; a test then adds control or calibration connections, builds
 * the model, creates a setting for an arch group and evaluates it through at_hio. Pad flags and
 * atoms go in before the build, configuration switches after it. An empty SETTINGS means that the
 * setting yields nothing for that atom, which is a different result from {{0, 0}}, where it yields
 * the value 0.
 */
#include "asmio_dqs_test_fixture.h"

#include "asmio_oct.h"
#include "cut_atom_io.h"

namespace
{

constexpr const char* OCT_SOURCE = "comp/asmio/dqs/asmio_oct.cpp";
const std::string PARALLEL_34 = "PARALLEL_34_OHMS_WITH_CALIBRATION";

// One I/O at HIO 0: its pad atom, input and output buffers (each optional).  The routing
// elements of the first I/O's atoms stand at the device pads of locations 9000 (pad), 9001
// (input buffer) and 9002 (output buffer); later I/Os at 9010, 9020 and on.
struct PIN
{
    CDB_ATOM_NODE* pad = nullptr;
    CDB_ATOM_NODE* ibuf = nullptr;
    CDB_ATOM_NODE* obuf = nullptr;
};

class OCT_COMPILE : public DQS_COMPILE
{
public:
    OCT_COMPILE()
    {
        // Index 0 to 2 of block type 5 map to these three locations, and pad i below sits at 9000
        // + i. A flag set on pad 1 therefore concerns whatever atom stands at 9001, the input
        // buffer of the first I/O.
        c.gid_map(5, {9000, 9001, 9002});
        for (int i = 0; i < 3; ++i)
        {
            c.pad(i, 9000u + static_cast<unsigned>(i), true);
            // Both flags are given a value, false, instead of being left out: a scan that meets a
            // pad whose flag has no value is a fatal error, as the end of CalibrationPinScans
            // shows.
            c.device().set_pad_bool(i, DEV_PAD_BOOL_IS_OCTRUP_PAD, false);
            c.device().set_pad_bool(i, DEV_PAD_BOOL_IS_OCTRDN_PAD, false);
        }
    }
    ~OCT_COMPILE() { delete m_util; }

    // An I/O whose buffers carry the impedance values (-1: no such buffer).
    PIN pin(int ibuf_impedance, int obuf_impedance)
    {
        PIN p;
        // Steps of ten keep the I/Os apart: the first uses 9000 to 9002, the second 9010 to 9012.
        // Only the first set is in the map made by the constructor.
        const unsigned base = 9000u + 10u * m_pins++;
        p.pad = atom(CDB_ATOM_KIND_IO_PAD);
        NB::set_enum_setting(p.pad, 15, 1);
        on_pad(p.pad, base);
        if (ibuf_impedance != -1)
        {
            p.ibuf = atom(CDB_ATOM_KIND_IO_IBUF);
            NB::set_enum_setting(p.ibuf, 19, ibuf_impedance);
            NB::connect(p.pad, port_out(116), p.ibuf, port_in(10));
            on_pad(p.ibuf, base + 1);
        }
        if (obuf_impedance != -1)
        {
            p.obuf = atom(CDB_ATOM_KIND_IO_OBUF);
            NB::set_enum_setting(p.obuf, 19, obuf_impedance);
            NB::connect(p.obuf, port_out(114), p.pad, port_in(25));
            on_pad(p.obuf, base + 2);
        }
        return p;
    }
    // The atom's routing element stands at `location`.
    void on_pad(CDB_ATOM_NODE* a, unsigned location) { rb.add_node(location, CDB_RE_LOCAL_LINE_ENUM, a); }
    // Builds the model, then creates the I/O utility for the same family and publishes it in the
    // static. The fixture keeps ownership and deletes the utility in its destructor, so settings
    // may be evaluated only while the fixture is alive.
    void build_oct(int family = 14)
    {
        build(family);
        m_util = CUT_ATOM_IO::create_util(static_cast<DEV_FAMILY_ENUM>(family));
        ASM_MODEL::s_cut_io_util = m_util;
    }
    // The setting of `setting` for one atom at HIO 0.
    SETTINGS at_hio(ASM_MODEL* setting, CDB_ATOM_NODE* a) { return run(setting, a, ASM_ATOM_PLACEMENT().at(5, 0)); }

private:
    CUT_ATOM_IO* m_util = nullptr;
    unsigned m_pins = 0;
};

// Connects `count` series-control inputs of the output buffer to `source`'s output of `usage`.
void control_inputs(CDB_ATOM_NODE* obuf, CDB_ATOM_NODE* source, int count, int usage = 518)
{
    for (int i = 0; i < count; ++i)
        NB::connect(source, port_out(usage), obuf, port_in(392), i);
}

}  // namespace

// Each row puts one input buffer at 9001 and evaluates one of four calibration settings on it. The
// result depends on the pad flag and on what the buffer drives: flag 39 with a termination block
// on port 385 gives 1 for type 0, the same flag with no load gives 0, and flag 40 gives nothing
// for type 0. Extra logic beside the termination block, or logic on the calibration port itself,
// is fatal.
TEST(AsmioOct, CalibrationPinScans)
{
    struct ROW
    {
        int type;       // 0 RUP, 1 RDN, 2 RUPDN, 3 SELECT
        int family;
        int pad_bool;   // set on the pad
        int feeds;      // 0 nothing, 1 a termination block, 2 that and other logic, 3 other logic as calibration
        int usage;
        SETTINGS expected;
        const char* fatal;
    };
    const ROW rows[] = {
        {0, 14, 39, 1, 385, {{0, 1}}, nullptr},
        {0, 14, 39, 0, 385, {{0, 0}}, nullptr},
        {0, 14, 39, 2, 385, {}, "!driving_other"},
        {0, 14, 39, 3, 385, {}, "fanout->is_termination()"},
        {0, 14, 40, 1, 385, {}, nullptr},
        {1, 14, 40, 1, 386, {{0, 1}}, nullptr},
        {2, 51, 41, 1, 5498, {{0, 1}}, nullptr},
        {2, 14, 39, 1, 386, {{0, 1}}, nullptr},
        {2, 14, 0, 1, 386, {}, nullptr},
        {3, 14, 40, 1, 5498, {{0, 1}}, nullptr},
    };
    for (const ROW& row : rows)
    {
        OCT_COMPILE d;
        // A pad_bool of 0 sets no flag, so both flags from the constructor remain false; the row
        // of type 2 with that value expects an empty result although a termination block is
        // connected.
        if (row.pad_bool != 0)
            d.c.device().set_pad_bool(1, static_cast<DEV_PAD_BOOL_DATA_ENUM>(row.pad_bool), true);
        CDB_ATOM_NODE* ibuf = d.atom(CDB_ATOM_KIND_IO_IBUF);
        d.rb.add_node(9001, CDB_RE_LOCAL_LINE_ENUM, ibuf);
        if (row.feeds == 1 || row.feeds == 2)
            NB::connect(ibuf, port_out(1), d.atom(CDB_ATOM_KIND_TERMINATION), port_in(row.usage));
        if (row.feeds == 2)
            NB::connect(ibuf, port_out(1), d.atom(CDB_ATOM_KIND_LCELL_COMB), port_in(20));
        if (row.feeds == 3)
            NB::connect(ibuf, port_out(1), d.atom(CDB_ATOM_KIND_LCELL_COMB), port_in(row.usage));
        d.build_oct(row.family);
        const ASMDB_ARCH_GROUP_BASE group = arch_group(1, 0, 5);
        std::unique_ptr<ASM_ARCH_GROUP> setting;
        // The pointer must have the base type because the row picks the class. Type 3 is handled
        // by the default branch.
        switch (row.type)
        {
        case 0: setting = std::make_unique<ASMIO_MIO_OCT_RUP>(&group); break;
        case 1: setting = std::make_unique<ASMIO_MIO_OCT_RDN>(&group); break;
        case 2: setting = std::make_unique<ASMIO_MIO_TERMINATION_CONTROL_RUPDN>(&group); break;
        default: setting = std::make_unique<ASMIO_MIO_TERMINATION_CONTROL_SELECT>(&group); break;
        }
        if (row.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.at_hio(setting.get(), ibuf), row.fatal, "ASMIO", OCT_SOURCE);
        else
            EXPECT_EQ(d.at_hio(setting.get(), ibuf), row.expected) << row.type << " " << row.feeds;
    }
    // A pad without its RDN flag.
    OCT_COMPILE d;
    // Clearing removes the value that the constructor gave, which is not the same as false: a
    // false flag ends the scan with an empty result, a missing one trips the validity check.
    d.c.device().clear_pad_bool(1, DEV_PAD_BOOL_IS_OCTRDN_PAD);
    CDB_ATOM_NODE* ibuf = d.atom(CDB_ATOM_KIND_IO_IBUF);
    d.rb.add_node(9001, CDB_RE_LOCAL_LINE_ENUM, ibuf);
    d.build_oct();
    const ASMDB_ARCH_GROUP_BASE group = arch_group(1, 0, 5);
    ASMIO_MIO_OCT_RDN rdn(&group);
    EXPECT_FATAL_INTERNAL_ERROR_IN(d.at_hio(&rdn, ibuf), "pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_OCTRDN_PAD)", "ASMIO",
                                   OCT_SOURCE);
}

// The select setting has to agree with the wiring of the output buffer. Impedances 22 and 23 need
// control inputs and impedance 1 must have none; a mismatch in either direction raises the same
// message. Only 14 or 16 inputs count as a complete set, so 22 with 15 inputs fails on the count.
TEST(AsmioOct, SeriesControlInputCountsOfTheSelect)
{
    struct ROW
    {
        int impedance;
        int inputs;
        SETTINGS expected;
        const char* fatal;
    };
    const ROW rows[] = {
        {22, 14, {{0, 1}}, nullptr},
        {23, 16, {{0, 1}}, nullptr},
        {1, 0, {{0, 0}}, nullptr},
        {22, 0, {}, "OCT enum does not match OCT CONTROL network connectivity"},
        {1, 14, {}, "OCT enum does not match OCT CONTROL network connectivity"},
        {22, 15, {},
         "control_input_count == NUM_WOLMERKII_OCT_CONTROL_INPUTS_PER_IO ||control_input_count == "
         "NUM_ZENNOCKIII_OCT_CONTROL_INPUTS_PER_IO"},
    };
    for (const ROW& row : rows)
    {
        OCT_COMPILE d;
        PIN p = d.pin(-1, row.impedance);
        control_inputs(p.obuf, d.atom(CDB_ATOM_KIND_TERMINATION), row.inputs);
        d.build_oct();
        const ASMDB_ARCH_GROUP_BASE group = arch_group(1, 0, 5);
        ASMIO_MIO_TERMINATION_CONTROL_SELECT setting(&group);
        if (row.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.at_hio(&setting, p.obuf), row.fatal, "ASMIO", OCT_SOURCE);
        else
            EXPECT_EQ(d.at_hio(&setting, p.obuf), row.expected) << row.impedance << " " << row.inputs;
    }
}

// The enable setting looks at both buffers of the I/O. An output buffer of 24 without control
// inputs gives 0 when the input buffer is absent or has impedance 1, but is fatal when the input
// buffer has 23, since that value calls for control inputs. With 14 inputs from the
// serial-to-parallel logic atom, 15 alone or 24 with 23 gives 1.
TEST(AsmioOct, ControlEnableByImpedanceSets)
{
    struct ROW
    {
        int obuf_impedance;
        int ibuf_impedance;  // -1: no input buffer
        int inputs;
        bool from_s2p;
        bool skip_switch;
        SETTINGS expected;
        // A std::string, because some messages are joined with PARALLEL_34 at run time; the empty
        // string stands for no fatal error.
        std::string fatal;
    };
    const ROW rows[] = {
        {15, -1, 14, true, false, {{0, 1}}, ""},
        {24, 23, 14, true, false, {{0, 1}}, ""},
        {24, 1, 0, true, false, {{0, 0}}, ""},
        {24, -1, 0, true, false, {{0, 0}}, ""},
        {24, 23, 0, true, false, {}, "OCT enum does not match OCT CONTROL network connectivity"},
        {15, -1, 14, false, false, {}, "fanin->is_termination_s2p_logic()"},
        {15, -1, 14, false, true, {{0, 1}}, ""},
        {40, -1, 0, true, false, {}, "Invalid obuf impedance matching enum: " + PARALLEL_34},
        {24, 40, 0, true, false, {}, "Invalid ibuf impedance matching enum: " + PARALLEL_34},
    };
    for (const ROW& row : rows)
    {
        OCT_COMPILE d;
        PIN p = d.pin(row.ibuf_impedance, row.obuf_impedance);
        control_inputs(p.obuf, d.atom(row.from_s2p ? CDB_ATOM_KIND_TERMINATION_S2P_LOGIC : CDB_ATOM_KIND_TERMINATION),
                       row.inputs);
        d.build_oct();
        // With the switch on, the check of the source atom's kind is skipped: the row with 15 and
        // a plain termination source turns from a fatal error into the value 1.
        if (row.skip_switch)
            cfg_set_on("oct_skip_input_port_connection_check");
        const ASMDB_ARCH_GROUP_BASE group = arch_group(1, 0, 5);
        ASMIO_MIO_TERMINATION_CONTROL_ENABLE setting(&group);
        if (!row.fatal.empty())
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.at_hio(&setting, p.obuf), row.fatal.c_str(), "ASMIO", OCT_SOURCE);
        else
            EXPECT_EQ(d.at_hio(&setting, p.obuf), row.expected) << row.obuf_impedance << " " << row.ibuf_impedance;
    }
}

// Three output buffers differ only in their surroundings: a driven port 569 without an input
// buffer, a driven one with it, and one tied to a constant. The switch changes the outcome of the
// first; the others give 1 and 0 in both passes.
TEST(AsmioOct, DynamicControlNeedsAnInputBufferUnlessTheSwitchSaysOtherwise)
{
    for (bool skip : {false, true})
    {
        OCT_COMPILE d;
        PIN without_ibuf = d.pin(-1, 22);
        NB::connect(d.atom(-1), port_out(1), without_ibuf.obuf, port_in(569));
        PIN with_ibuf = d.pin(1, 22);
        NB::connect(d.atom(-1), port_out(1), with_ibuf.obuf, port_in(569));
        PIN undriven = d.pin(1, 22);
        // A tied port is connected but not driven by logic, so it does not count as dynamic
        // control and the setting gives 0.
        NB::tie(NB::add_iterm(undriven.obuf, port_in(569)), true);
        d.build_oct();
        if (skip)
            cfg_set_on("asmio_dynamic_oct_skip_ibuf_existence_check");
        const ASMDB_ARCH_GROUP_BASE group = arch_group(1, 0, 5);
        ASMIO_MIO_DYNAMIC_TERMINATION_CONTROL setting(&group);
        if (skip)
            EXPECT_EQ(d.at_hio(&setting, without_ibuf.obuf), (SETTINGS{{0, 1}}));
        else
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.at_hio(&setting, without_ibuf.obuf),
                                           "dynamic OCT is connected to OBUF, but no IBUF exists", "ASMIO", OCT_SOURCE);
        EXPECT_EQ(d.at_hio(&setting, with_ibuf.obuf), (SETTINGS{{0, 1}}));
        EXPECT_EQ(d.at_hio(&setting, undriven.obuf), (SETTINGS{{0, 0}}));
        // The setting belongs to the output buffer; asked for the input buffer of the same I/O it
        // yields nothing.
        EXPECT_TRUE(d.at_hio(&setting, with_ibuf.ibuf).empty());
    }
}

// Two settings are read from one I/O, the parallel control from the input buffer and the mode from
// the pad. With impedances 23 and 22, a control driven by logic gives parallel 0 and mode 3, tied
// active or absent gives 1 and 4, and tied inactive gives 0 and 1. Changing the output buffer to
// 24 turns mode 3 into 2.
TEST(AsmioOct, ParallelTerminationAndTerminationMode)
{
    struct ROW
    {
        int ibuf_impedance;
        int obuf_impedance;
        int control;  // 0 none, 1 driven by logic, 2 tied active, 3 tied inactive
        SETTINGS parallel;
        SETTINGS mode;
        // The two settings have separate messages because they can fail independently: an output
        // impedance of 40 stops the mode, while the parallel control still gives 1.
        std::string parallel_fatal;
        std::string mode_fatal;
    };
    const ROW rows[] = {
        {23, 22, 1, {{0, 0}}, {{0, 3}}, "", ""},
        {23, 22, 2, {{0, 1}}, {{0, 4}}, "", ""},
        {23, 22, 0, {{0, 1}}, {{0, 4}}, "", ""},
        {23, 24, 1, {{0, 0}}, {{0, 2}}, "", ""},
        {23, 22, 3, {{0, 0}}, {{0, 1}}, "", ""},
        {1, 1, 0, {{0, 0}}, {{0, 0}}, "", ""},
        {1, 22, 2, {}, {}, "use_rt_calibration", "use_rt_calibration"},
        {40, 22, 0, {}, {}, "Invalid OCT impedance matching setting on ibuf.",
         "Invalid ibuf impedance matching enum: " + PARALLEL_34},
        {23, 40, 0, {{0, 1}}, {}, "", "Invalid obuf impedance matching enum: " + PARALLEL_34},
    };
    for (const ROW& row : rows)
    {
        OCT_COMPILE d;
        PIN p = d.pin(row.ibuf_impedance, row.obuf_impedance);
        if (row.control == 1)
            NB::connect(d.atom(-1), port_out(1), p.obuf, port_in(569));
        else if (row.control >= 2)
            NB::tie(NB::add_iterm(p.obuf, port_in(569)), row.control == 2);
        d.build_oct();
        const ASMDB_ARCH_GROUP_BASE group = arch_group(1, 0, 5);
        ASMIO_MIO_PARALLEL_TERMINATION_CONTROL parallel(&group);
        ASMIO_MIO_TERMINATION_MODE mode(&group);
        if (!row.parallel_fatal.empty())
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.at_hio(&parallel, p.ibuf), row.parallel_fatal.c_str(), "ASMIO", OCT_SOURCE);
        else
            EXPECT_EQ(d.at_hio(&parallel, p.ibuf), row.parallel) << row.ibuf_impedance << " " << row.control;
        if (!row.mode_fatal.empty())
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.at_hio(&mode, p.pad), row.mode_fatal.c_str(), "ASMIO", OCT_SOURCE);
        else
            EXPECT_EQ(d.at_hio(&mode, p.pad), row.mode) << row.ibuf_impedance << " " << row.control;
    }
    // A pad with neither buffer gets no mode; bit 6 of a pad clears parallel termination.
    OCT_COMPILE d;
    PIN bare = d.pin(-1, -1);
    PIN marked = d.pin(23, 22);
    // The marked I/O has no control input, so like the row {23, 22, 0} it would give mode 4. With
    // bit 6 set it gives 1, the mode of an I/O whose control is tied inactive.
    NB::set_bit(marked.pad, 6);
    d.build_oct();
    const ASMDB_ARCH_GROUP_BASE group = arch_group(1, 0, 5);
    ASMIO_MIO_TERMINATION_MODE mode(&group);
    EXPECT_TRUE(d.at_hio(&mode, bare.pad).empty());
    EXPECT_EQ(d.at_hio(&mode, marked.pad), (SETTINGS{{0, 1}}));
}

// On a system-on-chip device the pad name decides whether the setting may be 1: A0 with impedance
// 4 gives 1, while A1 or B0 with 4 is fatal. With impedance 1, A0 gives 0 and A1 gives nothing.
// The same A1 pad with 4 gives 1 once the device is not a system-on-chip.
TEST(AsmioOct, LvdsTerminationEnableOnSystemOnChipPads)
{
    struct ROW
    {
        bool soc;
        const char* name;  // pad string 8 with pad boolean 157
        int impedance;
        SETTINGS expected;
        const char* fatal;
    };
    const ROW rows[] = {
        {true, "A0", 4, {{0, 1}}, nullptr},
        {true, "A0", 1, {{0, 0}}, nullptr},
        {true, "A1", 4, {}, "!bit_value"},
        {true, "A1", 1, {}, nullptr},
        {true, "B0", 4, {}, "!bit_value"},
        {false, "A1", 4, {{0, 1}}, nullptr},  // not a system-on-chip device: booleans 130 and 72 decide
        {true, "A0", 21, {}, "Invalid obuf impedance matching enum: SERIES_25_OHMS_WITH_CALIBRATION"},
    };
    for (const ROW& row : rows)
    {
        OCT_COMPILE d;
        d.c.device().set_pad_bool(1, static_cast<DEV_PAD_BOOL_DATA_ENUM>(157), true);
        d.c.device().set_pad_string(1, static_cast<DEV_PAD_STRING_DATA_ENUM>(8), row.name);
        d.c.device().set_pad_bool(1, DEV_PAD_BOOL_HAS_TRUE_DIFFERENTIAL_IN_BUFFER, true);
        d.c.device().set_pad_bool(1, static_cast<DEV_PAD_BOOL_DATA_ENUM>(72), true);
        PIN p = d.pin(row.impedance, -1);
        // These steps are done by hand because build_oct takes a family but no system-on-chip
        // flag. The routing proxy and the I/O utility must both be in the statics before at_hio
        // runs. The fixture's own utility pointer stays null here, so its destructor deletes
        // nothing.
        d.model = d.c.build(14, row.soc);
        d.c.set_families(14, 8);
        d.re_proxy = std::make_unique<ASM_RE_PROXY>(d.rb.get_netlist());
        ASM_MODEL::s_re_proxy = d.re_proxy.get();
        std::unique_ptr<CUT_ATOM_IO> util(CUT_ATOM_IO::create_util(static_cast<DEV_FAMILY_ENUM>(14)));
        ASM_MODEL::s_cut_io_util = util.get();
        const ASMDB_ARCH_GROUP_BASE group = arch_group(1, 0, 5);
        ASMIO_MIO_LVDS_TERMINATION_ENABLE setting(&group);
        if (row.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.at_hio(&setting, p.ibuf), row.fatal, "ASMIO", OCT_SOURCE);
        else
            EXPECT_EQ(d.at_hio(&setting, p.ibuf), row.expected) << row.soc << " " << row.name << " " << row.impedance;
    }
}
