// RC simulation body: input waveforms, the two-run simulation of a driver with its wire and
// loads, chains of switches simulated as a load, and the delay into an LEIM.
#include "tis_advanced_spice_rc_body.h"

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "nlspc.h"
#include "ombrel_internal_error.h"
#include "tis_common.h"
#include "tis_fpga_re_delay_tree.h"
#include "tis_rc_stage.h"

namespace
{
// Simulates a driver with its wire and loads once per input edge and adds the delays to the
// children's slots. Input waveforms are placed on the slots first; then the circuit is filled,
// measuring points are attached and the engine runs, and the outputs written to the children's
// slots can drive the next stage. Chains of switches and the step into a LEIM run as extra stages
// that add to the same sums. Throughout, the run fed by a fall waveform is booked as rise delay
// and the one fed by a rise waveform as fall delay. A registered observer, shared by the whole
// process, receives a copy of each stage.
constexpr DEV_ROUTING_SWITCH_ENUM ADVANCED_SPICE_RC_BODY_SIMULATION_DEV_ROUTING_SWITCH_NONE = static_cast<DEV_ROUTING_SWITCH_ENUM>(0);
constexpr DTM_NODE_ENUM ADVANCED_SPICE_RC_BODY_SIMULATION_LOW_POWER = static_cast<DTM_NODE_ENUM>(162);
// These three values go unchanged into each engine run, so all stages are simulated with the same
// settings.
constexpr double SETTLE_TIME_CONSTANTS = 20.0;
constexpr double NUM_STEPS = 200.0;
constexpr double MIN_STEP_PS = 0.1;
// set_pwl_waveform requires exactly this many valid points from the info manager and raises an
// internal error if one is absent.
constexpr int NUM_PWL_POINTS = 10;

// Takes the increment into an unset minimum, else adds it.
void min_add(float& minimum, float increment)
{
    // A plain addition would add to the marker value. Increments of 5 and then 3 on an unset
    // minimum give 5 and then 8.
    if (minimum == TIS_RC_ILLEGAL_FLOAT)
        minimum = increment;
    else
        minimum += increment;
}

// Nodes of these types get point-by-point waveforms, provided that the info manager has that
// modelling enabled; the rest use an edge rate.
bool is_pwl_re_type(CDB_RE_TYPE type)
{
    return static_cast<int>(type) == 12 || static_cast<int>(type) == 46;
}

// Atomic so that registering in one thread and simulating in another do not race on the pointer.
// The observer is not owned here and must outlive its registration.
std::atomic<TIS_RC_STAGE_OBSERVER*> g_stage_observer{nullptr};
}  // namespace

// Passing null switches observation off. The release store pairs with the acquire load in the
// getter, so a thread that sees the pointer also sees the observer's earlier set-up.
void tis_register_rc_stage_observer(TIS_RC_STAGE_OBSERVER* observer)
{
    g_stage_observer.store(observer, std::memory_order_release);
}

// Callers keep the result in a local variable for the stage or chain at hand, so a change of
// registration cannot leave them with half a stage observed.
TIS_RC_STAGE_OBSERVER* tis_rc_stage_observer()
{
    return g_stage_observer.load(std::memory_order_acquire);
}

