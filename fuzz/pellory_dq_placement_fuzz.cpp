// The fitter plug-in's DQ/DQS placements from arbitrary user assignments and switches on small
// fitted designs whose pins are "dqs_a", "dqs_b", "p0" .. "p7" and "clk".  The assignments and
// switches are the user's: every answer is a message and a result, never a fatal internal error.
//
// Byte 0 picks the placement and holds the switches.  Bit 3 clear: the main families' placement
// on a device with two DQ groups (DQS pads at 20 and 40 with 4 and 9 DQ pads); the manager
// initializes (dual-purpose clock pin settings), places (the DQ group checks and the group
// placement) and checks after placement; bit 0 "disable_dq_group_placement_checks", bit 1
// "disable_dq_group_io_standard_checks", bit 2 the pins' user PCI clock delay chain flag.
// Bit 3 set: the QX placement model of a netlist with one PHY clock buffer and one divider that
// it clocks: the survey of the netlist and the assignments, the checks of the DQ groups, DM pins,
// PHY clock buffer and dividers, and the cell tree; bit 0 "fhulm_qx_disable_dq_group_placement_checks",
// bit 1 "fhulm_qx_allow_orphan_io_clock_divider", bit 2 "fhulm_qx_dqs_allow_standalone_phy_clkbuf".
//
// Bit 4 set: the plug-in's pre-fit flow (the suite's driver runs the preparation only) on a
// design of one logic cell and one register, with the pre-fit switches of PREFIT_SWITCHES that
// the next five bytes' bits turn on (bit i of byte 1 + i / 8 for switch i; the placement dump
// switch is left out, it only writes a file); bit 5 makes the fit an I/O-only one.  Whatever
// the switches, the flow ends with a result, never a fatal internal error.
//
// Bit 6 set (bit 4 clear): the DDIO register placement of a small device (a LAB of a LUT and
// four registers with a pad and an input buffer beside it, a LAB of two registers with its pad
// and buffer, a lone pad) for input pins "p0" and "p1" whose buffers feed registers "r0", "r1"
// (from p0) and "r2" (from p1), and a register "r3" fed by r0: bin groups, cell groups, the
// placement and its finish, with the users' DDIO flags from lines
//   R <register> <value>    DDIO input register flag
//   O <register> <value>    the obsolete DDIO output flag
// and bit 0 the clock-region checker.
//
// Bit 7 set (bit 4 clear): whole fits of the plug-in (preparation with the carry-chain location
// propagation, the framework's placement, the post operations and the post-fit checks) of the
// pre-fit flow's design with three more columns of LABs below each other, a carry chain of twenty
// cells "c0" .. "c19" each feeding a register "q0" .. "q19", four LUTs "l0" .. "l3" each feeding a
// register "r0" .. "r3", and a lone LUT "lone", under user locations and other sources' from lines
//   B <atom> <x> <y> [z]            the builder's user location (exact with z, else partial)
//   U <atom> <x> <y> [z]            a user location added through the design
//   R <atom> <x0> <y0> <x1> <y1>    a user region added through the design
//   W <atom> <x> <y> [z]            a user location set as the atom's whole constraint
//   X <atom>                        the atom's user location removed (its whole constraint set
//                                   without it)
//   S <atom> <source> <x> <y> [z]   a location of another source (a number) added
//   F                               a fit; the lines after it change the design before the next
// Numbers are read as written, negative ones included; one fit follows the last line.  The
// world's LABs have plain register sites, so the DDIO placement is switched off.  A fit that
// fails has posted an error.
//
// Then, for the placements, lines of one item each; a value is the rest of the line, unknown
// pins and lines are left out.  Both placements:
//   G <dqs> <pin> <value>   DQ group (the DQ pin's group value, from the DQS pin)
// The main families' placement:
//   F <pin> <value>         DQS frequency
//   D <pin> <value>         DQS delay
//   C <pin> <value>         dual-purpose clock pin delay
//   L <pin> <gid>           the user's location of a pin (gids 0 .. 159; any other number is no
//                           location the device has)
// The QX placement (a pin the netlist lacks is named by assignments only):
//   O <pin> [n]             an output pin whose DDIO output the PHY clock buffer clocks ("n":
//                           pseudo-differential, with its complement pin "<pin>_n")
//   I <pin> [d]             the pin's input path to a DDIO input ("d": clocked by the divider)
//   M <pin> <value>         DM pin
//   K <ckn> <ck> <value>    memory clock pair (the CKn pin, from the CK pin)
#include "dq/fhulm_dq_place_fit.h"
#include "flow/fhulm_main_flow_fit.h"
#include "qx_dq/fhulm_qx_netlist_fit.h"

