// The director's question about a pin's location, and the routing check of the placed pads.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "cdb_atom_netlist.h"
#include "cfg.h"
#include "cga_interface.h"
#include "cut_atom_io.h"
#include "cut_atom_util.h"
#include "dev_device.h"
#include "fhulm_main_module.h"
#include "fhulm_main_msg.h"
#include "fhulm_qx_dq_placement_op.h"
#include "fitcc_env.h"
#include "fitcc_msgr.h"
#include "fitcc_placement_director.h"
#include "msg.h"
#include "pellory_internal_error.h"

namespace
{
// Decides whether a pin may sit at an exact pad location, and checks the pads again after
// placement. Both paths find the PHY clock buffer concerned, turn its exact location into a device
// element and look the pad up among those the buffer reaches. The check of a single pin also
// compares it with a clock divider already placed at the pad. Both depend on what has been placed
// so far: a divider or buffer without a place restricts nothing. Reasons go to a messenger, and
// the boolean result tells the caller whether there was a refusal.
constexpr int IO_PAD_ELEMENT = 610;
constexpr int PHY_CLKBUF_ELEMENT_KIND = 1063;
// Has to equal the source under which the placer adds its constraints. With another value the
// placed buffers would look unplaced and the reach checks would pass every pad.
constexpr unsigned QX_DQ_PLACEMENT_OP_PINS_PLACER_SOURCE = 0x20000000;
// The pads are looked up under another source than the clock buffers, so a pad that only has the
// search's constraint is not examined after placement.
constexpr unsigned PLACED_PAD_SOURCE = 0x100000;
constexpr auto IN_SCLR = static_cast<DB_INPUT_PORT_TYPE>(74);
constexpr auto IN_DDIO_IN_CLK = static_cast<DB_INPUT_PORT_TYPE>(7);
constexpr auto QX_DQ_PLACEMENT_OP_PINS_IN_DDIO_OUT_CLK = static_cast<DB_INPUT_PORT_TYPE>(581);
constexpr auto QX_DQ_PLACEMENT_OP_PINS_OUT_PHY_CLKBUF = static_cast<DB_OUTPUT_PORT_TYPE>(22);

std::string fhulm_qx_pins_name(const CDB_ATOM_NODE* atom)
{
    // Messages name a pin by its preferred output terminal and fall back on the atom's own path
    // when it has none.
    const CDB_ATOM_OTERM* oterm = atom->get_preferred_oterm();
    return oterm != nullptr ? oterm->get_string_hpath() : atom->get_string_hpath();
}

// The locked constraint of that source when it names one exact location.
const FMAIN_LOCKED_CONSTRAINT* fhulm_qx_pins_exact(const FMAIN_LOCATION_CONSTRAINT* constraint, unsigned source)
{
    const FMAIN_LOCKED_CONSTRAINT* locked =
        constraint == nullptr ? nullptr : constraint->get_locked_constraint(FMAIN_CONSTRAINT_SOURCE(source));
    return locked != nullptr && locked->is_specified_exactly() ? locked : nullptr;
}

// Both sclr inputs unconnected, or both connected to the same source and constants.
bool fhulm_qx_pins_same_sclr(const CDB_ATOM_NODE* ddio, const CDB_ATOM_NODE* divider)
{
    const CDB_ATOM_ITERM* a = ddio->get_input_term_by_type(IN_SCLR);
    const CDB_ATOM_ITERM* b = divider->get_input_term_by_type(IN_SCLR);
    // A missing terminal counts as unconnected, just like one that is present without a
    // connection.
    const bool a_connected = a != nullptr && a->is_connected(1);
    const bool b_connected = b != nullptr && b->is_connected(1);
    if (a_connected != b_connected)
        return false;
    if (!a_connected)
        return true;
    // The constants are compared along with the source, so an input tied to vcc does not match one
    // tied to gnd.
    return a->is_vcc() == b->is_vcc() && a->is_gnd() == b->is_gnd() && a->get_source(1) == b->get_source(1);
}

// The PHY clock buffer that clocks the pin's DDIO input, else its DDIO output.
const CDB_ATOM_NODE* fhulm_qx_pins_clkbuf_of(const CDB_ATOM_NODE* pin)
{
    // The order decides when both DDIO atoms exist: the output side is looked at only if the input
    // side is absent or is not clocked by a PHY clock buffer.
    for (const auto& [ddio, port] : {std::pair{CUT_ATOM_IO::get_ddio_in_from_pad(pin), IN_DDIO_IN_CLK},
                                     std::pair{CUT_ATOM_IO::get_ddio_out_from_pad(pin), QX_DQ_PLACEMENT_OP_PINS_IN_DDIO_OUT_CLK}})
    {
        if (ddio == nullptr)
            continue;
        const CDB_ATOM_ITERM* iterm = ddio->get_input_term_by_type(port);
        const CDB_ATOM_NODE* driver = iterm == nullptr ? nullptr : CUT_ATOM_UTIL::get_atom_via_iterm_oterm(iterm, QX_DQ_PLACEMENT_OP_PINS_OUT_PHY_CLKBUF);
        if (driver != nullptr && driver->is_phy_clkbuf())
            return driver;
    }
    return nullptr;
}

// The pads the placed PHY clock buffer reaches; null when the buffer is not placed exactly.
const std::vector<int>* fhulm_qx_pins_reached_pads(FHULM_QX_DQ_PLACEMENT_UTIL* util, const CDB_ATOM_NODE* clkbuf,
                                                   const FMAIN_LOCKED_CONSTRAINT** locked_out)
{
    const FMAIN_LOCATION_CONSTRAINT* constraint =
        FHULM_QX_DQ_PLACEMENT_UTIL::get_placement_director()->get_location_constraint(clkbuf->get_id());
    const FMAIN_LOCKED_CONSTRAINT* locked = fhulm_qx_pins_exact(constraint, QX_DQ_PLACEMENT_OP_PINS_PLACER_SOURCE);
    // Null means that no restriction is known yet, which callers let pass. It differs from an
    // empty list, which would refuse every pad.
    if (locked == nullptr)
        return nullptr;
    const int phyclk_gid = FHULM_QX_DQ_PLACEMENT_UTIL::get_element_gid_at(
        PHY_CLKBUF_ELEMENT_KIND, locked->get_x(), locked->get_y(), locked->get_sub_location());
    // The exact location came from a placed buffer, so a missing element or map entry means that
    // the device model and the placement disagree.
    FHULM_ASSERT(phyclk_gid != DEV_ILLEGAL_GLOBAL_ID);
    const std::map<int, std::vector<int>>* phyclk_pad_gids_map = &util->get_phyclk_pad_gids_map();
    const auto map_iter = phyclk_pad_gids_map->find(phyclk_gid);
    FHULM_ASSERT(map_iter != phyclk_pad_gids_map->end());
    // Written only on success; when null is returned the caller's pointer keeps its value.
    if (locked_out != nullptr)
        *locked_out = locked;
    // Points into the utility's map, so it must not be used after that map changes.
    return &map_iter->second;
}
}  // namespace

