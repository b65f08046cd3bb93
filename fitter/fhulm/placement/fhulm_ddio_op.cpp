/*
 * Binds DDIO registers to the LABs next to the I/O ring, close to the pads they serve. The bin
 * builder turns the device grid into bin groups, each one LAB's register and LUT sites plus the
 * I/O sites around it; the cell builder turns input buffers with marked fanout registers into cell
 * groups. A placement attempt then matches one cell group with one bin group, all cells or none,
 * and needs both sets built first. The finishing step handles output groups: it moves mux selects
 * onto the registers' clock buffer, then files the groups by LAB and clock. Location constraints
 * go through the shared placement director, with the clock region checker consulted when there is
 * one.
 */
#include "fhulm_ddio_op.h"

#include <string>

#include "acf_manager.h"
#include "cdb_atom_netlist.h"
#include "cdb_chip_db_entry.h"
#include "cut_atom_io.h"
#include "cut_lcell_util.h"
#include "bpm_boundary_port_manager.h"
#include "dev_device.h"
#include "dev_die_info.h"
#include "dmgr_utility.h"
#include "dstr_translator_enums_auto.h"
#include "dygr.h"
#include "fhulm_main_module.h"
#include "fhulm_main_msg.h"
#include "fitcc_env.h"
#include "fitcc_msgr.h"
#include "fitcc_placement_director.h"
#include "fmain_constraint.h"
#include "fsac_ops.h"
#include "pellory_internal_error.h"

namespace {

// Goes with every location constraint that try_place_cell_group_in_bin_group offers, to the
// director and the clock region checker alike, so both see the same source.
constexpr unsigned DDIO_CONSTRAINT_SOURCE = 0x20000000;
constexpr int ROUTING_DATA_SET = 2;
// What get_lab_gid answers for a position that is no LAB; gids obtained for real sites are
// asserted to differ from it.
constexpr int ILLEGAL_GID = -1;

// Assignments read from a register's instance: the first only leads to a warning, the second
// selects registers for an input cell group.
constexpr int OBSOLETE_DDIO_OUTPUT_FLAG = 896;
constexpr int DDIO_INPUT_REGISTER_FLAG = 897;
// The two usable values of DDIO_INPUT_REGISTER_FLAG: 74 takes the register alone, 75 also takes
// the registers its output feeds.
constexpr int DDIO_INPUT_REGISTER = 74;
constexpr int DDIO_INPUT_REGISTER_WITH_LATCH = 75;

constexpr auto PORT_FF_DATA_IN = static_cast<DB_INPUT_PORT_TYPE>(20);
constexpr auto PORT_FF_DATA_OUT = static_cast<DB_OUTPUT_PORT_TYPE>(10);
constexpr auto PORT_IBUF_DATA_OUT = static_cast<DB_OUTPUT_PORT_TYPE>(114);
constexpr auto PORT_FF_CLOCK = static_cast<DB_INPUT_PORT_TYPE>(7);
constexpr auto PORT_CLKBUF_ENABLE = static_cast<DB_INPUT_PORT_TYPE>(8);
constexpr auto PORT_CLKBUF_CLOCK = static_cast<DB_INPUT_PORT_TYPE>(71);
constexpr auto PORT_CLKBUF_CONTROL = static_cast<DB_INPUT_PORT_TYPE>(274);
// Plain integers, unlike the other ports, so that loops can count from the first LUT data input to
// the last and cast at each step.
constexpr int PORT_LUT_DATA_A = 12;
constexpr int PORT_LUT_DATA_D = 15;
constexpr int SELECT_DELAY_CHAIN = 8;

// A group's registers come as logic-cell types or as FSAC_DDIO_ATOM_FF; both must be accepted
// here, or the search for the mux select would miss one of its two registers.
bool is_ddio_register_cell(const FSAC_DDIO_CELL* cell)
{
    return FSAC_DDIO_CELL::is_fsac_ddio_lcell_ff(cell->get_atom_type()) || cell->get_atom_type() == FSAC_DDIO_ATOM_FF;
}

// Unconnected, or tied to the level that leaves the buffer running.
bool is_open_or_tied(const CDB_ATOM_ITERM* iterm, bool vcc)
{
    // With vcc true a terminal tied to VCC passes and one tied to GND fails; with vcc false it is
    // the other way round. A missing terminal counts as open.
    return iterm == nullptr || !iterm->is_connected() || (vcc ? iterm->is_vcc() : iterm->is_gnd());
}

// The user's value of an assignment on the atom's instance: false when the instance carries
// none; `value` is -1 when the text is no integer.
bool ddio_read_assignment(const CDB_ATOM_NODE* atom, int assignment, int& value)
{
    std::string text;
    if (!HDB_DERIVED_OPTION::get_single_option(assignment, atom->get_instance_name(), true, text))
        return false;
    // Text that is no integer still counts as an assignment: the result is true with -1, so
    // collect_ddio_input_registers marks the buffer but takes no register for it.
    if (!acf_read_int_value(text, &value))
        value = -1;
    return true;
}

// The port is tested as well as the atom, so a buffer that drives a register's clock or enable
// does not make that register a DDIO candidate.
bool is_register_data_input(const CDB_ATOM_ITERM* fanout)
{
    return fanout != nullptr && fanout->get_port_type() == PORT_FF_DATA_IN && fanout->get_my_node()->is_ff();
}

// Whether the LAB at (x, y) of a grid whose last column and row are max_x and max_y lies in the
// two rings of LABs inside the I/O ring.
bool is_beside_io_ring(int x, int y, int max_x, int max_y)
{
    // With max 20 the accepted values are 1, 2, 18 and 19. One coordinate is enough, so (0, 1) on
    // the I/O ring would pass too; callers therefore loop from 1 to below max.
    const auto near_edge = [](int v, int max) { return v == 1 || v == 2 || v == max - 1 || v == max - 2; };
    return near_edge(x, max_x) || near_edge(y, max_y);
}

}  // namespace

