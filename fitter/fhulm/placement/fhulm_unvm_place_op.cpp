#include "fhulm_unvm_place_op.h"

#include <memory>
#include <string>
#include <vector>

#include "cdb_atom_netlist.h"
#include "cdb_chip_db_entry.h"
#include "cfg.h"
#include "cga_interface.h"
#include "dev_device.h"
#include "dev_die_info.h"
#include "dev_part_manager.h"
#include "dmgr_utility.h"
#include "fhulm_dummy_block.h"
#include "fhulm_main_module.h"
#include "fhulm_main_msg.h"
#include "fitcc_env.h"
#include "fmain_constraint.h"
#include "fmain_env.h"
#include "pellory_internal_error.h"

namespace {

constexpr CDB_ATOM_TYPE UNVM_ATOM_TYPE = static_cast<CDB_ATOM_TYPE>(488);
constexpr DEV_ELEMENT_DESC_INT_DATA_ENUM UNVM_BLOCK_COUNT = static_cast<DEV_ELEMENT_DESC_INT_DATA_ENUM>(2);
constexpr DEV_BASIC_INFO_INT_DATA_ENUM UNVM_BITS = static_cast<DEV_BASIC_INFO_INT_DATA_ENUM>(10);
constexpr DEV_LOCATION_ENUM LOCATION_X = static_cast<DEV_LOCATION_ENUM>(13);
constexpr DEV_LOCATION_ENUM LOCATION_Y = static_cast<DEV_LOCATION_ENUM>(14);
constexpr DEV_LOCATION_ENUM LOCATION_Z = static_cast<DEV_LOCATION_ENUM>(17);
constexpr DB_INPUT_PORT_TYPE UNVM_INPUT = static_cast<DB_INPUT_PORT_TYPE>(366);
constexpr DB_INPUT_PORT_TYPE UNVM_EXTRA_INPUT_A = static_cast<DB_INPUT_PORT_TYPE>(3644);
constexpr DB_INPUT_PORT_TYPE UNVM_EXTRA_INPUT_B = static_cast<DB_INPUT_PORT_TYPE>(3645);
constexpr DB_OUTPUT_PORT_TYPE UNVM_OUTPUT = static_cast<DB_OUTPUT_PORT_TYPE>(342);
constexpr CGA_STRING_DATA_ENUM CGA_STRING_CREATOR = static_cast<CGA_STRING_DATA_ENUM>(26);
constexpr CGA_STRING_DATA_ENUM CGA_STRING_CREATED_NAME = static_cast<CGA_STRING_DATA_ENUM>(25);
constexpr CGA_BOOL_DATA_ENUM CGA_BOOL_DUMMY_ATOM = static_cast<CGA_BOOL_DATA_ENUM>(634);
constexpr unsigned UNVM_CONSTRAINT_SOURCE = 0x40000000u;
constexpr const char* UNVM_DUMMY_NAME = "~TORVANE_CREATED_UNVM~";

// Devices whose user flash block has the one input port only.
bool unvm_has_single_input(DEV_DEVICE_ENUM device)
{
    const int value = static_cast<int>(device);
    return (value >= 701 && value <= 704) || value == 729;
}

}  // namespace

FHULM_UNVM_PLACE_OP::~FHULM_UNVM_PLACE_OP() { delete m_msgr; }

bool FHULM_UNVM_PLACE_OP::work()
{
    fhulm_debug_print("Starting UNVM placement");
    FITCC_DESIGN* design = m_env->get_design();
    FHULM_ASSERT(design != 0);
    CDB_ATOM_NETLIST* my_netlist = design->get_netlist();
    FHULM_ASSERT(my_netlist != 0);
    delete m_msgr;
    m_msgr = new FITCC_MSGR(m_env);

    if (has_multiple_unvm_atoms())
        delete_dummy_atom();

    bool result = true;
    bool found = false;
    for (auto it = my_netlist->begin_node_list(); it != my_netlist->end_node_list(); ++it) {
        CDB_ATOM_NODE* my_atom = *it;
        FHULM_ASSERT(my_atom != 0);
        if (!my_atom->is_unvm())
            continue;
        found = true;
        result = place_unvm(my_atom);
        if (result)
            break;
    }

    if (!cfg_is_on("fhulm_skip_dummy_unvm_atom_insertion", false) && !found) {
        // The dummy's placement failures are reported but do not fail the compile.
        if (CDB_ATOM_NODE* dummy = insert_dummy_unvm_atom())
            (void)place_unvm(dummy);
    }

    fhulm_debug_print("End UNVM placement");
    m_msgr->post();
    m_msgr->clear();
    delete m_msgr;
    m_msgr = nullptr;
    return result;
}