bool FHULM_QX_DQ_PLACEMENT_OP::check_pin_location(CDB_ATOM_NODE* atom, const FMAIN_LOCATION_CONSTRAINT* constraint,
                                                  FITCC_FAIL_REASON_ENUM* fail_reason, FITCC_MSGR* msgr)
{
    FHULM_ASSERT(atom != NULL && atom->is_pin());
    bool result = true;
    const FMAIN_LOCKED_CONSTRAINT* locked =
        constraint == nullptr ? nullptr : constraint->get_locked_constraint(constraint->get_source());
    // Only an exact location can be judged. No constraint, or one that leaves a choice of places,
    // is accepted here.
    if (locked == nullptr || !locked->is_specified_exactly())
        return true;
    const std::string where = constraint->get_descriptive_location_string();
    // Takes over the message: it is deleted when there is no messenger and handed to the messenger
    // otherwise. The lambda does not end the method, so a pin that breaks both the divider rule
    // and the routing rule gets two messages.
    const auto fail = [&](MSG_POST* message) {
        result = false;
        if (fail_reason != nullptr)
            *fail_reason = static_cast<FITCC_FAIL_REASON_ENUM>(1);
        if (msgr == nullptr)
        {
            delete message;
            return;
        }
        msgr->add_atom_location_to_msg(message, atom);
        msgr->add_msg(message);
    };

    // A pad whose clock divider holds a divider: no input pin, and an output only in step.
    const int pad_gid = FHULM_QX_DQ_PLACEMENT_UTIL::get_element_gid_at(IO_PAD_ELEMENT, locked->get_x(), locked->get_y(),
                                                                       locked->get_sub_location());
    // A location without an IO pad has no divider to compare with, so only the routing check below
    // still applies.
    if (pad_gid != DEV_ILLEGAL_GLOBAL_ID)
    {
        const FHULM_QX_IO_CLKDIV_CELL* divider = m_util->get_io_clkdiv_cell_at_pad(pad_gid);
        // The divider counts only once the search has given it a bin; before that the pad is open
        // to any pin.
        if (divider != nullptr && divider->get_placed_bin() != nullptr)
        {
            FMAIN_LOCATION_CONSTRAINT divider_location;
            // The divider's own location is built from its bin just to name it in the message.
            FHULM_QX_DQ_PLACEMENT_UTIL::make_location_constraint(divider_location, divider->get_placed_bin()->get_gid());
            const std::string divider_where = divider_location.get_descriptive_location_string();
            const CDB_ATOM_NODE* ddio_out = CUT_ATOM_IO::get_ddio_out_from_pad(atom);
            // A bidirectional pin does not fall under this refusal; its output side is compared
            // below instead. A pin with an output but no output DDIO passes.
            if (atom->is_input() && !atom->is_output())
            {
                fail(FHULM_PIN_PLACEMENT_RESTRICTED_BY_IO_CLOCK_DIVIDER(fhulm_qx_pins_name(atom), where, divider_where));
            }
            else if (ddio_out != nullptr)
            {
                int io_clkdiv_sync_mode = 0;
                int ddio_sync_mode = 0;
                // Both atoms must have their mode setting. A failed read is an internal error and
                // not a reason to refuse the pin.
                if (!cga_current_interface()->get_enum_data(divider->get_atom(), CGA_ENUM_SYNC_MODE, &io_clkdiv_sync_mode))
                    FHULM_INTERNAL_ERROR(
                        "cga_current_interface()->get_enum_data(io_clkdiv_atom, CGA_ENUM_SYNC_MODE, &io_clkdiv_sync_mode)");
                if (!cga_current_interface()->get_enum_data(ddio_out, CGA_ENUM_DDIO_SYNCH_MODE, &ddio_sync_mode))
                    FHULM_INTERNAL_ERROR(
                        "cga_current_interface()->get_enum_data(ddio_out_atom, CGA_ENUM_DDIO_SYNCH_MODE, &ddio_sync_mode)");
                // Equal modes are needed first, and the sclr inputs matter only when the mode is
                // not 0. Modes 0 and 0 are in step whatever the inputs, 0 and 1 never are, and 1
                // and 1 are only if both inputs match.
                const bool in_step = io_clkdiv_sync_mode == ddio_sync_mode &&
                                     (ddio_sync_mode == 0 || fhulm_qx_pins_same_sclr(ddio_out, divider->get_atom()));
                if (!in_step)
                    fail(FHULM_PIN_PLACEMENT_RESTRICTED_BY_IO_CLOCK_DIVIDER_SCLR(fhulm_qx_pins_name(atom), where,
                                                                                 divider_where));
            }
        }
    }

    // The PHY clock buffer of the pin, once placed, must reach the pad.
    const CDB_ATOM_NODE* clkbuf = fhulm_qx_pins_clkbuf_of(atom);
    // Returns result and not true, because the divider check may already have refused the pin.
    if (clkbuf == nullptr)
        return result;
    const FMAIN_LOCKED_CONSTRAINT* clkbuf_locked = nullptr;
    const std::vector<int>* reached = fhulm_qx_pins_reached_pads(m_util.get(), clkbuf, &clkbuf_locked);
    // An unplaced buffer gives null and lets the pin pass. The search places the buffer of an edge
    // group before its pins, so they are tested against its real reach.
    if (reached != nullptr && std::find(reached->begin(), reached->end(), pad_gid) == reached->end())
    {
        const FMAIN_LOCATION_CONSTRAINT* clkbuf_constraint =
            FHULM_QX_DQ_PLACEMENT_UTIL::get_placement_director()->get_location_constraint(clkbuf->get_id());
        fail(FHULM_PIN_PLACEMENT_RESTRICTED_BY_PHY_CLOCK_ROUTING(fhulm_qx_pins_name(atom), clkbuf->get_string_hpath(),
                                                                 where,
                                                                 clkbuf_constraint->get_descriptive_location_string()));
    }
    return result;
}