FHULM_DDIO_PLACEMENT_OP_FHULM::FHULM_DDIO_PLACEMENT_OP_FHULM(FITCC_ENV* env)
    : FSAC_DDIO_PLACEMENT_OP_BASE(env), m_placement_director(FITCC_PLACEMENT_DIRECTOR::get_director())
{
    // Snapshots and constraints all go through this director, so it must exist before the op is
    // constructed.
    FHULM_ASSERT(this->m_placement_director != 0);
}

FHULM_DDIO_PLACEMENT_OP_FHULM::~FHULM_DDIO_PLACEMENT_OP_FHULM() = default;

// Returns false before any group is made if the die lacks the LAB description or a ring LAB has an
// unexpected site. Otherwise each position in the two rings gets a group, including positions
// without a LAB, whose groups stay without gid, hash entry and bins.
bool FHULM_DDIO_PLACEMENT_OP_FHULM::build_ddio_bin_groups()
{
    const DEV_DEVICE* dev_device = DMGR_UTILITY::get_current_device();
    FHULM_ASSERT(dev_device != 0);
    const DEV_BASIC_INFO* basic_info = dev_device->get_basic_info();
    FHULM_ASSERT(basic_info != 0);
    const DEV_DEVICE_ENUM device_enum = basic_info->get_device_enum();
    fhulm_debug_print("FHULM_DDIO: DDIO Placement Op is building bin groups for ZENNOCK III device: %s",
                      dstr_is_valid_dev_device_enum(device_enum) ? dstr_get_user_string(device_enum) : "");
    const DEV_DIE_INFO* die_info = dev_device->get_die_info();
    FHULM_ASSERT(die_info != NULL);
    // The block interfaces of the routing data must be at hand before the first id is asked for.
    DYGR_DIE_INFO* routing_die = die_info->get_dygr_die_info();
    if (routing_die != NULL && !routing_die->is_data_loaded(ROUTING_DATA_SET))
        routing_die->load_data(ROUTING_DATA_SET, "");

    // Indices of the last column and row, not counts: 21 columns give 20. The site check and
    // add_io_bins_of_neighbour read them, so they are set before either runs.
    m_max_x = m_device->get_nx() - 1;
    m_max_y = m_device->get_ny() - 1;
    // A compile built by hand may lack what the placement needs of the device: the fit is
    // refused with what is missing before any bin is made.
    if (die_info->get_element_desc_by_enum(DEV_ELEMENT_LAB) == NULL) {
        FHULM_INTERNAL_ERROR_NON_FATAL("The current device's die has no element description of the LAB "
                                       "(DEV_ELEMENT_LAB): the DDIO placement cannot place its registers");
        return false;
    }
    // The loop below asserts the same element types; checking every site beforehand turns a bad
    // one into a refusal instead of an assertion with half the groups built.
    if (!check_lab_sites_beside_io_ring())
        return false;

    for (int x = 1; x < m_max_x; ++x) {
        for (int y = 1; y < m_max_y; ++y) {
            if (!is_beside_io_ring(x, y, m_max_x, m_max_y))
                continue;
            FSAC_DDIO_BIN_GROUP* group = create_ddio_bin_group();
            m_ddio_bin_group_vec.push_back(group);
            const int lab_gid = get_lab_gid(x, y);
            if (lab_gid == ILLEGAL_GID)
                continue;
            group->set_lab_gid(lab_gid);
            insert_ddio_bin_group_into_hash(group, lab_gid);

            std::vector<int> gid_list;
            // A LAB whose first site is a register passes get_lab_gid but not this test: its group
            // gets I/O bins only, and no region constraint because gid_list stays empty.
            if (m_device->get_sub_location_type(x, y, 0) == DEV_ELEMENT_LE_COMB) {
                const int sub_locations = m_device->get_num_sub_locations(x, y);
                for (int s = 0; s < sub_locations; ++s) {
                    const DEV_ELEMENT_ENUM loc_type = m_device->get_sub_location_type(x, y, s);
                    FHULM_ASSERT((loc_type == DEV_ELEMENT_FF) || (loc_type == DEV_ELEMENT_LE_COMB));
                    const int gid = m_device->get_location_index(x, y, s);
                    FHULM_ASSERT(gid != ILLEGAL_GID);
                    FSAC_DDIO_BIN* bin = create_ddio_bin(loc_type, gid);
                    gid_list.push_back(gid);
                    group->insert_ddio_lcell_bin(bin);
                    m_ddio_bin_vec.push_back(bin);
                    insert_ddio_bin_into_hash(bin, gid);
                    fhulm_debug_print("FHULM_DDIO: Created bin of type %s at GID %d", dstr_get_debug_string(loc_type),
                                      gid);
                }
            }
            // For the LAB at (1, 5) the first call reaches column 0 of the I/O ring. Neighbours
            // that hold no pad or input buffer add nothing, so all four sides can be tried without
            // knowing which edge is near.
            add_io_bins_of_neighbour(group, x - 1, y);
            add_io_bins_of_neighbour(group, x + 1, y);
            add_io_bins_of_neighbour(group, x, y - 1);
            add_io_bins_of_neighbour(group, x, y + 1);
            // The region covers the LAB's own sites; the I/O bins are not in gid_list and stay
            // outside it.
            if (!gid_list.empty())
                group->set_region_constraint(get_region_constraint_for_gid_list(gid_list));
        }
    }

    // A pad shared by two groups is counted once here, since only newly created bins enter the
    // vector. The group count below includes positions without a LAB.
    m_num_ddio_bins = static_cast<int>(m_ddio_bin_vec.size());
    m_num_ddio_bin_groups = static_cast<int>(m_ddio_bin_group_vec.size());
    fhulm_debug_print("FHULM_DDIO: DDIO Placement Op created %d Bin groups and %d Bins", m_num_ddio_bin_groups,
                      m_num_ddio_bins);
    return true;
}

