// Pad-to-core delay-chain adders: the delays of an input buffer's programmable delay chains and
// register paths, stored as adder 2 of the first routing element after the buffer on the way to
// each fan-out, so that every routing sum through that element carries them.  One rule per
// family kind (slot 1): the base rule, group B, group C and family 45.
#include <set>
#include <string>

#include "cdb_atom_netlist.h"
#include "cdb_chip_db_entry.h"
#include "cdb_re_netlist.h"
#include "cga_interface.h"
#include "cut_atom_io.h"
#include "dev_device.h"
#include "dmgr_utility.h"
#include "dtm.h"
#include "dygr.h"
#include "ombrel_internal_error.h"
#include "tis_advanced_spice_rc_interface.h"
#include "tis_common.h"
#include "tis_delay_engine_common.h"
#include "tis_manager_impl.h"

namespace
{
constexpr int PAD_TO_CORE_DELAY_CHAIN = 8;  // DB_DELAY_CHAIN_TYPE of the pad-to-core chains
// Used in two roles: as the mode that marks an input register, and as the fallback enumeration for
// unreadable settings in the group-B rule. A change here affects both.
constexpr int IO_INPUT_REGISTER_MODE = 396;
constexpr int IO_BUFFER_OUTPUT = 114;
constexpr int DELAY_CHAIN_OUTPUT = 3;
constexpr DEV_ELEMENT_DESC_BOOL_DATA_ENUM HAS_PAD_TO_CORE_CHAINS = static_cast<DEV_ELEMENT_DESC_BOOL_DATA_ENUM>(28);
constexpr DEV_ELEMENT_ENUM T2_BLOCK_ELEMENT = static_cast<DEV_ELEMENT_ENUM>(852);

constexpr DTM_NODE_ENUM RISE = static_cast<DTM_NODE_ENUM>(61);
constexpr DTM_NODE_ENUM FALL = static_cast<DTM_NODE_ENUM>(60);
constexpr DTM_NODE_ENUM MINIMUM = static_cast<DTM_NODE_ENUM>(170);

// Setting ids of the buffer's pad.
constexpr int SETTING_CHAIN_0 = 12;
// The base rule and family 45 read 12 for chain index 0 and 13 for any other index; groups B and C
// read 146 and 147 in the same way.
constexpr int SETTING_CHAIN_1 = 13;
constexpr int SETTING_REGISTER_PATH = 15;
constexpr int SETTING_REGISTER_PATH_BC = 144;
constexpr int SETTING_T2 = 145;
constexpr int SETTING_CHAIN_0_BC = 146;
constexpr int SETTING_CHAIN_1_BC = 147;
// Read by the group-B rule only, and optional there.
constexpr int SETTING_REGISTER_PATH_D = 300;

// The four delays of one group (rise, fall, min rise, min fall), picoseconds.
struct GROUP
{
    // Zero and valid is the neutral start for add, and also what gets stored for a fan-out that
    // uses neither a chain nor a register path.
    int value[4] = {0, 0, 0, 0};
    bool valid = true;
};

// Adds field by field: {100, 90, 80, 70} and {10, 10, 5, 5} give {110, 100, 85, 75}. One invalid
// operand makes the sum invalid, yet its numbers are added all the same, so the rules check a
// group before adding it.
GROUP add(const GROUP& a, const GROUP& b)
{
    GROUP sum;
    for (int i = 0; i < 4; ++i)
        sum.value[i] = a.value[i] + b.value[i];
    sum.valid = a.valid && b.valid;
    return sum;
}

// A group by setting enumeration (`by_raw` false) or by raw setting value.
GROUP lookup_group(const DTM_NODE* node, int node_enum, int setting, bool by_raw)
{
    GROUP group;
    // Without a timing node the group is zero and valid, so a validity check does not catch this
    // case. The rules test the node themselves before they come here.
    if (node == nullptr)
        return group;
    const DTM_ENUM kind = static_cast<DTM_ENUM>(node_enum);
    if (by_raw)
    {
        // The calls in the two branches read alike; the type of the setting is what tells them
        // apart. A raw value goes in as DTM_NODE_ENUM, an enumerated one as DTM_ENUM.
        const DTM_NODE_ENUM s = static_cast<DTM_NODE_ENUM>(setting);
        group.value[0] = node->get_node_delay(kind, s, RISE, RISE);
        group.value[1] = node->get_node_delay(kind, s, FALL, FALL);
        group.value[2] = node->get_node_delay(kind, s, MINIMUM, RISE, RISE);
        group.value[3] = node->get_node_delay(kind, s, MINIMUM, FALL, FALL);
    }
    else
    {
        const DTM_ENUM s = static_cast<DTM_ENUM>(setting);
        group.value[0] = node->get_node_delay(kind, s, RISE, RISE);
        group.value[1] = node->get_node_delay(kind, s, FALL, FALL);
        group.value[2] = node->get_node_delay(kind, s, MINIMUM, RISE, RISE);
        group.value[3] = node->get_node_delay(kind, s, MINIMUM, FALL, FALL);
    }
    // The four delays stand or fall together: a single illegal one makes the whole group unusable.
    for (int v : group.value)
        if (v == DTM_ILLEGAL_DELAY)
            group.valid = false;
    return group;
}

// A pad setting; false when it cannot be read.
bool read_setting(const CDB_ATOM_NODE* pad, int setting, unsigned* value)
{
    // A null pad counts as unreadable and leaves the caller's value as it was.
    return pad != nullptr &&
           cga_current_interface()->get_uint_data(pad, static_cast<CGA_UINT_DATA_ENUM>(setting), value);
}

// The data enumeration of a readable setting, else `fallback`.
int setting_enum(const CDB_ATOM_NODE* pad, int setting, int fallback)
{
    unsigned value = 0;
    if (!read_setting(pad, setting, &value))
        return fallback;
    // The pad holds an index, while the delay lookup wants an enumeration, hence the conversion.
    // The fallback is returned as it is, without conversion.
    return static_cast<int>(DTM_NODE::get_dtm_enum_for_index(static_cast<int>(value)));
}

// The result of the read is dropped, so a null pad looks the same as a setting of 0. A caller that
// has to tell the two apart must use read_setting, as the group-C rule does for T2.
unsigned setting_raw(const CDB_ATOM_NODE* pad, int setting)
{
    unsigned value = 0;
    read_setting(pad, setting, &value);
    return value;
}

bool uses_delay_chain(const CDB_ATOM_ITERM* fanout)
{
    return fanout->is_connected_to_delay_chain(PAD_TO_CORE_DELAY_CHAIN);
}

// The mode is asked for only when the atom is modal; a DDIO input counts whatever its mode.
bool is_register_atom(const CDB_ATOM_NODE* atom)
{
    return atom != nullptr &&
           ((atom->is_modal() && static_cast<int>(atom->get_mode()) == IO_INPUT_REGISTER_MODE) || atom->is_ddio_in());
}

// The atom that the single fan-out of a delay-chain atom drives; null when that fan-out has no
// atom.
const CDB_ATOM_NODE* delay_chain_successor(const CDB_ATOM_NODE* chain_atom, const char* check)
{
    const CDB_ATOM_OTERM* oterm = chain_atom->get_output_term_by_type(static_cast<DB_OUTPUT_PORT_TYPE>(DELAY_CHAIN_OUTPUT));
    // The walk through chain atoms is defined only for exactly one fan-out; none or several raise
    // an internal error. The caller supplies the text, so the message tells which of the two chain
    // atoms failed.
    if (oterm == nullptr || oterm->get_number_of_fanout() != 1)
        TIS_INTERNAL_ERROR(check);
    const CDB_ATOM_ITERM* next = oterm->get_first_fanout(1);
    return next != nullptr ? next->get_my_node() : nullptr;
}

// Classification of the group-B and group-C rules: whether the fan-out takes the chain and
// the register path.  `second_chain` follows a second delay-chain atom (families 51 and 9).
void classify_bc(const CDB_ATOM_ITERM* fanout, int family, bool second_chain, bool* chain, bool* reg)
{
    *chain = uses_delay_chain(fanout);
    *reg = false;
    // From here on the flags are only ever raised together, so a register path always implies a
    // chain. The rules of groups B and C rely on this: their register delay comes on top of the
    // chain delay.
    const CDB_ATOM_NODE* atom = fanout->get_my_node();
    if (is_register_atom(atom))
    {
        *reg = *chain = true;
        return;
    }
    // Any other atom keeps the answer taken from the fan-out's own connection. For family 55 that
    // also holds for a chain atom, so nothing behind it is examined.
    if (atom == nullptr || !atom->is_delay_chain() || family == 55)
        return;
    const CDB_ATOM_NODE* n2 = delay_chain_successor(atom, "delaychain_oterm->get_number_of_fanout() == 1");
    if (n2 == nullptr)
        return;
    // With two chain atoms in a row, the atom behind the second one decides. Example: buffer,
    // chain, chain, DDIO input sets both flags. The return keeps the single-chain test below from
    // being applied to the second chain atom.
    if (second_chain && n2->is_delay_chain())
    {
        const CDB_ATOM_NODE* n3 =
            delay_chain_successor(n2, "second_delaychain_oterm->get_number_of_fanout() == 1");
        if (n3 != nullptr && (n3->is_ddio_in() || (n3->is_ff() && static_cast<int>(n3->get_mode()) == IO_INPUT_REGISTER_MODE)))
            *reg = *chain = true;
        return;
    }
    // Behind a single chain atom only a DDIO input selects the register path; any other atom
    // leaves the flags as they were.
    if (n2->is_ddio_in())
        *reg = *chain = true;
}

// Raises an internal error for an invalid group, so an illegal delay does not get into a sum.
// Family 45 does not use this check and falls back to zero delays instead.
void check_valid(const GROUP& group)
{
    if (!group.valid)
        TIS_INTERNAL_ERROR("Invalid delay chain setting or delay");
}

// Each missing link, from the device down to the routing element, answers false, and the backward
// walk then goes on as if the element were ordinary.
bool is_t2_delay_chain_element(const CDB_RE_NODE* node)
{
    DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    DYGR_DIE_INFO* die =
        device != nullptr && device->get_die_info() != nullptr ? device->get_die_info()->get_dygr_die_info() : nullptr;
    if (die == nullptr)
        return false;
    const DYGR_ROUTE_ELEMENT* element = die->get_route_info()->get_route_element(node->get_global_id());
    if (element == nullptr)
        return false;
    DEV_ELEMENT_ENUM block_element{};
    std::string block_name;
    std::string port_name;
    // The identifiers are compared only after the lookup has succeeded, and block element, block
    // name and port name must all match.
    return die->get_route_info()->get_blc_identifiers(element->get_element_type(), element->get_sub_location(),
                                                      &block_element, &block_name, &port_name) &&
           block_element == T2_BLOCK_ELEMENT && block_name == "RE" && port_name == "T2_DCHAIN_RE[0]";
}

// The pad of the buffer (the true pad), through the family's I/O utility.
const CDB_ATOM_NODE* pad_of(const CDB_ATOM_NODE* io)
{
    // The utility object is created for this one question and deleted here by its caller. The pad
    // is used after that, so it must not be owned by the utility. A null utility gives a null pad,
    // for which every setting reads as unreadable.
    CUT_ATOM_IO* util = CUT_ATOM_IO::create_util(io->get_device_family());
    const CDB_ATOM_NODE* pad = util != nullptr ? util->get_pad_from_buffer(io, true) : nullptr;
    delete util;
    return pad;
}

// The input buffer's output and its fan-outs, or null when the rules do not apply.
const CDB_ATOM_OTERM* buffer_output(CDB_ATOM_NODE* io)
{
    // A null atom is an error of the caller and stops here, whereas an atom that is not an input
    // buffer is an ordinary case, answered with null so that the rule returns without storing
    // anything.
    if (io == nullptr)
        TIS_INTERNAL_ERROR("IO atom node cannot be NULL in this function");
    if (!io->is_io_ibuf())
        return nullptr;
    return io->get_output_term_by_type(static_cast<DB_OUTPUT_PORT_TYPE>(IO_BUFFER_OUTPUT));
}

int facade_family(CMP_FACADE* facade)
{
    TIS_ASSERT(facade != 0);
    return static_cast<int>(facade->get_device_family());
}
}  // namespace