// Copies the circuit and its results into a stage record for the observer. It must run after the
// simulation and before the next one on the same circuit, because it reads the measured delays
// from the circuit. The rise flag names the delay being booked, not the edge of the input
// waveform.
void TIS_ADVANCED_SPICE_RC_BODY::observe_stage(TIS_RC_STAGE_OBSERVER* observer, const NLSPC_CIRCUIT* circuit,
                                               const NLSPC_WAVE_POINT_LIST* input, bool rise,
                                               const std::vector<std::vector<unsigned>>& elements) const
{
    TIS_RC_STAGE stage;
    stage.model = m_timing_model;
    stage.driver_gid = circuit->m_driver_gid;
    stage.driver_switch = circuit->get_driver_type();
    const NLSPC_SWITCH_ELECTRICALS driver = nlspc_get_switch_electricals(stage.driver_switch);
    stage.driver_resistance_ohm = driver.drive_resistance;
    stage.driver_capacitance_f = driver.output_capacitance;
    stage.driver_position_um = circuit->m_driver_position;
    stage.wire_length_um = circuit->m_wire_length;
    stage.wire_resistance_ohm_per_um = circuit->m_wire_resistance;
    stage.wire_capacitance_f_per_um = circuit->m_wire_capacitance;
    stage.segment_um = nlspc_get_segment_um(circuit->m_wire_length);
    stage.vdd_v = circuit->m_vdd;
    stage.corner_factor = nlspc_get_corner_factor(m_timing_model);
    stage.min_run_factor = nlspc_get_min_run_factor(m_timing_model);
    // Loads not set are absent from the network: the points' load indexes are renumbered.
    std::vector<int> index_of(circuit->get_loads().size(), -1);
    for (std::size_t i = 0; i < circuit->get_loads().size(); ++i)
    {
        const NLSPC_CIRCUIT::LOAD& load = circuit->get_loads()[i];
        if (!load.set)
            continue;
        TIS_RC_STAGE::LOAD out;
        out.switch_type = load.switch_type;
        out.mode = load.mode;
        out.multiplicity = load.multiplicity;
        out.position_um = load.position;
        out.capacitance_f = load.capacitance;
        // A negative capacitance is replaced by the switch's input capacitance for its mode, times
        // the multiplicity; a mode that is neither on nor parasitic counts as off. An explicit
        // value is passed on without the multiplicity.
        if (out.capacitance_f < 0.0)
        {
            const NLSPC_SWITCH_ELECTRICALS e = nlspc_get_switch_electricals(load.switch_type);
            out.capacitance_f = (load.mode == NLSPC_SWITCH_MODE_ON     ? e.input_capacitance_on
                                 : load.mode == NLSPC_SWITCH_MODE_PARA ? e.input_capacitance_para
                                                                       : e.input_capacitance_off) *
                                load.multiplicity;
        }
        // With loads set, not set, set, the new indexes are 0, -1 and 1.
        index_of[i] = static_cast<int>(stage.loads.size());
        stage.loads.push_back(out);
    }
    const std::vector<NLSPC_CIRCUIT::MEASURE>& measures = circuit->get_measures();
    for (std::size_t k = 0; k < measures.size(); ++k)
    {
        TIS_RC_STAGE::POINT point;
        // A point without a load keeps -1 and must not be used as an index. A point on a load that
        // is not set also comes out as -1.
        point.load_index = measures[k].load_index < 0 ? -1 : index_of[static_cast<std::size_t>(measures[k].load_index)];
        point.threshold_v = measures[k].threshold;
        point.rise = rise;
        // The caller may supply fewer element lists than there are points; the remaining points
        // are reported without elements.
        if (k < elements.size())
            point.elements = elements[k];
        for (int run = 0; run < 2; ++run)
        {
            point.crossed[run] = measures[k].crossed[run];
            point.delay_s[run] = measures[k].delay[run];
        }
        stage.points.push_back(std::move(point));
    }
    // The input has to be the waveform the run really used, which is why callers that overwrite it
    // pass a copy.
    for (const NLSPC_WAVE_POINT_WRAPPER* p = input->get_first(); p != nullptr; p = p->get_next())
        stage.input.emplace_back(p->get_time(), p->get_voltage());
    // The record lives on this stack frame, so the observer has to copy whatever it wants to keep.
    observer->stage_simulated(stage);
}

// --- Waveforms --------------------------------------------------------------------------------

void TIS_ADVANCED_SPICE_RC_BODY::make_waveform(TIS_RE_DELAY_TREE_NODE* node, NLSPC_WAVE_POINT_LIST* list,
                                               NLSPC_WAVE_POINT_LIST* free_list, TIS_TRANSITION_ENUM transition,
                                               CDB_RE_TYPE type, int edge_rate_ps, int fanout_index)
{
    // The choice depends on the node's own type, while the type argument is merely passed on and
    // may be that of another node, such as the parent.
    if (m_info_manager->get_use_pwl_waveform_modeling() && is_pwl_re_type(node->get_re_type()))
        set_pwl_waveform(node, list, free_list, transition, type, fanout_index);
    else
        m_info_manager->setup_initial_waveform(list, free_list, transition, type, edge_rate_ps);
}

void TIS_ADVANCED_SPICE_RC_BODY::setup_initial_waveforms_on_children(TIS_RE_DELAY_TREE_NODE* node,
                                                                     TIS_RE_DELAY_TREE_TRANSIENT_NODE** children,
                                                                     NLSPC_WAVE_POINT_LIST* free_list)
{
    // The parent's type goes into the edge-rate lookup for each child.
    const CDB_RE_TYPE type = node->get_re_type();
    int i = 0;
    for (TIS_RE_DELAY_TREE_NODE* child = node->get_first_child(); child != nullptr;
         child = child->get_next_sibling(), ++i)
    {
        TIS_RE_DELAY_TREE_TRANSIENT_NODE* slot = children[i];
        // Destinations get no starting waveform, but their delays are cleared below like those of
        // the other children.
        if (!child->is_dest())
        {
            for (const TIS_TRANSITION_ENUM transition : {TIS_TRANSITION_FALLING, TIS_TRANSITION_RISING})
            {
                NLSPC_WAVE_POINT_LIST* list =
                    transition == TIS_TRANSITION_FALLING ? slot->get_fall_waveform() : slot->get_rise_waveform();
                const int rate = m_info_manager->get_fanout_independent_edge_rate(child->get_gid(), transition, type);
                make_waveform(child, list, free_list, transition, type, rate, -1);
            }
        }
        // The later stages add to these sums, so they have to start from zero. The minimum delays
        // are not touched here.
        slot->m_max_rise_delay = 0.0f;
        slot->m_max_fall_delay = 0.0f;
    }
}

