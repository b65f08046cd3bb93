/*
 * Answers how atoms are connected, what routing reaches them and where they are placed, by reading
 * netlists and lookup tables. Questions about an input turn it into its routing object and share
 * walk_back(), which takes the test for an element as a callable; questions about an output use
 * the recursive FORWARD_SEARCH. The connection tests check the driver first and then the kind,
 * which comes from the routing proxy in ASM_MODEL when one is set. The caddy shack and the chip
 * model are maps that derived classes fill through protected setters before anyone reads them.
 */
#include "asmcc.h"

#include "asmio_pin_model.h"
#include "cut_atom_io.h"
#include "dev_part_manager.h"
#include "suite_internal_error.h"

#include <set>

#define ASHWENTIL_ASSERT(condition, text) SUITE_ASSERT_TEXT("ASM", condition, text)

namespace
{

constexpr int CGA_ENUM_PHYSICAL_CLOCK_SOURCE = 144;

// The kind of the connection entering `iterm`.
CDB_RE_CONNECTION_KIND connection_kind(const CDB_ATOM_ITERM* iterm)
{
    // `iterm` must not be null, which callers ensure by asking driven_by() first. The fallback
    // below knows only routed and direct, so without a proxy no connection counts as block-local.
    if (ASM_MODEL::s_re_proxy != nullptr && ASM_MODEL::s_re_proxy->get_netlist() != nullptr)
        return ASM_MODEL::s_re_proxy->get_netlist()->get_connection_kind(iterm);
    return iterm->get_equivalent_re_iterm() != nullptr ? CDB_RE_CONNECTION_ROUTED : CDB_RE_CONNECTION_DIRECT;
}

bool driven_by(const CDB_ATOM_NODE* source, const CDB_ATOM_ITERM* iterm)
{
    // Compares the driving atom by identity, whichever of its outputs is the driver. A null source
    // is refused early and so cannot match anything.
    if (source == nullptr || iterm == nullptr)
        return false;
    const CDB_ATOM_OTERM* oterm = iterm->get_source();
    return oterm != nullptr && oterm->get_my_node() == source;
}

// The routing object that stands for a driven, routed input of an atom; null otherwise.
const CDB_RE_OBJECT* routed_input(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, int port_index)
{
    // Each missing link gives null, which walk_back() takes as an empty walk, so callers need no
    // tests of their own. An input without a driver gives null even if it has a routing object.
    const CDB_ATOM_ITERM* iterm = atom != nullptr ? atom->get_input_term_by_type(port, port_index) : nullptr;
    if (iterm == nullptr || iterm->get_source() == nullptr)
        return nullptr;
    return iterm->get_equivalent_re_iterm();
}

// Walks back from a routing input: `visit` sees the element driving it, then the element
// driving that one's single input, and so on, until it answers true (the walk answers that
// element), the walk runs out of inputs, or (with `stop_at_src_or_dest`) after an element
// marked source or destination.  An element met twice is a loop of the routing netlist.
template <class VISIT>
CDB_RE_NODE* walk_back(const CDB_RE_OBJECT* re_iterm, bool stop_at_src_or_dest, int max_elements, VISIT visit)
{
    // Holds the elements of this walk. With max_elements at 0 it is the only thing that ends a
    // walk round a loop.
    std::set<const CDB_RE_NODE*> seen;
    for (int examined = 0; re_iterm != nullptr && re_iterm->get_source() != nullptr; ++examined)
    {
        // Tested before the element is looked at: with a bound of 2, two elements are visited and
        // the walk ends on reaching a third.
        if (max_elements > 0 && examined == max_elements)
            return nullptr;
        CDB_RE_NODE* node = re_iterm->get_source()->get_re_node();
        // The insertion records the element and tells in the same step whether it is new.
        ASHWENTIL_ASSERT(seen.insert(node).second, "routing loop on the path into an input");
        if (visit(node))
            return node;
        // Comes after the visit, so a marked element can itself be the match.
        if (stop_at_src_or_dest && node->is_src_or_dest())
            return nullptr;
        re_iterm = node->get_single_iterm();
    }
    return nullptr;
}

bool matches(const CDB_RE_NODE* node, CDB_RE_TYPE re_type, const std::string& name)
{
    // An element without block-local names does not match, whatever its type; the null test has to
    // stand before the name is read.
    const CDB_RE_BLC_NAMES* names = node->get_blc_names();
    return node->get_re_type() == re_type && names != nullptr && names->line_name == name;
}

// Depth-first search from the fan-outs of `output`; `on_path` holds the elements of the
// current path, `done` those whose fan-out was searched in full.
struct FORWARD_SEARCH
{
    // The first four members are the question and stay fixed during a search; `name` is a
    // reference, so the caller's string must outlive the object. `examined` is shared by all
    // branches, which makes max_elements a bound on the whole search and not on its depth.
    CDB_RE_TYPE re_type;
    const std::string& name;
    int max_elements;
    bool stop_at_src_or_dest;
    int examined = 0;
    std::set<const CDB_RE_NODE*> on_path;
    std::set<const CDB_RE_NODE*> done;