// --- Common frame ------------------------------------------------------------------------------

void TIS_ADVANCED_SPICE_RC_INTERFACE::update_iterm_delay_for_pad_to_core_delay_chain_by_cdb_netlist(
    CDB_ATOM_NETLIST* netlist)
{
    TIS_ASSERT(netlist != 0);
    DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DEV_DIE_INFO* die = device != nullptr ? device->get_die_info() : nullptr;
    // Without a current device or die no adder is written, and no message is given.
    if (die == nullptr)
        return;
    // Visits every atom of the netlist, in the incremental flow too, which writes back the adders
    // that were unset with the removed trees.
    for (CDB_ATOM_NODE_ITERATOR it = netlist->begin_node_list(1); it != netlist->end_node_list(); ++it)
    {
        const DEV_ELEMENT_DESC* desc = die->get_element_desc_by_enum((*it)->get_location_element());
        // The flag must be valid for the element before its value may be read. The call then
        // reaches the rule of the object's own class, so this loop serves all families.
        if (desc != nullptr && desc->is_valid_bool_enum(HAS_PAD_TO_CORE_CHAINS) &&
            desc->get_bool_data(HAS_PAD_TO_CORE_CHAINS))
            update_iterm_delay_for_pad_to_core_delay_chain(*it);
    }
}