// Puts both starting waveforms back on the node's own slot, using edge rates that do not depend on
// fan-out. Delays already summed in the slot stay.
void TIS_ADVANCED_SPICE_RC_BODY::reset_waveforms(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_TRANSIENT_NODE* own,
                                                 NLSPC_WAVE_POINT_LIST* free_list, CDB_RE_TYPE type)
{
    const int fall_rate = m_info_manager->get_fanout_independent_edge_rate(node->get_gid(), TIS_TRANSITION_FALLING, type);
    make_waveform(node, own->get_fall_waveform(), free_list, TIS_TRANSITION_FALLING, type, fall_rate, -1);
    const int rise_rate = m_info_manager->get_fanout_independent_edge_rate(node->get_gid(), TIS_TRANSITION_RISING, type);
    make_waveform(node, own->get_rise_waveform(), free_list, TIS_TRANSITION_RISING, type, rise_rate, -1);
}

void TIS_ADVANCED_SPICE_RC_BODY::set_pwl_waveform(TIS_RE_DELAY_TREE_NODE* node, NLSPC_WAVE_POINT_LIST* list,
                                                  NLSPC_WAVE_POINT_LIST* free_list, TIS_TRANSITION_ENUM transition,
                                                  CDB_RE_TYPE type, int fanout_index)
{
    std::vector<std::pair<int, int>> points;
    points.reserve(NUM_PWL_POINTS);
    for (int i = 0; i < NUM_PWL_POINTS; ++i)
    {
        // Presetting the illegal value exposes a point the info manager does not fill in: it is
        // still illegal after the call and raises the error below.
        int time = DTM_ILLEGAL_DELAY;
        int value = DTM_ILLEGAL_DELAY;
        m_info_manager->get_waveform_point(i, node->get_gid(), fanout_index, transition, type, time, value);
        if (time == DTM_ILLEGAL_DELAY)
            TIS_INTERNAL_ERROR("time != CDB_ILLEGAL_TSM_DELAY");
        if (value == DTM_ILLEGAL_DELAY)
            TIS_INTERNAL_ERROR("vcc_percentage != CDB_ILLEGAL_TSM_DELAY");
        points.emplace_back(time, value);
    }
    m_info_manager->setup_initial_waveform_pwl(list, free_list, points);
    // The list is built from the points alone, so the edge direction has to be recorded on it
    // separately.
    if (transition == TIS_TRANSITION_FALLING)
        list->set_edge_code(NLSPC_EDGE_FALLING);
    else if (transition == TIS_TRANSITION_RISING)
        list->set_edge_code(NLSPC_EDGE_RISING);
    else
        TIS_INTERNAL_ERROR("Invalid transition");
}

// The fan-out count has two uses: it selects the edge rate, or in the point-by-point case it is
// passed as the fan-out index, where the other callers pass -1.
void TIS_ADVANCED_SPICE_RC_BODY::set_fanout_dependent_waveform(TIS_RE_DELAY_TREE_NODE* node, int count,
                                                               NLSPC_WAVE_POINT_LIST* list,
                                                               NLSPC_WAVE_POINT_LIST* free_list,
                                                               TIS_TRANSITION_ENUM transition, CDB_RE_TYPE type)
{
    if (m_info_manager->get_use_pwl_waveform_modeling() && is_pwl_re_type(node->get_re_type()))
    {
        set_pwl_waveform(node, list, free_list, transition, type, count);
        return;
    }
    const int rate = m_info_manager->get_fanout_dependent_edge_rate(node->get_gid(), count, transition, type);
    if (rate == DTM_ILLEGAL_DELAY)
        TIS_INTERNAL_ERROR("Invalid edge rate");
    m_info_manager->setup_initial_waveform(list, free_list, transition, type, rate);
}

// --- Circuits ---------------------------------------------------------------------------------

void TIS_ADVANCED_SPICE_RC_BODY::add_basic_info_and_loads_to_nlspc_circuit(TIS_RE_DELAY_TREE_NODE* node,
                                                                           TIS_ADVANCED_LOADING_INFO* info,
                                                                           NLSPC_CIRCUIT* circuit)
{
    // A null circuit means the engine's own one. Only the local pointer is changed, so the other
    // methods obtain the circuit in use through circuit_in_use.
    NLSPC_ENGINE* engine = get_engine();
    if (circuit == nullptr)
        circuit = engine->get_my_circuit();
    else
        circuit->set_engine(engine);
    // Clears the previous stage first; measuring points therefore have to be added after this
    // method, not before.
    circuit->reset_circuit();
    // The low-power flag of the driver comes from the node and not from the loading info, so a
    // caller must set the node's power state before this call.
    circuit->set_driver_type(static_cast<int>(info->get_driver_type()), node->get_power_state() == ADVANCED_SPICE_RC_BODY_SIMULATION_LOW_POWER);
    circuit->m_driver_position = static_cast<double>(info->get_driver_position());
    circuit->m_driver_gid = info->get_gid();
    circuit->m_vthresh = m_info_manager->get_vthresh_at_load();
    circuit->m_wire_resistance = info->get_wire_R();
    circuit->m_wire_length = static_cast<double>(info->get_length());
    // Loading info holds the capacitance without its scale: 0.2 becomes 2e-16 here. The explicit
    // load capacitances were already scaled when the loads were created.
    circuit->m_wire_capacitance = info->get_wire_C() * 1e-15;
    circuit->set_num_loads(info->get_num_valid_loads());
    for (int i = 0; i < info->get_load_vector_size(); ++i)
    {
        const TIS_LOAD* load = info->get_load(i);
        if (!load->m_is_valid)
            continue;
        // Each load goes in under its own m_load_index, not the loop counter, because the
        // measuring points refer to loads by that index.
        circuit->set_iload_info(load->m_load_index, static_cast<int>(load->m_switch_type),
                                static_cast<int>(load->m_switch_mode), static_cast<double>(load->m_position),
                                load->m_count, load->m_power_mode == ADVANCED_SPICE_RC_BODY_SIMULATION_LOW_POWER, load->m_capacitance);
    }
}

