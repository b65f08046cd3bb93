// The device side of the QX memory-pin placement: the device handles it keeps, gids, pads and
// the device tests.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dev_device.h"
#include "dev_die_info.h"
#include "dev_part_manager.h"
#include "dmgr_utility.h"
#include "cdb_atom_netlist.h"
#include "dygr.h"
#include "fitcc_env.h"
#include "fitcc_grid_span.h"
#include "fhulm_qx_dq_placement_op.h"
#include "fitcc_placement_director.h"
#include "fhulm_main_module.h"
#include "stl.h"
#include "pellory_internal_error.h"

namespace
{
constexpr int QX_FAMILY = 61;
constexpr int NO_MEMORY_INTERFACE_TRAIT = 20;
constexpr int PHY_CLKBUF_ELEMENT = 1063;
// The dump code looks up placed buffers under the same value, which it calls PLACER_SOURCE. The
// two have to stay equal, or locations made here would no longer count as automatic placement
// there.
constexpr unsigned QX_DQ_PLACEMENT_OP_DEVICE_PLACER_SOURCE = 0x20000000;
constexpr DEV_PAD_INT_DATA_ENUM PAD_GLOBAL_ID = static_cast<DEV_PAD_INT_DATA_ENUM>(0);
constexpr DEV_PAD_INT_DATA_ENUM PAD_PIN_ID = static_cast<DEV_PAD_INT_DATA_ENUM>(1);
constexpr DEV_PIN_BOOL_DATA_ENUM PIN_KEPT_FROM_MEMORY = static_cast<DEV_PIN_BOOL_DATA_ENUM>(1);

// The handles of the current device.  Set together; cleared with the model so that none
// outlives its device.
struct FHULM_QX_DEVICE_HANDLES
{
    DEV_BASIC_INFO* basic_info = nullptr;
    DEV_PAD_INFO* pad_info = nullptr;
    DEV_PKG_INFO* pkg_info = nullptr;
    DEV_DIE_INFO* die_info = nullptr;
    DYGR_DIE_INFO* dygr_die_info = nullptr;
    DYGR_PLACE_INFO* place_info = nullptr;
    FITCC_PLACEMENT_DIRECTOR* placement_director = nullptr;
};

FHULM_QX_DEVICE_HANDLES s_handles;

// Lazy access: the first call after a start or a clear fetches the handles of the current device,
// later calls return the kept ones. The director stands for the whole set, because
// refresh_device_handles stores all the handles in one assignment after checking them. A change of
// device is not noticed here, so the set has to be cleared or refreshed then.
const FHULM_QX_DEVICE_HANDLES& fhulm_qx_handles()
{
    if (s_handles.placement_director == nullptr)
        FHULM_QX_DQ_PLACEMENT_UTIL::refresh_device_handles();
    return s_handles;
}

// The depth marks of the fan-out walks, by gid: -1 until a walk expands the gid.  One table per
// thread, as large as the die's routing graph, kept from walk to walk; each walk sets back to -1
// the marks it set (also when it ends in an error), so a walk costs what it visits, not the die.
struct FHULM_QX_FANOUT_MARKS
{
    // Holds the most depth with which the gid has been expanded in this walk, so 0 is a real mark
    // and only -1 means untouched.
    std::vector<int> depth_left_of;
    // The gids whose mark left -1, each listed once; clearing goes through this list and not
    // through the whole table.
    std::vector<unsigned> touched;
};

thread_local FHULM_QX_FANOUT_MARKS s_fanout_marks;

// Hands the thread's table, sized to the die, to one walk and clears what the walk marked.
class FHULM_QX_FANOUT_MARKS_LEASE
{
public:
    // The table is refilled only when the die has a different number of gids; otherwise it relies
    // on the previous lease having restored its marks. A thread has one table, so two leases must
    // not overlap in it: the inner one would clear the list of the outer.
    explicit FHULM_QX_FANOUT_MARKS_LEASE(std::size_t num_gids) : m_marks(s_fanout_marks)
    {
        if (m_marks.depth_left_of.size() != num_gids)
            m_marks.depth_left_of.assign(num_gids, -1);
        m_marks.touched.clear();
    }
    ~FHULM_QX_FANOUT_MARKS_LEASE()
    {
        for (const unsigned gid : m_marks.touched)
            m_marks.depth_left_of[gid] = -1;
        m_marks.touched.clear();
    }
    FHULM_QX_FANOUT_MARKS_LEASE(const FHULM_QX_FANOUT_MARKS_LEASE&) = delete;
    FHULM_QX_FANOUT_MARKS_LEASE& operator=(const FHULM_QX_FANOUT_MARKS_LEASE&) = delete;
    FHULM_QX_FANOUT_MARKS& marks() { return m_marks; }

private:
    FHULM_QX_FANOUT_MARKS& m_marks;
};

// The walk of collect_fanout_element_gids.  A gid is expanded again only when it is reached
// with more depth left than before: what lies below is then a superset of what was seen.
struct FHULM_QX_FANOUT_WALK
{
    const DEV_DIE_INFO* die_info;
    const DYGR_DIE_INFO* dygr_die_info;
    DEV_ELEMENT_ENUM target_kind;
    DEV_ELEMENT_ENUM result_kind;
    int max_depth;
    std::vector<int>& out;
    FHULM_QX_FANOUT_MARKS& marks;
    std::size_t first_found;  // out holds this walk's results from here on

