#include "fhulm_dq_placement_op.h"

#include <algorithm>
#include <string>

#include "cdb_atom_netlist.h"
#include "cfg.h"
#include "cga_interface.h"
#include "cut_atom_io.h"
#include "cut_atom_util.h"
#include "dev_device.h"
#include "dmgr_utility.h"
#include "fhulm_main_module.h"
#include "fitcc_env.h"
#include "pellory_internal_error.h"

namespace
{
constexpr ACF_VARIABLE_TYPE_ENUM DQ_GROUP_ASSIGNMENT = static_cast<ACF_VARIABLE_TYPE_ENUM>(949);

constexpr DEV_PIN_BOOL_DATA_ENUM PIN_BOOL_IN_DQ_GROUP = static_cast<DEV_PIN_BOOL_DATA_ENUM>(0);
constexpr DEV_PIN_BOOL_DATA_ENUM PIN_BOOL_DDR_NON_MIGRATABLE = static_cast<DEV_PIN_BOOL_DATA_ENUM>(1);
constexpr DEV_PIN_STRING_DATA_ENUM PIN_STRING_NAME = static_cast<DEV_PIN_STRING_DATA_ENUM>(0);
constexpr DEV_PAD_BOOL_DATA_ENUM PAD_BOOL_IS_BONDED = static_cast<DEV_PAD_BOOL_DATA_ENUM>(0);
constexpr DEV_PAD_BOOL_DATA_ENUM PAD_BOOL_IS_DQS_PAD = static_cast<DEV_PAD_BOOL_DATA_ENUM>(24);
constexpr DEV_PAD_INT_DATA_ENUM PAD_INT_GLOBAL_ID = static_cast<DEV_PAD_INT_DATA_ENUM>(0);

bool is_io_pin_type(CDB_ATOM_TYPE type)
{
    return type == CDB_ATOM_HULM_IO_PAD_ENUM || type == CDB_ATOM_HULM_IO_IBUF_ENUM || type == CDB_ATOM_HULM_IO_OBUF_ENUM;
}

// The package pin item that names the DQS pad of a pin's group in a mode; false for a mode
// that has none.
bool dqs_pad_item_of_mode(int mode, DEV_PIN_INT_DATA_ENUM* item)
{
    switch (mode)
    {
    case 9:
        *item = static_cast<DEV_PIN_INT_DATA_ENUM>(5);
        return true;
    case 18:
        *item = static_cast<DEV_PIN_INT_DATA_ENUM>(6);
        return true;
    case 36:
        *item = static_cast<DEV_PIN_INT_DATA_ENUM>(8);
        return true;
    default:
        return false;
    }
}

bool pin_bool_is_set(const DEV_PKG_INFO* pkg, int pin, DEV_PIN_BOOL_DATA_ENUM item)
{
    return pkg->is_valid_pin_bool_enum(pin, item) && pkg->get_pin_bool_data(pin, item);
}

const DEV_DEVICE* current_device()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr || device->get_pad_info() == nullptr || device->get_pkg_info() == nullptr)
        FHULM_INTERNAL_ERROR("DMGR_UTILITY::get_current_device() != NULL");
    return device;
}

FITCC_DESIGN* current_design()
{
    FITCC_ENV* env = FITCC_ENV::get_env();
    FITCC_DESIGN* design = env != nullptr ? env->get_design() : nullptr;
    if (design == nullptr)
        FHULM_INTERNAL_ERROR("FITCC_ENV::get_env()->get_design() != NULL");
    return design;
}

[[noreturn]] void report_not_available(const char* member)
{
    FHULM_INTERNAL_ERROR((std::string("not available: ") + member).c_str());
    __builtin_unreachable();
}
}  // namespace

FHULM_DQ_PLACEMENT_OP::FHULM_DQ_PLACEMENT_OP()
    : m_disable_dq_group_placement_checks(cfg_is_on("disable_dq_group_placement_checks", false)),
      m_disable_dq_group_io_standard_checks(cfg_is_on("disable_dq_group_io_standard_checks", false)),
      m_dq_group_map(61)
{
}

FHULM_DQ_PLACEMENT_OP::~FHULM_DQ_PLACEMENT_OP() = default;

CDB_ATOM_NODE* FHULM_DQ_PLACEMENT_OP::get_io_pad(int atom_id) const
{
    CDB_ATOM_NODE* atom_node = current_design()->get_cdb_atom_node(atom_id);
    if (atom_node == nullptr)
        FHULM_INTERNAL_ERROR("atom_node != NULL");
    if (!is_io_pin_type(atom_node->get_atom_type()))
        FHULM_INTERNAL_ERROR("(atom_node->get_atom_type() == CDB_ATOM_HULM_IO_PAD_ENUM) || "
                             "(atom_node->get_atom_type() == CDB_ATOM_HULM_IO_IBUF_ENUM) || "
                             "(atom_node->get_atom_type() == CDB_ATOM_HULM_IO_OBUF_ENUM)");
    if (atom_node->get_atom_type() == CDB_ATOM_HULM_IO_PAD_ENUM)
        return atom_node;

    const CUT_ATOM_IO* cut_atom_io = FITCC_ENV::get_env()->get_cut_atom_io();
    CDB_ATOM_NODE* io_pad = cut_atom_io != nullptr ? cut_atom_io->get_pad_from_buffer(atom_node, true) : nullptr;
    if (io_pad == nullptr)
        FHULM_INTERNAL_ERROR("io_pad != NULL");
    if (io_pad->get_atom_type() != CDB_ATOM_HULM_IO_PAD_ENUM)
        FHULM_INTERNAL_ERROR("io_pad->get_atom_type() == CDB_ATOM_HULM_IO_PAD_ENUM");
    return io_pad;
}