#include "cdb_atom_test.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "fhulm_ddio_op.h"
#include "fhulm_execute.h"
#include "fitcc_env.h"
#include "fmain_constraint.h"
#include "halvardt_test.h"
#include "msg.h"
#include "msg_test.h"
#include "pemberlyn_test.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

const char* const PIN_NAMES[] = {"dqs_a", "dqs_b", "p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "clk"};

// The switches that the pre-fit flow and the placement managers it makes read.
const char* const PREFIT_SWITCHES[] = {
    "cio_mgr_region_propagation_disable", "debug_stop_after_prefit", "enable_cut_atom_io_assignment_legality",
    "enable_prefit_qor", "enable_sin_legality_checker", "fhssi_enable_tx_clkout_alias", "fhssi_hip_manager",
    "fhssi_legality_enable", "fhssi_placer_enable", "fhulm_add_ground_address_lines_to_ram_op",
    "fhulm_ck_ckn_placer", "fhulm_ddio_place_op_skip", "fhulm_dont_configure_pll_counter_remap_lcell",
    "fhulm_enable_clock_manager", "fhulm_enable_clock_region_checker_manager", "fhulm_enable_composite_io_manager",
    "fhulm_enable_delay_chain", "fhulm_enable_dqs_placement", "fhulm_enable_fhssi_global_signal_promotion_for_sr",
    "fhulm_enable_fhssi_placer", "fhulm_enable_fhssi_placer_post_process", "fhulm_enable_io_manager",
    "fhulm_enable_pll_placer", "fhulm_enable_qx_pci_placement", "fhulm_enable_regpack", "fhulm_lvds_placer",
    "fhulm_oct_placer", "fhulm_pll_merger", "fhulm_qx_enable_dqs_placement", "fhulm_skip_lcell_legality_check",
    "fitter_dont_create_gnd_lcell", "fsac_composite_io_legality_post_prefit_disable",
    "fsac_composite_io_legality_post_regpack_disable", "fsac_mac_location_check_skip", "fsac_mac_width_adjust_skip",
    "fsac_static_pll_clock_merger", "fygr_jtag_place_op_skip", "z4gx_f31nad_beyond_2500",
    "zennock4gx_allow_2500M_125C_datarate"};

// The main families' world, built once and kept while its inputs follow each other (never
// destroyed at exit); another placement's world takes the fit's place, so it goes first.  Each
// input starts from the fit as install left it (no assignments or user locations, the pins' I/O
// settings as they were given), makes a new director and manager, and leaves the world so again
// before it returns, so that it frees what it made: libFuzzer runs an input that ends with more
// allocations than frees a second time and then has the whole heap scanned for leaks.
FhulmDqPlaceFit* s_dq_world = nullptr;

void drop_dq_world()
{
    delete s_dq_world;
    s_dq_world = nullptr;
}

int pin_index(const std::string& name)
{
    for (std::size_t i = 0; i < std::size(PIN_NAMES); ++i)
        if (name == PIN_NAMES[i])
            return static_cast<int>(i);
    return -1;
}

// Calls `item` with each line's kind letter, first pin name and its index, and the rest of the
// line; lines whose kind is no single letter or whose first pin is unknown are left out.
template <typename ITEM>
void for_each_item(const std::string& text, ITEM item)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        std::string kind;
        std::string first;
        fields >> kind >> first;
        const int pin = pin_index(first);
        if (kind.size() == 1 && pin >= 0)
            item(kind[0], first, pin, fields);
    }
}