    // Depth-first search from gid, recursing through the fan-outs. With max_depth 5, a gid first
    // reached at depth 4 is marked 1; reached again at depth 2 it has 3 left and is expanded once
    // more; at depth 3 it would have 2, not more than 3, and is skipped. Loops in the routing
    // graph end the same way, as every round has less depth left.
    void visit(int gid, int depth)
    {
        const int fanout_gid_value = gid;
        if (fanout_gid_value == DEV_ILLEGAL_GLOBAL_ID)
            FHULM_INTERNAL_ERROR("fanout_gid != DEV_ILLEGAL_GLOBAL_ID");
        const auto fanout_gid = static_cast<unsigned>(gid);
        const int depth_left = max_depth - depth;
        std::vector<int>& depth_left_of = marks.depth_left_of;
        const bool known = fanout_gid < depth_left_of.size();
        if (known && depth_left_of[fanout_gid] >= depth_left)
            return;
        const DEV_ELEMENT_DESC* element_desc = die_info->get_element_desc(fanout_gid);
        FHULM_ASSERT(element_desc != 0);
        if (!known)
            return;  // beyond the routing graph: neither enabled nor with fan-outs
        // A negative mark means the first visit; a later expansion with more depth finds a mark of
        // 0 or above and does not list the gid twice.
        if (depth_left_of[fanout_gid] < 0)
            marks.touched.push_back(fanout_gid);
        depth_left_of[fanout_gid] = depth_left;

        // A match is not reported itself; its location is used to look up a result_kind element
        // there, and that gid is the result. A success ends this branch, so nothing behind the
        // match is searched. A match without a location or without such an element is passed
        // through like other elements.
        if (element_desc->get_element_enum() == target_kind && dygr_die_info->is_global_id_enabled(fanout_gid))
        {
            DEV_LOCATION location;
            if (die_info->get_location(fanout_gid, location))
            {
                location.set_data(static_cast<DEV_LOCATION_ENUM>(1), 0);
                const int result = dygr_die_info->get_place_info()->get_global_id(
                    result_kind, location.get_data(static_cast<DEV_LOCATION_ENUM>(13)),
                    location.get_data(static_cast<DEV_LOCATION_ENUM>(14)),
                    location.get_data(static_cast<DEV_LOCATION_ENUM>(15)));
                if (result != DEV_ILLEGAL_GLOBAL_ID)
                {
                    // Only this walk's part of the vector is compared. If out came in with {7} and
                    // the walk finds 7 twice, it leaves {7, 7}: the old entry and one new. Repeats
                    // do occur, as a match reached again with more depth left is looked up again.
                    const auto first = out.begin() + static_cast<std::ptrdiff_t>(first_found);
                    if (std::find(first, out.end(), result) == out.end())
                        out.push_back(result);
                    return;
                }
            }
        }
        // An element at the last depth has been tested for a match by now, but its fan-outs are
        // not followed.
        if (depth >= max_depth)
            return;
        const DYGR_ROUTE_ELEMENT* element = dygr_die_info->get_route_info()->get_route_element(fanout_gid);
        if (element == nullptr)
            return;
        for (int index = 0; index < element->get_num_fanouts(); ++index)
            visit(static_cast<int>(element->get_fanout_gid(index)), depth + 1);
    }
};
}  // namespace

// Reads all handles into a local set and publishes it only when each has passed its check. The old
// set is dropped first, so an error on the way leaves no handles of the former device in use and
// the next access tries again.
FITCC_PLACEMENT_DIRECTOR* FHULM_QX_DQ_PLACEMENT_UTIL::refresh_device_handles()
{
    s_handles = FHULM_QX_DEVICE_HANDLES();
    const DEV_DEVICE* dev_device = DMGR_UTILITY::get_current_device();
    FHULM_ASSERT(dev_device != NULL);
    FHULM_QX_DEVICE_HANDLES handles;
    handles.basic_info = dev_device->get_basic_info();
    FHULM_ASSERT(handles.basic_info != 0);
    handles.pad_info = dev_device->get_pad_info();
    FHULM_ASSERT(handles.pad_info != NULL);
    handles.pkg_info = dev_device->get_pkg_info();
    FHULM_ASSERT(handles.pkg_info != NULL);
    handles.die_info = dev_device->get_die_info();
    handles.dygr_die_info = handles.die_info == nullptr ? nullptr : handles.die_info->get_dygr_die_info();
    if (handles.die_info == nullptr || handles.dygr_die_info == nullptr)
        FHULM_INTERNAL_ERROR("s_die_info != NULL");
    handles.place_info = handles.dygr_die_info->get_place_info();
    FHULM_ASSERT(handles.place_info != NULL);
    handles.placement_director = FITCC_PLACEMENT_DIRECTOR::get_director();
    FHULM_ASSERT(handles.placement_director != NULL);
    s_handles = handles;
    return s_handles.placement_director;
}

FITCC_PLACEMENT_DIRECTOR* FHULM_QX_DQ_PLACEMENT_UTIL::get_placement_director()
{
    return fhulm_qx_handles().placement_director;
}

void FHULM_QX_DQ_PLACEMENT_UTIL::clear_device_handles() { s_handles = FHULM_QX_DEVICE_HANDLES(); }

// The element kind is checked against the device first, so a kind it does not have gives
// DEV_ILLEGAL_GLOBAL_ID without a location lookup.
int FHULM_QX_DQ_PLACEMENT_UTIL::get_element_gid_at(int element, int x, int y, int sub_location)
{
    const FHULM_QX_DEVICE_HANDLES& handles = fhulm_qx_handles();
    const auto kind = static_cast<DEV_ELEMENT_ENUM>(element);
    if (handles.basic_info->get_element_by_enum(kind) == nullptr)
        return DEV_ILLEGAL_GLOBAL_ID;
    return handles.place_info->get_global_id(kind, x, y, sub_location);
}

// Turns a gid into a constraint locked to its exact x, y and sub-location. The gid has to be
// enabled on the die. The old content of out is replaced as a whole, which lets
// build_edge_groups_bins reuse one variable it has already moved from.
void FHULM_QX_DQ_PLACEMENT_UTIL::make_location_constraint(FMAIN_LOCATION_CONSTRAINT& out, int global_id)
{
    const FHULM_QX_DEVICE_HANDLES& handles = fhulm_qx_handles();
    const DYGR_DIE_INFO* die_info = handles.dygr_die_info;
    FHULM_ASSERT(die_info->is_global_id_enabled(global_id));
    int x = -1;
    int y = -1;
    int sub_location = -1;
    FHULM_ASSERT(die_info->get_gid_location(static_cast<unsigned>(global_id), &x, &y, &sub_location));
    out = FMAIN_LOCATION_CONSTRAINT(FMAIN_LOCKED_CONSTRAINT(x, y, sub_location), FMAIN_CONSTRAINT_SOURCE(QX_DQ_PLACEMENT_OP_DEVICE_PLACER_SOURCE));
}

int FHULM_QX_DQ_PLACEMENT_UTIL::get_pad_gid(const DEV_PAD* pad)
{
    FHULM_ASSERT(pad != 0);
    return pad->is_valid_int_enum(PAD_GLOBAL_ID) ? pad->get_int_data(PAD_GLOBAL_ID) : DEV_ILLEGAL_GLOBAL_ID;
}

