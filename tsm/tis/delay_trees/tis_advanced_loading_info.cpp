/*
 * Gathers the loads along one driver's wire in a growable array, then orders, filters, searches
 * and prints them. Loads enter through create_and_insert_load(); sort_loading() puts them in wire
 * order, and prepare_for_nlspc_circuit_conversion() drops those without effect and numbers the
 * rest. The array owns each load's list of equivalent destinations through a raw pointer, so every
 * operation that moves or discards loads has to keep exactly one owner per list. Pointers returned
 * by the find methods hold only until the next insertion, sort, deletion or reset.
 */
#include "tis_advanced_loading_info.h"

#include <algorithm>
#include <new>

#include "dev_device.h"
#include "dev_die_info.h"
#include "dmgr_utility.h"
#include "dstr_qtl_enums_auto.h"
#include "dygr.h"
#include "ombrel_internal_error.h"
#include "tis_common.h"
#include "tis_family_info_manager.h"

namespace
{
constexpr int INITIAL_LOAD_VECTOR_SIZE = 100;
// The same all-ones value that the constructor and reset_loading_info() give m_gid, so a cleared
// object has no driver element to print.
constexpr unsigned NOT_AN_ELEMENT = ~0u;

const char* switch_mode_name(TIS_SWITCH_MODE_ENUM mode)
{
    switch (mode)
    {
    case TIS_SWITCH_DRIVER:
        return "DRIVER";
    case TIS_SWITCH_OFF:
        return "OFF";
    case TIS_SWITCH_ON:
        return "ON";
    case TIS_SWITCH_PARA:
        return "PARA";
    }
    return "";
}

// Rounds to the nearest whole picosecond for non-negative delays by adding one half before the
// cast truncates: 1.237e-10 s becomes 123.7, then 124.2, then 124.
long long picoseconds(double seconds)
{
    return static_cast<long long>(seconds * 1e12 + 0.5);
}

// The current device's routing graph; null when there is none.
DYGR_DIE_INFO* current_die()
{
    DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    DEV_DIE_INFO* die_info = device != nullptr ? device->get_die_info() : nullptr;
    return die_info != nullptr ? die_info->get_dygr_die_info() : nullptr;
}

// The routing element of a gid; null when the gid is not one.
const DYGR_ROUTE_ELEMENT* route_element(DYGR_DIE_INFO* die, unsigned gid)
{
    if (die == nullptr || gid == NOT_AN_ELEMENT || !die->is_route_element(gid))
        return nullptr;
    return die->get_route_info()->get_route_element(gid);
}

void write_element(std::ostream& out, const DYGR_ROUTE_ELEMENT* element)
{
    out << "\t(" << element->get_x() << ", " << element->get_y() << ", " << static_cast<int>(element->get_element_type())
        << ", " << element->get_element_index() << ")";
}
}  // namespace

// The list is created with the first equivalent, so a null pointer means there are none. The
// enclosing loading info frees it, not the load. The nothrow form lets a failed allocation reach
// the assertion.
void TIS_LOAD::add_equivalent_destination(unsigned gid)
{
    if (m_equivalent_destinations == nullptr)
        m_equivalent_destinations = new (std::nothrow) std::vector<unsigned>();
    TIS_ASSERT(m_equivalent_destinations != 0);
    m_equivalent_destinations->push_back(gid);
}

// The starting capacity must be above zero, because growth works by doubling it. An
// m_num_valid_loads of -1 means that the loads have not been prepared for conversion yet.
TIS_ADVANCED_LOADING_INFO::TIS_ADVANCED_LOADING_INFO()
    : m_load_vector(new (std::nothrow) TIS_LOAD[INITIAL_LOAD_VECTOR_SIZE]),
      m_load_vector_total_size(INITIAL_LOAD_VECTOR_SIZE),
      m_load_vector_current_size(0),
      m_wire_C(0.0),
      m_wire_R(0.0),
      m_length(0),
      m_gid(~0u),
      m_driver_position(0),
      m_driver_type(static_cast<DEV_ROUTING_SWITCH_ENUM>(0)),
      m_driver_power_mode(DTM_NODE_NONE),
      m_num_valid_loads(-1)
{
    if (m_load_vector == nullptr)
        TIS_INTERNAL_ERROR("Insufficient memory to allocate m_load_vector");
}