void run_qx(const std::string& text, std::uint8_t switches)
{
    drop_dq_world();
    cfg_test_clear_overrides();
    if (switches & 1)
        cfg_set_on("fhulm_qx_disable_dq_group_placement_checks");
    if (switches & 2)
        cfg_set_on("fhulm_qx_allow_orphan_io_clock_divider");
    if (switches & 4)
        cfg_set_on("fhulm_qx_dqs_allow_standalone_phy_clkbuf");
    QxcNetlistFit fit;
    CDB_ATOM_NODE* clkbuf = fit.phy_clkbuf("clkbuf");
    CDB_ATOM_NODE* divider = fit.io_clkdiv("div", clkbuf);
    std::vector<CDB_ATOM_NODE*> pads(std::size(PIN_NAMES), nullptr);

    for_each_item(text, [&](char kind, const std::string& first, int pin, std::istringstream& fields) {
        CDB_ATOM_NODE*& pad = pads[static_cast<std::size_t>(pin)];
        std::string rest;
        if (kind == 'O' && pad == nullptr)
        {
            fields >> rest;
            pad = fit.output_pin(first, clkbuf, rest == "n");
        }
        else if (kind == 'I')
        {
            fields >> rest;
            if (pad == nullptr)
                pad = fit.pin(first);
            fit.input_path(pad, rest == "d" ? divider : nullptr);
        }
        else if (kind == 'G' || kind == 'K')
        {
            std::string target;
            fields >> target;
            if (pin_index(target) < 0)
                return;
            std::getline(fields >> std::ws, rest);
            acf_test_add_assignment_from(kind == 'G' ? 949 : 997, kind == 'G' ? first : target,
                                         kind == 'G' ? target : first, rest);
        }
        else if (kind == 'M')
        {
            std::getline(fields >> std::ws, rest);
            acf_test_add_assignment(951, first, rest);
        }
    });

    // Every pad has the I/O standard that the fitter gave it before.
    CDB_ATOM_NETLIST* netlist = fit.fit().netlist();
    for (int id = 0; id <= netlist->get_max_atom_id(); ++id)
        if (CDB_ATOM_NODE* atom = netlist->get_atom_node(id); atom != nullptr && atom->is_io_pad())
            cga_current_interface()->set_enum_data(atom, CGA_ENUM_IO_STANDARD, 34);

    // The model's build up to its device side: the survey, the checks the design needs, the cells.
    FHULM_QX_DQ_PLACEMENT_UTIL util(fit.env());
    FHULM_QX_DQ_NETLIST_SURVEY survey;
    util.survey_netlist(survey);
    FHULM_QX_DQ_PLACEMENT_CHECKER* checker = util.get_checker();
    bool ok = true;
    if (!survey.dm_pads.empty())
        ok = checker->check_dm_pins_in_dq_groups(survey.dm_pads, survey.dq_group_map);
    if (ok && !survey.dq_group_map.empty())
        ok = checker->check_dq_group_assignments(survey.dq_group_map);
    if (ok && (!survey.dm_pads.empty() || !survey.dq_group_map.empty()))
        ok = checker->check_phy_clkbuf_exists(survey.phy_clkbufs);
    if (ok && survey.dq_group_map.empty() && !survey.phy_clkbufs.empty() && !survey.phase_detectors.empty())
        ok = checker->check_io_clock_divider_without_dq_group(survey.io_clkdivs);
    if (ok)
        util.build_cells(survey);
}