// Finds the store key for a fan-out by walking from its input back towards the buffer. For buffer,
// R1, R2, fan-out the walk starts at the fan-out's input, moves to the input of R2, then to that
// of R1, and stops because R1 is driven by an atom; the key is the gid of R1. Returns false, with
// the outputs untouched, if the fan-out has no routing counterpart.
bool TIS_ADVANCED_SPICE_RC_INTERFACE::find_pad_to_core_target_key(CDB_ATOM_ITERM* fanout, bool stop_at_t2,
                                                                  unsigned* gid, unsigned* port,
                                                                  unsigned short* physical_port,
                                                                  unsigned short* literal)
{
    CDB_RE_OBJECT* object = fanout->get_equivalent_re_iterm();
    if (object == nullptr)
        return false;
    // Backwards to the first routing element after the buffer: every element is met at most
    // once, so routing that loops cannot hold the walk.
    std::set<const CDB_RE_NODE*> met;
    for (;;)
    {
        const CDB_RE_OBJECT* source = object->get_source();
        CDB_RE_NODE* driver = source != nullptr ? source->get_re_node() : nullptr;
        // The walk ends at a missing driver, at a driver that belongs to an atom, or at an element
        // met before. In each case the object reached so far stays the answer.
        if (driver == nullptr || driver->get_atom_node() != nullptr || !met.insert(driver).second)
            break;
        // Tested before stepping on, so the T2 element itself is never the target: for buffer, T2,
        // R1, fan-out the key is R1, while without the stop it would be T2.
        if (stop_at_t2 && is_t2_delay_chain_element(driver))
            break;
        CDB_RE_OBJECT* next = driver->get_single_iterm();
        if (next == nullptr)
            break;
        object = next;
    }
    // If no routing lies between buffer and fan-out, this is the fan-out's own atom. Only then do
    // literal index and physical port carry information; for a routing element both are 0.
    const CDB_RE_NODE* node = object->get_re_node();
    const CDB_ATOM_NODE* atom = node->get_atom_node();
    *gid = node->get_global_id();
    *port = static_cast<unsigned>(object->get_port_type());
    *literal = static_cast<unsigned short>(atom != nullptr ? object->get_literal_index() : 0);
    int port_number = 0;
    // A failed read may have touched the variable, so it is set back to 0 here.
    if (atom == nullptr || !cga_current_interface()->get_enum_data(atom, CGA_ENUM_PHYSICAL_PORT, &port_number))
        port_number = 0;
    *physical_port = static_cast<unsigned short>(port_number);
    return true;
}