// Attaches one point per child, or a single one if the node has no children. The transition
// selects which waveform list of each child receives the output, and the caller pairs it with the
// input waveform of the same name.
void TIS_ADVANCED_SPICE_RC_BODY::add_measuring_points_to_nlspc_circuit(TIS_RE_DELAY_TREE_NODE* node,
                                                                       TIS_RE_DELAY_TREE_TRANSIENT_NODE** children,
                                                                       TIS_TRANSITION_ENUM transition,
                                                                       NLSPC_CIRCUIT* circuit,
                                                                       TIS_ADVANCED_LOADING_INFO* info)
{
    circuit = circuit_in_use(circuit);
    const double threshold = m_info_manager->get_vthresh_at_load();
    if (!node->has_children())
    {
        // A node without children is measured at load index -1, and no output waveform is kept.
        circuit->set_imeasure_info(0, -1, threshold, nullptr);
        return;
    }
    if (children == nullptr)
        TIS_INTERNAL_ERROR("child_node_array != 0");
    const int num_children = node->get_num_children();
    circuit->set_num_measuring_points(num_children);
    for (int i = 0; i < num_children; ++i)
    {
        TIS_RE_DELAY_TREE_TRANSIENT_NODE* slot = children[i];
        // A child that was not matched to a load is measured at index -1 with the general
        // threshold instead of the load's own switch value.
        const int load_index = slot->has_load_index() ? slot->get_load_index() : -1;
        double point_threshold = threshold;
        if (load_index != -1)
        {
            TIS_ASSERT(load_index < info->get_load_vector_size());
            const TIS_LOAD* load = info->get_load(load_index);
            point_threshold = load->m_switch_value;
            // The index is used both as vector position and as circuit load number, so a mismatch
            // would measure at the wrong load.
            if (load_index != load->m_load_index)
                TIS_INTERNAL_ERROR("load_idx == load_ptr->get_load_idx()");
        }
        NLSPC_WAVE_POINT_LIST* output = nullptr;
        if (transition == TIS_TRANSITION_RISING)
            output = slot->get_rise_waveform();
        else if (transition == TIS_TRANSITION_FALLING)
            output = slot->get_fall_waveform();
        else
            TIS_INTERNAL_ERROR("transition must be either TIS_TRANSITION_RISING or TIS_TRANSITION_FALLING");
        circuit->set_imeasure_info(i, load_index, point_threshold, output);
        // simulate_nlspc_circuit_and_record_delays uses this number to fetch the child's result.
        slot->set_measurement_index(i);
    }
}

// The circuit keeps a pointer to the input rather than owning it here, so the list must stay alive
// through the run. Input and supply are set before the check because they belong to a complete
// circuit.
void TIS_ADVANCED_SPICE_RC_BODY::run_simulation(NLSPC_CIRCUIT* circuit, NLSPC_WAVE_POINT_LIST* input,
                                                NLSPC_WAVE_POINT_LIST* free_list)
{
    circuit->m_input_wave = input;
    circuit->m_vdd = m_info_manager->get_route_vcc();
    if (!circuit->is_circuit_fully_initialised())
        TIS_INTERNAL_ERROR("Circuit is not fully initialized - cannot run simulation");
    get_engine()->simulate(SETTLE_TIME_CONSTANTS, NUM_STEPS, MIN_STEP_PS, free_list, circuit, false);
}