TIS_ADVANCED_LOADING_INFO::~TIS_ADVANCED_LOADING_INFO()
{
    if (m_load_vector == nullptr)
        return;
    // Runs over the whole capacity, not just the loads in use. This relies on unused slots holding
    // null, which delete ignores.
    for (int i = 0; i < m_load_vector_total_size; ++i)
        delete m_load_vector[i].m_equivalent_destinations;
    delete[] m_load_vector;
}

// Expects a free slot on entry and restores that condition before returning, by growing after the
// insertion rather than before it. With the initial capacity of 100, the 100th load fills the
// array and it grows to 200 at once.
void TIS_ADVANCED_LOADING_INFO::create_and_insert_load(bool is_secondary, unsigned gid, int position,
                                                       int switch_index, DEV_ROUTING_SWITCH_ENUM switch_type,
                                                       TIS_SWITCH_MODE_ENUM mode, double switch_value,
                                                       int load_number, int interface_index, short aux_1,
                                                       short aux_2, bool is_second_part, TIS_RE_DELAY_TREE_NODE* node,
                                                       int leim_sub_loc, DTM_NODE_ENUM power_mode, double capacitance)
{
    TIS_ASSERT(m_load_vector_current_size < m_load_vector_total_size);
    if (tis_get_load_switches().verbose_spice_rc)
        tis_debug_printf("Working on load %s", dstr_get_debug_string(switch_type));

    TIS_LOAD& load = m_load_vector[m_load_vector_current_size];
    // A list left in the slot is freed before the assignment overwrites its pointer. Assigning a
    // fresh TIS_LOAD also returns the fields that are not set below, such as the indices and
    // on-delays, to their defaults.
    delete load.m_equivalent_destinations;
    load = TIS_LOAD();
    load.m_is_secondary = is_secondary;
    load.m_driver_gid = gid;
    load.m_position = position;
    load.m_switch_index = switch_index;
    load.m_switch_type = switch_type;
    load.m_switch_mode = mode;
    load.m_switch_value = switch_value;
    load.m_load_number = load_number;
    load.m_interface_index = interface_index;
    load.m_aux_short_1 = aux_1;
    load.m_aux_short_2 = aux_2;
    load.m_is_second_part = is_second_part;
    load.m_node = node;
    load.m_leim_sub_loc = leim_sub_loc;
    load.m_power_mode = power_mode;
    load.m_capacitance = capacitance;
    ++m_load_vector_current_size;

    if (m_load_vector_current_size < m_load_vector_total_size)
        return;
    const int new_size = m_load_vector_total_size * 2;
    TIS_LOAD* new_load_vector = new (std::nothrow) TIS_LOAD[new_size];
    if (new_load_vector == nullptr)
        TIS_INTERNAL_ERROR("Insufficent memory to allocate new_load_vector");
    // The copy is shallow: the new array takes over the list pointers, so the old array is deleted
    // without freeing the lists. Any TIS_LOAD pointer obtained earlier dangles from here on.
    std::copy(m_load_vector, m_load_vector + m_load_vector_total_size, new_load_vector);
    delete[] m_load_vector;
    m_load_vector = new_load_vector;
    m_load_vector_total_size = new_size;
}

// Makes m_load_index equal to the array slot again. The sort is stable, so loads at the same
// position keep their insertion order: positions 30, 10, 10 become 10, 10, 30 with indices 0, 1,
// 2, the two tens in their old order.
void TIS_ADVANCED_LOADING_INFO::sort_loading()
{
    std::stable_sort(m_load_vector, m_load_vector + m_load_vector_current_size,
                     [](const TIS_LOAD& a, const TIS_LOAD& b) { return a.m_position < b.m_position; });
    for (int i = 0; i < m_load_vector_current_size; ++i)
        m_load_vector[i].m_load_index = i;
}