// The reverse of get_pad_gid. It treats a gid without a pad as an error, so it suits only gids
// known to be pads; pad_id may be null when the caller does not need the id.
DEV_PAD* FHULM_QX_DQ_PLACEMENT_UTIL::get_pad_by_gid(int target_pad_gid, int* pad_id)
{
    FHULM_ASSERT(target_pad_gid != DEV_ILLEGAL_GLOBAL_ID);
    const DEV_PAD_INFO* pad_info = fhulm_qx_handles().pad_info;
    const int id = pad_info->get_pad_id_by_global_id(target_pad_gid);
    DEV_PAD* pad = pad_info->get_pad(id);
    FHULM_ASSERT(pad != NULL);
    if (pad_id != nullptr)
        *pad_id = id;
    return pad;
}

// Decides which pads get bins. The pad has to be bonded, and a pad lacking the bonded item counts
// as not bonded. Then its pin must not carry the PIN_KEPT_FROM_MEMORY flag; here a missing item
// counts in the pad's favour. When the migratable flag is ignored, bonding alone decides.
bool FHULM_QX_DQ_PLACEMENT_UTIL::is_usable_memory_pad(const DEV_PAD* pad) const
{
    FHULM_ASSERT(pad != 0);
    if (!pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_BONDED) || !pad->get_bool_data(DEV_PAD_BOOL_IS_BONDED))
        return false;
    if (ignores_ddr_migratable_flag())
        return true;
    const int pin_id = pad->is_valid_int_enum(PAD_PIN_ID) ? pad->get_int_data(PAD_PIN_ID) : DEV_ILLEGAL_PIN_ID;
    FHULM_ASSERT(pin_id != DEV_ILLEGAL_PIN_ID);
    const DEV_PKG_INFO* pkg_info = fhulm_qx_handles().pkg_info;
    if (!pkg_info->is_valid_pin_bool_enum(pin_id, PIN_KEPT_FROM_MEMORY))
        return true;
    return !pkg_info->get_pin_bool_data(pin_id, PIN_KEPT_FROM_MEMORY);
}

// Appends to out the result_kind gids found at the places of the target_kind elements that
// fanout_gid leads to. The walk follows fan-outs until max_depth, counting from the depth given;
// the start gid itself is tested as well. Existing entries of out are kept.
void FHULM_QX_DQ_PLACEMENT_UTIL::collect_fanout_element_gids(std::vector<int>& out, int fanout_gid, int target_kind,
                                                             int result_kind, int depth, int max_depth)
{
    const FHULM_QX_DEVICE_HANDLES& handles = fhulm_qx_handles();
    const DEV_ELEMENT_DESC* target_element_desc =
        handles.die_info->get_element_desc_by_enum(static_cast<DEV_ELEMENT_ENUM>(result_kind));
    FHULM_ASSERT(target_element_desc != 0);
    FHULM_QX_FANOUT_MARKS_LEASE lease(handles.dygr_die_info->get_num_global_ids());
    FHULM_QX_FANOUT_WALK walk{handles.die_info, handles.dygr_die_info, static_cast<DEV_ELEMENT_ENUM>(target_kind),
                              static_cast<DEV_ELEMENT_ENUM>(result_kind), max_depth, out, lease.marks(), out.size()};
    walk.visit(fanout_gid, depth);
}

// Appends the gids at which the atom's current constraint allows it and returns something
// separate: whether that constraint comes from the user. A true result with nothing appended is
// possible, for instance when the user's constraint has no lock, so callers have to look at both.
bool FHULM_QX_DQ_PLACEMENT_UTIL::get_location_gids(const CDB_ATOM_NODE* atom, std::vector<int>& out) const
{
    FHULM_ASSERT(atom != NULL);
    const FHULM_QX_DEVICE_HANDLES& handles = fhulm_qx_handles();
    const FMAIN_LOCATION_CONSTRAINT* constraint = handles.placement_director->get_location_constraint(atom->get_id());
    const FMAIN_CONSTRAINT_SOURCE source = constraint == nullptr ? FMAIN_CONSTRAINT_SOURCE() : constraint->get_source();
    const FMAIN_LOCKED_CONSTRAINT* locked = constraint == nullptr ? nullptr : constraint->get_locked_constraint(source);
    const DEV_ELEMENT_ENUM element = m_device->get_element_enum(atom->get_wysiwyg_type());
    const bool user_assigned = source.is_source(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT);
    if (locked == nullptr)
        return user_assigned;
    if (locked->is_specified_exactly())
    {
        const int gid = handles.place_info->get_global_id(element, locked->get_x(), locked->get_y(),
                                                          locked->get_sub_location());
        if (gid != DEV_ILLEGAL_GLOBAL_ID)
            out.push_back(gid);
    }
    else if (FITCC_GRID_SPAN span{}; fitcc_grid_span(*locked, handles.place_info->get_nx(), handles.place_info->get_ny(), span))
    {
        // For a lock on a region, each grid position of the span is tried, both ends included. A
        // span of x 2..3 and y 5..6 asks at four positions, and each may add several blocks.
        for (int x = span.x_min; x <= span.x_max; ++x)
        {
            for (int y = span.y_min; y <= span.y_max; ++y)
            {
                const std::pair<int, int> blocks = handles.place_info->get_blocks_at_coordinate(element, x, y);
                // The pair is an inclusive range of consecutive gids; -1 as its first value means
                // that no such block stands here.
                if (blocks.first == -1)
                    continue;
                for (int gid = blocks.first; gid <= blocks.second; ++gid)
                    out.push_back(gid);
            }
        }
    }
    return user_assigned;
}

// Reads the lock under the constraint's own source, so it does not matter who set it; null means
// that there is no constraint or that it holds no lock.
const FMAIN_LOCKED_CONSTRAINT* FHULM_QX_DQ_PLACEMENT_UTIL::get_locked_location(const CDB_ATOM_NODE* atom)
{
    FHULM_ASSERT(atom != 0);
    const FMAIN_LOCATION_CONSTRAINT* constraint = get_placement_director()->get_location_constraint(atom->get_id());
    return constraint == nullptr ? nullptr : constraint->get_locked_constraint(constraint->get_source());
}