// Runs the circuit once and books the result. The transition says which delay is booked, rise or
// fall; the input waveform is chosen by the caller. Returns the largest delay over the children,
// or that of the node itself if it has none.
double TIS_ADVANCED_SPICE_RC_BODY::simulate_nlspc_circuit_and_record_delays(
    TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_TRANSIENT_NODE* own, TIS_RE_DELAY_TREE_TRANSIENT_NODE** children,
    TIS_TRANSITION_ENUM transition, NLSPC_CIRCUIT* circuit, NLSPC_WAVE_POINT_LIST* input,
    NLSPC_WAVE_POINT_LIST* free_list, TIS_ADVANCED_LOADING_INFO* info, double& result_value, bool with_min)
{
    circuit = circuit_in_use(circuit);
    run_simulation(circuit, input, free_list);

    const bool rising = transition == TIS_TRANSITION_RISING;
    if (TIS_RC_STAGE_OBSERVER* observer = tis_rc_stage_observer())
    {
        // One list per measuring point, holding the gids of the children whose delay is read
        // there.
        std::vector<std::vector<unsigned>> elements(static_cast<std::size_t>(circuit->get_num_measuring_points()));
        if (node->has_children())
        {
            int i = 0;
            for (TIS_RE_DELAY_TREE_NODE* child = node->get_first_child(); child != nullptr;
                 child = child->get_next_sibling(), ++i)
            {
                // A negative measurement index turns into a very large number in this cast, so the
                // size check below drops it.
                const std::size_t point = static_cast<std::size_t>(children[i]->get_measurement_index());
                if (point < elements.size())
                    elements[point].push_back(child->get_gid());
            }
        }
        else if (!elements.empty())
            elements[0].push_back(node->get_gid());
        observe_stage(observer, circuit, input, rising, elements);
    }
    // The slot accumulates while the load keeps this stage alone: with 30 already in the slot and
    // a measured 12, the slot holds 42 and the load 12.
    auto record = [&](TIS_RE_DELAY_TREE_TRANSIENT_NODE* slot, int point, TIS_LOAD* load) {
        double t = 0.0;
        circuit->get_imeasure_ottime_and_wave_list(point, &t, nullptr, true);
        if (rising)
            slot->m_max_rise_delay += static_cast<float>(t);
        else
            slot->m_max_fall_delay += static_cast<float>(t);
        if (load != nullptr)
            (rising ? load->m_on_delay_1 : load->m_on_delay_2) = t;
        // The same run yields both values; the last argument of the getter selects the maximum
        // when true and the minimum when false.
        if (with_min)
        {
            double t_min = 0.0;
            circuit->get_imeasure_ottime_and_wave_list(point, &t_min, nullptr, false);
            min_add(rising ? slot->m_min_rise_delay : slot->m_min_fall_delay, static_cast<float>(t_min));
            slot->m_is_simulated_min = true;
        }
        return t;
    };

    double largest = 0.0;
    if (node->has_children())
    {
        const int num_children = node->get_num_children();
        for (int i = 0; i < num_children; ++i)
        {
            TIS_RE_DELAY_TREE_TRANSIENT_NODE* slot = children[i];
            TIS_LOAD* load = slot->has_load_index() ? info->get_load(slot->get_load_index()) : nullptr;
            const double t = record(slot, slot->get_measurement_index(), load);
            // The first child sets the starting value, so the result is a measured delay even if
            // all of them are negative.
            if (i == 0 || t > largest)
                largest = t;
        }
    }
    else
        largest = record(own, 0, nullptr);
    // Has to be read before the next run, which replaces it in the circuit.
    result_value = circuit->m_result_value;
    return largest;
}

// Fills the circuit once and runs it for both input edges. info must already hold prepared loads,
// and the children must have been mapped to them, since the measuring points use the load indexes
// in the slots.
void TIS_ADVANCED_SPICE_RC_BODY::set_nlspc_delay(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_TRANSIENT_NODE* own,
                                                 NLSPC_CIRCUIT* circuit, TIS_RE_DELAY_TREE_TRANSIENT_NODE** children,
                                                 NLSPC_WAVE_POINT_LIST* free_list, TIS_ADVANCED_LOADING_INFO* info,
                                                 bool with_min)
{
    if (info == nullptr)
        TIS_INTERNAL_ERROR("loading_info != 0");
    add_basic_info_and_loads_to_nlspc_circuit(node, info, circuit);
    // The fall waveform drives the first run and its output goes to the children's fall waveforms,
    // although the delay is booked as rise. The second run mirrors this, and keeping the pairs
    // together is what lets the next stage continue with the matching input.
    add_measuring_points_to_nlspc_circuit(node, children, TIS_TRANSITION_FALLING, circuit, info);
    double rv1 = 0.0;
    const double d1 = simulate_nlspc_circuit_and_record_delays(node, own, children, TIS_TRANSITION_RISING, circuit,
                                                               own->get_fall_waveform(), free_list, info, rv1,
                                                               with_min);
    // The points are attached again because the output lists change; driver, wire and loads stay
    // as they are.
    add_measuring_points_to_nlspc_circuit(node, children, TIS_TRANSITION_RISING, circuit, info);
    double rv2 = 0.0;
    const double d2 = simulate_nlspc_circuit_and_record_delays(node, own, children, TIS_TRANSITION_FALLING, circuit,
                                                               own->get_rise_waveform(), free_list, info, rv2,
                                                               with_min);
    // The mean of both runs: result values of 2 and 4 give 3.
    own->m_power_value = static_cast<float>((rv1 + rv2) * 0.5);
    dump_loading(info, d2, d1);
}