// Expects the sums in the order rise, fall, min rise, min fall. Fan-outs whose paths begin with
// the same routing element lead to the same key, so one key can be written more than once for a
// buffer.
void TIS_ADVANCED_SPICE_RC_INTERFACE::store_pad_to_core_adder(CDB_ATOM_ITERM* fanout, bool stop_at_t2,
                                                              const int sums[4])
{
    unsigned gid = 0;
    unsigned port = 0;
    unsigned short physical_port = 0;
    unsigned short literal = 0;
    if (!find_pad_to_core_target_key(fanout, stop_at_t2, &gid, &port, &physical_port, &literal))
        return;
    TIS_DELAY_WRAPPER adder;
    // The sums are whole picoseconds and the store holds seconds: 250 becomes 2.5e-10.
    adder.m_rise_delay = static_cast<float>(sums[0] * 1e-12);
    adder.m_fall_delay = static_cast<float>(sums[1] * 1e-12);
    adder.m_min_rise_delay = static_cast<float>(sums[2] * 1e-12);
    adder.m_min_fall_delay = static_cast<float>(sums[3] * 1e-12);
    adder.m_delay_modification_factor = 1.0f;
    store()->m_re_delays.insert_delay_by_gid(gid, port, physical_port, literal, TIS_PAD_TO_CORE_ADDER, adder);
}

