/*
 * Applies the user's PCI clock delay assignments to I/O atoms and places the pads that carry them
 * on locations with a delay chain. check_pci_clock_delay_assignments() copies the assignments onto
 * the atoms as data and checks the value and any fixed location. placement_op() then collects the
 * pads marked that way and gives each the first suitable location the placement director accepts.
 * The marks are the link between the two, so the check has to run before the placement. The
 * manager keeps no state here; it reads design, device and director afresh in each call.
 */
#include "fhulm_qx_pci_placement_op.h"

#include <algorithm>

#include "cdb_atom_netlist.h"
#include "cga_interface.h"
#include "cut_atom_io.h"
#include "cut_atom_util.h"
#include "dev_device.h"
#include "dev_die_info.h"
#include "dmgr_utility.h"
#include "dygr.h"
#include "fhulm_main_module.h"
#include "fhulm_main_msg.h"
#include "fitcc_env.h"
#include "fmain_constraint.h"
#include "pellory_internal_error.h"

namespace {

// Both the constraint built in make_gid_location_constraint() and the source passed to the
// director in place_dual_purpose_clock_pins() use this value, so the two agree.
constexpr unsigned PCI_CONSTRAINT_SOURCE = 0x100000u;
constexpr DEV_PIN_BOOL_DATA_ENUM QX_PCI_PLACEMENT_OP_PIN_BOOL_IS_USER_IO = static_cast<DEV_PIN_BOOL_DATA_ENUM>(0);
constexpr DEV_PAD_BOOL_DATA_ENUM PAD_BOOL_HAS_PCI_CLOCK_DELAY_CHAIN = static_cast<DEV_PAD_BOOL_DATA_ENUM>(55);
constexpr DEV_LOCATION_ENUM PCI_LOCATION_X = static_cast<DEV_LOCATION_ENUM>(13);
constexpr DEV_LOCATION_ENUM PCI_LOCATION_Y = static_cast<DEV_LOCATION_ENUM>(14);
constexpr DEV_LOCATION_ENUM PCI_LOCATION_SUB = static_cast<DEV_LOCATION_ENUM>(15);
constexpr ACF_VARIABLE_TYPE_ENUM ACF_PCI_CLOCK_DELAY = static_cast<ACF_VARIABLE_TYPE_ENUM>(866);
constexpr DEV_BASIC_INFO_INT_DATA_ENUM PCI_CLOCK_DELAY_MIN = static_cast<DEV_BASIC_INFO_INT_DATA_ENUM>(54);
constexpr DEV_BASIC_INFO_INT_DATA_ENUM PCI_CLOCK_DELAY_MAX = static_cast<DEV_BASIC_INFO_INT_DATA_ENUM>(55);

// The pin delay assignments on the term (variable 866), in the order they were made.
std::vector<CUT_ACF_ASSIGNMENT_PAIR> pci_clock_delay_assignments(const CDB_ATOM_NODE* atom)
{
    // An atom without a preferred output term yields an empty list, which callers treat as having
    // no assignment.
    std::vector<CUT_ACF_ASSIGNMENT_PAIR> pairs;
    const CDB_ATOM_OTERM* oterm = atom->get_preferred_oterm();
    if (oterm != nullptr)
        CUT_ACF_ASSIGNMENT_UTIL::get_acf_assignments(ACF_PCI_CLOCK_DELAY, true, {}, oterm, &pairs);
    return pairs;
}

// Messages name the atom by its output term where it has one, and otherwise by its own path.
std::string pci_atom_path(const CDB_ATOM_NODE* atom)
{
    const CDB_ATOM_OTERM* oterm = atom->get_preferred_oterm();
    return oterm != nullptr ? oterm->get_string_hpath() : atom->get_string_hpath();
}

}  // namespace

// The object is created on the first call and shared by all callers, so none of them may delete
// it.
FHULM_QX_PCI_PLACEMENT_MANAGER* FHULM_QX_PCI_PLACEMENT_MANAGER::get_or_create_manager()
{
    // Kept for the life of the plug-in; it holds nothing of a compile.
    static FHULM_QX_PCI_PLACEMENT_MANAGER* manager = new FHULM_QX_PCI_PLACEMENT_MANAGER();
    return manager;
}

