/*
 * Tests the helpers around placement on hand-built netlists: LUT classification, DDIO walks, RAM
 * flags, register modes, the netlist dump, chip facts and pad setting checks. The tests that need
 * a chip go through global test state in a fixed order: reset, open a revision, set a chip entry,
 * ask, and reset again so that nothing leaks into the next test. The boundary port manager, the
 * location listener and the legality checker are global as well, and are taken down by the test
 * that set them up. Refusals of null or unsuitable input are checked beside the normal answers.
 */
#include "cut_atom_dumper.h"
#include "cut_atom_io.h"
#include "cut_atom_io_assignment_legality.h"
#include "cut_atom_util.h"
#include "cut_block_util.h"
#include "cut_lcell_util.h"
#include "cut_util.h"
#include "dev_part_manager.h"

#include "bpm_boundary_port_manager.h"
#include "cga_interface.h"

#include "cdb_atom_test.h"
#include "kelmarsk_test.h"
#include "msg_test.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

const DEV_FAMILY_ENUM FITTER_FAMILY = static_cast<DEV_FAMILY_ENUM>(61);
using B = CDB_TEST_NETLIST_BUILDER;

// The tests write terminals as the bare port numbers of the atoms; in and out turn these into the
// port types.
DB_INPUT_PORT_TYPE in(int p) { return static_cast<DB_INPUT_PORT_TYPE>(p); }
DB_OUTPUT_PORT_TYPE out(int p) { return static_cast<DB_OUTPUT_PORT_TYPE>(p); }

// Bit i of a mask is the output for input combination i, and input 0 is the lowest bit of i. A
// wire from input 0 is therefore 1 at each odd i, which is 0xAAAA, and its inverter is 0x5555.
// Usages 12 to 15 are data inputs 0 to 3, so 0x5555 with usage 13 driven is compared with the
// masks of input 1, 0xCCCC and 0x3333, and matches neither.
TEST(CutLcellUtil, InverterAndWireLutsByMaskOverTheOneDrivenInput)
{
    struct
    {
        const char* what;
        std::uint16_t mask;
        int driven_usage;   // the LUT data input driven by the source
        bool second_input;  // another data input driven too
        bool tie_other;     // another data input tied (does not count)
        bool inverter;
        bool wire;
    } rows[] = {
        {"NOT input 0", 0x5555, 12, false, false, true, false},
        {"NOT input 2", 0x0F0F, 14, false, false, true, false},
        {"wire input 1", 0xCCCC, 13, false, false, false, true},
        {"wire input 3", 0xFF00, 15, false, true, false, true},
        {"NOT of another input", 0x5555, 13, false, false, false, false},
        {"two driven inputs", 0x5555, 12, true, false, false, false},
        {"AND", 0x8888, 12, false, false, false, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        // A new netlist for each row, since terminals left from an earlier row would count as
        // driven inputs.
        B b(FITTER_FAMILY);
        CDB_ATOM_NODE* src = b.add_atom(CDB_ATOM_HULM_FF_ENUM, "src");
        auto* lut = b.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, "lut")->cast_to_hulm_lcell_comb();
        lut->set_sum_lutmask(CDB_LUTMASK(row.mask), false);
        B::connect(src, out(10), lut, in(row.driven_usage));
        // The second input is the next one up, with 15 wrapping round to 12 to stay among the data
        // inputs.
        if (row.second_input)
            B::connect(src, out(10), lut, in(row.driven_usage == 15 ? 12 : row.driven_usage + 1));
        // The tie goes on usage 12, so a row that asks for it must drive another input; the one
        // that does drives 15.
        if (row.tie_other)
            B::tie(B::add_iterm(lut, in(12)), true);
        EXPECT_EQ(CUT_LCELL_UTIL::atom_is_inverter_lut(lut), row.inverter);
        EXPECT_EQ(CUT_LCELL_UTIL::atom_is_wire_lut(lut), row.wire);
        EXPECT_FALSE(CUT_LCELL_UTIL::atom_is_inverter_lut(src));
    }
    EXPECT_FALSE(CUT_LCELL_UTIL::atom_is_wire_lut(nullptr));

    // Folding an inverted input turns an inverter on it into a wire.
    B b(FITTER_FAMILY);
    CDB_ATOM_NODE* src = b.add_atom(CDB_ATOM_HULM_FF_ENUM, "src");
    auto* lut = b.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, "lut")->cast_to_hulm_lcell_comb();
    lut->set_sum_lutmask(CDB_LUTMASK(0x5555), false);
    B::connect(src, out(10), lut, in(12));
    // The LUT predicates look at the mask and not at this inversion. Until it is folded in, the
    // cell counts as an inverter although it passes src through: two inversions cancel. Folding
    // turns 0x5555 into 0xAAAA, the mask of a wire.
    lut->get_input_term_by_type(in(12))->set_inverted(true);
    EXPECT_TRUE(CUT_LCELL_UTIL::process_inverted_lut_inputs(lut));
    EXPECT_TRUE(CUT_LCELL_UTIL::atom_is_wire_lut(lut));
    EXPECT_FALSE(CUT_LCELL_UTIL::process_inverted_lut_inputs(src));
    EXPECT_FALSE(CUT_LCELL_UTIL::process_inverted_lut_inputs(nullptr));
}