// Tells whether some migration part lacks the interface although the current device has it. On a
// device without the interface the answer is false even if such a part is found, as supported is
// then false. build_edge_groups_bins uses it to accept an empty bin tree.
bool FHULM_QX_DQ_PLACEMENT_UTIL::has_migration_target_without_dq_groups()
{
    const bool supported = device_supports_memory_interface();
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DEV_MIGRATION_INFO* migration = device->get_migration_info();
    if (migration == nullptr)
        return false;
    for (int index = 0; index < migration->get_number_of_migratable_parts(); ++index)
        if (!part_supports_memory_interface(migration->get_part_enum_of(index)))
            return supported;
    return false;
}

// The tests run from the general to the specific: family, generic part, device trait, and at last
// whether the die really has PHY_CLKBUF elements. Only the last one needs the handles, so for
// other families they are not fetched here.
bool FHULM_QX_DQ_PLACEMENT_UTIL::device_supports_memory_interface()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    FHULM_ASSERT(device != NULL);
    const DEV_BASIC_INFO* basic_info = device->get_basic_info();
    FHULM_ASSERT(basic_info != 0);
    if (basic_info->get_family_enum() != static_cast<DEV_FAMILY_ENUM>(QX_FAMILY))
        return false;
    const int part = basic_info->get_part_enum();
    if (part == DEV_PART_GENERIC)
        return false;
    if (DEV_PART_MANAGER::test_device_trait_of(DEV_PART_MANAGER::get_device_of(part),
                                               static_cast<DEV_DEVICE_TRAIT_ENUM>(NO_MEMORY_INTERFACE_TRAIT)))
        return false;
    return fhulm_qx_handles().place_info->get_num_element(static_cast<DEV_ELEMENT_ENUM>(PHY_CLKBUF_ELEMENT)) != 0;
}

// Judges a part by its trait and name, without the die lookup of device_supports_memory_interface.
// Only the first five characters of the name count: one starting with 8QV25 passes, one starting
// with 8QV10 does not, whatever follows.
bool FHULM_QX_DQ_PLACEMENT_UTIL::part_supports_memory_interface(int part)
{
    const char* name = DEV_PART_MANAGER::get_user_string_name(part);
    if (DEV_PART_MANAGER::test_device_trait_of(DEV_PART_MANAGER::get_device_of(part),
                                               static_cast<DEV_DEVICE_TRAIT_ENUM>(NO_MEMORY_INTERFACE_TRAIT)))
        return false;
    if (name == nullptr || std::strlen(name) < 5)
        return false;
    for (const char* prefix : {"8QV16", "8QV25", "8QV40", "8QV50"})
        if (std::strncmp(name, prefix, 5) == 0)
            return true;
    return false;
}

// ------------------------------------------------------------------------------------ bin tree

namespace
{
constexpr auto PIN_IN_DQ_GROUPS = static_cast<DEV_PIN_BOOL_DATA_ENUM>(0);
constexpr auto PIN_X9_DQS_PAD = static_cast<DEV_PIN_INT_DATA_ENUM>(5);
constexpr auto PIN_X18_DQS_PAD = static_cast<DEV_PIN_INT_DATA_ENUM>(6);
constexpr auto PIN_MEMORY_CLOCK = static_cast<DEV_PIN_STRING_DATA_ENUM>(8);
// The device database's names of the pad items (in the internal errors' texts).
constexpr auto DEV_PAD_BOOL_IS_DQSB_PAD = static_cast<DEV_PAD_BOOL_DATA_ENUM>(27);
constexpr auto DEV_PAD_BOOL_IS_MEM_CLK_PAD = static_cast<DEV_PAD_BOOL_DATA_ENUM>(25);
constexpr auto DEV_PAD_BOOL_IS_MEM_CLKB_PAD = static_cast<DEV_PAD_BOOL_DATA_ENUM>(28);
constexpr auto DEV_PAD_INT_DQS_COMPLEMENT_PAD_ID = static_cast<DEV_PAD_INT_DATA_ENUM>(14);
constexpr auto PAD_IS_DQ = static_cast<DEV_PAD_BOOL_DATA_ENUM>(36);
constexpr auto PAD_IS_DM_PAD = static_cast<DEV_PAD_BOOL_DATA_ENUM>(37);
constexpr auto PAD_NAME = static_cast<DEV_PAD_STRING_DATA_ENUM>(0);
constexpr auto PHY_CLKBUF = static_cast<DEV_ELEMENT_ENUM>(PHY_CLKBUF_ELEMENT);
constexpr auto PHASE_DETECTOR = static_cast<DEV_ELEMENT_ENUM>(1783);
constexpr auto IO_CLOCK_DIVIDER = static_cast<DEV_ELEMENT_ENUM>(639);
constexpr auto IO_ELEMENT = static_cast<DEV_ELEMENT_ENUM>(163);
constexpr auto IO_PAD_BLOCK = static_cast<DEV_ELEMENT_ENUM>(610);
constexpr auto DQS_CLK_LINE = static_cast<DEV_ELEMENT_ENUM>(692);
// build_edge_groups_bins starts the walk at a fan-out of the buffer with depth 0, so an element
// may be up to six connections away from the buffer: one to the start and five more.
constexpr int FANOUT_DEPTH = 5;
constexpr auto LOCATION_X = static_cast<DEV_LOCATION_ENUM>(13);
constexpr auto LOCATION_Y = static_cast<DEV_LOCATION_ENUM>(14);

bool fhulm_qx_pad_flag(const DEV_PAD* pad, DEV_PAD_BOOL_DATA_ENUM item)
{
    return pad->is_valid_bool_enum(item) && pad->get_bool_data(item);
}

// The (x, y) of a gid; false when the die has no location for it.
bool fhulm_qx_xy_of(const DEV_DIE_INFO* die_info, int gid, std::pair<int, int>& xy)
{
    DEV_LOCATION location;
    if (gid == DEV_ILLEGAL_GLOBAL_ID || !die_info->get_location(static_cast<unsigned>(gid), location))
        return false;
    xy = {location.get_data(LOCATION_X), location.get_data(LOCATION_Y)};
    return true;
}
}  // namespace