// --- Base rule -----------------------------------------------------------------------------------

void TIS_ADVANCED_SPICE_RC_INTERFACE::update_iterm_delay_for_pad_to_core_delay_chain(CDB_ATOM_NODE* io)
{
    // Each fan-out gets the chain delay, if it uses a chain, plus one more group that depends on
    // whether it ends in a register. Example: a chain rise of 300 and a register rise of 120 give
    // 420 ps, stored as 4.2e-10.
    const CDB_ATOM_OTERM* output = buffer_output(io);
    if (output == nullptr)
        return;
    const DTM_NODE* node = store()->get_dtm_node(static_cast<unsigned>(io->get_id()));
    const CDB_ATOM_NODE* pad = pad_of(io);
    for (CDB_ATOM_ITERM* fanout = output->get_first_fanout(1); fanout != nullptr; fanout = fanout->get_next_fanout(1))
    {
        const bool chain = uses_delay_chain(fanout);
        const bool reg = is_register_atom(fanout->get_my_node());
        GROUP sums;
        if ((chain || reg) && node != nullptr)
        {
            if (chain)
            {
                // Index 0 selects the first chain setting; every other index selects the second.
                const int setting = fanout->get_delay_chain_index(PAD_TO_CORE_DELAY_CHAIN) == 0 ? SETTING_CHAIN_0
                                                                                                  : SETTING_CHAIN_1;
                const GROUP a = lookup_group(node, 276, setting_enum(pad, setting, 0), false);
                check_valid(a);
                sums = add(sums, a);
            }
            // Exactly one of these two groups is added. The register path depends on a pad
            // setting; the other group is looked up with a fixed setting and is the same for every
            // pad configuration.
            const GROUP b = reg ? lookup_group(node, 277, setting_enum(pad, SETTING_REGISTER_PATH, 0), false)
                                : lookup_group(node, 234, 140, false);
            check_valid(b);
            sums = add(sums, b);
        }
        // Reached for every fan-out, also with all sums at zero, so a fan-out that uses no chain
        // gets an explicit zero adder.
        store_pad_to_core_adder(fanout, false, sums.value);
    }
}

// --- Group B ---------------------------------------------------------------------------------------

TIS_GORSE_ADVANCED_SPICE_RC_INTERFACE::TIS_GORSE_ADVANCED_SPICE_RC_INTERFACE(
    DEV_FAMILY_ENUM family, bool parasitic_data, CDB_CHIP_DB_ENTRY* chip, TIS_ADVANCED_PARASITIC_DATA* parasitics,
    dat_timing_models model, TIS_MANAGER* manager, bool show_progress, CMP_FACADE* facade, bool collect_parasitics,
    bool skip_parasitics)
    : TIS_ADVANCED_SPICE_RC_INTERFACE(family, parasitic_data, chip, parasitics, model, manager, show_progress, facade,
                                      collect_parasitics, skip_parasitics, nullptr)
{
}