// pad -116-> ibuf.10, ibuf -114-> ddio_in.20; ddio_out -3-> pdo.10, pdo -114-> obuf.9,
// obuf -114-> pad.25
TEST(CutAtomIo, DdioRegistersOfAPadThroughItsBuffers)
{
    B b(FITTER_FAMILY);
    CDB_ATOM_NODE* pad = b.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, "pad");
    CDB_ATOM_NODE* ibuf = b.add_atom(CDB_ATOM_QUILLSTOKE_IO_IBUF_ENUM, "ibuf");
    CDB_ATOM_NODE* lut = b.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, "lut");
    CDB_ATOM_NODE* ddio_in = b.add_atom(CDB_ATOM_QUILLSTOKE_DDIO_IN_ENUM, "ddio_in");
    CDB_ATOM_NODE* ddio_out = b.add_atom(CDB_ATOM_QUILLSTOKE_DDIO_OUT_ENUM, "ddio_out");
    CDB_ATOM_NODE* pdo = b.add_atom(static_cast<CDB_ATOM_TYPE>(7), "pdo");
    B::add_kind(pdo, CDB_ATOM_KIND_PSEUDO_DIFF_OUT);
    CDB_ATOM_NODE* obuf = b.add_atom(CDB_ATOM_HULM_IO_OBUF_ENUM, "obuf");
    // A pad without connections has no buffers to walk through, and both answers are null.
    EXPECT_EQ(CUT_ATOM_IO::get_ddio_in_from_pad(pad), nullptr);
    EXPECT_EQ(CUT_ATOM_IO::get_ddio_out_from_pad(pad), nullptr);

    B::connect(pad, out(116), ibuf, in(10));
    // A second load on the same output as ddio_in, connected first: the walk from the pad must
    // choose by kind and not take the first load it meets.
    B::connect(ibuf, out(114), lut, in(12));
    B::connect(ibuf, out(114), ddio_in, in(20));
    // The output side is walked backwards from the pad, through obuf and the pseudo-differential
    // atom, before ddio_out is reached.
    B::connect(ddio_out, out(3), pdo, in(10));
    B::connect(pdo, out(114), obuf, in(9));
    B::connect(obuf, out(114), pad, in(25));
    EXPECT_EQ(CUT_ATOM_IO::get_ddio_in_from_pad(pad), ddio_in);
    EXPECT_EQ(CUT_ATOM_IO::get_ddio_out_from_pad(pad), ddio_out);
    EXPECT_EQ(CUT_ATOM_IO::get_ddio_in_from_pad(ibuf), nullptr);  // no pad

    // The fan-out walk by input type, with and without a filter.
    const CDB_ATOM_OTERM* data = ibuf->get_output_term_by_type(out(114));
    EXPECT_EQ(CUT_ATOM_UTIL::get_atom_via_oterm_iterm(data, in(20)), ddio_in);
    EXPECT_EQ(CUT_ATOM_UTIL::get_atom_via_oterm_iterm(data, in(12)), lut);
    // The load on input 12 is the LUT, which the filter rejects. The answer is null and not
    // ddio_in, which passes the filter but sits on input 20.
    EXPECT_EQ(CUT_ATOM_UTIL::get_atom_via_oterm_iterm(
                  data, in(12), [](const CDB_ATOM_NODE* a) { return a->is_ddio_in(); }),
              nullptr);
    EXPECT_EQ(CUT_ATOM_UTIL::get_atom_via_oterm_iterm(nullptr, in(12)), nullptr);
    // The way back from an input to its driver also checks the driver's output type: the driver is
    // on 114, so asking for 3 finds nothing.
    EXPECT_EQ(CUT_ATOM_UTIL::get_atom_via_iterm_oterm(ddio_in->get_input_term_by_type(in(20)), out(114)), ibuf);
    EXPECT_EQ(CUT_ATOM_UTIL::get_atom_via_iterm_oterm(ddio_in->get_input_term_by_type(in(20)), out(3)), nullptr);
}