// Runs one link of a switch chain and prepares the next, replacing the input by the output. time
// returns the maximum delay of this link, while sum and min_sum grow from link to link.
void TIS_ADVANCED_SPICE_RC_BODY::setup_and_run_nlspc_simulation(NLSPC_CIRCUIT* circuit, NLSPC_ENGINE*, int load_index,
                                                                NLSPC_WAVE_POINT_LIST* input,
                                                                NLSPC_WAVE_POINT_LIST* output,
                                                                NLSPC_WAVE_POINT_LIST* free_list, double& time,
                                                                double& sum, double& min_sum, bool with_min)
{
    circuit = circuit_in_use(circuit);
    // The output list is reused for each link, so the points of the last one go back to the free
    // list first.
    output->free_list(free_list);
    circuit->set_imeasure_info(0, load_index, m_info_manager->get_vthresh_at_load(), output);
    run_simulation(circuit, input, free_list);
    if (with_min)
    {
        // The minimum is read first because both readings go through time, which has to end up
        // holding the maximum.
        circuit->get_imeasure_ottime_and_wave_list(0, &time, nullptr, false);
        min_sum += time;
    }
    circuit->get_imeasure_ottime_and_wave_list(0, &time, nullptr, true);
    sum += time;
    // The output is copied rather than moved, so after the last link the caller still has the
    // final waveform in it.
    input->copy(output, free_list);
}

// Describes a stage without a wire: a driver directly on a single switched-on load, or on nothing
// if the load switch is none. The info must be reset beforehand because a load is added, not
// replaced.
void TIS_ADVANCED_SPICE_RC_BODY::load_simple_loading_info_for_switch(TIS_ADVANCED_LOADING_INFO* info,
                                                                     TIS_RE_DELAY_TREE_NODE* node,
                                                                     DEV_ROUTING_SWITCH_ENUM driver,
                                                                     DEV_ROUTING_SWITCH_ENUM load)
{
    info->set_driver_type(driver);
    info->set_gid(node->get_gid());
    info->set_driver_power_mode(node->get_power_state());
    info->set_wire_C(0.0);
    info->set_wire_R(0.0);
    info->set_length(0);
    info->set_driver_position(0);
    // The capacitance of -1.0 leaves the value to be taken from the switch type.
    if (load != ADVANCED_SPICE_RC_BODY_SIMULATION_DEV_ROUTING_SWITCH_NONE)
        info->create_and_insert_load(false, 0, 0, 0, load, TIS_SWITCH_ON, m_info_manager->get_vthresh_at_load(), -1, -1,
                                     -1, -1, false, nullptr, 0, DTM_NODE_NONE, -1.0);
    info->sort_loading();
}