bool FHULM_DQ_PLACEMENT_OP::build_dq_groups()
{
    FITCC_DESIGN* design = current_design();
    std::vector<CDB_ATOM_OTERM*> io_oterms;
    const int max_id = design->get_max_atom_id(false);
    for (int atom_id = 0; atom_id <= max_id; ++atom_id)
    {
        const CDB_ATOM_NODE* atom_node = design->get_cdb_atom_node(atom_id);
        if (atom_node != nullptr && is_io_pin_type(atom_node->get_atom_type()))
            io_oterms.push_back(atom_node->get_preferred_oterm());
    }

    for (CDB_ATOM_OTERM* oterm : io_oterms)
    {
        std::vector<CUT_ACF_ASSIGNMENT_PAIR> pairs;
        CUT_ACF_ASSIGNMENT_UTIL::get_acf_assignments(DQ_GROUP_ASSIGNMENT, true, io_oterms, oterm, &pairs);
        for (const CUT_ACF_ASSIGNMENT_PAIR& pair : pairs)
        {
            if (pair.first == nullptr)
                continue;
            const int dqs_id = pair.first->get_my_node()->get_id();
            const int dq_id = oterm->get_my_node()->get_id();
            FHULM_DQ_GROUP* group = m_dq_group_map.find(static_cast<std::uint32_t>(dqs_id));
            if (group == nullptr)
            {
                if (!cga_current_interface()->set_bool_data(get_io_pad(dqs_id), CGA_BOOL_IS_DQS, true))
                    FHULM_INTERNAL_ERROR("cga_current_interface()->set_bool_data(io_pad, CGA_BOOL_IS_DQS, true)");
            }
            if (!cga_current_interface()->set_bool_data(get_io_pad(dq_id), CGA_BOOL_IS_DQ, true))
                FHULM_INTERNAL_ERROR("cga_current_interface()->set_bool_data(io_pad, CGA_BOOL_IS_DQ, true)");
            m_dq_group_map.find_or_insert(static_cast<std::uint32_t>(dqs_id))
                .push_back(FHULM_DQ_PIN_ENTRY{dqs_id, dq_id, pair.second});
        }
    }
    return true;
}

void FHULM_DQ_PLACEMENT_OP::get_design_dq_groups(std::vector<FHULM_DQ_GROUP>* dq_groups_vector) const
{
    if (!dq_groups_vector->empty())
        FHULM_INTERNAL_ERROR("dq_groups_vector->empty()");
    m_dq_group_map.for_each([&](const std::uint32_t&, const FHULM_DQ_GROUP& group) {
        dq_groups_vector->push_back(group);
    });
}

void FHULM_DQ_PLACEMENT_OP::get_device_dqs_gids(int mode, std::vector<int>* gids) const
{
    gids->clear();
    DEV_PIN_INT_DATA_ENUM dqs_item;
    if (!dqs_pad_item_of_mode(mode, &dqs_item))
        return;
    const DEV_DEVICE* device = current_device();
    const DEV_PKG_INFO* pkg = device->get_pkg_info();
    const DEV_PAD_INFO* pad_info = device->get_pad_info();
    const int pin_count = pkg->get_number_of_pins();
    for (int pin = 0; pin < pin_count; ++pin)
    {
        if (!pin_bool_is_set(pkg, pin, PIN_BOOL_IN_DQ_GROUP) || !pkg->is_valid_pin_int_enum(pin, dqs_item))
            continue;
        const int pad_id = pkg->get_pin_int_data(pin, dqs_item);
        if (pad_id < 0)
            continue;
        const DEV_PAD* pad = pad_info->get_pad(pad_id);
        if (pad == nullptr || pad->get_id() != pad_id)
            FHULM_INTERNAL_ERROR("pad->get_id() == pad_id");
        if (pad->is_valid_bool_enum(PAD_BOOL_IS_BONDED) && !pad->get_bool_data(PAD_BOOL_IS_BONDED))
            FHULM_INTERNAL_ERROR("pad->get_bool_data(DEV_PAD_BOOL_IS_BONDED)");
        if (pad->is_valid_bool_enum(PAD_BOOL_IS_DQS_PAD) && !pad->get_bool_data(PAD_BOOL_IS_DQS_PAD))
            FHULM_INTERNAL_ERROR("pad->get_bool_data(DEV_PAD_BOOL_IS_DQS_PAD)");
        const int gid = pad->get_int_data(PAD_INT_GLOBAL_ID);
        if (std::find(gids->begin(), gids->end(), gid) == gids->end() &&
            !pin_bool_is_set(pkg, pin, PIN_BOOL_DDR_NON_MIGRATABLE))
            gids->push_back(gid);
    }
}