// This check and the other legality hooks below accept without looking at their arguments, so the
// manager vetoes nothing through them. Its real checks are in apply_pci_clock_delay_assignments().
bool FHULM_QX_PCI_PLACEMENT_MANAGER::is_legal_location(int, const FMAIN_LOCATION_CONSTRAINT*, FITCC_FAIL_REASON_ENUM*,
                                                       FITCC_MSGR*)
{
    return true;
}

bool FHULM_QX_PCI_PLACEMENT_MANAGER::is_legal_new_atom(int, FITCC_FAIL_REASON_ENUM*, FITCC_MSGR*) { return true; }

bool FHULM_QX_PCI_PLACEMENT_MANAGER::are_refreshed_constraints_legal(FITCC_MSGR*) { return true; }

// Nothing is recorded when a constraint is added, so there is also nothing to roll back when a
// snapshot is restored.
void FHULM_QX_PCI_PLACEMENT_MANAGER::location_constraint_added(int, const FMAIN_LOCATION_CONSTRAINT*) {}

void FHULM_QX_PCI_PLACEMENT_MANAGER::snapshot_restored() {}

bool FHULM_QX_PCI_PLACEMENT_MANAGER::may_apply_constraints_permanently() { return true; }

// More than a check: the call below also writes the delay data to the atoms, and placement_op()
// relies on it to find its pads.
bool FHULM_QX_PCI_PLACEMENT_MANAGER::check_pci_clock_delay_assignments()
{
    FITCC_MSGR msgr(FITCC_ENV::get_env());
    const bool result = apply_pci_clock_delay_assignments(&msgr);
    if (!msgr.is_empty())
        msgr.post();
    return result;
}

// Handles input buffers, output buffers and pads alike. A failing atom makes the final result
// false, but the loop goes on, so that one run collects the messages of all atoms.
bool FHULM_QX_PCI_PLACEMENT_MANAGER::apply_pci_clock_delay_assignments(FITCC_MSGR* msgr) const
{
    std::vector<CDB_ATOM_NODE*> io_atoms;
    collect_io_atoms(&io_atoms);
    bool result = true;
    for (CDB_ATOM_NODE* atom : io_atoms) {
        const std::vector<CUT_ACF_ASSIGNMENT_PAIR> pairs = pci_clock_delay_assignments(atom);
        if (pairs.empty())
            continue;
        // With several assignments on one atom the first in the list decides and the others are
        // ignored.
        const int setting = pairs.front().second;
        if (!cga_current_interface()->set_bool_data(atom, CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN, true))
            FHULM_INTERNAL_ERROR("cga_current_interface()->set_bool_data(atom, CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN, true)");
        // A negative setting wraps to a very large unsigned number, -1 for instance to 4294967295
        // with 32 bits, and so lies above any upper limit an int can hold. The error message casts
        // it back and shows -1 again.
        if (!cga_current_interface()->set_uint_data(atom, CGA_UINT_PCI_CLOCK_DELAY_CHAIN, static_cast<unsigned>(setting)))
            FHULM_INTERNAL_ERROR("cga_current_interface()->set_uint_data(atom, CGA_UINT_PCI_CLOCK_DELAY_CHAIN, setting)");
        // Both checks run before their results are combined, so an atom with a bad value and a bad
        // location gets both messages. They read the data written just above, so the order
        // matters.
        const bool in_range = check_pci_clock_delay_setting_range(atom->get_id(), msgr);
        const bool location_ok = check_dual_purpose_clock_pin_location(atom->get_id(), msgr);
        if (!in_range || !location_ok)
            result = false;
        if (result)
            fhulm_debug_print("SUCCESS   DUAL PURPOSE CLOCK PIN: PCI Delay Chain Setting: %i", setting);
    }
    return result;
}