// Builds the bin tree in a fixed order: the DQS groups with their pins, the memory clock pair,
// then the edge groups and the dividers. The local map, keyed by the gid of the DQS pad, carries
// the groups between the steps; it has to be full before the last two, which take their groups
// from it.
void FHULM_QX_DQ_PLACEMENT_UTIL::build_bins(const std::vector<int>& fixed_input_pad_gids)
{
    const FHULM_QX_DEVICE_HANDLES& handles = fhulm_qx_handles();
    const DEV_PKG_INFO* pkg_info = handles.pkg_info;
    const DEV_PAD_INFO* pad_info = handles.pad_info;
    DQS_GROUP_BIN_MAP dqs_group_bin_map;

    // 1. The DQS groups of the package's DQ pins, size 9 then 18.
    for (int pin = 0; pin < pkg_info->get_number_of_pins(); ++pin)
    {
        if (!pkg_info->is_valid_pin_bool_enum(pin, PIN_IN_DQ_GROUPS) || !pkg_info->get_pin_bool_data(pin, PIN_IN_DQ_GROUPS))
            continue;
        // A pin can belong to a group of each size, so both items are read. The same DQ pad then
        // joins two groups through one shared IO bin.
        for (const auto& [item, size] : {std::pair{PIN_X9_DQS_PAD, 9}, std::pair{PIN_X18_DQS_PAD, 18}})
        {
            if (!pkg_info->is_valid_pin_int_enum(pin, item))
                continue;
            const int pad_id = pkg_info->get_pin_int_data(pin, item);
            if (pad_id == DEV_ILLEGAL_PAD_ID)
                continue;
            DEV_PAD* dqs_pad = pad_info->get_pad(pad_id);
            if (dqs_pad == nullptr)
                continue;
            FHULM_ASSERT(dqs_pad->get_id() == pad_id);
            FHULM_ASSERT(dqs_pad->is_valid_int_enum(DEV_PAD_INT_DQS_COMPLEMENT_PAD_ID));
            DEV_PAD* dqsb_pad = nullptr;
            const int complement_id = dqs_pad->get_int_data(DEV_PAD_INT_DQS_COMPLEMENT_PAD_ID);
            if (complement_id != DEV_ILLEGAL_PAD_ID)
            {
                dqsb_pad = pad_info->get_pad(complement_id);
                if (dqsb_pad == nullptr || dqsb_pad->get_id() != complement_id)
                    FHULM_INTERNAL_ERROR("dqsb_pad->get_id() == pad_id");
            }
            // Pins naming the same DQS pad and size get the same group back, so the group fills up
            // pin by pin. Null means that the DQS pad is not usable, and the pin is skipped for
            // this size.
            FHULM_QX_DQS_GROUP_BIN* dqs_group_bin = get_or_create_dqs_group_bin(dqs_group_bin_map, dqs_pad, dqsb_pad, size);
            if (dqs_group_bin == nullptr)
                continue;
            for (int member_id : pkg_info->get_list_of_pad_ids(pin))
            {
                DEV_PAD* pad = pad_info->get_pad(member_id);
                if (pad == nullptr || !is_usable_memory_pad(pad))
                    continue;
                // A usable pad of such a pin has to be either DQ or DM; DQ is tested first, so a
                // pad with both flags counts as DQ.
                if (fhulm_qx_pad_flag(pad, PAD_IS_DQ))
                    dqs_group_bin->add_dq_bin(get_or_create_io_bin(pad));
                else if (fhulm_qx_pad_flag(pad, PAD_IS_DM_PAD))
                    dqs_group_bin->add_dm_bin(get_or_create_io_bin(pad));
                else
                    FHULM_INTERNAL_ERROR("io_bin != NULL");
            }
        }
    }

    // 2. The memory clock pad pair; the last pad found of each kind wins.
    DEV_PAD* ck_pad = nullptr;
    DEV_PAD* ckn_pad = nullptr;
    for (int pin = 0; pin < pkg_info->get_number_of_pins(); ++pin)
    {
        if (!pkg_info->is_valid_pin_string_enum(pin, PIN_MEMORY_CLOCK))
            continue;
        const std::string& function = pkg_info->get_pin_string_data(pin, PIN_MEMORY_CLOCK);
        const bool is_ck = function == "X8_CK_6,X16_CK_6" || function == "X8_CK_6";
        const bool is_ckn = function == "X8_CK#_6,X16_CK#_6" || function == "X8_CK#_6";
        if (!is_ck && !is_ckn)
            continue;
        for (int clock_pad_id : pkg_info->get_list_of_pad_ids(pin))
        {
            DEV_PAD* pad = clock_pad_id == DEV_ILLEGAL_PAD_ID ? nullptr : pad_info->get_pad(clock_pad_id);
            if (is_ck)
            {
                const int ck_pad_id = clock_pad_id;
                FHULM_ASSERT(ck_pad_id != DEV_ILLEGAL_PAD_ID);
                if (pad == nullptr || pad->get_id() != ck_pad_id)
                    FHULM_INTERNAL_ERROR("ck_pad->get_id() == ck_pad_id");
                ck_pad = pad;
            }
            else
            {
                const int ckn_pad_id = clock_pad_id;
                FHULM_ASSERT(ckn_pad_id != DEV_ILLEGAL_PAD_ID);
                if (pad == nullptr || pad->get_id() != ckn_pad_id)
                    FHULM_INTERNAL_ERROR("ckn_pad->get_id() == ckn_pad_id");
                ckn_pad = pad;
            }
        }
    }
    // Both pads are needed to make the pair. The result can be null even so, since
    // create_ck_ckn_bin returns null for an unusable CK pad, and the edge groups are then given a
    // null clock bin.
    FHULM_QX_CK_CKN_BIN* ck_ckn_bin = ck_pad != nullptr && ckn_pad != nullptr ? create_ck_ckn_bin(ck_pad, ckn_pad) : nullptr;

    build_edge_groups_bins(dqs_group_bin_map, ck_ckn_bin);
    build_io_clkdiv_bins(dqs_group_bin_map, fixed_input_pad_gids);
}