    CDB_RE_NODE* search(const CDB_RE_OBJECT* output)
    {
        for (const CDB_RE_FANOUT& fanout : output->get_fanouts())
        {
            CDB_RE_NODE* node = fanout.next;
            // Only an element of the current path means a loop. Two branches that meet again are
            // legal: if A drives B and C and both drive D, D is in `done` after B and is skipped
            // under C.
            ASHWENTIL_ASSERT(on_path.count(node) == 0, "routing loop on the path from an output");
            // Skipping comes before the count, so an element already searched in full uses up
            // nothing of max_elements. Without `done`, branches that meet again and again would be
            // searched once per path, which can grow exponentially.
            if (done.count(node) != 0)
                continue;
            // A spent bound stays spent: the outer levels meet the same test at their next new
            // element, so the whole search unwinds with null.
            if (max_elements > 0 && examined == max_elements)
                return nullptr;
            ++examined;
            if (matches(node, re_type, name))
                return node;
            // The element has been compared by now, so a sink or a marked element can match, but
            // its own outputs are not followed.
            if (node->is_sink() || (stop_at_src_or_dest && node->is_src_or_dest()))
                continue;
            on_path.insert(node);
            for (CDB_RE_OBJECT* next_output : node->get_outputs())
            {
                if (next_output == nullptr)
                    continue;
                if (CDB_RE_NODE* found = search(next_output))
                    return found;
            }
            // The element leaves the path once its outputs are searched, so that other branches
            // may reach it. A match returns without this step, since the search is over then.
            on_path.erase(node);
            done.insert(node);
        }
        return nullptr;
    }
};

bool report_found(CDB_RE_NODE* node, CDB_RE_NODE** found)
{
    // Written on a miss too, so the caller's pointer does not keep an old value.
    if (found != nullptr)
        *found = node;
    return node != nullptr;
}

}  // namespace

bool ASM_MODEL::atom_is_a_ff_in_mode(const CDB_ATOM_NODE* atom, DEV_PHYS_IMPL_ENUM mode)
{
    return atom != nullptr && atom->is_ff() && atom->get_physical_implementation() == mode;
}

CDB_RE_NODE* ASM_RE_PROXY::get_first_useful_re_source(const CDB_RE_OBJECT* re_iterm) const
{
    // Runs without a bound and passes elements marked source or destination; only an element that
    // is no pass-through, or the end of the inputs, stops it.
    return walk_back(re_iterm, false, 0, [](const CDB_RE_NODE* node) { return !node->is_pass_through(); });
}

ASMCC_CADDY_SHACK_BASE::~ASMCC_CADDY_SHACK_BASE() = default;

CDB_ATOM_NODE* ASMCC_CADDY_SHACK_BASE::get_target_atom(ASMDB_ARCH_GROUP_BLOCK_TYPE block_type, long index, bool) const
{
    // Looks up without inserting, so asking for an empty position leaves the map as it was.
    auto it = m_atoms.find({block_type, index});
    return it != m_atoms.end() ? it->second : nullptr;
}

void ASMCC_CADDY_SHACK_BASE::place_atom(ASMDB_ARCH_GROUP_BLOCK_TYPE block_type, long index, CDB_ATOM_NODE* atom)
{
    m_atoms[{block_type, index}] = atom;
}

ASMCC_CHIP_MODEL::~ASMCC_CHIP_MODEL() = default;