void run_ddio(const std::string& text, std::uint8_t switches)
{
    constexpr auto LUT = static_cast<DEV_ELEMENT_ENUM>(516);
    constexpr auto REGISTER = static_cast<DEV_ELEMENT_ENUM>(604);
    constexpr auto IBUF = static_cast<DEV_ELEMENT_ENUM>(607);
    constexpr auto PAD = static_cast<DEV_ELEMENT_ENUM>(610);
    constexpr auto PAD_OUT = static_cast<DB_OUTPUT_PORT_TYPE>(0);
    constexpr auto IBUF_IN = static_cast<DB_INPUT_PORT_TYPE>(0);
    constexpr auto IBUF_OUT = static_cast<DB_OUTPUT_PORT_TYPE>(114);
    constexpr auto REGISTER_D = static_cast<DB_INPUT_PORT_TYPE>(20);
    constexpr auto REGISTER_Q = static_cast<DB_OUTPUT_PORT_TYPE>(10);

    drop_dq_world();
    cfg_test_clear_overrides();
    fmain_test_reset();
    acf_test_reset();
    acf_test_set_project_open(true);
    MSG_TEST_CAPTURE capture;
    DEV_TEST_DEVICE_BUILDER device;
    device.create_basic_info(static_cast<DEV_FAMILY_ENUM>(14), static_cast<DEV_DEVICE_ENUM>(701), 1);
    device.create_die_info();
    device.set_element_desc_int(static_cast<DEV_ELEMENT_ENUM>(227), static_cast<DEV_ELEMENT_DESC_INT_DATA_ENUM>(0), 1);
    dmgr_test_set_current_device(device.build());
    const std::unique_ptr<CUT_ATOM_IO> atom_io(CUT_ATOM_IO::create_util(static_cast<DEV_FAMILY_ENUM>(14)));
    CDB_TEST_NETLIST_BUILDER netlist(static_cast<DEV_FAMILY_ENUM>(14));
    FITCC_TEST_ENV_BUILDER env_builder;
    FITCC_DEVICE& grid = env_builder.device();
    grid.add_location(1, 1, 0, LUT);
    for (int z = 1; z <= 4; ++z)
        grid.add_location(1, 1, z, REGISTER);
    grid.add_location(0, 1, 0, PAD);
    grid.add_location(0, 1, 1, IBUF);
    grid.add_location(2, 2, 0, LUT);
    for (int z = 1; z <= 2; ++z)
        grid.add_location(2, 2, z, REGISTER);
    grid.add_location(3, 2, 0, PAD);
    grid.add_location(3, 2, 1, IBUF);
    grid.add_location(4, 4, 0, PAD);

    CDB_ATOM_NODE* buffers[2];
    for (int pin = 0; pin < 2; ++pin) {
        const std::string name = "p" + std::to_string(pin);
        CDB_ATOM_NODE* pad = netlist.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, name);
        buffers[pin] = netlist.add_atom(CDB_ATOM_HULM_IO_IBUF_ENUM, name + "~ibuf");
        CDB_TEST_NETLIST_BUILDER::connect(pad, PAD_OUT, buffers[pin], IBUF_IN);
        CDB_TEST_NETLIST_BUILDER::add_oterm(buffers[pin], IBUF_OUT);
    }
    CDB_ATOM_NODE* registers[4];
    for (int r = 0; r < 4; ++r) {
        registers[r] = netlist.add_atom(CDB_ATOM_HULM_FF_ENUM, "r" + std::to_string(r));
        CDB_ATOM_NODE* from = r < 2 ? buffers[0] : r == 2 ? buffers[1] : registers[0];
        CDB_TEST_NETLIST_BUILDER::connect(from, r < 3 ? IBUF_OUT : REGISTER_Q, registers[r], REGISTER_D);
        CDB_TEST_NETLIST_BUILDER::add_oterm(registers[r], REGISTER_Q);
    }

    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string kind;
        std::string name;
        std::string value;
        fields >> kind >> name;
        std::getline(fields >> std::ws, value);
        if ((kind == "R" || kind == "O") && name.size() == 2 && name[0] == 'r' && name[1] >= '0' && name[1] <= '3')
            acf_test_add_assignment(kind == "R" ? 897 : 896, name, value);
    }

    env_builder.set_family(static_cast<DEV_FAMILY_ENUM>(14));
    env_builder.set_netlist(netlist.get_netlist());
    env_builder.set_cut_atom_io(atom_io.get());
    FITCC_ENV* env = env_builder.install();
    if (switches & 1)
        env->alloc_and_load_clock_region_checker();
    FITCC_PLACEMENT_DIRECTOR::create_director(env);
    {
        FHULM_DDIO_PLACEMENT_OP_FHULM op(env);
        if (op.initialize()) {
            op.place();
            op.finish_ddio_placement();
        }
    }
    env->free_clock_region_checker();
    FITCC_PLACEMENT_DIRECTOR::destroy_director();
    dmgr_test_reset();
    acf_test_reset();
}