// Keeps one bin per pad gid, so groups of both sizes and the clock pair share the bin of a common
// pad. io_bin_slot gives either the entry of the gid or the position where it belongs, hence the
// comparison of the key.
FHULM_QX_IO_BIN* FHULM_QX_DQ_PLACEMENT_UTIL::get_or_create_io_bin(DEV_PAD* pad, bool* created)
{
    FHULM_ASSERT(pad != NULL);
    const int gid = get_pad_gid(pad);
    const auto iter = io_bin_slot(gid);
    if (iter != m_gid_io_bin_map.end() && iter->first == gid)
    {
        if (created != nullptr)
            *created = false;
        return iter->second;
    }
    FHULM_QX_IO_BIN* io_bin = make<FHULM_QX_IO_BIN>(this, gid);
    FMAIN_LOCATION_CONSTRAINT location;
    make_location_constraint(location, gid);
    io_bin->set_location(std::move(location));
    io_bin->set_pad(pad);
    // The position found above is used for the insertion, so nothing between the two may add to
    // the map.
    m_gid_io_bin_map.emplace(iter, gid, io_bin);
    if (created != nullptr)
        *created = true;
    return io_bin;
}

// The map holds several groups for one DQS gid, told apart by size. For a DQS pad of gid 100 asked
// for with 9, then 18, then 9 again, two groups are made and the third call returns the first one.
FHULM_QX_DQS_GROUP_BIN* FHULM_QX_DQ_PLACEMENT_UTIL::get_or_create_dqs_group_bin(DQS_GROUP_BIN_MAP& dqs_group_bin_map,
                                                                             DEV_PAD* dqs_pad, DEV_PAD* dqsb_pad,
                                                                             int size)
{
    FHULM_ASSERT(dqs_pad != 0);
    if (!is_usable_memory_pad(dqs_pad))
        return nullptr;
    FHULM_ASSERT(dqs_pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_DQS_PAD) && dqs_pad->get_bool_data(DEV_PAD_BOOL_IS_DQS_PAD));
    const int dqs_gid = get_pad_gid(dqs_pad);
    const auto range = dqs_group_bin_map.equal_range(dqs_gid);
    for (auto iter = range.first; iter != range.second; ++iter)
        if (iter->second->get_group_size() == size)
            return iter->second;

    FHULM_QX_DQS_GROUP_BIN* dqs_group_bin = make<FHULM_QX_DQS_GROUP_BIN>(size);
    dqs_group_bin_map.emplace(dqs_gid, dqs_group_bin);
    bool created = false;
    FHULM_QX_IO_BIN* dqs_io_bin = get_or_create_io_bin(dqs_pad, &created);
    FHULM_ASSERT(dqs_io_bin != NULL);
    // Only a bin made by this call is added: the size 18 group of a pad finds the bin that the
    // size 9 group created, and the pad is listed once.
    if (created)
        m_dqs_bins.push_back(dqs_io_bin);
    dqs_group_bin->set_dqs_bin(dqs_io_bin);
    if (dqsb_pad != nullptr && is_usable_memory_pad(dqsb_pad))
    {
        FHULM_ASSERT(dqsb_pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_DQSB_PAD) &&
                     dqsb_pad->get_bool_data(DEV_PAD_BOOL_IS_DQSB_PAD));
        FHULM_QX_IO_BIN* dqsb_io_bin = get_or_create_io_bin(dqsb_pad, &created);
        FHULM_ASSERT(dqsb_io_bin != NULL);
        if (created)
            m_dqsb_bins.push_back(dqsb_io_bin);
        dqs_group_bin->set_dqsb_bin(dqsb_io_bin);
    }
    return dqs_group_bin;
}

// CK decides whether there is a bin at all, CKn only whether its second half is filled: with an
// unusable CKn pad the bin is still returned, holding CK alone.
FHULM_QX_CK_CKN_BIN* FHULM_QX_DQ_PLACEMENT_UTIL::create_ck_ckn_bin(DEV_PAD* ck_pad, DEV_PAD* ckn_pad)
{
    FHULM_ASSERT(ck_pad != 0);
    if (!is_usable_memory_pad(ck_pad))
        return nullptr;
    FHULM_ASSERT(ck_pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_MEM_CLK_PAD) &&
                 ck_pad->get_bool_data(DEV_PAD_BOOL_IS_MEM_CLK_PAD));
    FHULM_QX_CK_CKN_BIN* ck_ckn_bin = make<FHULM_QX_CK_CKN_BIN>();
    FHULM_QX_IO_BIN* ck_io_bin = get_or_create_io_bin(ck_pad);
    FHULM_ASSERT(ck_io_bin != NULL);
    ck_ckn_bin->set_ck_bin(ck_io_bin);
    if (ckn_pad != nullptr && is_usable_memory_pad(ckn_pad))
    {
        FHULM_ASSERT(ckn_pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_MEM_CLKB_PAD) &&
                     ckn_pad->get_bool_data(DEV_PAD_BOOL_IS_MEM_CLKB_PAD));
        FHULM_QX_IO_BIN* ckn_io_bin = get_or_create_io_bin(ckn_pad);
        FHULM_ASSERT(ckn_io_bin != NULL);
        ck_ckn_bin->set_ckn_bin(ckn_io_bin);
    }
    return ck_ckn_bin;
}