// Simulates the switches inside a driver one after another before the wire is handled. Returns
// false if there is no list for this type, in which case the output pointers are not assigned and
// no delay is added. Otherwise the caller receives two newly allocated waveform lists and has to
// release them.
bool TIS_ADVANCED_SPICE_RC_BODY::simulate_list_of_switches_as_load(
    TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_TRANSIENT_NODE* own, TIS_RE_DELAY_TREE_TRANSIENT_NODE** children,
    TIS_RE_DELAY_TREE_NODE* parent, NLSPC_CIRCUIT* circuit, NLSPC_WAVE_POINT_LIST** new_fall,
    NLSPC_WAVE_POINT_LIST** new_rise, NLSPC_WAVE_POINT_LIST* free_list, TIS_ADVANCED_LOADING_INFO* info,
    bool with_min)
{
    const CDB_RE_TYPE parent_type = parent != nullptr ? parent->get_re_type() : static_cast<CDB_RE_TYPE>(2689);
    // The info manager hands over a vector that has to be deleted, which the unique_ptr does on
    // each return path.
    std::unique_ptr<std::vector<DEV_ROUTING_SWITCH_ENUM>> switches(
        m_info_manager->get_switch_type_vector_for_re_type(node->get_re_type(), parent_type));
    if (switches == nullptr || switches->empty())
        return false;

    *new_fall = new NLSPC_WAVE_POINT_LIST();
    *new_rise = new NLSPC_WAVE_POINT_LIST();
    // Working copies are needed because each link overwrites its input; the waveforms in the
    // node's own slot must remain as they were.
    NLSPC_WAVE_POINT_LIST a;
    NLSPC_WAVE_POINT_LIST b;
    a.copy(own->get_fall_waveform(), free_list);
    b.copy(own->get_rise_waveform(), free_list);

    double rise_sum = 0.0;
    double fall_sum = 0.0;
    double min_rise_sum = 0.0;
    double min_fall_sum = 0.0;
    // For a list A, B, C the links are A driving B and B driving C, and C is left as the driver of
    // the real wire. For A, B, none the links are A driving B and B with no load, and the driver
    // in info is not changed. If the first entry is none, no link is run and the delays added are
    // zero.
    DEV_ROUTING_SWITCH_ENUM driver = (*switches)[0];
    if (driver != ADVANCED_SPICE_RC_BODY_SIMULATION_DEV_ROUTING_SWITCH_NONE)
    {
        NLSPC_ENGINE* engine = get_engine();
        TIS_RC_STAGE_OBSERVER* const observer = tis_rc_stage_observer();
        // Every stage of the chain books its delay to every child.
        std::vector<std::vector<unsigned>> all_children;
        if (observer != nullptr)
        {
            all_children.emplace_back();
            for (TIS_RE_DELAY_TREE_NODE* child = node->get_first_child(); child != nullptr;
                 child = child->get_next_sibling())
                all_children.back().push_back(child->get_gid());
        }
        TIS_ADVANCED_LOADING_INFO temp;
        bool ended = false;
        for (std::size_t next = 1; next < switches->size() && !ended; ++next)
        {
            const DEV_ROUTING_SWITCH_ENUM load = (*switches)[next];
            // The info is reused for each link, so the load of the previous one has to be removed.
            temp.reset_loading_info();
            load_simple_loading_info_for_switch(&temp, node, driver, load);
            temp.prepare_for_nlspc_circuit_conversion();
            add_basic_info_and_loads_to_nlspc_circuit(node, &temp, circuit);
            // The temporary info holds at most one load, so its index is 0; -1 measures the stage
            // without a load.
            const int load_index = load != ADVANCED_SPICE_RC_BODY_SIMULATION_DEV_ROUTING_SWITCH_NONE ? 0 : -1;
            double t1 = 0.0;
            double t2 = 0.0;
            // A run leaves its output as the next run's input: an observer sees the input first.
            NLSPC_WAVE_POINT_LIST input;
            if (observer != nullptr)
                input.copy(&a, free_list);
            // As in set_nlspc_delay, the fall waveform contributes to the rise delay and the rise
            // waveform to the fall delay.
            setup_and_run_nlspc_simulation(circuit, engine, load_index, &a, *new_fall, free_list, t1, rise_sum,
                                           min_rise_sum, with_min);
            if (observer != nullptr)
            {
                observe_stage(observer, circuit_in_use(circuit), &input, true, all_children);
                input.copy(&b, free_list);
            }
            // The circuit is not filled again for the second edge; only the measuring point and
            // the input are replaced.
            setup_and_run_nlspc_simulation(circuit, engine, load_index, &b, *new_rise, free_list, t2, fall_sum,
                                           min_fall_sum, with_min);
            if (observer != nullptr)
            {
                observe_stage(observer, circuit_in_use(circuit), &input, false, all_children);
                input.free_list(free_list);
            }
            if (load != ADVANCED_SPICE_RC_BODY_SIMULATION_DEV_ROUTING_SWITCH_NONE)
            {
                temp.get_load(0)->m_on_delay_1 = t1;
                temp.get_load(0)->m_on_delay_2 = t2;
            }
            dump_loading(&temp, t1, t2);
            if (load == ADVANCED_SPICE_RC_BODY_SIMULATION_DEV_ROUTING_SWITCH_NONE)
                ended = true;
            else
                driver = load;
        }
        // The last switch now drives the wire. If the chain ended with none, there is no such
        // switch and info keeps its driver type.
        if (!ended)
            info->set_driver_type(driver);
    }
    // Returns the points to the shared free list before the local lists go out of scope.
    a.free_list(free_list);
    b.free_list(free_list);

    const int num_children = node->get_num_children();
    // The children all lie behind the same chain, so each receives the full sums: links of 5 and 7
    // add 12 to every child.
    for (int i = 0; i < num_children; ++i)
    {
        TIS_RE_DELAY_TREE_TRANSIENT_NODE* slot = children[i];
        slot->m_max_rise_delay += static_cast<float>(rise_sum);
        slot->m_max_fall_delay += static_cast<float>(fall_sum);
        if (with_min)
        {
            min_add(slot->m_min_rise_delay, static_cast<float>(min_rise_sum));
            min_add(slot->m_min_fall_delay, static_cast<float>(min_fall_sum));
            slot->m_is_simulated_min = true;
        }
    }
    return true;
}