// Visits exactly the LABs whose sites build_ddio_bin_groups will turn into bins, and stops at the
// first site that is neither LUT nor register. A change to the conditions of one loop has to be
// made in the other too.
bool FHULM_DDIO_PLACEMENT_OP_FHULM::check_lab_sites_beside_io_ring() const
{
    for (int x = 1; x < m_max_x; ++x) {
        for (int y = 1; y < m_max_y; ++y) {
            if (!is_beside_io_ring(x, y, m_max_x, m_max_y) || get_lab_gid(x, y) == ILLEGAL_GID ||
                m_device->get_sub_location_type(x, y, 0) != DEV_ELEMENT_LE_COMB)
                continue;
            const int sub_locations = m_device->get_num_sub_locations(x, y);
            for (int s = 0; s < sub_locations; ++s) {
                const DEV_ELEMENT_ENUM loc_type = m_device->get_sub_location_type(x, y, s);
                if (loc_type == DEV_ELEMENT_FF || loc_type == DEV_ELEMENT_LE_COMB)
                    continue;
                // The name is asked for only when the enum value is valid; otherwise it stays
                // empty and the number in the message identifies the element.
                const char* kind = dstr_is_valid_dev_element_enum(loc_type) ? dstr_get_debug_string(loc_type) : "";
                const std::string text = "The LAB at X" + std::to_string(x) + " Y" + std::to_string(y) +
                                         ", in the rings beside the I/O ring, has a site of element " +
                                         std::to_string(static_cast<int>(loc_type)) + " (" + kind +
                                         ") at sub-location " + std::to_string(s) +
                                         ": the DDIO placement needs sites of DEV_ELEMENT_LE_COMB (516) or "
                                         "DEV_ELEMENT_FF (604) there";
                FHULM_INTERNAL_ERROR_NON_FATAL(text.c_str());
                return false;
            }
        }
    }
    return true;
}

// The gid of sub-location 0 stands for the whole LAB. It is the key of the bin group hash and,
// later, of the clock map in report_ddio_placement.
int FHULM_DDIO_PLACEMENT_OP_FHULM::get_lab_gid(int x, int y) const
{
    const DEV_ELEMENT_ENUM element = m_device->get_sub_location_type(x, y, 0);
    if (element != DEV_ELEMENT_LE_COMB && element != DEV_ELEMENT_FF)
        return ILLEGAL_GID;
    return m_device->get_location_index(x, y, 0);
}

void FHULM_DDIO_PLACEMENT_OP_FHULM::add_io_bins_of_neighbour(FSAC_DDIO_BIN_GROUP* group, int x, int y)
{
    // Columns and rows 0 and max are within bounds, because the I/O ring lies there.
    if (x < 0 || x > m_max_x || y < 0 || y > m_max_y)
        return;
    const int sub_locations = m_device->get_num_sub_locations(x, y);
    for (int s = 0; s < sub_locations; ++s) {
        const DEV_ELEMENT_ENUM loc_type = m_device->get_sub_location_type(x, y, s);
        if (loc_type != DEV_ELEMENT_IO_PAD && loc_type != DEV_ELEMENT_IO_INPUT_BUFFER)
            continue;
        const int gid = m_device->get_location_index(x, y, s);
        FHULM_ASSERT(gid != ILLEGAL_GID);
        // A pad between two LABs is one bin of both groups.
        FSAC_DDIO_BIN* bin = get_ddio_bin_for_gid(gid);
        // Sharing the bin makes a cell placed through one group occupy it for the other as well. A
        // second bin for the same gid would let two cells claim one site, and would overwrite or
        // double its hash entry.
        if (bin != nullptr) {
            group->insert_ddio_io_bin(bin, FSAC_DDIO_IO_ANY);
            continue;
        }
        bin = create_ddio_bin(loc_type, gid);
        group->insert_ddio_io_bin(bin, FSAC_DDIO_IO_ANY);
        m_ddio_bin_vec.push_back(bin);
        insert_ddio_bin_into_hash(bin, gid);
        fhulm_debug_print("FHULM_DDIO: Created bin of type %s at GID %d", dstr_get_debug_string(loc_type), gid);
    }
}

