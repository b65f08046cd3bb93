/*
 * Matches cells, which stand for netlist atoms, to bins, which stand for device locations, one
 * group of cells against one group of bins. The placement base class owns the bins, bin groups and
 * cell groups and looks bins up by gid. Derived code supplies the steps that build the groups and
 * try a pairing. Call initialize() before place(), because place() only walks the groups that
 * initialize() had built. A cell group counts as done once it has a locked bin group.
 */
#include "fsac_ddio.h"
#include "marrickel_internal_error.h"

#include <algorithm>

namespace {

const FMAIN_CONSTRAINT_SOURCE DDIO_SOURCE(0x20000000);

// A cell fits a bin when the bin's element equals one of these values, so code that creates bins
// has to use the same numbers.
constexpr auto ELEMENT_LE_COMB = static_cast<DEV_ELEMENT_ENUM>(516);
constexpr auto ELEMENT_FF = static_cast<DEV_ELEMENT_ENUM>(604);
constexpr auto ELEMENT_IO_INPUT_BUFFER = static_cast<DEV_ELEMENT_ENUM>(607);
constexpr auto ELEMENT_IO_PAD = static_cast<DEV_ELEMENT_ENUM>(610);

}  // namespace

// This is a range test, so it relies on the register types standing next to each other in the
// enum, from FSAC_DDIO_ATOM_FF_HIGH to FSAC_DDIO_ATOM_FF. A type inserted between them counts as a
// register too.
bool FSAC_DDIO_CELL::is_fsac_ddio_lcell_ff(FSAC_DDIO_ATOM_TYPE type)
{
    return type >= FSAC_DDIO_ATOM_FF_HIGH && type <= FSAC_DDIO_ATOM_FF;
}

// Bin and cell point at each other, and both links are set together. Both sides must be free: to
// move a cell, call unplace_cell() on its old bin first.
void FSAC_DDIO_BIN::place_cell(FSAC_DDIO_CELL* cell)
{
    MARRICKEL_ASSERT(cell != nullptr && m_cell == nullptr && cell->m_bin == nullptr);
    m_cell = cell;
    cell->m_bin = this;
}

void FSAC_DDIO_BIN::unplace_cell()
{
    // The cell's link back has to go first, while m_cell still leads to the cell. An empty bin is
    // left as it is.
    if (m_cell != nullptr)
        m_cell->m_bin = nullptr;
    m_cell = nullptr;
}

DEV_ELEMENT_ENUM FSAC_DDIO_BIN::atom_type_to_bin_type(FSAC_DDIO_ATOM_TYPE type)
{
    switch (type) {
    case FSAC_DDIO_ATOM_IO_PAD: return ELEMENT_IO_PAD;
    case FSAC_DDIO_ATOM_IO_BUFFER: return ELEMENT_IO_INPUT_BUFFER;
    case FSAC_DDIO_ATOM_MUX_LUT: return ELEMENT_LE_COMB;
    // Each register type maps to the one flip-flop element. Element 0 stands for a type that has
    // no bin element, such as FSAC_DDIO_ATOM_UNKNOWN.
    default: return FSAC_DDIO_CELL::is_fsac_ddio_lcell_ff(type) ? ELEMENT_FF : static_cast<DEV_ELEMENT_ENUM>(0);
    }
}

void FSAC_DDIO_BIN_GROUP::insert_ddio_lcell_bin(FSAC_DDIO_BIN* bin)
{
    MARRICKEL_ASSERT(bin != nullptr);
    m_lcell_bins.push_back(bin);
}

void FSAC_DDIO_BIN_GROUP::insert_ddio_io_bin(FSAC_DDIO_BIN* bin, FSAC_DDIO_IO_TYPE io_type)
{
    MARRICKEL_ASSERT(bin != nullptr);
    m_io_bins.emplace_back(bin, io_type);
}

// The first match in insertion order wins, so the order of the insert_ddio_lcell_bin() calls sets
// the preference. Null means that no empty bin of this element is left.
FSAC_DDIO_BIN* FSAC_DDIO_BIN_GROUP::get_empty_lcell_bin(DEV_ELEMENT_ENUM bin_type) const
{
    for (FSAC_DDIO_BIN* bin : m_lcell_bins)
        if (bin->is_empty() && bin->get_element() == bin_type)
            return bin;
    return nullptr;
}

void FSAC_DDIO_BIN_GROUP::get_empty_io_bin_vec(FSAC_DDIO_ATOM_TYPE type, const CDB_ATOM_NODE*, FSAC_DDIO_IO_TYPE io_type,
                                               std::vector<FSAC_DDIO_BIN*>& bins) const
{
    bins.clear();
    const DEV_ELEMENT_ENUM element = FSAC_DDIO_BIN::atom_type_to_bin_type(type);
    // FSAC_DDIO_IO_ANY on either side matches whatever the other side has; otherwise the two I/O
    // types must be equal. Matches keep their insertion order.
    for (const auto& [bin, bin_io_type] : m_io_bins)
        if (bin->is_empty() && bin->get_element() == element &&
            (bin_io_type == FSAC_DDIO_IO_ANY || io_type == FSAC_DDIO_IO_ANY || bin_io_type == io_type))
            bins.push_back(bin);
}