// Adds the delay of the last step, from a load of the node to a destination. It expects the
// children's slots to hold the waveforms and load indexes from the node's own stage, since these
// supply the input and the driver of this one.
void TIS_ADVANCED_SPICE_RC_BODY::add_leim_delay(TIS_RE_DELAY_TREE_NODE* node, NLSPC_CIRCUIT* circuit,
                                                TIS_RE_DELAY_TREE_TRANSIENT_NODE** children,
                                                NLSPC_WAVE_POINT_LIST* free_list, TIS_ADVANCED_LOADING_INFO* info,
                                                bool with_min)
{
    TIS_ASSERT(node != 0);
    if (info == nullptr)
        TIS_INTERNAL_ERROR("loading_info != 0");
    NLSPC_CIRCUIT* in_use = circuit_in_use(circuit);
    TIS_ADVANCED_LOADING_INFO temp;
    int i = 0;
    for (TIS_RE_DELAY_TREE_NODE* child = node->get_first_child(); child != nullptr;
         child = child->get_next_sibling(), ++i)
    {
        TIS_RE_DELAY_TREE_TRANSIENT_NODE* slot = children[i];
        TIS_RE_DELAY_TREE_NODE* destination = child;
        TIS_FPGA_RE_DELAY_TREE_NODE* fpga = child->cast_to_fpga_re_delay_tree_node();
        if (fpga != nullptr && fpga->is_leim())
        {
            TIS_RE_DELAY_TREE_NODE* below = child->get_first_child();
            // Follows first children only, down to a destination. If the walk ends without one,
            // destination is still the child, and the test further down skips it.
            while (below != nullptr && !below->is_dest())
                below = below->get_first_child();
            if (below != nullptr)
            {
                if (below->get_next_sibling() != nullptr)
                    tis_debug_printf("BAD BAD BAD!!!  There is more than 1 children for LEIM which is bad!!!");
                destination = below;
            }
        }
        if (!destination->is_dest())
            continue;

        // The child's slot is passed even when the destination lies deeper, so that results and
        // driver index stay with the direct child of the node.
        build_loading_info(destination, node, slot, &temp);
        if (slot->has_load_index())
        {
            const int index = slot->get_load_index();
            const TIS_LOAD* load = index < info->get_load_vector_size() ? info->get_load(index) : nullptr;
            if (load == nullptr)
                TIS_INTERNAL_ERROR("load_ptr != 0");
            // The switch the node's signal enters is what drives this stage, so type and power
            // mode of the matched load replace those that build_loading_info chose.
            temp.set_driver_type(load->m_switch_type);
            temp.set_driver_power_mode(load->m_power_mode);
        }
        // The driver may have changed since build_loading_info prepared the info, so it is
        // prepared again.
        temp.prepare_for_nlspc_circuit_conversion();
        if (temp.get_driver_type() == ADVANCED_SPICE_RC_BODY_SIMULATION_DEV_ROUTING_SWITCH_NONE)
            TIS_INTERNAL_ERROR("child_loading_info.get_driver_type() != DEV_ROUTING_SWITCH_NONE");
        // Must come before the circuit is filled, which reads the power state from the destination
        // node.
        destination->set_power_state(m_info_manager->get_vbb_speed_of_implicit_leim(destination, node->get_gid()));
        add_basic_info_and_loads_to_nlspc_circuit(destination, &temp, circuit);
        // No slots are passed, so the destination must have no children. Its single point has no
        // output list, which is why one set-up serves both runs and the transition makes no
        // difference.
        add_measuring_points_to_nlspc_circuit(destination, nullptr, TIS_TRANSITION_RISING, circuit, &temp);

        TIS_RC_STAGE_OBSERVER* const observer = tis_rc_stage_observer();
        // The stage's one point books to the child; made only for an observer (no allocation else).
        std::vector<std::vector<unsigned>> booked_to;
        if (observer != nullptr)
            booked_to.assign(1, std::vector<unsigned>(1, child->get_gid()));
        double t1 = 0.0, t1_min = 0.0, t2 = 0.0, t2_min = 0.0;
        run_simulation(in_use, slot->get_fall_waveform(), free_list);
        in_use->get_imeasure_ottime_and_wave_list(0, &t1, nullptr, true);
        in_use->get_imeasure_ottime_and_wave_list(0, &t1_min, nullptr, false);
        // Taken now because the second run overwrites the result in the same circuit.
        const double rv1 = in_use->m_result_value;
        if (observer != nullptr)
            observe_stage(observer, in_use, slot->get_fall_waveform(), true, booked_to);
        run_simulation(in_use, slot->get_rise_waveform(), free_list);
        in_use->get_imeasure_ottime_and_wave_list(0, &t2, nullptr, true);
        in_use->get_imeasure_ottime_and_wave_list(0, &t2_min, nullptr, false);
        const double rv2 = in_use->m_result_value;
        if (observer != nullptr)
            observe_stage(observer, in_use, slot->get_rise_waveform(), false, booked_to);
        // Assigned and not added, unlike the delays: the slot keeps the mean of this stage alone.
        slot->m_power_value = static_cast<float>((rv1 + rv2) * 0.5);

        float rise = static_cast<float>(t1);
        float fall = static_cast<float>(t2);
        // Adjusts only the maximum delays, through the two references; t1 and t2 keep the
        // simulated values for the comparison below, and the minimums are booked unadjusted.
        m_info_manager->modify_delay_based_on_vbb_settings(destination, node, rise, fall);
        slot->m_max_rise_delay += rise;
        slot->m_max_fall_delay += fall;
        // If 10 was simulated and the adjustment made it 12, the slot's delay grows by 12 and its
        // table part by 2, so the simulated 10 can be recovered.
        if (observer != nullptr)
        {
            // What the back-bias setting changed is no simulated delay.
            slot->m_table_rise_delay += rise - static_cast<float>(t1);
            slot->m_table_fall_delay += fall - static_cast<float>(t2);
        }
        if (with_min)
        {
            min_add(slot->m_min_rise_delay, static_cast<float>(t1_min));
            min_add(slot->m_min_fall_delay, static_cast<float>(t2_min));
            slot->m_is_simulated_min = true;
        }
        dump_loading(&temp, rise, fall);
    }
}