void run_prefit(const std::uint8_t* data, std::size_t size)
{
    drop_dq_world();
    FHULM_FLOW_TEST_FIT flow;
    flow.facade_answers().io_only = (data[0] & 0x20) != 0;
    for (std::size_t i = 0; i < std::size(PREFIT_SWITCHES); ++i)
        if (1 + i / 8 < size && (data[1 + i / 8] >> (i % 8) & 1) != 0)
            cfg_set_on(PREFIT_SWITCHES[i]);
    flow.install();
    fitcc_test_set_invoke_script({{FITCC_TEST_INVOKE_STEP::SLOT, 1}, {FITCC_TEST_INVOKE_STEP::SLOT, 5}});
    fhulm_execute(flow.facade());
    fitcc_test_set_invoke_script({});
}

// Whole fits of a design of logic units under the user's locations (see the top).
void run_fits(const std::string& text)
{
    drop_dq_world();
    FHULM_FLOW_TEST_FIT flow;
    // The world's LABs have plain register sites only: no DDIO placement.
    cfg_set_on("fhulm_ddio_place_op_skip");
    FHULM_TEST_FIT& fit = flow.fit();
    FITCC_DEVICE& grid = fit.env_builder().device();
    grid.set_element_of_type(CDB_ATOM_HULM_LCELL_COMB_ENUM, FHULM_TEST_FIT::LE_COMB);
    grid.set_element_of_type(CDB_ATOM_HULM_FF_ENUM, FHULM_TEST_FIT::LE_FF);
    for (const int x : {2, 3, 4})
        for (const int y : {3, 2, 1})
            fit.add_lab(x, y, 32);
    std::map<std::string, CDB_ATOM_NODE*> atoms;
    CDB_ATOM_NODE* previous = nullptr;
    for (int i = 0; i < 20; ++i) {
        CDB_ATOM_NODE* cell = atoms["c" + std::to_string(i)] = fit.add_comb("c" + std::to_string(i), 0x96E8);
        CDB_ATOM_NODE* reg = atoms["q" + std::to_string(i)] = fit.add_ff("q" + std::to_string(i));
        FHULM_TEST_FIT::connect(cell, 9, reg, 20);
        if (previous != nullptr)
            FHULM_TEST_FIT::connect(previous, 0, cell, 2);
        previous = cell;
    }
    for (int i = 0; i < 4; ++i) {
        CDB_ATOM_NODE* lut = atoms["l" + std::to_string(i)] = fit.add_comb("l" + std::to_string(i));
        CDB_ATOM_NODE* reg = atoms["r" + std::to_string(i)] = fit.add_ff("r" + std::to_string(i));
        FHULM_TEST_FIT::connect(lut, 9, reg, 20);
    }
    atoms["lone"] = fit.add_comb("lone");

    // One item a line: its kind, its atom and up to five numbers.
    struct ITEM
    {
        char kind;
        CDB_ATOM_NODE* atom;
        std::vector<long long> numbers;
    };
    std::vector<ITEM> items;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string kind;
        std::string name;
        fields >> kind >> name;
        const auto found = atoms.find(name);
        if (kind.size() != 1 || (kind != "F" && found == atoms.end()))
            continue;
        ITEM item{kind[0], kind == "F" ? nullptr : found->second, {}};
        long long number = 0;
        while (item.numbers.size() < 5 && fields >> number)
            item.numbers.push_back(number);
        if (kind == "F")
            item.numbers.clear();
        items.push_back(std::move(item));
    }
    // A number as a coordinate; beyond an int it is no coordinate of anything.
    const auto coordinate = [](long long value) { return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX)); };
    const auto location = [&](const std::vector<long long>& n, std::size_t from) {
        return n.size() > from + 2 ? FMAIN_LOCKED_CONSTRAINT(coordinate(n[from]), coordinate(n[from + 1]), coordinate(n[from + 2]))
                                   : FMAIN_LOCKED_CONSTRAINT(coordinate(n[from]), coordinate(n[from + 1]));
    };
    for (const ITEM& item : items)
        if (item.kind == 'B' && item.numbers.size() >= 2)
            fit.env_builder().assign_location(item.atom->get_id(), location(item.numbers, 0));
    FITCC_ENV* env = flow.install();
    if (env == nullptr)
        return;
    FITCC_DESIGN* design = env->get_design();
    const FMAIN_CONSTRAINT_SOURCE user(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT);
    const auto fit_once = [&] {
        const std::size_t before = fit.capture().messages().size();
        if (fhulm_execute(flow.facade()))
            return;
        const std::vector<MSG_TEST_RECORD> messages = fit.capture().messages();
        for (std::size_t i = before; i < messages.size(); ++i)
            if (messages[i].kind == MSG_TEST_ERROR)
                return;
        __builtin_trap();  // a fit failed without saying why
    };
    for (const ITEM& item : items) {
        const int id = item.atom == nullptr ? -1 : item.atom->get_id();
        const std::vector<long long>& n = item.numbers;
        if (item.kind == 'F') {
            fit_once();
        } else if ((item.kind == 'U' || item.kind == 'W') && n.size() >= 2) {
            if (item.kind == 'U') {
                const FMAIN_LOCATION_CONSTRAINT constraint(location(n, 0), user);
                design->add_atom_location_constraint(id, &constraint, &user);
            } else {
                FMAIN_LOCATION_CONSTRAINT constraint = *design->get_atom_location_constraint(id);
                constraint.set_locked_constraint(location(n, 0), user);
                design->set_atom_location_constraint(id, constraint);
            }
        } else if (item.kind == 'R' && n.size() >= 4) {
            const FMAIN_LOCATION_CONSTRAINT constraint(
                FMAIN_LOCKED_CONSTRAINT::make_region(coordinate(n[0]), coordinate(n[1]), coordinate(n[2]), coordinate(n[3])),
                user);
            design->add_atom_location_constraint(id, &constraint, &user);
        } else if (item.kind == 'X') {
            FMAIN_LOCATION_CONSTRAINT constraint = *design->get_atom_location_constraint(id);
            constraint.remove_locked_constraint(user);
            design->set_atom_location_constraint(id, constraint);
        } else if (item.kind == 'S' && n.size() >= 3) {
            const FMAIN_CONSTRAINT_SOURCE source(static_cast<unsigned>(n[0]));
            const FMAIN_LOCATION_CONSTRAINT constraint(location(n, 1), source);
            design->add_atom_location_constraint(id, &constraint, &source);
        }
    }
    fit_once();
}

