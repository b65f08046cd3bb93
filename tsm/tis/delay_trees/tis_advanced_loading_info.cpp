#include "tis_advanced_loading_info.h"

#include <algorithm>
#include <new>

#include "dstr_qtl_enums_auto.h"
#include "ombrel_internal_error.h"
#include "tis_common.h"

namespace
{
constexpr int INITIAL_LOAD_VECTOR_SIZE = 100;
}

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
    for (int i = 0; i < m_load_vector_total_size; ++i)
        delete m_load_vector[i].m_equivalent_destinations;
    delete[] m_load_vector;
}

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
    std::copy(m_load_vector, m_load_vector + m_load_vector_total_size, new_load_vector);
    delete[] m_load_vector;
    m_load_vector = new_load_vector;
    m_load_vector_total_size = new_size;
}

void TIS_ADVANCED_LOADING_INFO::sort_loading()
{
    std::stable_sort(m_load_vector, m_load_vector + m_load_vector_current_size,
                     [](const TIS_LOAD& a, const TIS_LOAD& b) { return a.m_position < b.m_position; });
    for (int i = 0; i < m_load_vector_current_size; ++i)
        m_load_vector[i].m_load_index = i;
}