bool FHULM_QX_DQ_PLACEMENT_OP::post_placement_op()
{
    const bool show_info = cfg_is_on("fhulm_qx_dq_show_info", false);
    FITCC_MSGR msgr(FITCC_ENV::get_env());
    bool result = true;
    FITCC_PLACEMENT_DIRECTOR* director = FHULM_QX_DQ_PLACEMENT_UTIL::get_placement_director();
    for (const FHULM_QX_EDGE_GROUPS_CELL* edge_groups_cell : m_util->get_edge_groups_cell_vec())
    {
        // The walk goes from each edge group's buffer to its pads, so pads clocked in any other
        // way are not looked at.
        const CDB_ATOM_NODE* clkbuf = edge_groups_cell->get_phy_clkbuf_cell()->get_atom();
        const FMAIN_LOCKED_CONSTRAINT* clkbuf_locked = nullptr;
        const std::vector<int>* reached = fhulm_qx_pins_reached_pads(m_util.get(), clkbuf, &clkbuf_locked);
        // A buffer without an exact place has no reach to compare with, and its pads are passed
        // over.
        if (reached == nullptr)
            continue;
        std::vector<CDB_ATOM_NODE*> pads;
        m_util->get_pads_clocked_by(clkbuf, pads);
        // The setting only adds trace output; the outcome is the same without it.
        if (show_info)
        {
            fhulm_debug_print("================================");
            fhulm_debug_print("  Pads driven by PHYCLK buffer");
            fhulm_debug_print("================================");
        }
        for (const CDB_ATOM_NODE* pad : pads)
        {
            const FMAIN_LOCATION_CONSTRAINT* constraint = director->get_location_constraint(pad->get_id());
            const FMAIN_LOCKED_CONSTRAINT* locked = fhulm_qx_pins_exact(constraint, PLACED_PAD_SOURCE);
            // A pad that is not exactly placed under this source is left out and does not count as
            // a failure.
            if (locked == nullptr)
                continue;
            const std::string where = constraint->get_descriptive_location_string();
            if (show_info)
                fhulm_debug_print("    Pad (id=%d) %s (LOCATION=%s)", pad->get_id(), fhulm_qx_pins_name(pad).c_str(),
                                  where.c_str());
            const int pad_gid = FHULM_QX_DQ_PLACEMENT_UTIL::get_element_gid_at(
                IO_PAD_ELEMENT, locked->get_x(), locked->get_y(), locked->get_sub_location());
            FHULM_ASSERT(pad_gid != DEV_ILLEGAL_GLOBAL_ID);
            const FMAIN_LOCATION_CONSTRAINT* design_constraint =
                m_util->get_design()->get_atom_location_constraint(pad->get_id());
            // The location the design itself holds is read as well, apart from the director's.
            // Without a design constraint both own and set_form stay null.
            const FMAIN_LOCKED_CONSTRAINT* own =
                design_constraint == nullptr ? nullptr
                                             : design_constraint->get_locked_constraint(design_constraint->get_source());
            const FMAIN_LOCKED_CONSTRAINT* set_form =
                own == nullptr ? nullptr : design_constraint->get_locked_for_set(design_constraint->get_source().get_kind());
            // Two things are needed: the buffer reaches the pad, and the design's constraint is
            // exact in its set form. A reached pad without a constraint in the design therefore
            // fails.
            const bool passes = std::find(reached->begin(), reached->end(), pad_gid) != reached->end() &&
                                set_form != nullptr && set_form->is_specified_exactly();
            if (passes)
                continue;
            // The loop goes on after a failure, so that one run reports every failing pad.
            result = false;
            MSG_POST* error = FHULM_DQ_PLACEMENT_OP_ERROR();
            MSG_POST* sub = FHULM_PIN_PLACEMENT_RESTRICTED_BY_PHY_CLOCK_ROUTING(
                fhulm_qx_pins_name(pad), clkbuf->get_string_hpath(), where, clkbuf_locked->get_descriptive_string());
            msgr.add_atom_location_to_msg(sub, pad);
            // Each failing pad gets its own general error with the routing reason below it.
            error->add_msg(sub);
            msgr.add_msg(error);
            if (show_info)
                fhulm_debug_print("Error: PAD %s placed at IO location with no routing to PHYCLK",
                                  fhulm_qx_pins_name(pad).c_str());
        }
    }
    // Posted once, after all edge groups have been examined.
    if (!msgr.is_empty())
        msgr.post();
    return result;
}