TEST(CutRamUtil, SetRamModeSetsOnePortFlag)
{
    B b(FITTER_FAMILY);
    CDB_ATOM_NODE* ram = b.add_atom(static_cast<CDB_ATOM_TYPE>(5), "ram");
    EXPECT_TRUE(CUT_RAM_UTIL::set_ram_mode(ram, 1, 7));
    EXPECT_TRUE(CUT_RAM_UTIL::ram_mode_is(ram, 1, 7));
    // The same flag number on port 0 must stay clear, which shows that the port is part of the
    // key.
    EXPECT_FALSE(CUT_RAM_UTIL::ram_mode_is(ram, 0, 7));
    // A count of 1 rules out that setting flag 7 touched a neighbouring flag of the port.
    EXPECT_EQ(CUT_RAM_UTIL::get_ram_mode(ram, 1).count(), 1u);
    // CUT_RAM_PORT_MAX is one past the last port. Neither it nor a negative flag has a key, so
    // nothing is written and the result is false.
    EXPECT_FALSE(CUT_RAM_UTIL::set_ram_mode(ram, CUT_RAM_PORT_MAX, 0));
    EXPECT_FALSE(CUT_RAM_UTIL::set_ram_mode(ram, 0, -1));
    EXPECT_FALSE(CUT_RAM_UTIL::set_ram_mode(nullptr, 0, 0));
}

TEST(CutModalUpdate, ARegisterPlacedOnALabRegisterTakesTheLabMode)
{
    B b(FITTER_FAMILY);
    CDB_ATOM_NODE* ff = b.add_atom(CDB_ATOM_HULM_FF_ENUM, "ff");
    CDB_ATOM_NODE* lut = b.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, "lut");
    // The listener is shared by the whole register class, not held by ff, so it has to be removed
    // at the end or later tests would run it too.
    CDB_ATOM_HULM_FF::set_location_listener(cut_modal_update_mode_on_location_set);
    // Element 610 leaves the mode at 0; the move to 604 changes it to 392.
    ff->set_location(3, static_cast<DEV_ELEMENT_ENUM>(610));
    EXPECT_EQ(ff->get_mode(), 0);
    ff->set_location(3, static_cast<DEV_ELEMENT_ENUM>(604));
    EXPECT_EQ(ff->get_mode(), 392);
    lut->set_location(3, static_cast<DEV_ELEMENT_ENUM>(604));
    // Called directly, so that the check on the LUT does not depend on a listener that was set for
    // registers.
    cut_modal_update_mode_on_location_set(lut);
    EXPECT_EQ(lut->get_mode(), 0);
    CDB_ATOM_HULM_FF::set_location_listener(nullptr);
}

