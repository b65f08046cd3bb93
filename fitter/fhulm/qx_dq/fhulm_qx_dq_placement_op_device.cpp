// The device side of the QX memory-pin placement: the device handles it keeps, gids, pads and
// the device tests.
#include <cstring>
#include <vector>
#include <unordered_set>

#include "dev_device.h"
#include "dev_die_info.h"
#include "dev_part_manager.h"
#include "dmgr_utility.h"
#include "cdb_atom_netlist.h"
#include "dygr.h"
#include "fitcc_env.h"
#include "fhulm_qx_dq_placement_op.h"
#include "fitcc_placement_director.h"
#include "pellory_internal_error.h"

namespace
{
constexpr int QX_FAMILY = 61;
constexpr int NO_MEMORY_INTERFACE_TRAIT = 20;
constexpr int PHY_CLKBUF_ELEMENT = 1063;
constexpr unsigned PLACER_SOURCE = 0x20000000;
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

const FHULM_QX_DEVICE_HANDLES& fhulm_qx_handles()
{
    if (s_handles.placement_director == nullptr)
        FHULM_QX_DQ_PLACEMENT_UTIL::refresh_device_handles();
    return s_handles;
}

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
    std::vector<int> depth_left_of;  // by gid; -1 until expanded
    std::unordered_set<int> found;

    void visit(int gid, int depth)
    {
        const int fanout_gid_value = gid;
        if (fanout_gid_value == DEV_ILLEGAL_GLOBAL_ID)
            FHULM_INTERNAL_ERROR("fanout_gid != DEV_ILLEGAL_GLOBAL_ID");
        const auto fanout_gid = static_cast<unsigned>(gid);
        const int depth_left = max_depth - depth;
        const bool known = fanout_gid < depth_left_of.size();
        if (known && depth_left_of[fanout_gid] >= depth_left)
            return;
        const DEV_ELEMENT_DESC* element_desc = die_info->get_element_desc(fanout_gid);
        FHULM_ASSERT(element_desc != 0);
        if (!known)
            return;  // beyond the routing graph: neither enabled nor with fan-outs
        depth_left_of[fanout_gid] = depth_left;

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
                    if (found.insert(result).second)
                        out.push_back(result);
                    return;
                }
            }
        }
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

int FHULM_QX_DQ_PLACEMENT_UTIL::get_element_gid_at(int element, int x, int y, int sub_location)
{
    const FHULM_QX_DEVICE_HANDLES& handles = fhulm_qx_handles();
    const auto kind = static_cast<DEV_ELEMENT_ENUM>(element);
    if (handles.basic_info->get_element_by_enum(kind) == nullptr)
        return DEV_ILLEGAL_GLOBAL_ID;
    return handles.place_info->get_global_id(kind, x, y, sub_location);
}

void FHULM_QX_DQ_PLACEMENT_UTIL::make_location_constraint(FMAIN_LOCATION_CONSTRAINT& out, int global_id)
{
    const FHULM_QX_DEVICE_HANDLES& handles = fhulm_qx_handles();
    const DYGR_DIE_INFO* die_info = handles.dygr_die_info;
    FHULM_ASSERT(die_info->is_global_id_enabled(global_id));
    int x = -1;
    int y = -1;
    int sub_location = -1;
    FHULM_ASSERT(die_info->get_gid_location(static_cast<unsigned>(global_id), &x, &y, &sub_location));
    out = FMAIN_LOCATION_CONSTRAINT(FMAIN_LOCKED_CONSTRAINT(x, y, sub_location), FMAIN_CONSTRAINT_SOURCE(PLACER_SOURCE));
}

int FHULM_QX_DQ_PLACEMENT_UTIL::get_pad_gid(const DEV_PAD* pad)
{
    FHULM_ASSERT(pad != 0);
    return pad->is_valid_int_enum(PAD_GLOBAL_ID) ? pad->get_int_data(PAD_GLOBAL_ID) : DEV_ILLEGAL_GLOBAL_ID;
}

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

void FHULM_QX_DQ_PLACEMENT_UTIL::collect_fanout_element_gids(std::vector<int>& out, int fanout_gid, int target_kind,
                                                             int result_kind, int depth, int max_depth)
{
    const FHULM_QX_DEVICE_HANDLES& handles = fhulm_qx_handles();
    const DEV_ELEMENT_DESC* target_element_desc =
        handles.die_info->get_element_desc_by_enum(static_cast<DEV_ELEMENT_ENUM>(result_kind));
    FHULM_ASSERT(target_element_desc != 0);
    FHULM_QX_FANOUT_WALK walk{handles.die_info, handles.dygr_die_info, static_cast<DEV_ELEMENT_ENUM>(target_kind),
                              static_cast<DEV_ELEMENT_ENUM>(result_kind), max_depth, out,
                              std::vector<int>(handles.dygr_die_info->get_num_global_ids(), -1), {}};
    walk.visit(fanout_gid, depth);
}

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
    else if (locked->get_x_min() != -1 && locked->get_y_min() != -1)
    {
        for (int x = locked->get_x_min(); x <= locked->get_x_max(); ++x)
        {
            for (int y = locked->get_y_min(); y <= locked->get_y_max(); ++y)
            {
                const std::pair<int, int> blocks = handles.place_info->get_blocks_at_coordinate(element, x, y);
                if (blocks.first == -1)
                    continue;
                for (int gid = blocks.first; gid <= blocks.second; ++gid)
                    out.push_back(gid);
            }
        }
    }
    return user_assigned;
}

const FMAIN_LOCKED_CONSTRAINT* FHULM_QX_DQ_PLACEMENT_UTIL::get_locked_location(const CDB_ATOM_NODE* atom)
{
    FHULM_ASSERT(atom != 0);
    const FMAIN_LOCATION_CONSTRAINT* constraint = get_placement_director()->get_location_constraint(atom->get_id());
    return constraint == nullptr ? nullptr : constraint->get_locked_constraint(constraint->get_source());
}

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