int ASMCC_CHIP_MODEL::get_enclosing_element_gid(unsigned gid, DEV_ELEMENT_ENUM element) const
{
    auto it = m_enclosing.find({gid, element});
    return it != m_enclosing.end() ? it->second : -1;
}

long ASMCC_CHIP_MODEL::convert_index(long index, ASMDB_ARCH_GROUP_BLOCK_TYPE from, ASMDB_ARCH_GROUP_BLOCK_TYPE to) const
{
    // Only the exact entry counts: one from block type X to Y answers neither Y to X nor a route
    // through a third type. A stored -1 reads the same as a missing entry.
    auto it = m_conversions.find({{from, to}, index});
    return it != m_conversions.end() ? it->second : -1;
}

void ASMCC_CHIP_MODEL::set_enclosing_element(unsigned gid, DEV_ELEMENT_ENUM element, int container_gid)
{
    m_enclosing[{gid, element}] = container_gid;
}

void ASMCC_CHIP_MODEL::set_conversion(ASMDB_ARCH_GROUP_BLOCK_TYPE from, ASMDB_ARCH_GROUP_BLOCK_TYPE to, long index,
                                      long value)
{
    m_conversions[{{from, to}, index}] = value;
}

int ASM_IO_ATOM_PROXY::get_leveling_delay_clock_source(const CDB_ATOM_NODE* atom) const
{
    if (atom == nullptr || !atom->is_leveling_delay_chain())
        return -1;
    // find() fills this only when the setting exists; its result, not the 0 here, decides between
    // a source and -1, because 0 is itself a valid clock source.
    std::uint32_t source = 0;
    return atom->get_settings().find(CDB_ATOM_SETTING_ENUM, CGA_ENUM_PHYSICAL_CLOCK_SOURCE, &source)
               ? static_cast<int>(source)
               : -1;
}

const ASMDB_DIRT* asm_get_dirt_for_arch_group(const ASMDB_DIRT* dirt, const ASMDB_ARCH_GROUP_BASE* group)
{
    if (dirt == nullptr || group == nullptr)
        return nullptr;
    const ASMDB_DIRT* type_node = dirt->get_child(group->get_type());
    return type_node != nullptr ? type_node->get_child(group->get_index()) : nullptr;
}

DEV_DEVICE_ENUM asmcc_get_base_device(DEV_DEVICE_ENUM device) { return DEV_PART_MANAGER::get_base_device_of(device); }

bool asm_is_direct_connection(const CDB_ATOM_NODE* source, const CDB_ATOM_ITERM* iterm)
{
    // driven_by() has to stand first: it rejects a null `iterm`, which connection_kind() would
    // dereference.
    return driven_by(source, iterm) && connection_kind(iterm) == CDB_RE_CONNECTION_DIRECT;
}

bool asm_two_atoms_connected_via_blc(const CDB_ATOM_NODE* source, const CDB_ATOM_ITERM* iterm)
{
    return driven_by(source, iterm) && connection_kind(iterm) == CDB_RE_CONNECTION_BLOCK_LOCAL;
}

bool asm_is_connected(const CDB_ATOM_OTERM* oterm) { return oterm != nullptr && oterm->get_num_fanouts() > 0; }

void asm_validate_port_polarity(const CDB_ATOM_NODE* atom, const CDB_ATOM_ITERM* iterm, DB_INPUT_PORT_TYPE port)
{
    // The null test goes first, as the two checks below read through `iterm`.
    ASHWENTIL_ASSERT(atom != nullptr && iterm != nullptr, "atom != NULL && iterm != NULL");
    ASHWENTIL_ASSERT(iterm->get_my_node() == atom, "iterm->get_my_node() == atom");
    ASHWENTIL_ASSERT(iterm->get_port_type() == port, "iterm->get_port_type() == port_type");
}

bool asmcc_get_blc_re_string_name(const CDB_RE_NODE* node, DEV_ELEMENT_ENUM& element, std::string& name,
                                  std::string& line_name, int& block_index)
{
    const CDB_RE_BLC_NAMES* names = node != nullptr ? node->get_blc_names() : nullptr;
    if (names == nullptr)
        return false;
    element = names->element;
    name = names->name;
    line_name = names->line_name;
    block_index = names->block_index;
    return true;
}