// Keeps the array and its capacity for the next driver; only the contents are dropped.
void TIS_ADVANCED_LOADING_INFO::reset_loading_info()
{
    m_gid = ~0u;
    m_wire_C = 0.0;
    m_wire_R = 0.0;
    m_length = 0;
    m_driver_position = 0;
    m_driver_type = static_cast<DEV_ROUTING_SWITCH_ENUM>(0);
    m_driver_power_mode = DTM_NODE_NONE;
    for (int i = 0; i < m_load_vector_total_size; ++i)
    {
        delete m_load_vector[i].m_equivalent_destinations;
        // Without this, the next insertion into the slot, or the destructor, would free the same
        // list again.
        m_load_vector[i].m_equivalent_destinations = nullptr;
    }
    m_load_vector_current_size = 0;
    m_num_valid_loads = -1;
}

// Closes the gap by shifting the later loads down one slot, which preserves their order. Their
// m_load_index is not adjusted here.
void TIS_ADVANCED_LOADING_INFO::delete_load(int index)
{
    TIS_ASSERT(m_load_vector_current_size>0);
    TIS_ASSERT(index>=0 && index<m_load_vector_current_size);
    delete m_load_vector[index].m_equivalent_destinations;
    for (int i = index; i + 1 < m_load_vector_current_size; ++i)
        m_load_vector[i] = m_load_vector[i + 1];
    --m_load_vector_current_size;
    // After the shift the vacated slot still shares its list pointer with the slot before it.
    // Deleting load 0 of 3 leaves slots 1 and 2 with the same list, so slot 2 gives it up. If the
    // last load was deleted, this clears the pointer just freed.
    m_load_vector[m_load_vector_current_size].m_equivalent_destinations = nullptr;
}

namespace
{
// A load answers to its own gid as well as to the gid of any equivalent destination added to it.
bool load_matches(const TIS_LOAD& load, unsigned gid)
{
    if (load.m_driver_gid == gid)
        return true;
    return load.m_equivalent_destinations != nullptr &&
           std::find(load.m_equivalent_destinations->begin(), load.m_equivalent_destinations->end(), gid) !=
               load.m_equivalent_destinations->end();
}
}  // namespace

// Returns the first match in array order, passing over second parts unless any_part is set. On
// failure it returns null and leaves *load_index as it was.
TIS_LOAD* TIS_ADVANCED_LOADING_INFO::find_load_with_gid(unsigned gid, int* load_index, bool any_part)
{
    for (int i = 0; i < m_load_vector_current_size; ++i)
    {
        TIS_LOAD& load = m_load_vector[i];
        if (!any_part && load.m_is_second_part)
            continue;
        if (load_matches(load, gid))
        {
            // This is the stored index, not the loop counter, so it is meaningful only once
            // sort_loading() or the conversion step has assigned it.
            if (load_index != nullptr)
                *load_index = load.m_load_index;
            return &load;
        }
    }
    return nullptr;
}

// Looks only at loads whose switch is on, and considers second parts too, unlike
// find_load_with_gid() without any_part.
TIS_LOAD* TIS_ADVANCED_LOADING_INFO::find_on_load_with_gid(unsigned gid)
{
    for (int i = 0; i < m_load_vector_current_size; ++i)
        if (m_load_vector[i].m_switch_mode == TIS_SWITCH_ON && load_matches(m_load_vector[i], gid))
            return &m_load_vector[i];
    return nullptr;
}

// Removes loads that have no positive capacitance and a switch type of 0 or 1, then numbers the
// remaining ones without gaps. Of three loads where the first is removed, the second is on and the
// third is off, the second gets load index 0 and on index 0, the third gets load index 1, and
// m_num_valid_loads becomes 2.
void TIS_ADVANCED_LOADING_INFO::prepare_for_nlspc_circuit_conversion()
{
    int kept = 0;
    int on = 0;
    int i = 0;
    while (i < m_load_vector_current_size)
    {
        TIS_LOAD& load = m_load_vector[i];
        const bool capacitive = load.m_capacitance > 0.0;
        if (!capacitive && (load.m_switch_type == 0 || load.m_switch_type == 1))
        {
            // The next load has moved into slot i, so i must not advance here or that load would
            // be skipped.
            delete_load(i);
            continue;
        }
        load.m_is_valid = true;
        load.m_load_index = kept++;
        if (load.m_switch_mode == TIS_SWITCH_ON)
        {
            // Loads that are on have a numbering of their own, in array order; the others keep
            // whatever m_on_index they had.
            load.m_on_index = on++;
            load.m_is_on = true;
            if (capacitive)
                tis_debug_printf("Capacitive load %d has its switch on", load.m_load_index);
        }
        else
        {
            load.m_is_on = false;
        }
        ++i;
    }
    m_num_valid_loads = kept;
}