bool FHULM_UNVM_PLACE_OP::has_multiple_unvm_atoms() const
{
    const CDB_ATOM_NETLIST* netlist = m_env->get_atom_netlist();
    int count = 0;
    for (auto it = netlist->begin_node_list(); it != netlist->end_node_list(); ++it) {
        if (*it != nullptr && (*it)->is_unvm())
            ++count;
    }
    return count > 1;
}

void FHULM_UNVM_PLACE_OP::delete_dummy_atom()
{
    fhulm_debug_print("Starting delete_dummy_atom for unvm");
    const CDB_ATOM_NETLIST* netlist = m_env->get_atom_netlist();
    std::vector<CDB_ATOM_NODE*> blacklist;
    for (auto it = netlist->begin_node_list(); it != netlist->end_node_list(); ++it) {
        CDB_ATOM_NODE* atom = *it;
        if (atom == nullptr || !atom->is_unvm())
            continue;
        // Only the dummies carry the mark; a design atom without it is no dummy.
        bool is_dummy = false;
        if (cga_current_interface()->get_bool_data(atom, CGA_BOOL_DUMMY_ATOM, &is_dummy) && is_dummy) {
            fhulm_debug_print("Add unvm dummy atom id %d to blacklist!", atom->get_id());
            blacklist.push_back(atom);
        }
    }
    for (CDB_ATOM_NODE* atom : blacklist) {
        fhulm_debug_print("Remove unvm dummy atom id %d from netlist!", atom->get_id());
        m_env->get_design()->delete_atom(atom, true);
    }
    fhulm_debug_print("End delete_dummy_atom for unvm");
}

CDB_ATOM_NODE* FHULM_UNVM_PLACE_OP::insert_dummy_unvm_atom()
{
    CDB_CHIP_DB_ENTRY* chip = m_env->get_chip_db_entry();
    FHULM_ASSERT(chip != NULL);
    CDB_ATOM_NETLIST* netlist = m_env->get_atom_netlist();
    FHULM_ASSERT(netlist != NULL);
    CMP_FACADE* facade = m_env->get_cmp();
    FHULM_ASSERT(facade!=0);
    if (facade->get_device_family() != static_cast<DEV_FAMILY_ENUM>(DEV_FAMILY_QUILLSTOKE))
        return nullptr;

    const DEV_DEVICE_ENUM device = DEV_PART_MANAGER::get_device_of(facade->get_part());
    fhulm_debug_print("Auto inserts UNVM atom and tied off its port when unused to avoid high power consumption");
    CDB_ATOM_NODE* unvm_atom = create_dummy_unvm_atom(!unvm_has_single_input(device));
    CDB_ATOM_OTERM* lcell_combout = fhulm_insert_grounded_dummy(m_env, unvm_atom);

    for (const auto& iterm : unvm_atom->get_iterms()) {
        const DB_INPUT_PORT_TYPE usage = iterm->get_any_usage_as();
        if (usage == UNVM_INPUT || usage == UNVM_EXTRA_INPUT_A || usage == UNVM_EXTRA_INPUT_B)
            lcell_combout->insert_fanout(iterm.get());
    }
    return unvm_atom;
}

CDB_ATOM_NODE* FHULM_UNVM_PLACE_OP::create_dummy_unvm_atom(bool extra_ports)
{
    CDB_ATOM_NODE* unvm_atom = fhulm_create_dummy_atom(m_env, UNVM_ATOM_TYPE, UNVM_DUMMY_NAME);

    unvm_atom->create_iterm_if_necessary(UNVM_INPUT);
    if (extra_ports) {
        unvm_atom->create_iterm_if_necessary(UNVM_EXTRA_INPUT_A);
        unvm_atom->create_iterm_if_necessary(UNVM_EXTRA_INPUT_B);
    }
    CDB_ATOM_OTERM* oterm = unvm_atom->create_oterm_if_necessary(UNVM_OUTPUT);
    FHULM_ASSERT(oterm != NULL);
    oterm->set_instance_name(unvm_atom->get_instance_name());

    CGA_INTERFACE* cga_iface = cga_current_interface();
    FHULM_ASSERT(cga_iface != 0);
    cga_iface->set_string_data(unvm_atom, CGA_STRING_CREATOR, "dovrel_auto_inserted_atom");
    cga_iface->set_string_data(unvm_atom, CGA_STRING_CREATED_NAME, "torvane_created_unvm");
    cga_iface->set_bool_data(unvm_atom, CGA_BOOL_DUMMY_ATOM, true);
    return unvm_atom;
}