// Compares counts per element and assigns nothing. With two unplaced registers and one empty
// flip-flop bin, needed[604] is 2 and empty is 1, so the answer is false. Cells already placed
// need no bin and are left out, so a fully placed group passes. The I/O types of the bins play no
// part here.
bool FSAC_DDIO_BIN_GROUP::is_legal_to_place_ddio_group(const FSAC_DDIO_CELL_GROUP* cell_group, MSG_I*) const
{
    MARRICKEL_ASSERT(cell_group != nullptr);
    std::map<int, int> needed;  // element -> cells still to place
    for (const auto& cell : cell_group->get_cells())
        if (!cell->is_placed())
            ++needed[FSAC_DDIO_BIN::atom_type_to_bin_type(cell->get_atom_type())];
    for (const auto& [element, count] : needed) {
        int empty = 0;
        for (const FSAC_DDIO_BIN* bin : m_lcell_bins)
            empty += bin->is_empty() && bin->get_element() == element;
        for (const auto& io_bin : m_io_bins)
            empty += io_bin.first->is_empty() && io_bin.first->get_element() == element;
        if (empty < count)
            return false;
    }
    return true;
}

// The initializers run before the assertion in the body, so they test env themselves; without
// that, a null env would be dereferenced before the assertion is reached.
FSAC_DDIO_PLACEMENT_OP_BASE::FSAC_DDIO_PLACEMENT_OP_BASE(FITCC_ENV* env)
    : m_env(env), m_design(env == nullptr ? nullptr : env->get_design()), m_device(env == nullptr ? nullptr : env->get_device())
{
    MARRICKEL_ASSERT(env != nullptr);
}

FSAC_DDIO_PLACEMENT_OP_BASE::~FSAC_DDIO_PLACEMENT_OP_BASE() = default;

bool FSAC_DDIO_PLACEMENT_OP_BASE::initialize()
{
    FMAIN_CALL_RECORDER::record_void("FSAC_DDIO_PLACEMENT_OP_BASE", "initialize", "");
    // Bin groups come first, and if they fail the cell groups are not built at all.
    return build_ddio_bin_groups() && build_ddio_cell_groups();
}

bool FSAC_DDIO_PLACEMENT_OP_BASE::place()
{
    FMAIN_CALL_RECORDER::record_void("FSAC_DDIO_PLACEMENT_OP_BASE", "place", "");
    bool all_locked = true;
    for (const auto& cell_group : m_cell_groups) {
        for (FSAC_DDIO_BIN_GROUP* bin_group : m_ddio_bin_group_vec) {
            // The locked bin group, not the return value of the attempt, tells whether the cell
            // group has found its place. Bin groups are thus tried in vector order until one is
            // locked.
            if (cell_group->get_locked_bin_group() != nullptr)
                break;
            place_cell_group_in_bin_group(bin_group, cell_group.get());
        }
        // A group that finds no place does not stop the loop: the later groups are still tried and
        // only the final result turns false. With no cell groups the result is true.
        all_locked = all_locked && cell_group->get_locked_bin_group() != nullptr;
        // The group's registers stay together in one LAB, the one chosen here when it has room.
        std::vector<int> registers;
        for (const auto& cell : cell_group->get_cells())
            if (FSAC_DDIO_CELL::is_fsac_ddio_lcell_ff(cell->get_atom_type()))
                registers.push_back(cell->get_atom_id());
        m_design->add_ddio_register_group(registers);
    }
    return all_locked;
}

bool FSAC_DDIO_PLACEMENT_OP_BASE::place_cell_group_in_bin_group(FSAC_DDIO_BIN_GROUP* bin_group,
                                                                FSAC_DDIO_CELL_GROUP* cell_group)
{
    MARRICKEL_ASSERT(bin_group != nullptr && cell_group != nullptr);
    // Takes the legality message of this one attempt and is dropped on return, so a caller that
    // wants the reason has to call try_place_cell_group_in_bin_group() itself.
    MSG_I legality;
    return try_place_cell_group_in_bin_group(bin_group, cell_group, &legality);
}

FSAC_DDIO_BIN_GROUP* FSAC_DDIO_PLACEMENT_OP_BASE::create_ddio_bin_group()
{
    return &m_owned_bin_groups.emplace_back();
}

// The operation keeps ownership and hands out a plain pointer. Groups and the gid hash store such
// pointers, so the container must not move its elements when it grows.
FSAC_DDIO_BIN* FSAC_DDIO_PLACEMENT_OP_BASE::create_ddio_bin(DEV_ELEMENT_ENUM element, int gid)
{
    return &m_owned_bins.emplace_back(element, gid);
}

void FSAC_DDIO_PLACEMENT_OP_BASE::insert_ddio_bin_group_into_hash(FSAC_DDIO_BIN_GROUP* group, int gid)
{
    MARRICKEL_ASSERT(group != nullptr);
    // A second insert for the same gid replaces the first. Null is refused above, so a null from
    // the lookup can only mean that the gid is not there.
    m_bin_group_hash[gid] = group;
}