// Makes an edge group for each enabled buffer through which a DQS pad is reached for the first
// time, and files the DQS groups of those pads under it. Afterwards it checks the DQS, DQSB and DQ
// bins of the groups against the pads gathered from all enabled buffers.
void FHULM_QX_DQ_PLACEMENT_UTIL::build_edge_groups_bins(const DQS_GROUP_BIN_MAP& dqs_group_bin_map,
                                                        FHULM_QX_CK_CKN_BIN* ck_ckn_bin)
{
    const FHULM_QX_DEVICE_HANDLES& handles = fhulm_qx_handles();
    const DEV_DIE_INFO* die_info = handles.die_info;
    const DYGR_PLACE_INFO* hierarchy_info = handles.place_info;
    FHULM_ASSERT(hierarchy_info != NULL);
    const DEV_ELEMENT_DESC* src_element_desc = die_info->get_element_desc_by_enum(PHY_CLKBUF);
    FHULM_ASSERT(src_element_desc != 0);

    // 2.-3. The pads each enabled buffer reaches, and the DQS groups filed under them.  The gid
    // sets are sorted vectors: a die offers a few hundred such I/Os at most.
    const auto insert_sorted = [](std::vector<int>& set, int gid) {
        // Adds the gid unless it is there and returns whether it was new; the order it keeps is
        // what the binary search further down relies on.
        const auto at = std::lower_bound(set.begin(), set.end(), gid);
        if (at != set.end() && *at == gid)
            return false;
        set.insert(at, gid);
        return true;
    };
    std::vector<int> seen_io_gids;
    std::vector<int> reachable_pad_gids;
    std::vector<int> io_gids;
    for (int index = 0; index < die_info->get_num_elements(PHY_CLKBUF); ++index)
    {
        const int phy_clkbuf_gid = die_info->get_global_id_of_element(PHY_CLKBUF, index);
        FHULM_ASSERT(phy_clkbuf_gid != DEV_ILLEGAL_GLOBAL_ID);
        if (!handles.dygr_die_info->is_global_id_enabled(static_cast<unsigned>(phy_clkbuf_gid)))
            continue;
        std::vector<FHULM_QX_DQS_GROUP_BIN*> dqs_group_bins;
        const DYGR_ROUTE_ELEMENT* element =
            handles.dygr_die_info->get_route_info()->get_route_element(static_cast<unsigned>(phy_clkbuf_gid));
        const int fanouts = element == nullptr ? 0 : element->get_num_fanouts();
        for (int fanout = 0; fanout < fanouts; ++fanout)
        {
            io_gids.clear();
            collect_fanout_element_gids(io_gids, static_cast<int>(element->get_fanout_gid(fanout)), DQS_CLK_LINE,
                                        IO_ELEMENT, 0, FANOUT_DEPTH);
            for (int io_gid : io_gids)
            {
                // The set spans all buffers, so an I/O belongs to the first buffer that reaches it
                // and a DQS group lands in one edge group, not in several.
                if (!insert_sorted(seen_io_gids, io_gid))
                    continue;
                const DEV_ELEMENT_DESC* element_desc = die_info->get_element_desc(static_cast<unsigned>(io_gid));
                FHULM_ASSERT(element_desc != 0);
                const DEV_ELEMENT_ENUM element_enum = element_desc->get_element_enum();
                if (element_enum != IO_ELEMENT)
                    FHULM_INTERNAL_ERROR("element_enum == DEV_ELEMENT_IO");
                const std::vector<int> child_gids =
                    hierarchy_info->get_child_global_ids(static_cast<unsigned>(io_gid), IO_PAD_BLOCK);
                FHULM_ASSERT(child_gids.size() == 1);
                const int pad_gid = child_gids.front();
                insert_sorted(reachable_pad_gids, pad_gid);
                m_phyclk_pad_gids_map[phy_clkbuf_gid].push_back(pad_gid);
                // The map is keyed by DQS pads, so a pad that heads no group finds nothing here,
                // and a DQS pad brings its groups of both sizes.
                const auto range = dqs_group_bin_map.equal_range(pad_gid);
                for (auto iter = range.first; iter != range.second; ++iter)
                    dqs_group_bins.push_back(iter->second);
            }
        }
        // The pads of such a buffer stay recorded in m_phyclk_pad_gids_map and in the reachable
        // set even though it gets no edge group.
        if (dqs_group_bins.empty())
            continue;
        FHULM_QX_PHY_CLKBUF_BIN* phy_clkbuf_bin = make<FHULM_QX_PHY_CLKBUF_BIN>(phy_clkbuf_gid);
        FMAIN_LOCATION_CONSTRAINT location;
        make_location_constraint(location, phy_clkbuf_gid);
        phy_clkbuf_bin->set_location(std::move(location));
        FHULM_QX_EDGE_GROUPS_BIN* edge_groups_bin = make<FHULM_QX_EDGE_GROUPS_BIN>(phy_clkbuf_bin);
        // A phase detector is used only when the die has exactly one. Each edge group gets a bin
        // object of its own for it, with the same gid, while the clock pair bin below is one
        // object shared by all.
        if (die_info->get_num_elements(PHASE_DETECTOR) == 1)
        {
            const int phase_detector_gid = die_info->get_global_id_of_element(PHASE_DETECTOR, 0);
            FHULM_ASSERT(phase_detector_gid != DEV_ILLEGAL_GLOBAL_ID);
            FHULM_QX_PHASE_DETECTOR_BIN* phase_detector_bin = make<FHULM_QX_PHASE_DETECTOR_BIN>(phase_detector_gid);
            make_location_constraint(location, phase_detector_gid);
            phase_detector_bin->set_location(std::move(location));
            edge_groups_bin->set_phase_detector_bin(phase_detector_bin);
        }
        edge_groups_bin->set_ck_ckn_bin(ck_ckn_bin);
        for (FHULM_QX_DQS_GROUP_BIN* dqs_group_bin : dqs_group_bins)
            edge_groups_bin->add_dqs_group_bin(dqs_group_bin);
        m_edge_groups_bin_vec.push_back(edge_groups_bin);
    }

    // 4. A device that can hold the interface must offer an edge group.
    if (m_edge_groups_bin_vec.empty() && device_supports_memory_interface() && !has_migration_target_without_dq_groups())
        FHULM_INTERNAL_ERROR("this->get_edge_groups_bin_vec_size() > 0");

    // 5. Every pad of every DQS group must be reachable (a group without DQSB pad has none to check).
    bool missing_mcf_routing = false;
    // A miss is printed and remembered instead of raising the error at once, so one run names each
    // unreachable pad it checks before it stops below.
    const auto check_reached = [&](const FHULM_QX_IO_BIN* io_bin, const char* format) {
        if (std::binary_search(reachable_pad_gids.begin(), reachable_pad_gids.end(), io_bin->get_gid()))
            return;
        fhulm_debug_print(format, io_bin->get_location().get_descriptive_location_string().c_str());
        missing_mcf_routing = true;
    };
    std::vector<FHULM_QX_DQS_GROUP_BIN*> all_dqs_group_bins;
    collect_dqs_group_bins(&all_dqs_group_bins, 0);
    for (const FHULM_QX_DQS_GROUP_BIN* dqs_group_bin : all_dqs_group_bins)
    {
        check_reached(dqs_group_bin->get_dqs_bin(), "Error: Missing MCF routing from PHY_CLKBUF to DQS IO %s");
        if (dqs_group_bin->get_dqsb_bin() != nullptr)
            check_reached(dqs_group_bin->get_dqsb_bin(), "Error: Missing MCF routing from PHY_CLKBUF to DQSB IO %s");
        for (const FHULM_QX_IO_BIN* dq_bin : dqs_group_bin->get_dq_bins())
            check_reached(dq_bin, "Error: Missing MCF routing from PHY_CLKBUF to DQ IO %s");
    }
    if (missing_mcf_routing)
        FHULM_INTERNAL_ERROR("!missing_mcf_routing");
}