void FHULM_DQ_PLACEMENT_OP::get_device_dq_gids(int mode, int dqs_gid, std::vector<int>* gids) const
{
    DEV_PIN_INT_DATA_ENUM dqs_item;
    const bool has_mode = dqs_pad_item_of_mode(mode, &dqs_item);
    const DEV_DEVICE* device = current_device();
    const DEV_PKG_INFO* pkg = device->get_pkg_info();
    const DEV_PAD_INFO* pad_info = device->get_pad_info();
    const int dqs_pad_id = pad_info->get_pad_id_by_global_id(dqs_gid);
    const int pin_count = has_mode ? pkg->get_number_of_pins() : 0;
    for (int pin = 0; pin < pin_count; ++pin)
    {
        if (!pin_bool_is_set(pkg, pin, PIN_BOOL_IN_DQ_GROUP) || !pkg->is_valid_pin_int_enum(pin, dqs_item) ||
            pkg->get_pin_int_data(pin, dqs_item) != dqs_pad_id)
            continue;
        const std::string& pin_name = pkg->get_pin_string_data(pin, PIN_STRING_NAME);
        for (const int pad_id : pkg->get_list_of_pad_ids(pin))
        {
            const DEV_PAD* pad = pad_info->get_pad(pad_id);
            if (pad == nullptr || !pad->is_valid_bool_enum(PAD_BOOL_IS_BONDED) || !pad->get_bool_data(PAD_BOOL_IS_BONDED))
                continue;
            const int gid = pad->get_int_data(PAD_INT_GLOBAL_ID);
            if (std::find(gids->begin(), gids->end(), gid) != gids->end())
                continue;
            if (pin_bool_is_set(pkg, pin, PIN_BOOL_DDR_NON_MIGRATABLE))
            {
                fhulm_debug_print("          DQ_PIN: %s     ERROR: BOOL_DDR_NON_MIGRATABLE", pin_name.c_str());
                continue;
            }
            fhulm_debug_print("          DQ_PIN: %s", pin_name.c_str());
            gids->push_back(gid);
        }
    }
    fhulm_debug_print("Available locations: %d", static_cast<int>(gids->size()));
}

void FHULM_DQ_PLACEMENT_OP::get_device_dq_groups(int mode, std::vector<FHULM_DQ_GROUP>* groups) const
{
    std::vector<int> dqs_gids;
    get_device_dqs_gids(mode, &dqs_gids);
    for (const int dqs_gid : dqs_gids)
    {
        std::vector<int> dq_gids;
        get_device_dq_gids(mode, dqs_gid, &dq_gids);
        FHULM_DQ_GROUP& group = groups->emplace_back();
        for (const int dq_gid : dq_gids)
            group.push_back(FHULM_DQ_PIN_ENTRY{dqs_gid, dq_gid, mode});
    }
}

bool FHULM_DQ_PLACEMENT_OP::get_candidate_gids(int, std::vector<int>*) const
{
    report_not_available("FHULM_DQ_PLACEMENT_OP::get_candidate_gids");
}

int FHULM_DQ_PLACEMENT_OP::get_dqs_frequency_period(int) const
{
    report_not_available("FHULM_DQ_PLACEMENT_OP::get_dqs_frequency_period");
}

bool FHULM_DQ_PLACEMENT_OP::check_dq_groups(bool, bool*, bool*, bool*, FITCC_MSGR*)
{
    report_not_available("FHULM_DQ_PLACEMENT_OP::check_dq_groups");
}

FHULM_DQ_PLACEMENT_MANAGER* FHULM_DQ_PLACEMENT_MANAGER::s_manager = nullptr;

FHULM_DQ_PLACEMENT_MANAGER* FHULM_DQ_PLACEMENT_MANAGER::create()
{
    if (s_manager == nullptr)
        s_manager = new FHULM_DQ_PLACEMENT_MANAGER();
    return s_manager;
}

void FHULM_DQ_PLACEMENT_MANAGER::destroy()
{
    delete s_manager;
    s_manager = nullptr;
}

bool FHULM_DQ_PLACEMENT_MANAGER::initialize()
{
    report_not_available("FHULM_DQ_PLACEMENT_MANAGER::initialize");
}

bool FHULM_DQ_PLACEMENT_MANAGER::placement_op()
{
    report_not_available("FHULM_DQ_PLACEMENT_MANAGER::placement_op");
}

bool FHULM_DQ_PLACEMENT_MANAGER::post_placement_op()
{
    report_not_available("FHULM_DQ_PLACEMENT_MANAGER::post_placement_op");
}
