/*
 * Holds the description of one routing circuit (driver, wire, loads, measuring points) and hands
 * back what a simulation measured on it. A caller resets the circuit, sets the counts before the
 * items they make room for, then has the engine simulate it. The engine first asks
 * is_circuit_fully_initialised, then fills each point's crossing flags, delays and waves in place,
 * or copies them from its cache. Results are readable only while m_simulated is set.
 */
#include "nlspc.h"
#include "nlspc_internal.h"

#include <cmath>

NLSPC_CIRCUIT::NLSPC_CIRCUIT() = default;
NLSPC_CIRCUIT::~NLSPC_CIRCUIT() = default;

void NLSPC_CIRCUIT::reset_circuit()
{
    // With no driver type, is_circuit_fully_initialised refuses the circuit until set_driver_type
    // is called again.
    m_driver_type = -1;
    m_driver_power = false;
    m_driver_position = 0.0;
    m_driver_gid = 0;
    m_vthresh = 0.0;
    m_wire_length = 0.0;
    m_wire_resistance = 0.0;
    m_wire_capacitance = 0.0;
    m_input_wave = nullptr;
    m_vdd = 0.0;
    m_result_value = 0.0;
    m_loads.clear();
    // The measuring points keep their wave buffers' capacity for the next run.
    for (MEASURE& m : m_points) {
        m.set = false;
        m.output = nullptr;
        for (int run = 0; run < 2; ++run) {
            m.crossed[run] = false;
            m.delay[run] = 0.0;
            m.wave[run].clear();
        }
    }
    m_points.resize(0);
    m_simulated = false;
    m_edge_code = NLSPC_EDGE_NONE;
    m_free_list = nullptr;
}

void NLSPC_CIRCUIT::set_driver_type(int switch_type, bool power_flag)
{
    NLSPC_ASSERT(switch_type >= 0);
    m_driver_type = switch_type;
    m_driver_power = power_flag;
}

// Replaces every load with a blank one, so call it before set_iload_info. Loads left blank are
// skipped when the network is built.
void NLSPC_CIRCUIT::set_num_loads(int count)
{
    NLSPC_ASSERT(count >= 0 && count <= MAX_LOADS);
    m_loads.assign(static_cast<std::size_t>(count), LOAD());
}

void NLSPC_CIRCUIT::set_iload_info(int index, int switch_type, int mode, double position, int multiplicity,
                                   bool power_flag, double capacitance)
{
    NLSPC_ASSERT(index >= 0 && index < static_cast<int>(m_loads.size()));
    NLSPC_ASSERT(mode >= NLSPC_SWITCH_MODE_OFF && mode <= NLSPC_SWITCH_MODE_PARA);
    NLSPC_ASSERT(multiplicity >= 0);
    LOAD& load = m_loads[static_cast<std::size_t>(index)];
    load.set = true;
    load.switch_type = switch_type;
    load.mode = mode;
    load.position = position;
    load.multiplicity = multiplicity;
    load.power_flag = power_flag;
    // A negative value asks the simulator to derive the load from the switch's electricals: the
    // input capacitance for this mode times multiplicity, so 2 fF at multiplicity 3 adds 6 fF.
    // Zero or more is used as given and multiplicity is then ignored.
    load.capacitance = capacitance;
}

void NLSPC_CIRCUIT::set_num_measuring_points(int count)
{
    NLSPC_ASSERT(count >= 0 && count <= MAX_MEASURING_POINTS);
    m_points.resize(static_cast<std::size_t>(count));
    for (MEASURE& m : m_points)
        m.set = false;
}

// A load_index of -1 measures the driver's output. The index is checked here only against
// MAX_LOADS, so loads may be set later; is_circuit_fully_initialised checks that the load exists.
void NLSPC_CIRCUIT::set_imeasure_info(int index, int load_index, double threshold, NLSPC_WAVE_POINT_LIST* output)
{
    NLSPC_ASSERT(index >= 0 && index < MAX_MEASURING_POINTS);
    NLSPC_ASSERT(load_index >= -1 && load_index < MAX_LOADS);
    if (index >= static_cast<int>(m_points.size()))
        m_points.resize(static_cast<std::size_t>(index) + 1);
    MEASURE& m = m_points[static_cast<std::size_t>(index)];
    m.set = true;
    m.load_index = load_index;
    m.threshold = threshold;
    m.output = output;
    m.crossed[0] = m.crossed[1] = false;
    m.delay[0] = m.delay[1] = 0.0;
    m_simulated = false;
}

bool NLSPC_CIRCUIT::is_circuit_fully_initialised() const
{
    if (m_driver_type < 0 || m_input_wave == nullptr || m_input_wave->is_empty())
        return false;
    // Written as a negated comparison so that a NaN supply is refused too.
    if (!(m_vdd > 0.0) || !std::isfinite(m_vdd))
        return false;
    const double wire[] = {m_wire_length, m_wire_resistance, m_wire_capacitance, m_driver_position};
    for (double w : wire)
        if (!std::isfinite(w) || w < 0.0)
            return false;
    double last = -INFINITY;
    for (const NLSPC_WAVE_POINT_WRAPPER* p = m_input_wave->get_first(); p != nullptr; p = p->get_next()) {
        // Equal times pass, which lets the input jump at one instant; only a step back in time is
        // refused.
        if (!std::isfinite(p->get_time()) || !std::isfinite(p->get_voltage()) || p->get_time() < last)
            return false;
        last = p->get_time();
    }
    for (const LOAD& load : m_loads)
        if (load.set && (!std::isfinite(load.position) || !std::isfinite(load.capacitance)))
            return false;
    if (m_points.empty())
        return false;
    for (const MEASURE& m : m_points) {
        if (!m.set || !std::isfinite(m.threshold))
            return false;
        if (m.load_index >= 0 &&
            (m.load_index >= static_cast<int>(m_loads.size()) || !m_loads[static_cast<std::size_t>(m.load_index)].set))
            return false;
    }
    return true;
}

// Run 0 used the maximum factor, run 1 the minimum. Both share the point's one output list, so a
// call for one run replaces the wave fetched for the other.
bool NLSPC_CIRCUIT::get_imeasure_ottime_and_wave_list(int index, double* time, NLSPC_WAVE_POINT_LIST** wave, bool max)
{
    NLSPC_ASSERT(index >= 0 && index < static_cast<int>(m_points.size()));
    MEASURE& m = m_points[static_cast<std::size_t>(index)];
    const int run = max ? 0 : 1;
    if (wave != nullptr)
        *wave = m.output;
    if (!m_simulated) {
        if (time != nullptr)
            *time = 0.0;
        return false;
    }
    if (m.output != nullptr && m_free_list != nullptr) {
        m.output->free_list(m_free_list);
        const std::vector<double>& w = m.wave[run];
        // The wave is stored flat as time, voltage pairs: four values make two points.
        for (std::size_t i = 0; i + 1 < w.size(); i += 2) {
            NLSPC_WAVE_POINT_WRAPPER* p = m_free_list->new_wrapper();
            p->set(w[i], w[i + 1]);
            m.output->push_back_wrapper(p);
        }
        m.output->set_edge_code(m_edge_code);
    }
    // A point that never crossed reports 0.0, so only the return value tells it from a real zero
    // delay; its wave is still delivered.
    if (time != nullptr)
        *time = m.crossed[run] ? m.delay[run] : 0.0;
    return m.crossed[run];
}