// The output list must be empty on entry.
void FHULM_QX_PCI_PLACEMENT_MANAGER::collect_io_atoms(std::vector<CDB_ATOM_NODE*>* io_atoms) const
{
    FHULM_ASSERT(io_atoms->empty());
    const FITCC_DESIGN* design = FITCC_ENV::get_env()->get_design();
    const int max_atom_id = design->get_max_atom_id(false);
    // The highest id is included, and ids without an atom give null and are skipped.
    for (int atom_id = 0; atom_id <= max_atom_id; ++atom_id) {
        CDB_ATOM_NODE* atom = design->get_cdb_atom_node(atom_id);
        if (atom == nullptr)
            continue;
        const CDB_ATOM_TYPE type = atom->get_atom_type();
        if (type == CDB_ATOM_HULM_IO_IBUF_ENUM || type == CDB_ATOM_HULM_IO_OBUF_ENUM || type == CDB_ATOM_HULM_IO_PAD_ENUM)
            io_atoms->push_back(atom);
    }
}

// Accepts a pad or one of the two buffer types; anything else trips the assertion. A pad is
// returned as it is, and a buffer is followed to the pad it belongs to. The result is never null
// for callers, since a missing pad is asserted.
CDB_ATOM_NODE* FHULM_QX_PCI_PLACEMENT_MANAGER::get_io_pad_of_atom(int atom_id) const
{
    FITCC_ENV* env = FITCC_ENV::get_env();
    CDB_ATOM_NODE* atom_node = env->get_design()->get_cdb_atom_node(atom_id);
    FHULM_ASSERT(atom_node != NULL);
    const CDB_ATOM_TYPE type = atom_node->get_atom_type();
    FHULM_ASSERT(type == CDB_ATOM_HULM_IO_PAD_ENUM || type == CDB_ATOM_HULM_IO_IBUF_ENUM || type == CDB_ATOM_HULM_IO_OBUF_ENUM);
    if (type == CDB_ATOM_HULM_IO_PAD_ENUM)
        return atom_node;
    const CUT_ATOM_IO* cut_atom_io = env->get_cut_atom_io();
    CDB_ATOM_NODE* io_pad = cut_atom_io != nullptr ? cut_atom_io->get_pad_from_buffer(atom_node, true) : nullptr;
    FHULM_ASSERT(io_pad != NULL);
    FHULM_ASSERT(io_pad->get_atom_type() == CDB_ATOM_HULM_IO_PAD_ENUM);
    return io_pad;
}

// Judges the values stored on the pad, even when the id is that of a buffer. A pad without the
// user mark is reported just like one with a value out of range.
bool FHULM_QX_PCI_PLACEMENT_MANAGER::check_pci_clock_delay_setting_range(int atom_id, FITCC_MSGR* msgr) const
{
    CDB_ATOM_NODE* pad = get_io_pad_of_atom(atom_id);
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    FHULM_ASSERT(device != NULL && device->get_basic_info() != NULL);
    const int min = device->get_basic_info()->get_int_data(PCI_CLOCK_DELAY_MIN);
    const int max = device->get_basic_info()->get_int_data(PCI_CLOCK_DELAY_MAX);
    // A pad whose buffer alone carries the assignment has neither value: no setting.
    bool user_delay = false;
    unsigned setting = 0;
    if (!cga_current_interface()->get_bool_data(pad, CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN, &user_delay))
        user_delay = false;
    if (!cga_current_interface()->get_uint_data(pad, CGA_UINT_PCI_CLOCK_DELAY_CHAIN, &setting))
        setting = 0;
    // Both limits are allowed values: with a range of 2 to 5, settings 2 and 5 pass while 1 and 6
    // are errors.
    if (user_delay && static_cast<unsigned>(min) <= setting && setting <= static_cast<unsigned>(max))
        return true;

    MSG_POST* error = FHULM_DUAL_PURPOSE_CLOCK_PIN_DELAY_ERROR(pci_atom_path(pad), static_cast<int>(setting));
    // The allowed range is attached as sub-messages, so the user sees the limits next to the
    // rejected value.
    if (error != nullptr) {
        error->add_msg(FHULM_DUAL_PURPOSE_CLOCK_PIN_DELAY_MIN_INFO(min));
        error->add_msg(FHULM_DUAL_PURPOSE_CLOCK_PIN_DELAY_MAX_INFO(max));
    }
    msgr->add_msg(error, pad);
    return false;
}