// Gathers all flagged registers under one warning, with a located submessage for each. The
// assignment's value does not matter, only its presence.
void FHULM_DDIO_PLACEMENT_OP_FHULM::warn_obsolete_ddio_flags(int max_atom_id) const
{
    FITCC_MSGR msgr(m_env);
    MSG_W* warning = nullptr;
    for (int id = 0; id <= max_atom_id; ++id) {
        const CDB_ATOM_NODE* atom = m_design->get_cdb_atom_node(id);
        // Ids run up to and including the maximum and may have gaps, for which the design returns
        // null.
        if (atom == nullptr || !atom->is_ff())
            continue;
        const HDB_INSTANCE_NAME* atom_iname = &atom->get_instance_name();
        FHULM_ASSERT(atom_iname != 0);
        int value = 0;
        if (!ddio_read_assignment(atom, OBSOLETE_DDIO_OUTPUT_FLAG, value))
            continue;
        // Made at the first flagged register, so a design without the flag posts nothing.
        if (warning == nullptr)
            warning = FHULM_FHULM_FMAG_OBSOLETE_DDIO_FLAG_TOP();
        MSG_I* info = FHULM_FHULM_FMAG_OBSOLETE_DDIO_FLAG(atom->get_string_hpath());
        msgr.add_atom_location_to_msg(info, atom);
        warning->add_msg(info);
    }
    if (warning != nullptr) {
        msgr.add_msg(warning);
        msgr.post();
    }
}

// The result tells whether some fanout register carries the assignment, not whether one was
// collected. A register with value 5 gives true and leaves atoms empty, and the caller then builds
// a group of just the buffer and its pad.
bool FHULM_DDIO_PLACEMENT_OP_FHULM::collect_ddio_input_registers(const CDB_ATOM_NODE* buffer,
                                                                 std::vector<CDB_ATOM_NODE*>& atoms) const
{
    bool marked = false;
    const CDB_ATOM_OTERM* data_out = buffer->get_output_term_by_type(PORT_IBUF_DATA_OUT);
    if (data_out == nullptr || !data_out->is_connected())
        return false;
    for (const CDB_ATOM_ITERM* fanout : data_out->get_fanouts()) {
        if (!is_register_data_input(fanout))
            continue;
        CDB_ATOM_NODE* reg = fanout->get_my_node();
        int value = 0;
        if (!ddio_read_assignment(reg, DDIO_INPUT_REGISTER_FLAG, value))
            continue;
        marked = true;
        if (value != DDIO_INPUT_REGISTER && value != DDIO_INPUT_REGISTER_WITH_LATCH)
            continue;
        atoms.push_back(reg);
        if (value != DDIO_INPUT_REGISTER_WITH_LATCH)
            continue;
        // Follows the register's output one level, adding every register whose data input it feeds
        // directly. One register marked 74 and one marked 75 that feeds a single latch give three
        // atoms.
        const CDB_ATOM_OTERM* reg_out = reg->get_output_term_by_type(PORT_FF_DATA_OUT);
        if (reg_out == nullptr)
            continue;
        for (const CDB_ATOM_ITERM* latch_in : reg_out->get_fanouts())
            if (is_register_data_input(latch_in))
                atoms.push_back(latch_in->get_my_node());
    }
    return marked;
}

// Makes one input group for each input buffer with a marked register, from the registers, the
// buffer and its pad. Three collected registers thus give a group of five atoms. Warnings about
// obsolete flags come first and do not affect the groups.
bool FHULM_DDIO_PLACEMENT_OP_FHULM::build_ddio_cell_groups()
{
    const int max_atom_id = m_design->get_max_atom_id(false);
    warn_obsolete_ddio_flags(max_atom_id);

    int num_input_groups = 0;
    for (int id = 0; id <= max_atom_id; ++id) {
        CDB_ATOM_NODE* buffer = m_design->get_cdb_atom_node(id);
        if (buffer == nullptr || !buffer->is_io_ibuf())
            continue;
        std::vector<CDB_ATOM_NODE*> atoms;
        if (!collect_ddio_input_registers(buffer, atoms))
            continue;
        atoms.push_back(buffer);
        const CUT_ATOM_IO* cut_atom_io = m_env->get_cut_atom_io();
        FHULM_ASSERT(cut_atom_io != NULL);
        // The group needs a pad to place beside, so a marked buffer without one is an internal
        // error.
        CDB_ATOM_NODE* ipin = cut_atom_io->get_pad_from_buffer(buffer, true);
        FHULM_ASSERT(ipin != NULL);
        atoms.push_back(ipin);

        std::vector<int> atom_ids;
        for (const CDB_ATOM_NODE* atom : atoms) {
            fhulm_debug_print("DDIO Atom : %s", m_design->get_atom_name(atom).c_str());
            atom_ids.push_back(atom->get_id());
        }
        if (cell_group_already_exists(atom_ids))
            FHULM_INTERNAL_ERROR("Duplicate Check Failed");
        construct_cell_group_for_ddio_atoms(atom_ids, FSAC_DDIO_IO_INPUT, FSAC_DDIO_GROUP_INPUT);
        // Tracking is optional: without an instance, or with tracking off, the group is still
        // built and only this record is left out.
        FITCC_FSDA_UTILITY* fsda = FITCC_FSDA_UTILITY::get_instance(false);
        if (fsda != nullptr && fsda->is_ddio_tracking_enabled())
            fsda->add_ddio_cell_group(atoms, true, m_placement_director);
        ++num_input_groups;
    }
    fhulm_debug_print("FHULM_DDIO: DDIO Placement Op created %d Output Cell groups", 0);
    fhulm_debug_print("FHULM_DDIO: DDIO Placement Op created %d Input Cell groups", num_input_groups);
    return true;
}