TEST(CutAtomDumper, DumpsOneLinePerAtomByteForByte)
{
    // This netlist goes into the black box below. The plain dump shows just the box itself; the
    // dump with true appends the atom inside, numbered from 0 again.
    B inner(FITTER_FAMILY);
    inner.add_atom(CDB_ATOM_HULM_FF_ENUM, "box|q");
    B b(FITTER_FAMILY);
    CDB_ATOM_NODE* ff = b.add_atom(CDB_ATOM_HULM_FF_ENUM, "top|r\"1\n\\");
    CDB_ATOM_NODE* lut = b.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, "top|lut");
    b.add_black_box(static_cast<CDB_ATOM_TYPE>(50), "box", inner);
    B::connect(ff, out(10), lut, in(12));
    B::connect(ff, out(10), lut, in(13));
    B::tie(B::add_iterm(lut, in(14)), false);
    lut->get_input_term_by_type(in(13))->set_inverted(true);
    B::add_iterm(ff, in(20));
    B::add_oterm(lut, out(9));
    ff->set_location(12, static_cast<DEV_ELEMENT_ENUM>(604));
    ff->set_mode(static_cast<DEV_PHYS_IMPL_ENUM>(392));

    cdb_test_reset();
    cdb_test_open_revision("rev");
    CDB_TEST_CHIP_ENTRY entry;
    entry.atom_netlist = b.get_netlist();
    cdb_test_set_chip_entry(entry);
    const CDB_CHIP_DB_ENTRY* chip = hdb_get_current_name_mgr()->get_cmp_entry()->get_db_entries()->get_chip_db_entry();
    ASSERT_NE(chip, nullptr);

    // An input shows its driver as atom and port, so 0.10.0 is port 10 of atom 0; "~" marks the
    // inverted input, "-" the unconnected one and GND the tied one. An output lists its loads
    // after ">", and nothing follows there for the LUT's unused output. Atoms that were never
    // placed show location -1 0.
    const std::string expected =
        "0 CDB_ATOM_HULM_FF \"top|r\\\"1\\x0a\\\\\" loc 12 604 mode 392 in 20.0=- out 10.0>1.12.0,1.13.0\n"
        "1 CDB_ATOM_HULM_LCELL_COMB \"top|lut\" loc -1 0 mode 0 in 12.0=0.10.0 in 13.0=0.10.0~ in 14.0=GND out 9.0>\n"
        "2 CDB_ATOM_TYPE(50) \"box\" loc -1 0 mode 0\n";
    TEST_FOLDER folder;
    const std::string path = folder.file("netlist.txt");
    CUT_ATOM_DUMPER dumper(chip);
    ASSERT_TRUE(dumper.dump_current_atom_netlist(path, false));
    EXPECT_EQ(test_read_file(path), expected);
    EXPECT_EQ(dumper.get_dump(true), expected + "0 CDB_ATOM_HULM_FF \"box|q\" loc -1 0 mode 0\n");

    EXPECT_FALSE(dumper.dump_current_atom_netlist(folder.file("missing/netlist.txt"), true));
    EXPECT_FALSE(CUT_ATOM_DUMPER(nullptr).dump_current_atom_netlist(path, true));
    // A failed dump must neither create the missing folder nor leave another file behind.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"netlist.txt"});
    cdb_test_reset();
}