// The director must already hold a location constraint for the atom, because the result is used
// without a null test.
std::string FHULM_QX_PCI_PLACEMENT_MANAGER::get_atom_location_string(int atom_id) const
{
    FITCC_PLACEMENT_DIRECTOR* director = FITCC_PLACEMENT_DIRECTOR::get_director();
    FHULM_ASSERT(director != 0);
    return director->get_location_constraint(atom_id)->get_descriptive_location_string();
}

// Reports a pad that has been fixed on a location without a delay chain. Whatever cannot be judged
// passes: no assignment on the pad itself, no exact location, or no device pad found there.
bool FHULM_QX_PCI_PLACEMENT_MANAGER::check_dual_purpose_clock_pin_location(int atom_id, FITCC_MSGR* msgr) const
{
    CDB_ATOM_NODE* pad = get_io_pad_of_atom(atom_id);
    if (pci_clock_delay_assignments(pad).empty())
        return true;
    FITCC_PLACEMENT_DIRECTOR* director = FITCC_PLACEMENT_DIRECTOR::get_director();
    FHULM_ASSERT(director != 0);
    const FMAIN_LOCATION_CONSTRAINT* constraint = director->get_location_constraint(atom_id);
    const FMAIN_LOCKED_CONSTRAINT* locked = constraint->get_locked_constraint(constraint->get_source());
    const FITCC_DEVICE* fitcc_device = FITCC_ENV::get_env()->get_device();
    FHULM_ASSERT(fitcc_device != 0);
    const DEV_ELEMENT_ENUM element = fitcc_device->get_element_enum(pad->get_wysiwyg_type());
    // A location that is missing or not exact leaves a choice open, so there is nothing to reject
    // yet; placement_op() looks for a location later.
    if (locked == nullptr || !locked->is_specified_exactly())
        return true;

    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    FHULM_ASSERT(device != NULL && device->get_die_info() != NULL && device->get_pad_info() != NULL);
    const DYGR_DIE_INFO* dygr_die_info = device->get_die_info()->get_dygr_die_info();
    FHULM_ASSERT(dygr_die_info != NULL);
    // The locked coordinates are turned into a global id and then into a device pad, because the
    // delay chain is a property of the pad.
    const int gid =
        dygr_die_info->get_place_info()->get_global_id(element, locked->get_x(), locked->get_y(), locked->get_sub_location());
    const DEV_PAD* dev_pad = gid >= 0 ? device->get_pad_info()->get_pad_by_global_id(gid) : nullptr;
    // An error needs a clear no from the device: a pad for which the property is not valid passes
    // here, whereas collect_dual_purpose_clock_pin_gids() does not offer such a pad as a location.
    if (dev_pad == nullptr || !dev_pad->is_valid_bool_enum(PAD_BOOL_HAS_PCI_CLOCK_DELAY_CHAIN) ||
        dev_pad->get_bool_data(PAD_BOOL_HAS_PCI_CLOCK_DELAY_CHAIN))
        return true;

    MSG_POST* error = FHULM_DQS_PIN_DUAL_PURPOSE_CLOCK_PIN_ERROR(pci_atom_path(pad), get_atom_location_string(atom_id));
    // The suitable locations are listed under the error, so that the user can pick another one.
    std::vector<int> locations;
    collect_dual_purpose_clock_pin_gids(&locations);
    if (error != nullptr) {
        for (const int location : locations)
            error->add_msg(FHULM_DQS_PIN_PLACED_ON_CORRECT_DQS_PAD_INFO(get_gid_location_string(location)));
    }
    msgr->add_msg(error, pad);
    return false;
}

// Without marked pads this succeeds and posts nothing.
bool FHULM_QX_PCI_PLACEMENT_MANAGER::placement_op()
{
    FITCC_MSGR msgr(FITCC_ENV::get_env());
    std::vector<CDB_ATOM_NODE*> pads;
    collect_user_pci_clock_pads(&pads);
    bool result = true;
    if (!pads.empty()) {
        msgr.clear();
        // The director gets the messenger on every attempt, so locations it refused may leave
        // messages even though a later one was accepted. They are dropped on success and posted on
        // failure, where they help to explain it.
        result = place_dual_purpose_clock_pins(pads, &msgr);
        if (result)
            msgr.clear();
    }
    if (!msgr.is_empty())
        msgr.post();
    return result;
}