// Copies the director's present constraint into the caller's object; the atom must be one the
// director holds a constraint for.
void FHULM_DDIO_PLACEMENT_OP_FHULM::get_atom_location_constraint(const CDB_ATOM_NODE* atom,
                                                                 FMAIN_LOCATION_CONSTRAINT& out)
{
    FHULM_ASSERT(atom != 0);
    out = *m_placement_director->get_location_constraint(atom->get_id());
}

// Places the group's unplaced cells one after another, each in the first bin that the director and
// the clock region checker accept. There is no backtracking: if a later cell finds no bin, earlier
// cells are not tried elsewhere, and everything done in this call is undone. True means the group
// is locked to the bin group.
bool FHULM_DDIO_PLACEMENT_OP_FHULM::try_place_cell_group_in_bin_group(FSAC_DDIO_BIN_GROUP* bin_group,
                                                                      FSAC_DDIO_CELL_GROUP* cell_group, MSG_I* msg)
{
    FHULM_ASSERT(bin_group != 0 && cell_group != 0);
    if (!bin_group->is_legal_to_place_ddio_group(cell_group, msg))
        return false;

    FSAC_CLOCK_REGION_CHECKER* checker = m_env->get_clock_region_checker();
    const FMAIN_CONSTRAINT_SOURCE source(DDIO_CONSTRAINT_SOURCE);
    fhulm_debug_print("Trying to Place Cell Group %d in Bin Group %d", cell_group->get_id(), bin_group->get_lab_gid());
    // Taken before the first constraint is added. Both ways out must pop it, or the director's
    // stack would grow with every attempt.
    const int snapshot = m_placement_director->save_snapshot_onto_stack();
    bool result = true;
    // Holds only the cells placed by this call, so the undo leaves alone those that were placed
    // before it.
    std::vector<FSAC_DDIO_CELL*> placed_here;

    for (const auto& owned_cell : cell_group->get_cells()) {
        FSAC_DDIO_CELL* cell = owned_cell.get();
        FHULM_ASSERT(cell != NULL);
        if (cell->is_placed())
            continue;
        const FSAC_DDIO_ATOM_TYPE type = cell->get_atom_type();
        const DEV_ELEMENT_ENUM bin_type = FSAC_DDIO_BIN::atom_type_to_bin_type(type);
        fhulm_debug_print("Trying to Place Unplaced Cell %d of type %d", cell->get_atom_id(),
                          static_cast<int>(bin_type));
        const CDB_ATOM_NODE* atom = m_design->get_cdb_atom_node(cell->get_atom_id());
        FHULM_ASSERT(atom != 0);

        std::vector<FSAC_DDIO_BIN*> candidates;
        // A pad or buffer may have several candidate bins, whereas a register or LUT gets just one
        // empty bin. If that single bin is refused, the whole attempt fails.
        if (type == FSAC_DDIO_ATOM_IO_PAD || type == FSAC_DDIO_ATOM_IO_BUFFER) {
            bin_group->get_empty_io_bin_vec(type, atom, cell_group->get_io_type(), candidates);
        } else if (FSAC_DDIO_BIN* bin = bin_group->get_empty_lcell_bin(bin_type); bin != nullptr) {
            candidates.push_back(bin);
        }
        if (candidates.empty()) {
            fhulm_debug_print("Cell Placement failed because of lack of available bins");
            result = false;
            break;
        }

        // Counts as failed until some bin accepts the cell; the test after the inner loop then
        // ends the attempt.
        result = false;
        for (FSAC_DDIO_BIN* bin : candidates) {
            fhulm_debug_print("Target Bin is %d of type %d", bin->get_gid(), static_cast<int>(bin->get_element()));
            const FMAIN_LOCATION_CONSTRAINT constraint = get_bin_location_constraint(bin);
            // The director and the checker are both asked before anything is added, so a refusal
            // by the checker leaves nothing to take back from the director.
            if (!m_placement_director->may_add_location_constraint(cell->get_atom_id(), &constraint, &source, nullptr,
                                                                   nullptr)) {
                fhulm_debug_print("Could not place Cell in Target Bin. Director does not agree.");
                continue;
            }
            if (checker != nullptr && !checker->may_add_atom_location_constraint(atom, constraint, source)) {
                fhulm_debug_print("Could not place Cell in Target Bin. Clock region checker does not agree.");
                continue;
            }
            // Adding may still fail after the director agreed. Nothing has been recorded on the
            // bin or in placed_here at that point, so the next candidate can be tried directly.
            if (!m_placement_director->add_location_constraint(cell->get_atom_id(), &constraint, &source, nullptr,
                                                               nullptr)) {
                fhulm_debug_print("Could not place Cell in Target Bin. Director does not agree.");
                continue;
            }
            fhulm_debug_print("Successfully Placed Cell %d in Target Bin %d", cell->get_atom_id(), bin->get_gid());
            // Fills the bin only after the constraint has been accepted; the group's next cell is
            // then offered the bins still empty.
            bin->place_cell(cell);
            placed_here.push_back(cell);
            // The checker keeps usage apart from the director, so each accepted constraint is
            // reported to it as well and has to be reversed separately on failure.
            if (checker != nullptr)
                checker->add_temporary_atom_location_constraint(atom, constraint, source);
            result = true;
            break;
        }
        if (!result)
            break;
    }

    if (result) {
        fhulm_debug_print("Placement for Cell Group in Bin Group passed. Locking cells. ");
        cell_group->lock_to_bin_group(bin_group);
        // Popping without restoring keeps the constraints just added.
        m_placement_director->pop_snapshot_from_stack(snapshot);
        return true;
    }
    fhulm_debug_print("Placement for Cell Group in Bin Group failed");
    // Restoring leaves the snapshot on the stack, hence the separate pop.
    m_placement_director->restore_snapshot_from_stack(snapshot);
    m_placement_director->pop_snapshot_from_stack(snapshot);
    // The snapshot covers the director only. Bins are emptied by hand, and the checker reloads the
    // usage of each atom's terminals once the director is back in its earlier state.
    for (FSAC_DDIO_CELL* cell : placed_here) {
        cell->get_bin()->unplace_cell();
        if (checker != nullptr) {
            const CDB_ATOM_NODE* atom = m_design->get_cdb_atom_node(cell->get_atom_id());
            checker->load_usage_for_all_iterms_on_atom(atom);
            checker->load_usage_for_all_oterms_on_atom(atom);
        }
    }
    return false;
}

