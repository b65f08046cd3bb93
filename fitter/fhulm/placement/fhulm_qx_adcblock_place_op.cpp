/*
 * Fixes the design's ADC atoms on the device's ADC blocks and fills unused blocks with tied-off
 * dummies. work() drives it: it removes old dummies when a block has too many atoms, places the
 * atoms it finds while counting them per block, and then creates and places a dummy for a block
 * whose count stayed at zero. The ADC type and the dummy mark are stored as data on the atom, so
 * they can be read back from found and new atoms alike. Messages gather in m_msgr, which work()
 * creates and deletes, so place_adcblock() depends on being called in between.
 */
#include "fhulm_qx_adcblock_place_op.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cdb_atom_netlist.h"
#include "cdb_chip_db_entry.h"
#include "cfg.h"
#include "cga_interface.h"
#include "dev_device.h"
#include "dev_die_info.h"
#include "dmgr_utility.h"
#include "fhulm_dummy_block.h"
#include "fhulm_main_module.h"
#include "fhulm_main_msg.h"
#include "fitcc_env.h"
#include "fitcc_placement_director.h"
#include "fmain_constraint.h"
#include "fmain_env.h"
#include "pellory_internal_error.h"

namespace {

// The framework's ids stand here as plain numbers, and the casts keep the compiler from checking
// them against the enums, so a change of numbering there has to be carried over by hand.
constexpr int ADC_ATOM_TYPE = 489;
constexpr DEV_LOCATION_ENUM ADC_LOCATION_X = static_cast<DEV_LOCATION_ENUM>(13);
constexpr DEV_LOCATION_ENUM ADC_LOCATION_Y = static_cast<DEV_LOCATION_ENUM>(14);
constexpr DEV_LOCATION_ENUM ADC_LOCATION_SUB = static_cast<DEV_LOCATION_ENUM>(15);
constexpr DB_INPUT_PORT_TYPE ADC_CHANNEL_INPUT = static_cast<DB_INPUT_PORT_TYPE>(3626);
constexpr DB_INPUT_PORT_TYPE ADC_INPUT_A = static_cast<DB_INPUT_PORT_TYPE>(3624);
constexpr DB_INPUT_PORT_TYPE ADC_INPUT_VCC = static_cast<DB_INPUT_PORT_TYPE>(3625);
constexpr DB_INPUT_PORT_TYPE ADC_INPUT_B = static_cast<DB_INPUT_PORT_TYPE>(3623);
constexpr DB_OUTPUT_PORT_TYPE ADC_OUTPUT = static_cast<DB_OUTPUT_PORT_TYPE>(4800);
constexpr CGA_UINT_DATA_ENUM CGA_UINT_ADC_TYPE = static_cast<CGA_UINT_DATA_ENUM>(444);
constexpr CGA_UINT_DATA_ENUM CGA_UINT_ADC_MODE = static_cast<CGA_UINT_DATA_ENUM>(443);
constexpr CGA_BOOL_DATA_ENUM CGA_BOOL_ADC_DUMMY_ATOM = static_cast<CGA_BOOL_DATA_ENUM>(634);
constexpr DEV_PKG_STRING_DATA_ENUM PKG_RESTRICTED_ADC_LOCATIONS = static_cast<DEV_PKG_STRING_DATA_ENUM>(2);
constexpr unsigned ADC_CONSTRAINT_SOURCE = 16;

// The ADC type the atom asks for; 0 when it has none.
unsigned adcblock_type_of(const CDB_ATOM_NODE* atom)
{
    // Zero names no block. The counting in work() puts such an atom with the second block unless
    // the device has exactly one, and place_adcblock() then refuses it.
    unsigned adc_type = 0;
    if (!cga_current_interface()->get_uint_data(atom, CGA_UINT_ADC_TYPE, &adc_type))
        return 0;
    return adc_type;
}

// Only the dummies carry the mark; a design atom without it is no dummy.
bool adcblock_is_dummy(const CDB_ATOM_NODE* atom)
{
    bool is_dummy = false;
    return cga_current_interface()->get_bool_data(atom, CGA_BOOL_ADC_DUMMY_ATOM, &is_dummy) && is_dummy;
}

// Each link from the device to the die data is asserted here, so callers use the result without a
// null test of their own.
const DEV_DIE_INFO* adcblock_die_info()
{
    const DEV_DEVICE* dev_device = DMGR_UTILITY::get_current_device();
    FHULM_ASSERT(dev_device != 0);
    const DEV_BASIC_INFO* dev_basic_info = dev_device->get_basic_info();
    FHULM_ASSERT(dev_basic_info != 0);
    const DEV_DIE_INFO* dev_die_info = dev_device->get_die_info();
    FHULM_ASSERT(dev_die_info != 0);
    return dev_die_info;
}

}  // namespace