// Takes pads only. Buffers can carry the same mark from apply_pci_clock_delay_assignments(), but
// it is the pad that gets a location.
void FHULM_QX_PCI_PLACEMENT_MANAGER::collect_user_pci_clock_pads(std::vector<CDB_ATOM_NODE*>* pads) const
{
    FHULM_ASSERT(pads != NULL && pads->empty());
    const FITCC_DESIGN* design = FITCC_ENV::get_env()->get_design();
    const int max_atom_id = design->get_max_atom_id(false);
    for (int atom_id = 0; atom_id <= max_atom_id; ++atom_id) {
        CDB_ATOM_NODE* atom = design->get_cdb_atom_node(atom_id);
        if (atom == nullptr || atom->get_atom_type() != CDB_ATOM_HULM_IO_PAD_ENUM)
            continue;
        // Pads without the setting were given none; they carry no user delay.
        bool user_delay = false;
        if (cga_current_interface()->get_bool_data(atom, CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN, &user_delay) &&
            user_delay)
            pads->push_back(atom);
    }
}

// Goes through the package pins and keeps the global ids of pads with a delay chain. The ids stay
// in pin order, which is also the order in which place_dual_purpose_clock_pins() tries them.
void FHULM_QX_PCI_PLACEMENT_MANAGER::collect_dual_purpose_clock_pin_gids(std::vector<int>* dual_purpose_clock_pin_gids) const
{
    FHULM_ASSERT(dual_purpose_clock_pin_gids->empty());
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    FHULM_ASSERT(device != NULL);
    const DEV_PKG_INFO* pkg_info = device->get_pkg_info();
    const DEV_PAD_INFO* pad_info = device->get_pad_info();
    FHULM_ASSERT(pkg_info != NULL && pad_info != NULL);
    for (int pin = 0; pin < pkg_info->get_number_of_pins(); ++pin) {
        // The validity of the property is tested before its value is read, here and for the pad
        // properties below.
        if (!pkg_info->is_valid_pin_bool_enum(pin, QX_PCI_PLACEMENT_OP_PIN_BOOL_IS_USER_IO) ||
            !pkg_info->get_pin_bool_data(pin, QX_PCI_PLACEMENT_OP_PIN_BOOL_IS_USER_IO))
            continue;
        const std::vector<int>& pad_ids = pkg_info->get_list_of_pad_ids(pin);
        // A pin with no pad or with several does not lead to one definite location, so it is left
        // out.
        if (pad_ids.size() != 1)
            continue;
        const int pad_id = pad_ids[0];
        const DEV_PAD* pad = pad_info->get_pad(pad_id);
        FHULM_ASSERT(pad != NULL);
        FHULM_ASSERT(pad->get_id() == pad_id);
        // A pad reached through a package pin is expected to be bonded; anything else means that
        // the device data contradict themselves.
        FHULM_ASSERT(((pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_BONDED)) && (pad->get_bool_data(DEV_PAD_BOOL_IS_BONDED))));
        if (!pad->is_valid_bool_enum(PAD_BOOL_HAS_PCI_CLOCK_DELAY_CHAIN) ||
            !pad->get_bool_data(PAD_BOOL_HAS_PCI_CLOCK_DELAY_CHAIN))
            continue;
        const int gid = pad->get_int_data(DEV_PAD_INT_GLOBAL_ID);
        // Keeps each id once, so that no location is tried or listed twice.
        if (std::find(dual_purpose_clock_pin_gids->begin(), dual_purpose_clock_pin_gids->end(), gid) !=
            dual_purpose_clock_pin_gids->end())
            continue;
        fhulm_debug_print("     DUAL_PURPOSE_CLOCK_PIN: %s", pkg_info->get_pin_string_data(pin, DEV_PIN_STRING_NAME).c_str());
        dual_purpose_clock_pin_gids->push_back(gid);
    }
    fhulm_debug_print("Available locations: %d", static_cast<int>(dual_purpose_clock_pin_gids->size()));
}