bool FHULM_DDIO_PLACEMENT_OP_FHULM::finish_ddio_placement()
{
    // Must precede the report: a select still wired to the clock buffer's input differs from the
    // registers' clock, so get_plain_clock_signal would not find a shared clock and the report's
    // assertion would fail.
    update_ddio_clock_sources();
    if (m_report)
        return report_ddio_placement();
    return true;
}

// For an output group whose registers are clocked by a clock buffer while the mux select taps that
// buffer's input, moves the select to the buffer's output. If clk drives buffer B and the select,
// and B drives the registers, the select ends up on B too. Other groups are left as they are.
void FHULM_DDIO_PLACEMENT_OP_FHULM::update_ddio_clock_sources()
{
    int num_updated = 0;
    int num_groups = 0;
    for (const auto& owned_group : get_cell_groups()) {
        const FSAC_DDIO_CELL_GROUP* cell_group = owned_group.get();
        FHULM_ASSERT(cell_group != 0);
        // Counts every cell group, of whatever type, so the total in the closing trace can exceed
        // the number of output groups.
        ++num_groups;
        if (cell_group->get_group_type() != FSAC_DDIO_GROUP_OUTPUT)
            continue;
        const CDB_ATOM_NODE* atom_ff = nullptr;
        // The last register cell found stands for the group; its clock is the one the select is
        // compared with.
        for (const auto& cell : cell_group->get_cells())
            if (is_ddio_register_cell(cell.get()))
                atom_ff = m_design->get_cdb_atom_node(cell->get_atom_id());
        FHULM_ASSERT(atom_ff != 0);
        const CDB_ATOM_ITERM* first_clock_iterm = atom_ff->get_input_term_by_type(PORT_FF_CLOCK);
        FHULM_ASSERT(::cdb_is_connected(first_clock_iterm));
        if (first_clock_iterm->is_vcc_or_gnd())
            continue;
        CDB_ATOM_OTERM* clock_source = first_clock_iterm->get_source();
        const CDB_ATOM_NODE* clock_node = clock_source->get_my_node();
        if (!clock_node->is_clkbuf())
            continue;
        // Only a buffer that passes its clock on unconditionally qualifies. Behind a gated one the
        // output differs from the input, and moving the select would change the logic.
        if (!is_open_or_tied(clock_node->get_input_term_by_type(PORT_CLKBUF_ENABLE), true) ||
            !is_open_or_tied(clock_node->get_input_term_by_type(PORT_CLKBUF_CONTROL), false))
            continue;
        const CDB_ATOM_ITERM* second_clock_iterm = clock_node->get_input_term_by_type(PORT_CLKBUF_CLOCK);
        FHULM_ASSERT(::cdb_is_connected(second_clock_iterm));
        if (second_clock_iterm->is_vcc_or_gnd())
            continue;
        const CDB_ATOM_OTERM* buffer_source = second_clock_iterm->get_source();

        CDB_ATOM_ITERM* comb_select_iterm = nullptr;
        const CDB_ATOM_OTERM* select_source = nullptr;
        const CDB_ATOM_NODE* wire_lut = nullptr;
        find_comb_select_source(cell_group, &comb_select_iterm, &select_source, &wire_lut);
        // Equal sources are not enough: the search looks through a wire LUT, so the select may
        // only reach the buffer's source by way of that LUT. Such a select is not moved.
        if (select_source != buffer_source || wire_lut != nullptr)
            continue;
        // The old source is dropped before the terminal joins the new one's fanouts. buffer_source
        // was read earlier because the port manager still needs the old source afterwards.
        comb_select_iterm->disconnect();
        comb_select_iterm->set_connected_to_delay_chain(SELECT_DELAY_CHAIN, false);
        clock_source->insert_fanout(comb_select_iterm);
        if (BPM_BOUNDARY_PORT_MANAGER* ports = m_env->get_boundary_port_manager(); ports != nullptr)
            ports->notify_source_changed(comb_select_iterm, buffer_source, clock_source);
        ++num_updated;
    }
    fhulm_debug_print("FHULM_DDIO: %d of %d DDIO cell groups required a clock source update", num_updated, num_groups);
}