// The main families' device and design: two DQ groups of the device, a lone pad, the pins.
void build_dq_world(FhulmDqPlaceFit& fit)
{
    fit.device_group(20, 4);
    fit.device_group(40, 9);
    fit.pad(80);
    for (const char* name : PIN_NAMES)
        fit.pin(name);
}

// The kept world, without a director or manager.
FhulmDqPlaceFit& dq_world()
{
    if (s_dq_world == nullptr) {
        s_dq_world = new FhulmDqPlaceFit;
        build_dq_world(*s_dq_world);
        s_dq_world->install(false);
        FITCC_PLACEMENT_DIRECTOR::destroy_director();
        FHULM_DQ_PLACEMENT_MANAGER::destroy();
        s_dq_world->m_manager = nullptr;
    }
    return *s_dq_world;
}

// The kept world as install left it: no director or manager, no assignments, no user
// locations, the pins' I/O settings as they were given.
void restore_dq_world(FhulmDqPlaceFit& fit)
{
    FITCC_PLACEMENT_DIRECTOR::destroy_director();
    FHULM_DQ_PLACEMENT_MANAGER::destroy();
    fit.m_manager = nullptr;
    acf_test_reset();
    acf_test_set_project_open(true);
    for (CDB_ATOM_NODE* pad_atom : fit.m_pins) {
        fit.m_env->get_design()->set_atom_location_constraint(pad_atom->get_id(), FMAIN_LOCATION_CONSTRAINT());
        cga_current_interface()->set_enum_data(pad_atom, CGA_ENUM_IO_STANDARD, FHULM_DQ_PLACE_STANDARD);
        cga_current_interface()->set_enum_data(pad_atom, CGA_ENUM_CURRENT_STRENGTH, FHULM_DQ_PLACE_STRENGTH);
        cga_current_interface()->set_bool_data(pad_atom, CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN, false);
        cga_current_interface()->set_uint_data(pad_atom, CGA_UINT_PCI_CLOCK_DELAY_CHAIN, 0);
    }
}