// work() sets m_msgr back to null when it finishes, so there is something to free here only if a
// run stopped early. The body sits in the source file because the header merely forward-declares
// FITCC_MSGR, and delete needs the complete type.
FHULM_QX_ADCBLOCK_PLACE_OP::~FHULM_QX_ADCBLOCK_PLACE_OP() { delete m_msgr; }

// The count is read from the current device and may be 0: work() then inserts no dummy, and
// place_adcblock() refuses the atom.
int FHULM_QX_ADCBLOCK_PLACE_OP::get_adcblock_count() const
{
    return adcblock_die_info()->get_num_elements(DEV_ELEMENT_ADCBLOCK);
}

// The path of the preferred output term names the atom in messages; an atom without such a term
// falls back to its own path.
std::string FHULM_QX_ADCBLOCK_PLACE_OP::get_atom_path(const CDB_ATOM_NODE* atom) const
{
    const CDB_ATOM_OTERM* oterm = atom->get_preferred_oterm();
    return oterm != nullptr ? oterm->get_string_hpath() : atom->get_string_hpath();
}

// A design without ADC atoms gives true and still gets its dummies. The first design atom that
// fails ends the walk, gives false and also prevents the insertion of dummies.
bool FHULM_QX_ADCBLOCK_PLACE_OP::work()
{
    fhulm_debug_print("Starting QX_ADCBLOCK placement");
    const CDB_ATOM_NETLIST* my_netlist = m_env->get_atom_netlist();
    FHULM_ASSERT(my_netlist != 0);
    // Drops a messenger left by a run that did not finish; deleting null does nothing.
    delete m_msgr;
    m_msgr = new FITCC_MSGR(m_env);

    // Dummies already in the netlist count as atoms of their block. If a dummy and a design atom
    // both have type 2, the second block counts two, so all marked dummies go, including one on
    // the first block. The loop below then finds one atom for the second block, and the first
    // block gets a new dummy at the end. Duplicates that remain are unmarked atoms and are
    // reported as errors.
    if (has_duplicate_adcblock_atoms())
        delete_dummy_atom();

    const int blocks = get_adcblock_count();
    bool result = true;
    int first = 0;
    int second = 0;
    for (auto it = my_netlist->begin_node_list(); result && it != my_netlist->end_node_list(); ++it) {
        CDB_ATOM_NODE* my_atom = *it;
        FHULM_ASSERT(my_atom != 0);
        if (!my_atom->is_adcblock())
            continue;
        const unsigned adc_type = adcblock_type_of(my_atom);
        const bool is_dummy = adcblock_is_dummy(my_atom);
        // Assume failure first: the two duplicate branches leave the value alone, which ends the
        // loop, and only a successful placement turns it back to true.
        result = false;
        // With a single block the type does not matter for the count, so atoms of type 1 and type
        // 2 together make first 2 and are refused. With two blocks the same pair gives one each
        // and both can be placed.
        if (blocks == 1 || adc_type == 1)
            ++first;
        else
            ++second;
        if (first > 1) {
            fhulm_debug_print("Error: found multiple first ADCBLOCKs instead of one!");
            m_msgr->add_msg(FHULM_FHULM_FOUND_MULTIPLE_SAME_ADCBLOCK("first"), my_atom);
        } else if (second > 1) {
            fhulm_debug_print("Error: found multiple second ADCBLOCKs instead of one!");
            m_msgr->add_msg(FHULM_FHULM_FOUND_MULTIPLE_SAME_ADCBLOCK("second"), my_atom);
        } else {
            result = place_adcblock(my_atom, is_dummy);
        }
    }

    // Insertion waits until the loop is over, because it adds nodes to the netlist that the loop
    // walks and because the counts are final only then.
    if (!cfg_is_on("fhulm_skip_dummy_adcblock_atom_insertion", false) && result) {
        // The dummies' placement failures are reported but do not fail the compile.
        if (first == 0 && blocks >= 1) {
            if (CDB_ATOM_NODE* dummy = insert_dummy_adcblock_atom(1))
                (void)place_adcblock(dummy, true);
        }
        // On a device with two blocks and one design atom of type 1, first is 1 and second is 0,
        // so just this branch runs and makes a dummy of type 2. On a device with one block it is
        // skipped.
        if (second == 0 && blocks >= 2) {
            if (CDB_ATOM_NODE* dummy = insert_dummy_adcblock_atom(2))
                (void)place_adcblock(dummy, true);
        }
    }

    fhulm_debug_print("End ADCBLOCK placement");
    m_msgr->post();
    m_msgr->clear();
    delete m_msgr;
    m_msgr = nullptr;
    return result;
}