// Builds a constraint locked to the x, y and sub-location of the id. An id that is not enabled on
// the die is a programming error and is asserted, not reported to the user.
FMAIN_LOCATION_CONSTRAINT FHULM_QX_PCI_PLACEMENT_MANAGER::make_gid_location_constraint(int global_id) const
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DEV_DIE_INFO* die = device != nullptr ? device->get_die_info() : nullptr;
    const DYGR_DIE_INFO* die_info = die != nullptr ? die->get_dygr_die_info() : nullptr;
    FHULM_ASSERT(die_info != NULL);
    FHULM_ASSERT(die_info->is_global_id_enabled(global_id));
    DEV_LOCATION location;
    // The sign is tested first because the cast would turn a negative id into a large positive
    // one.
    if (global_id < 0 || !die->get_location(static_cast<unsigned>(global_id), location))
        FHULM_INTERNAL_ERROR("die_info->get_location(global_id, location)");
    return FMAIN_LOCATION_CONSTRAINT(FMAIN_LOCKED_CONSTRAINT(location.get_data(PCI_LOCATION_X),
                                                             location.get_data(PCI_LOCATION_Y),
                                                             location.get_data(PCI_LOCATION_SUB)),
                                     FMAIN_CONSTRAINT_SOURCE(PCI_CONSTRAINT_SOURCE));
}

// Goes through a temporary constraint, so the text has the same form as the one used for a placed
// atom.
std::string FHULM_QX_PCI_PLACEMENT_MANAGER::get_gid_location_string(int global_id) const
{
    return make_gid_location_constraint(global_id).get_descriptive_location_string();
}

// Works first come, first served: each pad takes the first location the director accepts, and
// earlier choices are not revised. With no suitable location on the device, any pad in the list
// makes it fail.
bool FHULM_QX_PCI_PLACEMENT_MANAGER::place_dual_purpose_clock_pins(const std::vector<CDB_ATOM_NODE*>& pads,
                                                                  FITCC_MSGR* msgr) const
{
    std::vector<int> locations;
    collect_dual_purpose_clock_pin_gids(&locations);
    FITCC_PLACEMENT_DIRECTOR* director = FITCC_PLACEMENT_DIRECTOR::get_director();
    FHULM_ASSERT(director != 0);
    const FMAIN_CONSTRAINT_SOURCE source(PCI_CONSTRAINT_SOURCE);
    for (CDB_ATOM_NODE* pad : pads) {
        const CDB_ATOM_OTERM* oterm = pad->get_preferred_oterm();
        const std::string path = oterm != nullptr ? oterm->get_string_hpath() : pad->get_string_hpath();
        bool placed = false;
        // Each pad starts again from the first location, and used ones stay in the list, so it is
        // up to the director to keep two pads apart. With locations g1 and g2, the first pad takes
        // g1; if the director refuses g1 to the second, that one goes on to g2.
        for (const int gid : locations) {
            const FMAIN_LOCATION_CONSTRAINT constraint = make_gid_location_constraint(gid);
            const std::string text = constraint.get_descriptive_location_string();
            FITCC_FAIL_REASON_ENUM fail_reason = FITCC_FAIL_REASON_NONE;
            if (director->may_add_location_constraint(pad->get_id(), &constraint, &source, &fail_reason, msgr)) {
                fhulm_debug_print("SUCCESS   DUAL PURPOSE CLOCK PIN: %s placed at Pin location: %s", path.c_str(),
                                  text.c_str());
                // The constraint is added at once, so that the director knows of it when the next
                // pad is tried. A refusal right after consent is an internal error.
                if (!director->add_location_constraint(pad->get_id(), &constraint, &source, nullptr, msgr))
                    FHULM_INTERNAL_ERROR("placement_director->add_location_constraint(pad_id, &constraint, &source, NULL, msgr)");
                placed = true;
                break;
            }
            fhulm_debug_print("FAILURE   DUAL PURPOSE CLOCK PIN: %s placed at Pin location: %s", path.c_str(),
                              text.c_str());
        }
        // One pad without a location ends the step; constraints already added for earlier pads are
        // not taken back here.
        if (!placed)
            return false;
    }
    return true;
}