void run(const std::string& text, std::uint8_t switches)
{
    cfg_test_clear_overrides();
    if (switches & 1)
        cfg_set_on("disable_dq_group_placement_checks");
    if (switches & 2)
        cfg_set_on("disable_dq_group_io_standard_checks");
    FhulmDqPlaceFit& fit = dq_world();
    for_each_item(text, [&](char kind, const std::string& first, int pin, std::istringstream& fields) {
        std::string rest;
        if (kind == 'G')
        {
            std::string target;
            fields >> target;
            if (pin_index(target) < 0)
                return;
            std::getline(fields >> std::ws, rest);
            acf_test_add_assignment_from(949, first, target, rest);
            return;
        }
        std::getline(fields >> std::ws, rest);
        if (kind == 'F')
            acf_test_add_assignment(354, first, rest);
        else if (kind == 'D')
            acf_test_add_assignment(356, first, rest);
        else if (kind == 'C')
            acf_test_add_assignment(866, first, rest);
        else if (kind == 'L')
        {
            // The user's location, as the fit's environment holds it from install on.
            long gid = -1;
            std::istringstream(rest) >> gid;
            if (gid >= -2 && gid < 1000)
                fit.m_env->get_design()->set_atom_location_constraint(
                    fit.m_pins[static_cast<std::size_t>(pin)]->get_id(),
                    FMAIN_LOCATION_CONSTRAINT(FMAIN_LOCKED_CONSTRAINT(static_cast<int>(gid), 1, 0),
                                              FMAIN_CONSTRAINT_SOURCE(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT)));
        }
    });

    // A new director and manager; the manager's initialize builds the groups.
    FITCC_PLACEMENT_DIRECTOR::create_director(fit.m_env);
    fit.m_manager = FHULM_DQ_PLACEMENT_MANAGER::create();
    if (switches & 4)
        for (CDB_ATOM_NODE* pad_atom : fit.m_pins)
            cga_current_interface()->set_bool_data(pad_atom, CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN, true);
    if (fit.m_manager->initialize())
    {
        fit.m_manager->placement_op();
        fit.m_manager->post_placement_op();
    }
    restore_dq_world(fit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 4096)
        return 0;
    try
    {
        const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
        if (data[0] & 0x10)
            run_prefit(data, size);
        else if (data[0] & 0x80)
            run_fits(text);
        else if (data[0] & 0x40)
            run_ddio(text, data[0]);
        else if (data[0] & 8)
            run_qx(text, data[0]);
        else
            run(text, data[0]);
        // The framework's log of calls and the captured traces of this input.
        fmain_test_reset();
        msg_test_clear_messages();
    }
    catch (const MSG_FATAL_INTERNAL_ERROR& error)
    {
        std::fprintf(stderr, "%s\n", error.what());
        __builtin_trap();  // a user assignment reached a fatal internal error
    }
    return 0;
}