bool asmcc_check_for_specific_re_on_input_path(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, int port_index,
                                               CDB_RE_TYPE re_type, const std::string& name, int max_elements,
                                               bool stop_at_src_or_dest, CDB_RE_NODE** found)
{
    // The walk answers null for a missing input, a spent bound and an unmatched path alike, so
    // false does not tell these apart.
    CDB_RE_NODE* node = walk_back(routed_input(atom, port, port_index), stop_at_src_or_dest, max_elements,
                                  [&](const CDB_RE_NODE* n) { return matches(n, re_type, name); });
    return report_found(node, found);
}

bool asmcc_check_for_specific_re_on_output_path(const CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port, int port_index,
                                                CDB_RE_TYPE re_type, const std::string& name, int max_elements,
                                                bool stop_at_src_or_dest, CDB_RE_NODE** found)
{
    const CDB_RE_NODE* start = atom != nullptr ? atom->get_routing_element() : nullptr;
    CDB_RE_NODE* node = nullptr;
    if (start != nullptr)
    {
        FORWARD_SEARCH search{re_type, name, max_elements, stop_at_src_or_dest, 0, {}, {}};
        // The atom's own element counts as part of the path, so routing that leads back to it is
        // caught as a loop.
        search.on_path.insert(start);
        for (const CDB_RE_OBJECT* output : start->get_outputs())
        {
            // An output slot may be null. Only the first output with this port and index is
            // searched.
            if (output != nullptr && output->get_port_type() == port && output->get_literal_index() == port_index)
            {
                node = search.search(output);
                break;
            }
        }
    }
    return report_found(node, found);
}

bool asmcc_find_core_res_to_input(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, int port_index,
                                  std::vector<CDB_RE_NODE*>* core_res)
{
    bool any = false;
    // The visitor answers false throughout, so the walk goes on to a marked element or the end of
    // the inputs and collects as it goes. Elements are appended to `core_res`, which is not
    // emptied first.
    walk_back(routed_input(atom, port, port_index), true, 0, [&](CDB_RE_NODE* node) {
        if (node->is_core())
        {
            any = true;
            if (core_res != nullptr)
                core_res->push_back(node);
        }
        return false;
    });
    return any;
}

long asmcc_calculate_io_index(const CDB_ATOM_NODE* atom, int, const ASM_DDB_PROXY*,
                              const ASMIO_MODULAR_IO_PIN_MODEL* pin_model, ASMDB_ARCH_GROUP_BLOCK_TYPE& block_type)
{
    ASHWENTIL_ASSERT(pin_model != nullptr, "pin_model != NULL");
    // Set before any return, so that an answer of -1 from the tests below comes with
    // BLOCK_NO_TYPE.
    block_type = BLOCK_NO_TYPE;
    const CDB_ATOM_NODE* pad = atom;
    // Without the netlist utilities, an atom that is no pad stays in `pad` and is turned away by
    // the test below.
    if (atom != nullptr && !atom->is_io_pad() && ASM_MODEL::s_cut_io_util != nullptr)
    {
        const CUT_ATOM_IO* util = ASM_MODEL::s_cut_io_util;
        // An atom that is neither a buffer nor a DDIO is treated as an I/O register, with no
        // further test of its kind.
        if (atom->is_io_ibuf() || atom->is_io_obuf())
            pad = util->get_pad_from_buffer(atom, true);
        else if (atom->is_ddio_in() || atom->is_ddio_out() || atom->is_ddio_oe())
            pad = util->get_pad_from_ddio(atom, true);
        else
            pad = util->get_pad_from_io_ff(atom, true);
    }
    // The sign is tested before the cast to unsigned, which would turn a location of -1 into
    // 4294967295.
    if (pad == nullptr || !pad->is_io_pad() || pad->get_location_index() < 0)
        return -1;
    const std::uint32_t index =
        pin_model->look_up_io_block_type_and_index(static_cast<std::uint32_t>(pad->get_location_index()), block_type);
    // The lookup reports a miss as an unsigned -1. Cast straight to a 64-bit long it would read as
    // index 4294967295, so it is turned into -1 by hand.
    return index == static_cast<std::uint32_t>(-1) ? -1 : static_cast<long>(index);
}

#undef ASHWENTIL_ASSERT