// Differs from the base rule in three ways: a register found behind a chain atom counts too, the
// chain brings a T2 group with it, and the register path can have a second part. Example: a chain
// of 200, T2 of 50 and a register path of 100 sum to 350 ps, before any second part.
void TIS_GORSE_ADVANCED_SPICE_RC_INTERFACE::update_iterm_delay_for_pad_to_core_delay_chain(CDB_ATOM_NODE* io)
{
    const CDB_ATOM_OTERM* output = buffer_output(io);
    if (output == nullptr)
        return;
    const int family = facade_family(m_facade);
    const DTM_NODE* node = store()->get_dtm_node(static_cast<unsigned>(io->get_id()));
    const CDB_ATOM_NODE* pad = pad_of(io);
    for (CDB_ATOM_ITERM* fanout = output->get_first_fanout(1); fanout != nullptr; fanout = fanout->get_next_fanout(1))
    {
        bool chain = false;
        bool reg = false;
        classify_bc(fanout, family, false, &chain, &reg);
        GROUP sums;
        if ((chain || reg) && node != nullptr)
        {
            if (chain)
            {
                const int setting = fanout->get_delay_chain_index(PAD_TO_CORE_DELAY_CHAIN) == 0 ? SETTING_CHAIN_0_BC
                                                                                                  : SETTING_CHAIN_1_BC;
                // An unreadable setting falls back to enumeration 396 here, not to 0 as in the
                // base rule. Whether a delay exists for it is then left to check_valid.
                const GROUP a = lookup_group(node, 827, setting_enum(pad, setting, IO_INPUT_REGISTER_MODE), false);
                const GROUP t = lookup_group(node, 826, setting_enum(pad, SETTING_T2, IO_INPUT_REGISTER_MODE), false);
                check_valid(a);
                check_valid(t);
                sums = add(add(sums, a), t);
            }
            if (reg)
            {
                const GROUP c =
                    lookup_group(node, 825, setting_enum(pad, SETTING_REGISTER_PATH_BC, IO_INPUT_REGISTER_MODE), false);
                check_valid(c);
                sums = add(sums, c);
                unsigned value = 0;
                // This setting may be absent, so it is probed first and its group is left out when
                // it cannot be read. The fallback 0 in the lookup is therefore not expected to
                // come into play.
                if (read_setting(pad, SETTING_REGISTER_PATH_D, &value))
                {
                    const GROUP d = lookup_group(node, 1042, setting_enum(pad, SETTING_REGISTER_PATH_D, 0), false);
                    check_valid(d);
                    sums = add(sums, d);
                }
            }
            else
            {
                // Taken by a fan-out that uses the chain but no register path, as in the base
                // rule.
                const GROUP e = lookup_group(node, 234, 140, false);
                check_valid(e);
                sums = add(sums, e);
            }
        }
        store_pad_to_core_adder(fanout, false, sums.value);
    }
}

// --- Family 45 -------------------------------------------------------------------------------------

TIS_MARBECK_ADVANCED_SPICE_RC_INTERFACE::TIS_MARBECK_ADVANCED_SPICE_RC_INTERFACE(
    DEV_FAMILY_ENUM family, bool parasitic_data, CDB_CHIP_DB_ENTRY* chip, TIS_ADVANCED_PARASITIC_DATA* parasitics,
    dat_timing_models model, TIS_MANAGER* manager, bool show_progress, CMP_FACADE* facade, bool collect_parasitics,
    bool skip_parasitics)
    : TIS_ADVANCED_SPICE_RC_INTERFACE(family, parasitic_data, chip, parasitics, model, manager, show_progress, facade,
                                      collect_parasitics, skip_parasitics, nullptr)
{
}

// The simplest rule: only the chain group counts. Neither a register path nor the fixed group that
// the other rules add for fan-outs without a register is included.
void TIS_MARBECK_ADVANCED_SPICE_RC_INTERFACE::update_iterm_delay_for_pad_to_core_delay_chain(CDB_ATOM_NODE* io)
{
    const CDB_ATOM_OTERM* output = buffer_output(io);
    if (output == nullptr)
        return;
    const DTM_NODE* node = store()->get_dtm_node(static_cast<unsigned>(io->get_id()));
    const CDB_ATOM_NODE* pad = pad_of(io);
    for (CDB_ATOM_ITERM* fanout = output->get_first_fanout(1); fanout != nullptr; fanout = fanout->get_next_fanout(1))
    {
        GROUP sums;
        if (uses_delay_chain(fanout) && node != nullptr)
        {
            const int setting =
                fanout->get_delay_chain_index(PAD_TO_CORE_DELAY_CHAIN) == 0 ? SETTING_CHAIN_0 : SETTING_CHAIN_1;
            sums = lookup_group(node, 276, setting_enum(pad, setting, 0), false);
            if (!sums.valid)
            {
                tis_debug_printf("Invalid delay chain setting or delay in TIS_MARBECK_ADVANCED_SPICE_RC_INTERFACE");
                // A fresh GROUP clears the numbers as well as the flag. The fan-out thus gets a
                // zero adder and the run goes on, where the other rules raise an internal error.
                sums = GROUP();
            }
        }
        store_pad_to_core_adder(fanout, false, sums.value);
    }
}