// Sorts atoms by the same rule as work(), and the two must stay in step: otherwise dummies would
// be kept or removed on a different count from the one that decides about errors. Dummies are
// counted like design atoms.
bool FHULM_QX_ADCBLOCK_PLACE_OP::has_duplicate_adcblock_atoms() const
{
    const int blocks = get_adcblock_count();
    const CDB_ATOM_NETLIST* netlist = m_env->get_atom_netlist();
    int first = 0;
    int second = 0;
    for (auto it = netlist->begin_node_list(); it != netlist->end_node_list(); ++it) {
        if (*it == nullptr || !(*it)->is_adcblock())
            continue;
        if (blocks == 1 || adcblock_type_of(*it) == 1)
            ++first;
        else
            ++second;
    }
    return first > 1 || second > 1;
}

void FHULM_QX_ADCBLOCK_PLACE_OP::delete_dummy_atom()
{
    fhulm_debug_print("Starting delete_dummy_atom for adcblock");
    const CDB_ATOM_NETLIST* netlist = m_env->get_atom_netlist();
    // The atoms are gathered first and deleted afterwards, so that the node list does not change
    // under its own iterator.
    std::vector<CDB_ATOM_NODE*> blacklist;
    for (auto it = netlist->begin_node_list(); it != netlist->end_node_list(); ++it) {
        CDB_ATOM_NODE* atom = *it;
        if (atom != nullptr && atom->is_adcblock() && adcblock_is_dummy(atom)) {
            fhulm_debug_print("Add adcblock dummy atom id %d to blacklist!", atom->get_id());
            blacklist.push_back(atom);
        }
    }
    for (CDB_ATOM_NODE* atom : blacklist) {
        fhulm_debug_print("Remove adcblock dummy atom id %d from netlist!", atom->get_id());
        m_env->get_design()->delete_atom(atom, true);
    }
    fhulm_debug_print("End delete_dummy_atom for adcblock");
}

// Builds the atom, then a grounded source for it, and then connects the inputs. It does not place
// the atom; work() passes the result to place_adcblock() and skips that step on null.
CDB_ATOM_NODE* FHULM_QX_ADCBLOCK_PLACE_OP::insert_dummy_adcblock_atom(int adc_type)
{
    CDB_CHIP_DB_ENTRY* chip = m_env->get_chip_db_entry();
    FHULM_ASSERT(chip != NULL);
    CDB_ATOM_NETLIST* netlist = m_env->get_atom_netlist();
    FHULM_ASSERT(netlist != NULL);
    CMP_FACADE* facade = m_env->get_cmp();
    FHULM_ASSERT(facade!=0);
    if (facade->get_device_family() != DEV_FAMILY_QUILLSTOKE)
        return nullptr;

    fhulm_debug_print("Auto inserts ADC atom and tied off its port when unused to avoid high power consumption");
    CDB_ATOM_NODE* adc_atom = create_dummy_adcblock_atom(adc_type);
    CDB_ATOM_OTERM* lcell_combout = fhulm_insert_grounded_dummy(m_env, adc_atom);

    // The terms already exist, since create_dummy_adcblock_atom() made them. The grounded output
    // drives the channel inputs and the A and B inputs, while the VCC input is set high directly;
    // an input with another usage is left as it is.
    for (const auto& iterm : adc_atom->get_iterms()) {
        const DB_INPUT_PORT_TYPE usage = iterm->get_any_usage_as();
        if (usage == ADC_INPUT_B || usage == ADC_INPUT_A || usage == ADC_CHANNEL_INPUT)
            lcell_combout->insert_fanout(iterm.get());
        else if (usage == ADC_INPUT_VCC)
            iterm->set_vcc();
    }
    return adc_atom;
}