// Finds the mux's select by elimination: of its connected, non-constant data inputs, the one that
// neither register drives. The group must hold exactly one mux LUT and two registers; anything
// else is an internal error. Both the terminal and its source are returned, the source taken from
// behind a wire LUT if there is one.
void FHULM_DDIO_PLACEMENT_OP_FHULM::find_comb_select_source(const FSAC_DDIO_CELL_GROUP* cell_group,
                                                            CDB_ATOM_ITERM** comb_select_iterm,
                                                            const CDB_ATOM_OTERM** select_source,
                                                            const CDB_ATOM_NODE** wire_lut) const
{
    const CDB_ATOM_NODE* atom_comb = nullptr;
    const CDB_ATOM_NODE* ff1 = nullptr;
    const CDB_ATOM_NODE* ff2 = nullptr;
    for (const auto& cell : cell_group->get_cells()) {
        const CDB_ATOM_NODE* atom = m_design->get_cdb_atom_node(cell->get_atom_id());
        if (cell->get_atom_type() == FSAC_DDIO_ATOM_MUX_LUT) {
            if (atom_comb != 0)
                FHULM_INTERNAL_ERROR("Unexpected DDIO cell group structure");
            atom_comb = atom;
        } else if (is_ddio_register_cell(cell.get())) {
            if (ff2 != 0)
                FHULM_INTERNAL_ERROR("Unexpected DDIO cell group structure");
            (ff1 == 0 ? ff1 : ff2) = atom;
        }
    }
    FHULM_ASSERT(atom_comb != 0);
    FHULM_ASSERT((ff1 != 0) && (ff2 != 0));

    bool found_select_iterm = false;
    *comb_select_iterm = 0;
    for (int port = PORT_LUT_DATA_A; port <= PORT_LUT_DATA_D; ++port) {
        CDB_ATOM_ITERM* iterm = atom_comb->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(port));
        if (iterm == nullptr || !iterm->is_connected() || iterm->is_vcc_or_gnd())
            continue;
        const CDB_ATOM_NODE* driver = iterm->get_source()->get_my_node();
        if (driver == ff1 || driver == ff2)
            continue;
        // A second input from outside the registers would make the select ambiguous.
        FHULM_ASSERT(!found_select_iterm && (*comb_select_iterm == 0));
        found_select_iterm = true;
        *comb_select_iterm = iterm;
    }
    FHULM_ASSERT(found_select_iterm);

    *select_source = (*comb_select_iterm)->get_source();
    *wire_lut = nullptr;
    const CDB_ATOM_NODE* driver = (*select_source)->get_my_node();
    // Without a wire LUT the direct driver is the answer and wire_lut stays null, which
    // update_ddio_clock_sources relies on.
    if (!CUT_LCELL_UTIL::atom_is_wire_lut(driver))
        return;
    *wire_lut = driver;
    bool found_wire_lut_data_iterm = false;
    for (int port = PORT_LUT_DATA_A; port <= PORT_LUT_DATA_D; ++port) {
        const CDB_ATOM_ITERM* iterm = driver->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(port));
        if (iterm == nullptr || !iterm->is_connected())
            continue;
        // A wire LUT passes on a single signal, so just one data input may be connected. Only one
        // such LUT is stepped over; a second in a row would itself be reported as the source.
        FHULM_ASSERT(!found_wire_lut_data_iterm);
        found_wire_lut_data_iterm = true;
        *select_source = iterm->get_source();
    }
}