// Adds to the groups the clock dividers that sit at the same x and y as their DQSB or DM bins. The
// list of fixed input pads is consulted only when a divider bin is made.
void FHULM_QX_DQ_PLACEMENT_UTIL::build_io_clkdiv_bins(const DQS_GROUP_BIN_MAP& dqs_group_bin_map,
                                                      const std::vector<int>& fixed_input_pad_gids)
{
    const FHULM_QX_DEVICE_HANDLES& handles = fhulm_qx_handles();
    const DEV_DIE_INFO* die_info = handles.die_info;
    const DEV_ELEMENT_DESC* src_element_desc = die_info->get_element_desc_by_enum(IO_CLOCK_DIVIDER);
    FHULM_ASSERT(src_element_desc != 0);
    // Keyed by x and y without the sub-location, since pad and divider are matched by grid
    // position. If two enabled dividers shared a position, the one with the later index would win.
    std::map<std::pair<int, int>, int> io_clkdiv_gid_at;
    for (int index = 0; index < die_info->get_num_elements(IO_CLOCK_DIVIDER); ++index)
    {
        const int io_clkdiv_gid = die_info->get_global_id_of_element(IO_CLOCK_DIVIDER, index);
        FHULM_ASSERT(io_clkdiv_gid != DEV_ILLEGAL_GLOBAL_ID);
        std::pair<int, int> xy;
        if (handles.dygr_die_info->is_global_id_enabled(static_cast<unsigned>(io_clkdiv_gid)) &&
            fhulm_qx_xy_of(die_info, io_clkdiv_gid, xy))
            io_clkdiv_gid_at[xy] = io_clkdiv_gid;
    }

    // The divider beside an IO bin joins the group; it keeps the flags of its creation.
    const auto add_io_clkdiv_bin = [&](FHULM_QX_DQS_GROUP_BIN* dqs_group_bin, FHULM_QX_IO_BIN* io_bin, bool adj_to_dqs) {
        std::pair<int, int> xy;
        if (!fhulm_qx_xy_of(die_info, io_bin->get_gid(), xy))
            return;
        const auto found = io_clkdiv_gid_at.find(xy);
        if (found == io_clkdiv_gid_at.end())
            return;
        // A gid new to the map gives a null entry, which the reference lets the code fill in
        // place. A divider already made for another group or pin is reused as it stands.
        FHULM_QX_IO_CLKDIV_BIN*& io_clkdiv_bin = m_gid_io_clkdiv_map[found->second];
        if (io_clkdiv_bin == nullptr)
        {
            const bool fixed_input_at_pad = std::find(fixed_input_pad_gids.begin(), fixed_input_pad_gids.end(),
                                                      io_bin->get_gid()) != fixed_input_pad_gids.end();
            io_clkdiv_bin = make<FHULM_QX_IO_CLKDIV_BIN>(found->second, io_bin, adj_to_dqs, fixed_input_at_pad);
            FMAIN_LOCATION_CONSTRAINT location;
            make_location_constraint(location, found->second);
            io_clkdiv_bin->set_location(std::move(location));
        }
        dqs_group_bin->add_io_clkdiv_bin(io_clkdiv_bin);
    };
    for (const auto& [dqs_gid, dqs_group_bin] : dqs_group_bin_map)
    {
        // Within a group the DQSB bin comes before the DM bins, so a new divider that sits beside
        // both is created with adj_to_dqs true.
        if (dqs_group_bin->get_dqsb_bin() != nullptr)
            add_io_clkdiv_bin(dqs_group_bin, dqs_group_bin->get_dqsb_bin(), true);
        for (FHULM_QX_IO_BIN* dm_bin : dqs_group_bin->get_dm_bins())
            if (dm_bin->is_dm_pad())
                add_io_clkdiv_bin(dqs_group_bin, dm_bin, false);
    }
}

// ------------------------------------------------------------------------------ debug output

std::string FHULM_QX_DQ_PLACEMENT_UTIL::pin_line(const char* kind, const FHULM_QX_IO_CELL* cell) const
{
    // The cell has to be non-null and placed, which is why generate_debug_output tests the
    // optional DQSB cell before the call. The pad is found again through the gid of the placed bin
    // and supplies the id, the name and the pin; a missing name prints as empty.
    const FHULM_QX_DEVICE_HANDLES& handles = fhulm_qx_handles();
    const FHULM_QX_IO_BIN* placed_bin = cell->get_placed_bin();
    FHULM_ASSERT(placed_bin != NULL);
    const int target_pad_gid = placed_bin->get_gid();
    FHULM_ASSERT(target_pad_gid != DEV_ILLEGAL_GLOBAL_ID);
    const int pad_id = handles.pad_info->get_pad_id_by_global_id(target_pad_gid);
    const DEV_PAD* pad = handles.pad_info->get_pad(pad_id);
    FHULM_ASSERT(pad != NULL);
    const std::string pin_name = pad->is_valid_string_enum(PAD_NAME) ? pad->get_string_data(PAD_NAME) : std::string();
    const int pin = pad->is_valid_int_enum(PAD_PIN_ID) ? pad->get_int_data(PAD_PIN_ID) : DEV_ILLEGAL_PIN_ID;
    // What is printed as PAD_IC_DESIGN_NAME is the pin's memory clock string, the same item in
    // which build_bins looks for the clock pair; it is empty when the pin has none.
    const std::string design_name = handles.pkg_info->is_valid_pin_string_enum(pin, PIN_MEMORY_CLOCK)
                                        ? handles.pkg_info->get_pin_string_data(pin, PIN_MEMORY_CLOCK)
                                        : std::string();
    std::string line;
    stl_sprintf(&line, "%s Pin (%s) [PAD_ID = %d , PIN_NAME = %s , PAD_IC_DESIGN_NAME = %s , LOCATION = %s]\n", kind,
                cell->get_atom()->get_string_hpath().c_str(), pad_id, pin_name.c_str(), design_name.c_str(),
                placed_bin->get_location().get_descriptive_location_string().c_str());
    return line;
}