// --- Group C ---------------------------------------------------------------------------------------

TIS_WOLMERKV_ADVANCED_SPICE_RC_INTERFACE::TIS_WOLMERKV_ADVANCED_SPICE_RC_INTERFACE(
    DEV_FAMILY_ENUM family, bool parasitic_data, CDB_CHIP_DB_ENTRY* chip, TIS_ADVANCED_PARASITIC_DATA* parasitics,
    dat_timing_models model, TIS_MANAGER* manager, bool show_progress, CMP_FACADE* facade, bool collect_parasitics,
    bool skip_parasitics, TIS_FAMILY_INFO_MANAGER* info_manager)
    : TIS_ADVANCED_SPICE_RC_INTERFACE(family, parasitic_data, chip, parasitics, model, manager, show_progress, facade,
                                      collect_parasitics, skip_parasitics, info_manager)
{
}

// Uses the same groups as the group-B rule, without its optional second register part, but looks
// the pad settings up by raw value instead of by enumeration.
void TIS_WOLMERKV_ADVANCED_SPICE_RC_INTERFACE::update_iterm_delay_for_pad_to_core_delay_chain(CDB_ATOM_NODE* io)
{
    const CDB_ATOM_OTERM* output = buffer_output(io);
    if (output == nullptr)
        return;
    const int family = facade_family(m_facade);
    // For these three families the delays are still looked up and checked, so an invalid group
    // raises its error, but no adder is written.
    const bool stores = family != 8 && family != 18 && family != 12;
    const DTM_NODE* node = store()->get_dtm_node(static_cast<unsigned>(io->get_id()));
    const CDB_ATOM_NODE* pad = pad_of(io);
    for (CDB_ATOM_ITERM* fanout = output->get_first_fanout(1); fanout != nullptr; fanout = fanout->get_next_fanout(1))
    {
        bool chain = false;
        bool reg = false;
        // Only families 51 and 9 look past a second chain atom for the register.
        classify_bc(fanout, family, family == 51 || family == 9, &chain, &reg);
        GROUP sums;
        if ((chain || reg) && node != nullptr)
        {
            if (chain)
            {
                // A chain setting that cannot be read reads as 0.
                const int setting = fanout->get_delay_chain_index(PAD_TO_CORE_DELAY_CHAIN) == 0 ? SETTING_CHAIN_0_BC
                                                                                                  : SETTING_CHAIN_1_BC;
                const GROUP a = lookup_group(node, 827, static_cast<int>(setting_raw(pad, setting)), true);
                check_valid(a);
                sums = add(sums, a);
                unsigned t2 = 0;
                // A T2 setting that cannot be read must not be taken for a setting of 0, which
                // could have a delay of its own. The term is left out and a message is printed.
                if (read_setting(pad, SETTING_T2, &t2))
                {
                    const GROUP t = lookup_group(node, 826, static_cast<int>(t2), true);
                    check_valid(t);
                    sums = add(sums, t);
                }
                else
                    tis_debug_printf("Unable to determine T2 delay setting from CGA parameters.  Using zero delay instead");
            }
            // The register group goes by raw value, while the fixed group is still looked up by
            // enumeration, as in the other rules; the last argument has to match.
            const GROUP c = reg ? lookup_group(node, 825, static_cast<int>(setting_raw(pad, SETTING_REGISTER_PATH_BC)), true)
                                : lookup_group(node, 234, 140, false);
            check_valid(c);
            sums = add(sums, c);
        }
        // Passing true makes the backward walk stop at a T2 element, so the adder is stored on the
        // element after it. The other rules pass false and walk on through.
        if (stores)
            store_pad_to_core_adder(fanout, true, sums.value);
    }
}