void FSAC_DDIO_PLACEMENT_OP_BASE::insert_ddio_bin_into_hash(FSAC_DDIO_BIN* bin, int gid)
{
    MARRICKEL_ASSERT(bin != nullptr);
    m_bin_hash[gid] = bin;
}

FSAC_DDIO_BIN* FSAC_DDIO_PLACEMENT_OP_BASE::get_ddio_bin_for_gid(int gid) const
{
    const auto found = m_bin_hash.find(gid);
    return found == m_bin_hash.end() ? nullptr : found->second;
}

FSAC_DDIO_BIN_GROUP* FSAC_DDIO_PLACEMENT_OP_BASE::get_ddio_bin_group_for_gid(int gid) const
{
    const auto found = m_bin_group_hash.find(gid);
    return found == m_bin_group_hash.end() ? nullptr : found->second;
}

// Builds the smallest rectangle around the locations of the gids. Locations (3, 5) and (7, 2) give
// the region from (3, 2) to (7, 5), which also covers places that are not in the list. Gids
// without a location are skipped, and if none has one the result is a default constraint.
FMAIN_LOCATION_CONSTRAINT FSAC_DDIO_PLACEMENT_OP_BASE::get_region_constraint_for_gid_list(const std::vector<int>& gids) const
{
    bool any = false;
    int x_min = 0, y_min = 0, x_max = 0, y_max = 0;
    for (const int gid : gids) {
        int x = 0, y = 0, z = 0;
        if (!m_device->get_location(gid, x, y, z))
            continue;
        // The first location found sets all four bounds; starting from the zeros instead would
        // stretch the region to the origin.
        x_min = any ? std::min(x_min, x) : x;
        y_min = any ? std::min(y_min, y) : y;
        x_max = any ? std::max(x_max, x) : x;
        y_max = any ? std::max(y_max, y) : y;
        any = true;
    }
    if (!any)
        return FMAIN_LOCATION_CONSTRAINT();
    return FMAIN_LOCATION_CONSTRAINT(FMAIN_LOCKED_CONSTRAINT::make_region(x_min, y_min, x_max, y_max), DDIO_SOURCE);
}

FMAIN_LOCATION_CONSTRAINT FSAC_DDIO_PLACEMENT_OP_BASE::get_bin_location_constraint(const FSAC_DDIO_BIN* bin) const
{
    MARRICKEL_ASSERT(bin != nullptr);
    int x = 0, y = 0, z = 0;
    const bool known = m_device->get_location(bin->get_gid(), x, y, z);
    // Unlike the region above, an exact location has no fallback, so the bin's gid must be one the
    // device can locate.
    MARRICKEL_ASSERT(known);
    return FMAIN_LOCATION_CONSTRAINT(FMAIN_LOCKED_CONSTRAINT(x, y, z), DDIO_SOURCE);
}

bool FSAC_DDIO_PLACEMENT_OP_BASE::cell_group_already_exists(const std::vector<int>& atom_ids) const
{
    for (const auto& group : m_cell_groups) {
        std::vector<int> ids;
        for (const auto& cell : group->get_cells())
            ids.push_back(cell->get_atom_id());
        // The comparison includes the order: a group built from atoms 4, 7 is not found when asked
        // for 7, 4. Callers have to list the atoms in the order used for construction.
        if (ids == atom_ids)
            return true;
    }
    return false;
}

FSAC_DDIO_CELL_GROUP* FSAC_DDIO_PLACEMENT_OP_BASE::construct_cell_group_for_ddio_atoms(const std::vector<int>& atom_ids,
                                                                                        FSAC_DDIO_IO_TYPE io_type,
                                                                                        FSAC_DDIO_GROUP_TYPE group_type)
{
    // The group's number is its index in m_cell_groups, taken before it is added, so the first
    // group gets 0.
    auto group = std::make_unique<FSAC_DDIO_CELL_GROUP>(static_cast<int>(m_cell_groups.size()), io_type, group_type);
    for (const int id : atom_ids) {
        const CDB_ATOM_NODE* atom = m_design->get_cdb_atom_node(id);
        MARRICKEL_ASSERT(atom != nullptr);
        // The first test that holds decides the type. A flip-flop gets the general
        // FSAC_DDIO_ATOM_FF here, and an atom that passes no test stays unknown and maps to
        // element 0.
        FSAC_DDIO_ATOM_TYPE type = FSAC_DDIO_ATOM_UNKNOWN;
        if (atom->is_io_pad())
            type = FSAC_DDIO_ATOM_IO_PAD;
        else if (atom->is_io_buf())
            type = FSAC_DDIO_ATOM_IO_BUFFER;
        else if (atom->is_lcell_comb())
            type = FSAC_DDIO_ATOM_MUX_LUT;
        else if (atom->is_ff())
            type = FSAC_DDIO_ATOM_FF;
        group->m_cells.push_back(std::make_unique<FSAC_DDIO_CELL>(id, type));
    }
    m_cell_groups.push_back(std::move(group));
    // The group lives on the heap, so this pointer stays good when the vector grows; the operation
    // still owns it.
    return m_cell_groups.back().get();
}