// Writes one tab-separated D line for the driver, then one L line per load in array order, and
// closes with an empty line. The stream must not be null. Coordinates are left out for a gid that
// is not a routing element of the current device.
void TIS_ADVANCED_LOADING_INFO::dump_loading_info(std::ostream* stream, double delay_1, double delay_2,
                                                  bool with_equivalents)
{
    std::ostream& out = *stream;
    DYGR_DIE_INFO* die = current_die();
    const DYGR_ROUTE_ELEMENT* driver = route_element(die, m_gid);
    out << "D\t" << m_gid << "\t" << TIS_FAMILY_INFO_MANAGER::get_switch_string(m_driver_type, m_driver_power_mode)
        << "\t" << m_wire_R << "\t" << m_wire_C << "\t" << m_length << "\t" << m_driver_position;
    if (driver != nullptr)
        write_element(out, driver);
    out << "\t{" << picoseconds(delay_1) << ", " << picoseconds(delay_2) << "}" << std::endl;

    for (int i = 0; i < m_load_vector_current_size; ++i)
    {
        const TIS_LOAD& load = m_load_vector[i];
        out << "L\t";
        if (load.m_driver_gid == NOT_AN_ELEMENT)
            out << "n/a ";
        else
            out << load.m_driver_gid;
        out << "\t";
        // Exactly -1.0 marks a load described by its switch; any other value is printed as a
        // capacitance, so 0 gives cap_0.
        if (load.m_capacitance != -1.0)
            out << "cap" << "_" << load.m_capacitance;
        else
            out << TIS_FAMILY_INFO_MANAGER::get_switch_string(load.m_switch_type, load.m_power_mode);
        out << "\t" << switch_mode_name(load.m_switch_mode) << "\t" << load.m_position;
        const DYGR_ROUTE_ELEMENT* element = route_element(die, load.m_driver_gid);
        if (element != nullptr)
            write_element(out, element);
        // The bits are looked up through the driver's fanout list, so both ends must be known
        // routing elements. A load that is not among the driver's fanouts gets no bracket.
        if (element != nullptr && driver != nullptr)
        {
            const unsigned load_m_driver_gid = load.m_driver_gid;
            TIS_ASSERT(load_m_driver_gid != 0);
            const int index = driver->find_fanout_index(load.m_driver_gid, load.m_is_second_part);
            if (index >= 0)
            {
                DYGR_ROUTE_TIMING_INFO* timing_info = die->get_route_timing_info();
                if (!timing_info->has_timing_node(m_gid))
                    TIS_INTERNAL_ERROR("timing_node.is_valid()");
                const DYGR_ROUTE_TIMING_NODE timing_node = timing_info->get_timing_node(m_gid);
                // In the timing node the second parts follow all the normal fanouts: with a fanout
                // size of 12, index 3 is entry 3 for a normal load and entry 15 for a second part.
                const int fanout = load.m_is_second_part ? driver->get_fanout_size() + index : index;
                int position = 0;
                int sram_bit_1 = 0;
                int sram_bit_2 = 0;
                // The position is fetched only because the call returns it together with the bits;
                // the line already shows the load's own m_position.
                timing_node.get_load(fanout, &position, &sram_bit_1, &sram_bit_2);
                out << "\t[" << sram_bit_1 << ", " << sram_bit_2 << "]" << (load.m_is_second_part ? " R" : " N");
            }
        }
        if (load.m_switch_mode == TIS_SWITCH_ON)
            out << "\t{" << picoseconds(load.m_on_delay_1) << ", " << picoseconds(load.m_on_delay_2) << "}";
        if (with_equivalents && load.m_equivalent_destinations != nullptr && !load.m_equivalent_destinations->empty())
        {
            out << "    equiv [ ";
            for (unsigned gid : *load.m_equivalent_destinations)
                out << gid << " ";
            out << "]";
        }
        out << "\n";
    }
    out << std::endl;
}