// Makes the atom with its terms and data but leaves the inputs unconnected;
// insert_dummy_adcblock_atom() ties them off.
CDB_ATOM_NODE* FHULM_QX_ADCBLOCK_PLACE_OP::create_dummy_adcblock_atom(int adc_type)
{
    char leaf[64];
    // The type is part of the name, so the dummies for the first and second block get different
    // names. The buffer has room for any int value.
    std::snprintf(leaf, sizeof leaf, "~TORVANE_CREATED_ADC%d~", adc_type);
    CDB_ATOM_NODE* adc_atom = fhulm_create_dummy_atom(m_env, static_cast<CDB_ATOM_TYPE>(ADC_ATOM_TYPE), leaf);

    for (int index = 0; index < 5; ++index) {
        CDB_ATOM_ITERM* iterm = adc_atom->create_unordered_fanin(ADC_CHANNEL_INPUT);
        FHULM_ASSERT(iterm != NULL);
    }
    // These ports have one term each, unlike the channel input above, which gets five fan-ins.
    for (const DB_INPUT_PORT_TYPE port : {ADC_INPUT_A, ADC_INPUT_VCC, ADC_INPUT_B}) {
        CDB_ATOM_ITERM* iterm = adc_atom->create_iterm_if_necessary(port);
        FHULM_ASSERT(iterm != NULL);
    }
    CDB_ATOM_OTERM* oterm = adc_atom->create_oterm_if_necessary(ADC_OUTPUT);
    FHULM_ASSERT(oterm != NULL);
    oterm->set_instance_name(adc_atom->get_instance_name());

    CGA_INTERFACE* cga_iface = cga_current_interface();
    FHULM_ASSERT(cga_iface != 0);
    cga_iface->set_uint_data(adc_atom, CGA_UINT_ADC_MODE, 1);
    // place_adcblock() takes the block from this value and not from an argument, so it must be set
    // before the atom is placed.
    cga_iface->set_uint_data(adc_atom, CGA_UINT_ADC_TYPE, static_cast<unsigned>(adc_type));
    // The mark is what lets delete_dummy_atom() recognise the atom later, and what makes work()
    // treat it as a dummy if it meets it in the netlist.
    cga_iface->set_bool_data(adc_atom, CGA_BOOL_ADC_DUMMY_ATOM, true);
    return adc_atom;
}

// Types other than 1 and 2 trip the assertion, so place_adcblock() filters them out first.
int FHULM_QX_ADCBLOCK_PLACE_OP::select_adcblock_gid(int adc_type) const
{
    FHULM_ASSERT(adc_type == 1 || adc_type == 2);
    const DEV_DIE_INFO* die_info = adcblock_die_info();
    const int blocks = die_info->get_num_elements(DEV_ELEMENT_ADCBLOCK);
    int selected_glb_id = DEV_ILLEGAL_GLOBAL_ID;
    // A lone block serves both types, so the y comparison is not needed. The count must be at
    // least 1 here, which place_adcblock() has checked.
    if (blocks <= 1) {
        selected_glb_id = die_info->get_global_id_of_element(DEV_ELEMENT_ADCBLOCK, 0);
    } else {
        int selected_y = 0;
        for (int i = 0; i < blocks; ++i) {
            const int gid_id = die_info->get_global_id_of_element(DEV_ELEMENT_ADCBLOCK, i);
            FHULM_ASSERT(gid_id != DEV_ILLEGAL_GLOBAL_ID);
            DEV_LOCATION location;
            if (!die_info->get_location(static_cast<unsigned>(gid_id), location))
                FHULM_INTERNAL_ERROR("dln_die_info->get_location(gid_id, location)");
            const int y = location.get_data(ADC_LOCATION_Y);
            // The first block is taken whatever its y, so the starting value 0 of selected_y is
            // never compared. With blocks at y 5 and y 40, type 1 moves on to 40 while type 2
            // stays at 5. The comparisons are strict, so on equal y the lower index wins.
            if (selected_glb_id == DEV_ILLEGAL_GLOBAL_ID || (adc_type == 1 && y > selected_y) ||
                (adc_type == 2 && y < selected_y)) {
                selected_glb_id = gid_id;
                selected_y = y;
            }
        }
    }
    FHULM_ASSERT(selected_glb_id != DEV_ILLEGAL_GLOBAL_ID);
    return selected_glb_id;
}