TEST(CutUtil, BoundaryPortManagerOnlyWhenMadeAndOperatingConditionsOfTheChip)
{
    // Holds only while no manager exists, which is why the one made next is destroyed before the
    // test goes on.
    EXPECT_EQ(CUT_UTIL::get_boundary_port_manager(false), nullptr);
    BPM_BOUNDARY_PORT_MANAGER* made = CUT_UTIL::get_boundary_port_manager(true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(CUT_UTIL::get_boundary_port_manager(false), made);
    BPM_BOUNDARY_PORT_MANAGER::destroy_instance();

    cdb_test_reset();
    cdb_test_set_facade(true, true, 0);
    const CMP_FACADE* facade = QCU_FACADE_UTIL::get_instance()->get_facade();
    CUT_OPERATING_CONDITIONS conditions(facade);
    // The same object succeeds further down, once a chip entry is set: the entry is looked up at
    // each read, not when the object is made.
    EXPECT_FALSE(conditions.read_operating_conditions_from_chip_entry());  // no revision
    cdb_test_open_revision("rev");
    CDB_TEST_CHIP_ENTRY chip;
    chip.min_junction_temperature = -40;
    chip.max_junction_temperature = 125;
    chip.nominal_core_voltage = 1200;
    cdb_test_set_chip_entry(chip);
    // A chip entry is there by now, so it is the null facade that makes this read fail.
    EXPECT_FALSE(CUT_OPERATING_CONDITIONS(nullptr).read_operating_conditions_from_chip_entry());
    ASSERT_TRUE(conditions.read_operating_conditions_from_chip_entry());
    EXPECT_EQ(conditions.get_min_temperature(), -40);
    EXPECT_EQ(conditions.get_max_temperature(), 125);
    EXPECT_EQ(conditions.get_core_voltage(), 1200);
    cdb_test_reset();
}

// The larger dies of the on-chip-flash family start at 16 thousand logic elements.
TEST(CutUtil, BiggerOnChipFlashDevices)
{
    cdb_test_reset();
    EXPECT_FALSE(CUT_DEVICE_INFORMATION_UTIL::is_quillstoke_bigger_device());  // no revision
    // The digits after QX decide: 2 and 8 are below 16, 16 is the boundary and counts as bigger,
    // and so does 50. The last part has a 16 in its name as well, but must fail on its family.
    const struct
    {
        const char* part;
        bool bigger;
    } rows[] = {
        {"TK3QX2DAF17C6N", false}, {"TK3QX8SCF17C6N", false}, {"TK3QX16DAF17C6N", true},
        {"TK3QX50DAF17C6N", true}, {"TK1WK16F17C6N", false},  // another family
    };
    cdb_test_open_revision("rev");
    for (const auto& row : rows)
    {
        CDB_TEST_CHIP_ENTRY chip;
        chip.part = DEV_PART_MANAGER::get_part_enum_by_string(row.part);
        // An unknown part name would make the rows that expect false pass for the wrong reason.
        ASSERT_NE(chip.part, DEV_PART_GENERIC) << row.part;
        cdb_test_set_chip_entry(chip);
        EXPECT_EQ(CUT_DEVICE_INFORMATION_UTIL::is_quillstoke_bigger_device(), row.bigger) << row.part;
    }
    cdb_test_reset();
}

TEST(CutAtomIoAssignmentLegality, PadSettingsMustBeTheDatabasesValues)
{
    cdb_test_reset();
    // Without a facade no checker is made. The one made below is given back through
    // destroy_utility, not deleted by the test.
    EXPECT_EQ(CUT_ATOM_IO_ASSIGNMENT_LEGALITY::create_utility(nullptr), nullptr);
    cdb_test_set_facade(true, true, 0);
    CUT_ATOM_IO_ASSIGNMENT_LEGALITY* checker =
        CUT_ATOM_IO_ASSIGNMENT_LEGALITY::create_utility(QCU_FACADE_UTIL::get_instance()->get_facade());
    ASSERT_NE(checker, nullptr);

    // An illegal value is refused with an error naming the pin, the setting and the value.
    struct
    {
        int io_standard;  // 0: none
        int current_strength;
        bool legal;
        const char* error;
    } rows[] = {{0, 0, true, ""},
                {28, 11, true, ""},
                {122, 17, true, ""},
                {123, 0, false, "Pin box|pad has I/O standard 123, which is none of the device's (1 to 122)"},
                {0, 18, false, "Pin box|pad has current strength 18, which is none of the device's (1 to 17)"},
                {-1, 1, false, "Pin box|pad has I/O standard -1, which is none of the device's (1 to 122)"}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.io_standard * 100 + row.current_strength);
        // Made anew for each row, so that the messages compared below come from that row alone.
        MSG_TEST_CAPTURE capture;
        // The pad sits inside a black box, so the checker has to go down into the inner netlist to
        // find it.
        B inner(FITTER_FAMILY);
        CDB_ATOM_NODE* pad = inner.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, "box|pad");
        if (row.io_standard != 0)
            B::set_enum_setting(pad, CGA_ENUM_IO_STANDARD, row.io_standard);
        if (row.current_strength != 0)
            B::set_enum_setting(pad, CGA_ENUM_CURRENT_STRENGTH, row.current_strength);
        B b(FITTER_FAMILY);
        B::set_enum_setting(b.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, "lut"), CGA_ENUM_IO_STANDARD, 500);  // no pad
        b.add_black_box(static_cast<CDB_ATOM_TYPE>(50), "box", inner);
        EXPECT_EQ(checker->work(b.get_netlist()), row.legal);
        std::vector<std::string> errors;
        for (const MSG_TEST_RECORD& record : capture.messages())
            errors.push_back(std::to_string(record.id) + " " + record.text);
        // Comparing the whole list also proves that a bad setting gives exactly one message, and a
        // legal pad none.
        EXPECT_EQ(errors, row.legal ? std::vector<std::string>{}
                                    : std::vector<std::string>{"250001 " + std::string(row.error)});
    }
    EXPECT_FALSE(checker->work(nullptr));
    CUT_ATOM_IO_ASSIGNMENT_LEGALITY::destroy_utility();
    cdb_test_reset();
}

}  // namespace