// Fills in the signal only if all registers share one clock source and one inversion and the mux
// select comes from that source, directly or through a wire LUT. In any other case the returned
// signal keeps its default members.
FHULM_DDIO_PLAIN_CLOCK_SIGNAL FHULM_DDIO_PLACEMENT_OP_FHULM::get_plain_clock_signal(
    const FSAC_DDIO_CELL_GROUP* cell_group) const
{
    const CDB_ATOM_OTERM* shared_source = nullptr;
    bool shared_inversion = false;
    bool first = true;
    bool plain = true;
    for (const auto& cell : cell_group->get_cells()) {
        if (!is_ddio_register_cell(cell.get()))
            continue;
        const CDB_ATOM_NODE* atom_ff = m_design->get_cdb_atom_node(cell->get_atom_id());
        FHULM_ASSERT(atom_ff != 0);
        const CDB_ATOM_ITERM* ff_clock_iterm = atom_ff->get_input_term_by_type(PORT_FF_CLOCK);
        // Stricter than update_ddio_clock_sources, which skips a clock tied to a constant: here it
        // is an internal error.
        FHULM_ASSERT(::cdb_is_connected(ff_clock_iterm) && !ff_clock_iterm->is_vcc_or_gnd());
        const CDB_ATOM_OTERM* ff_clock_source = ff_clock_iterm->get_source();
        FHULM_ASSERT(::cdb_is_connected(ff_clock_source));
        if (first) {
            shared_source = ff_clock_source;
            shared_inversion = ff_clock_iterm->is_inverted();
            first = false;
        } else if (ff_clock_source != shared_source || ff_clock_iterm->is_inverted() != shared_inversion) {
            // The loop goes on after a mismatch, so the clocks of the remaining registers are
            // still asserted.
            plain = false;
        }
    }
    CDB_ATOM_ITERM* comb_select_iterm = nullptr;
    const CDB_ATOM_OTERM* select_source = nullptr;
    const CDB_ATOM_NODE* wire_lut = nullptr;
    find_comb_select_source(cell_group, &comb_select_iterm, &select_source, &wire_lut);
    FHULM_DDIO_PLAIN_CLOCK_SIGNAL signal;
    if (plain && shared_source != nullptr && select_source == shared_source) {
        signal.clock_oterm = shared_source;
        signal.is_inverted = shared_inversion;
    }
    return signal;
}

// Compares by identity: the same group object, not one with equal cells.
bool FHULM_DDIO_PLACEMENT_OP_FHULM::does_ddio_cell_group_exist_in_ddio_cell_group_plain_clock_signal_pair(
    const CELL_GROUP_CLOCK_PAIR& pair, const FSAC_DDIO_CELL_GROUP* cell_group)
{
    for (const FSAC_DDIO_CELL_GROUP* filed : pair.first)
        if (filed == cell_group)
            return true;
    return false;
}

// Files each locked output group under its LAB and clock signal. If LAB 40 holds groups A and B on
// one clock and C on another, its entry has two pairs, one with A and B and one with C. Groups
// without a locked bin group are skipped before their clock is looked at.
bool FHULM_DDIO_PLACEMENT_OP_FHULM::report_ddio_placement()
{
    FITCC_MSGR msgr(m_env);
    for (const auto& owned_group : get_cell_groups()) {
        const FSAC_DDIO_CELL_GROUP* cell_group = owned_group.get();
        if (cell_group->get_group_type() != FSAC_DDIO_GROUP_OUTPUT)
            continue;
        const FSAC_DDIO_BIN_GROUP* bin_group = cell_group->get_locked_bin_group();
        if (bin_group == nullptr) {
            fhulm_debug_print("DDIO placer did not place (or does not care about placement of) DDIO cell group %d",
                              cell_group->get_id());
            continue;
        }
        fhulm_debug_print("DDIO placer locked (or cares about placement of) DDIO cell group %d to DDIO bin group %d",
                          cell_group->get_id(), bin_group->get_lab_gid());
        const FHULM_DDIO_PLAIN_CLOCK_SIGNAL signal = get_plain_clock_signal(cell_group);
        const FHULM_DDIO_PLAIN_CLOCK_SIGNAL* clock_signal = &signal;
        // Every locked output group must have a plain clock, so a mismatch found by
        // get_plain_clock_signal surfaces here.
        FHULM_ASSERT(clock_signal->clock_oterm != 0);

        const unsigned lab_gid = static_cast<unsigned>(bin_group->get_lab_gid());
        std::vector<CELL_GROUP_CLOCK_PAIR>& pairs = m_bin_group_clock_map[lab_gid];
        CELL_GROUP_CLOCK_PAIR* filing = nullptr;
        // At most one pair can match, since a pair is added only when its signal is not yet
        // present for the LAB.
        for (CELL_GROUP_CLOCK_PAIR& pair : pairs)
            if (pair.second == signal)
                filing = &pair;
        if (filing == nullptr) {
            pairs.emplace_back(std::vector<const FSAC_DDIO_CELL_GROUP*>{}, signal);
            // Taken after the insertion, because growing the vector can move its elements.
            filing = &pairs.back();
        }
        const FHULM_DDIO_PLAIN_CLOCK_SIGNAL& old_clock_signal = filing->second;
        FHULM_ASSERT(old_clock_signal.clock_oterm != 0);
        if (does_ddio_cell_group_exist_in_ddio_cell_group_plain_clock_signal_pair(*filing, cell_group))
            FHULM_INTERNAL_ERROR(
                "!does_ddio_cell_group_exist_in_ddio_cell_group_plain_clock_signal_pair(pair, cell_group)");
        filing->first.push_back(cell_group);
    }
    // The entries hold pointers to cell groups and clock terminals that the map does not own, so
    // none are kept past the call.
    m_bin_group_clock_map.clear();
    return true;
}