// A package without this data, or a block without a name, counts as unrestricted.
bool FHULM_QX_ADCBLOCK_PLACE_OP::is_adcblock_gid_restricted(int gid) const
{
    FHULM_ASSERT(gid != DEV_ILLEGAL_GLOBAL_ID);
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    FHULM_ASSERT(device != NULL);
    const DEV_PKG_INFO* pkg_info = device->get_pkg_info();
    if (pkg_info == nullptr || !pkg_info->is_valid_pkg_string_enum(PKG_RESTRICTED_ADC_LOCATIONS))
        return false;
    const std::string& name = adcblock_die_info()->get_element_name(static_cast<unsigned>(gid));
    if (name.empty())
        return false;
    // Entries are compared whole; an empty entry matches nothing.
    const std::string& restricted = pkg_info->get_pkg_string_data(PKG_RESTRICTED_ADC_LOCATIONS);
    // Walks the comma-separated list. For "AB,CD" the first entry is compared from 0 with length
    // 2, start becomes 3, the second is compared up to the end at 5, and start becomes 6, which
    // ends the loop. Spaces are not trimmed and so belong to the entry.
    size_t start = 0;
    while (start <= restricted.size()) {
        size_t end = restricted.find(',', start);
        if (end == std::string::npos)
            end = restricted.size();
        if (restricted.compare(start, end - start, name) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Turns the atom's type into a block, the block into a locked x, y and sub-location, and hands
// that to the placement director. m_msgr must be set, as it is while work() runs.
bool FHULM_QX_ADCBLOCK_PLACE_OP::place_adcblock(CDB_ATOM_NODE* atom, bool is_dummy)
{
    FHULM_ASSERT(m_env->get_internal_family_code() == DEV_FAMILY_QUILLSTOKE);
    FHULM_ASSERT(atom != NULL);
    const std::string path = get_atom_path(atom);

    // The type and the blocks come from the design and the device: a type that names no
    // block, or a device without blocks, fails like a restricted location.
    const unsigned adc_type = adcblock_type_of(atom);
    if ((adc_type != 1 && adc_type != 2) || get_adcblock_count() < 1) {
        m_msgr->add_msg(FHULM_FHULM_CANT_FIND_LOCATION_FOR_PLACEMENT(path), atom);
        fhulm_debug_print("FAILED: ADCBLOCK %s has ADC type %u that selects no ADC block.", path.c_str(), adc_type);
        return false;
    }
    const FITCC_DEVICE* fitcc_device = m_env->get_device();
    FHULM_ASSERT(fitcc_device != 0);
    const DEV_ELEMENT_ENUM element_enum = fitcc_device->get_element_enum(atom->get_wysiwyg_type());
    FHULM_ASSERT(element_enum == DEV_ELEMENT_ADCBLOCK);
    const DEV_DIE_INFO* die_info = adcblock_die_info();

    const int gid = select_adcblock_gid(static_cast<int>(adc_type));
    DEV_LOCATION location;
    if (!die_info->get_location(static_cast<unsigned>(gid), location))
        FHULM_INTERNAL_ERROR("dln_die_info->get_location(gid, location)");
    const FMAIN_CONSTRAINT_SOURCE source(ADC_CONSTRAINT_SOURCE);
    const FMAIN_LOCATION_CONSTRAINT constraint(
        FMAIN_LOCKED_CONSTRAINT(location.get_data(ADC_LOCATION_X), location.get_data(ADC_LOCATION_Y),
                                location.get_data(ADC_LOCATION_SUB)),
        source);
    const std::string location_text = constraint.get_descriptive_location_string();

    // A restricted block is closed to design atoms but still takes a dummy.
    if (is_adcblock_gid_restricted(gid) && !is_dummy) {
        m_msgr->add_msg(FHULM_FHULM_CANT_FIND_LOCATION_FOR_PLACEMENT(path), atom);
        fhulm_debug_print("FAILED: ADCBLOCK %s can't place at location: %s due to the GID is restricted.", path.c_str(),
                          location_text.c_str());
        return false;
    }

    FITCC_PLACEMENT_DIRECTOR* director = FITCC_PLACEMENT_DIRECTOR::get_director();
    FHULM_ASSERT(director != 0);
    FITCC_FAIL_REASON_ENUM fail_reason = FITCC_FAIL_REASON_NONE;
    // The director has to hear of an atom added to the netlist before it is asked about that
    // atom's location.
    if (is_dummy)
        director->indicate_atom_was_added_to_netlist(atom->get_id(), &fail_reason, m_msgr);
    // The director is asked first and told second. A refusal here is an ordinary failure with a
    // message, whereas a refusal to add what was just allowed is an internal error.
    if (director->may_add_location_constraint(atom->get_id(), &constraint, &source, &fail_reason, m_msgr)) {
        if (!director->add_location_constraint(atom->get_id(), &constraint, &source, nullptr, m_msgr))
            FHULM_INTERNAL_ERROR("m_placement_director->add_location_constraint(atom_id, &constraint, &source, NULL, m_msgr)");
        fhulm_debug_print("SUCCESS: ADCBLOCK %s placed at location: %s", path.c_str(), location_text.c_str());
        return true;
    }
    m_msgr->add_msg(FHULM_FHULM_CANT_FIND_LOCATION_FOR_PLACEMENT(path), atom);
    fhulm_debug_print("FAILED: ADCBLOCK %s can't place at location: %s", path.c_str(), location_text.c_str());
    return false;
}