bool FHULM_UNVM_PLACE_OP::place_unvm(CDB_ATOM_NODE* atom)
{
    FHULM_ASSERT(m_env->get_internal_family_code() == DEV_FAMILY_QUILLSTOKE);
    CDB_ATOM_NODE* unvm = atom;
    FHULM_ASSERT(unvm != 0);
    const HDB_INSTANCE_NAME* hdb_inst_name = &unvm->get_instance_name();
    FHULM_ASSERT(hdb_inst_name != 0);
    const std::string block_name = hdb_inst_name->get_short_hpath(0);
    FITCC_DESIGN* fitcc_design = m_env->get_design();
    FHULM_ASSERT(fitcc_design != 0);

    const FMAIN_LOCATION_CONSTRAINT existing = *fitcc_design->get_atom_location_constraint(unvm->get_id());
    const FITCC_DEVICE* fitcc_device = m_env->get_device();
    FHULM_ASSERT(fitcc_device != 0);
    const DEV_ELEMENT_ENUM dev_ele_enum = fitcc_device->get_element_enum(UNVM_ATOM_TYPE);
    FHULM_ASSERT(dev_ele_enum == DEV_ELEMENT_UNVM);
    const DEV_DEVICE* dev_device = DMGR_UTILITY::get_current_device();
    FHULM_ASSERT(dev_device != 0);
    const DEV_BASIC_INFO* dev_basic_info = dev_device->get_basic_info();
    FHULM_ASSERT(dev_basic_info != 0);

    const int bits = dev_basic_info->is_valid_int_enum(UNVM_BITS) ? dev_basic_info->get_int_data(UNVM_BITS) : -1;
    bool result = true;
    // The device has the element when its basic information lists it; the element's items
    // are those of its description on the die.
    const DEV_DIE_INFO* die_info = dev_device->get_die_info();
    const DEV_ELEMENT_DESC* element = dev_basic_info->get_element_by_enum(DEV_ELEMENT_UNVM) != nullptr && die_info != nullptr
                                          ? die_info->get_element_desc_by_enum(DEV_ELEMENT_UNVM)
                                          : nullptr;
    if (element == nullptr || !element->is_valid_int_enum(UNVM_BLOCK_COUNT) ||
        element->get_int_data(UNVM_BLOCK_COUNT) < 1) {
        fhulm_debug_print("No UNVM block on this device!");
        m_msgr->add_msg(FHULM_FHULM_NO_UNVM_AVAILABLE(), unvm);
        result = false;
    }
    if (bits <= 0) {
        fhulm_debug_print("No UNVM bits available on this device!");
        m_msgr->add_msg(FHULM_FHULM_NO_UNVM_AVAILABLE(), unvm);
        result = false;
    }
    if (!result)
        return false;

    const DEV_ELEMENT_DESC* dev_element_desc = element;
    FHULM_ASSERT(dev_element_desc != NULL);
    const DEV_DIE_INFO* dev_die_info = dev_device->get_die_info();
    FHULM_ASSERT(dev_die_info != 0);
    const int gid = dev_die_info->get_global_id_of_element(DEV_ELEMENT_UNVM, 0);
    DEV_LOCATION location;
    if (gid < 0 || !dev_die_info->get_location(static_cast<unsigned>(gid), location))
        FHULM_INTERNAL_ERROR("dln_die_info->get_location(gid, location)");
    const int x = location.get_data(LOCATION_X);
    const int y = location.get_data(LOCATION_Y);
    const int z = location.get_data(LOCATION_Z);

    const FMAIN_CONSTRAINT_SOURCE source(UNVM_CONSTRAINT_SOURCE);
    const FMAIN_LOCATION_CONSTRAINT constraint(FMAIN_LOCKED_CONSTRAINT(x, y, z), source);
    if (existing.check_constraint(constraint, source, nullptr, nullptr)) {
        fitcc_design->add_atom_location_constraint(unvm->get_id(), &constraint, &source);
        return true;
    }
    fhulm_debug_print("existing location constraint on UNVM block not compatible with placement constraint");
    m_msgr->add_msg(FHULM_FHULM_UNVM_BLOCK_HAS_INCOMPATIBLE_CONSTRAINTS(block_name, x, y, z), unvm);
    return false;
}
