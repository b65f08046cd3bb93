// The fitter plug-in's DQS group placement of family 61 (the QX placement) from arbitrary user
// assignments and switches, on the generated fitted design of design_gen_fitter.h: an x9 and an
// x18 group of memory pins ("top|ddr_x9_0_dqs" with "top|ddr_x9_0_dq0" .. "_dq8",
// "top|ddr_x18_0_dqs" with "top|ddr_x18_0_dq0" .. "_dq17"), each pin an output whose DDIO output
// register the PHY clock buffer "top|ddr_phy|clkbuf" clocks, on a device with two x9 and two x18
// DQS groups that the buffer reaches.  The input replaces the design's own assignments; the
// placement manager is made and prepared (the cells from the netlist, the bins from the device,
// the checks), then the placement search and the check after it run.  The assignments and
// switches are the user's: every answer is a message and a result, never a fatal internal error.
//
// The design is generated and installed once (never destroyed at exit); each input starts from
// it as install left it: a new director and manager, no assignments, the memory interfaces' atoms
// without location and their pins not marked as DQS or DQ pins.  An input leaves the design so
// again before it returns (project closed, messages dropped), so that it frees what it made:
// libFuzzer runs an input that ends with more allocations than frees a second time and then has
// the whole heap scanned for leaks.
//
// Byte 0, the switches: bit 0 "fhulm_qx_disable_dq_group_placement_checks", bit 1
// "fhulm_qx_allow_orphan_io_clock_divider", bit 2 "fhulm_qx_dqs_allow_standalone_phy_clkbuf",
// bit 3 "fhulm_qx_dqs_ignore_ddr_migratable_flag", bit 4 "fhulm_qx_dqs_enable_test_mode_placement",
// bit 5 "fhulm_qx_disable_dq_group_placement".  (The switches that write debug files are left
// out.)
//
// Then lines of one item each; names are the design's hierarchy paths (any text: a name the
// design lacks matches nothing), a value is the rest of the line:
//   G <dqs> <pin> <value>   DQ group (from the DQS pin to the pin)
//   M <pin> <value>         DM pin
//   K <ck> <ckn> <value>    memory clock pair (from the CK pin to the CKn pin)
//   L <pin> <gid>           the user's location of a memory pin: the device location of that
//                           global id (any id: one the device lacks is left out)
#include "acf_project_setup.h"
#include "cfg.h"
#include "cga_interface.h"
#include "design_gen_fitter.h"
#include "fhulm_qx_dq_placement_op.h"
#include "fitcc_env.h"
#include "fitcc_placement_director.h"
#include "fmain_constraint.h"
#include "msg.h"
#include "msg_test.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace
{

const char* const QX_SWITCHES[] = {
    "fhulm_qx_disable_dq_group_placement_checks", "fhulm_qx_allow_orphan_io_clock_divider",
    "fhulm_qx_dqs_allow_standalone_phy_clkbuf",   "fhulm_qx_dqs_ignore_ddr_migratable_flag",
    "fhulm_qx_dqs_enable_test_mode_placement",    "fhulm_qx_disable_dq_group_placement"};

constexpr int QX_FAMILY = 61;

// The design of every input (its part looked up once).
DESIGN_GEN_FIT_REQUEST qx_request()
{
    static const int part = design_gen_fitter_part(QX_FAMILY);
    DESIGN_GEN_FIT_REQUEST request;
    request.family = QX_FAMILY;
    request.part = part;
    request.dq_widths = {9, 18};
    request.ddio_inputs = 0;
    request.rams = 0;
    request.carry_chain_length = 0;
    request.packed_registers = 0;
    return request;
}

DESIGN_GEN_FIT* s_design = nullptr;
int s_switches = -1;  // the switches the previous input set (-1: none set yet)
std::vector<int> s_memory_pins;  // the memory pins' atom ids
std::vector<int> s_memory_atoms; // every atom the placement may locate: the pins, the PHY clock buffer

// The design as install left it: no assignments (also none of the design's own), the memory
// interfaces' atoms without location, their pins not marked as DQS or DQ pins.
void restore_design(DESIGN_GEN_FIT& design)
{
    FITCC_ENV* env = design.env();
    for (const int id : s_memory_atoms)
        env->get_design()->set_atom_location_constraint(id, FMAIN_LOCATION_CONSTRAINT());
    for (const int id : s_memory_pins)
    {
        CDB_ATOM_NODE* pin = design.netlist()->get_atom_node(id);
        cga_current_interface()->set_bool_data(pin, CGA_BOOL_IS_DQS, false);
        cga_current_interface()->set_bool_data(pin, CGA_BOOL_IS_DQ, false);
    }
    acf_close_project();
}

DESIGN_GEN_FIT& qx_design()
{
    if (s_design != nullptr)
        return *s_design;
    std::string error;
    std::unique_ptr<DESIGN_GEN_FIT> design = DESIGN_GEN_FIT::generate(qx_request(), &error);
    if (design == nullptr || !design->install(&error))
    {
        std::fprintf(stderr, "the generated design cannot be installed: %s\n", error.c_str());
        __builtin_trap();
    }
    s_design = design.release();
    for (const DESIGN_GEN_FIT_DQ_GROUP& group : s_design->dq_groups())
    {
        s_memory_pins.push_back(group.dqs_atom);
        s_memory_pins.insert(s_memory_pins.end(), group.dq_atoms.begin(), group.dq_atoms.end());
    }
    s_memory_atoms = s_memory_pins;
    const CDB_ATOM_NETLIST* netlist = s_design->netlist();
    for (int id = 0; id <= netlist->get_max_atom_id(false); ++id)
        if (const CDB_ATOM_NODE* atom = netlist->get_atom_node(id); atom != nullptr && atom->is_phy_clkbuf())
            s_memory_atoms.push_back(id);
    restore_design(*s_design);
    return *s_design;
}

// The memory pin of that name, null when the design has none.
CDB_ATOM_NODE* qx_memory_pin(const DESIGN_GEN_FIT& design, const std::string& name)
{
    for (const int id : s_memory_pins)
        if (design.name_of(id) == name)
            return design.netlist()->get_atom_node(id);
    return nullptr;
}

// The C locale's white space, as the standard streams skip it.
bool qx_is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// `fields` without its leading white space.
std::string_view qx_skip_space(std::string_view& fields)
{
    std::size_t at = 0;
    while (at < fields.size() && qx_is_space(fields[at]))
        ++at;
    fields.remove_prefix(at);
    return fields;
}

// The next field of `fields` ("" when none is left), taken off it.
std::string_view qx_next_field(std::string_view& fields)
{
    qx_skip_space(fields);
    std::size_t length = 0;
    while (length < fields.size() && !qx_is_space(fields[length]))
        ++length;
    const std::string_view field = fields.substr(0, length);
    fields.remove_prefix(length);
    return field;
}

void run(std::string_view text, std::uint8_t switches)
{
    DESIGN_GEN_FIT& design = qx_design();
    FITCC_ENV* env = design.env();
    for (std::size_t i = 0; i < std::size(QX_SWITCHES); ++i)
        if (s_switches < 0 || ((s_switches ^ switches) >> i & 1) != 0)
            cfg_set_on(QX_SWITCHES[i], (switches >> i & 1) != 0);
    s_switches = switches;

    // The input's assignments in place of the design's.  Lines and fields are read as the
    // standard streams read them (fields split at the C locale's white space, a value the rest
    // of its line after the white space before it), without a stream for every line.
    acf_open_project();
    // The fields handed on as strings, kept from input to input.
    static std::string first;
    static std::string second;
    static std::string value;
    std::string_view rest_of_text = text;
    while (!rest_of_text.empty())
    {
        const std::size_t end = rest_of_text.find('\n');
        std::string_view fields = rest_of_text.substr(0, end);
        rest_of_text = end == std::string_view::npos ? std::string_view() : rest_of_text.substr(end + 1);
        const std::string_view kind = qx_next_field(fields);
        first.assign(qx_next_field(fields));
        if (kind == "G" || kind == "K")
        {
            second.assign(qx_next_field(fields));
            value.assign(qx_skip_space(fields));
            acf_add_assignment_from(kind == "G" ? 949 : 997, first, second, value);
        }
        else if (kind == "M")
        {
            value.assign(qx_skip_space(fields));
            acf_add_assignment(951, first, value);
        }
        else if (kind == "L")
        {
            std::istringstream number{std::string(fields)};
            long gid = -1;
            number >> gid;
            int x = 0;
            int y = 0;
            int z = 0;
            CDB_ATOM_NODE* atom = qx_memory_pin(design, first);
            if (atom != nullptr && gid >= 0 && gid < 1 << 20 &&
                env->get_device()->get_location(static_cast<int>(gid), x, y, z))
                env->get_design()->set_atom_location_constraint(
                    atom->get_id(), FMAIN_LOCATION_CONSTRAINT(FMAIN_LOCKED_CONSTRAINT(x, y, z),
                                                              FMAIN_CONSTRAINT_SOURCE(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT)));
        }
    }

    // The placement manager as the pre-fit flow makes it, its search and its check.
    FITCC_PLACEMENT_DIRECTOR::create_director(env);
    FHULM_QX_DQ_PLACEMENT_MANAGER::create(env);
    FHULM_QX_DQ_PLACEMENT_MANAGER* manager = FHULM_QX_DQ_PLACEMENT_MANAGER::get_manager();
    FITCC_PLACEMENT_DIRECTOR::get_director()->add_placement_manager(manager);
    if (manager->get_op()->prepare() && manager->get_op()->placement_op())
        manager->get_op()->post_placement_op();
    FHULM_QX_DQ_PLACEMENT_MANAGER::destroy();
    FITCC_PLACEMENT_DIRECTOR::destroy_director();
    restore_design(design);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 4096)
        return 0;
    MSG_TEST_CAPTURE quiet;
    try
    {
        run(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), data[0]);
        msg_test_clear_messages();
    }
    catch (const MSG_FATAL_INTERNAL_ERROR& error)
    {
        std::fprintf(stderr, "%s\n", error.what());
        __builtin_trap();  // a user assignment reached a fatal internal error
    }
    return 0;
}
