// The circuit simulator: transient simulation of one routing driver, its wire and its loads.
//
// A circuit (NLSPC_CIRCUIT) is a driver switch that drives an input waveform through its
// drive resistance onto a wire, loads that sit at positions along the wire, and measuring
// points at loads or at the driver's own output.  NLSPC_ENGINE::simulate cuts the wire into
// segments of at most 20 um, gives every load the input capacitance of its switch in its mode
// (OFF, ON, PARA) times its multiplicity (or the capacitance the caller gives), and
// integrates the RC tree in time with an implicit second-order method whose work per step
// grows linearly with the number of nodes and whose steps follow its local error (a circuit of
// two nodes is solved exactly over each step, on which the input is a straight line; its steps
// follow only the output's resolution).  Both runs below step together.  Each run gives, per
// measuring point, the time the
// point's voltage crosses its threshold less the time the input crossed it, and the point's
// output waveform.  Two runs are made: the maximum run with nominal values and the minimum
// run with every R and C scaled by the engine's minimum-run factor; both runs scale every R and
// C by the timing model's corner factor (nlspc_set_corner_factor).
//
// Units: seconds, volts, ohms, farads; positions and lengths in micrometres.  Wire resistance
// and capacitance are per micrometre (ohm/um, F/um).
//
// Waveforms (NLSPC_WAVE_POINT_LIST) are singly linked lists of points
// (NLSPC_WAVE_POINT_WRAPPER).  Points are recycled: a list used as a free list hands out
// points with new_wrapper() and takes them back with free_list().  A list owns its points and
// deletes them when it is destroyed.
//
// Threads: one engine per timing model (get_nlspc_engine).  A circuit, a waveform list and a
// free list belong to one thread at a time.  Between allow_concurrent_simulations() and
// disallow_concurrent_simulations() several threads may call simulate() on the same engine,
// each with its own circuit and free list; a thread that registered itself
// (add_simulator_for_this_thread) simulates on its own scratch state, any other thread on
// the engine's shared scratch state, one at a time.  Loading an engine, writing its cache and
// deleting it (delete_nlspc_engine with its model) belong to one thread while nothing else
// uses that engine; the engines of different models share nothing, so each may be used,
// loaded and deleted on a thread of its own at the same time.  Getting an engine may be
// called on any thread.
#pragma once

#include "dat_timing_models.h"

#include <string>
#include <vector>

#define SPENNARD_EXPORT __attribute__((visibility("default")))

class NLSPC_ENGINE;
class NLSPC_SIMULATOR;

// Edge codes of a waveform.
enum NLSPC_EDGE_CODE : int
{
    NLSPC_EDGE_NONE = 0,
    NLSPC_EDGE_FALLING = 24,
    NLSPC_EDGE_RISING = 32
};

// Switch modes of a load (as the timing service numbers them).
enum NLSPC_SWITCH_MODE : int
{
    NLSPC_SWITCH_MODE_OFF = 1,
    NLSPC_SWITCH_MODE_ON = 2,
    NLSPC_SWITCH_MODE_PARA = 3
};

// One point of a waveform: time in seconds, voltage in volts.
class SPENNARD_EXPORT NLSPC_WAVE_POINT_WRAPPER
{
public:
    NLSPC_WAVE_POINT_WRAPPER() = default;

    double get_time() const { return m_time; }
    double get_voltage() const { return m_voltage; }
    void set_time(double time) { m_time = time; }
    void set_voltage(double voltage) { m_voltage = voltage; }
    void set(double time, double voltage)
    {
        m_time = time;
        m_voltage = voltage;
    }
    // The next point of the list that holds this point, or null.
    const NLSPC_WAVE_POINT_WRAPPER* get_next() const { return m_next; }

private:
    friend class NLSPC_WAVE_POINT_LIST;
    double m_time = 0.0;
    double m_voltage = 0.0;
    NLSPC_WAVE_POINT_WRAPPER* m_next = nullptr;
};

// A piecewise-linear waveform: points in time order (the caller appends them in order).
class SPENNARD_EXPORT NLSPC_WAVE_POINT_LIST
{
public:
    NLSPC_WAVE_POINT_LIST() = default;
    ~NLSPC_WAVE_POINT_LIST();
    NLSPC_WAVE_POINT_LIST(const NLSPC_WAVE_POINT_LIST&) = delete;
    NLSPC_WAVE_POINT_LIST& operator=(const NLSPC_WAVE_POINT_LIST&) = delete;

    // A point taken from this list used as a free list (its first point), or a new point when
    // the list is empty.  The caller owns it until it appends it to a list.
    NLSPC_WAVE_POINT_WRAPPER* new_wrapper();
    // Appends a point that no list holds.
    void push_back_wrapper(NLSPC_WAVE_POINT_WRAPPER* point);
    // Moves every point of this list to the free list `free`; this list becomes empty.
    void free_list(NLSPC_WAVE_POINT_LIST* free);
    // Replaces this list's points by copies of `source`'s points (taken from `free`; the old
    // points go back to `free`), and takes over its edge code.  Copying a list onto itself
    // changes nothing.
    void copy(const NLSPC_WAVE_POINT_LIST* source, NLSPC_WAVE_POINT_LIST* free);

    const NLSPC_WAVE_POINT_WRAPPER* get_first() const { return m_head; }
    const NLSPC_WAVE_POINT_WRAPPER* get_last() const { return m_tail; }
    int get_num_points() const { return m_count; }
    bool is_empty() const { return m_count == 0; }

    int get_edge_code() const { return m_edge_code; }
    void set_edge_code(int code) { m_edge_code = code; }

    // The time, in seconds, that the waveform takes from 10 % to 90 % of its swing (from its
    // first to its last voltage), both crossings found by linear interpolation; 0 for a
    // waveform with fewer than two points, no swing, or a missing crossing.
    double get_slope_in_s_10_to_90() const;
    // The 10-90 % time over 0.8: the time of the whole swing at the waveform's 10-90 % rate.
    double get_slope_in_s() const;

private:
    NLSPC_WAVE_POINT_WRAPPER* m_head = nullptr;
    NLSPC_WAVE_POINT_WRAPPER* m_tail = nullptr;
    int m_count = 0;
    int m_edge_code = NLSPC_EDGE_NONE;
};

// One simulation set-up and its results.  The caller fills it in this order for every run:
// reset_circuit(); set_driver_type(); the public values of the driver and the wire;
// set_num_loads() and set_iload_info() per load; set_num_measuring_points() (optional) and
// set_imeasure_info() per point; the input waveform and the supply voltage.  Then
// is_circuit_fully_initialised() tells whether NLSPC_ENGINE::simulate can run it.
//
// An index out of range or a switch mode other than 1, 2, 3 is a caller's fault and an
// internal error ("NLSPC").
class SPENNARD_EXPORT NLSPC_CIRCUIT
{
public:
    // Upper bounds of a circuit.
    static constexpr int MAX_LOADS = 4096;
    static constexpr int MAX_MEASURING_POINTS = 4096;

    NLSPC_CIRCUIT();
    ~NLSPC_CIRCUIT();
    NLSPC_CIRCUIT(const NLSPC_CIRCUIT&) = delete;
    NLSPC_CIRCUIT& operator=(const NLSPC_CIRCUIT&) = delete;

    // Forgets driver, loads, measuring points, values and results (the engine stays).
    void reset_circuit();
    void set_driver_type(int switch_type, bool power_flag);
    int get_driver_type() const { return m_driver_type; }
    bool get_driver_power_flag() const { return m_driver_power; }

    void set_num_loads(int count);
    int get_num_loads() const { return static_cast<int>(m_loads.size()); }
    // Load `index`: its switch type and mode (NLSPC_SWITCH_MODE), its position on the wire, its
    // multiplicity, its power flag and, when not negative, its capacitance in farads (which
    // then replaces that of the switch).  Loads not set are absent.
    void set_iload_info(int index, int switch_type, int mode, double position, int multiplicity, bool power_flag,
                        double capacitance);

    void set_num_measuring_points(int count);
    int get_num_measuring_points() const { return static_cast<int>(m_points.size()); }
    // Measuring point `index` (the count grows to take it): at load `load_index`, or at the
    // driver's own output for -1; its threshold in volts; the list that receives its output
    // waveform (may be null).
    void set_imeasure_info(int index, int load_index, double threshold, NLSPC_WAVE_POINT_LIST* output);

    // True when the circuit can be simulated: a driver, an input waveform with at least one
    // point in time order, a positive supply voltage, finite non-negative wire values, at
    // least one measuring point and every measuring point set on the driver or on a load set.
    bool is_circuit_fully_initialised() const;

    // After NLSPC_ENGINE::simulate: the delay in seconds at point `index` of the maximum run
    // (max true) or the minimum run; `wave`, when not null, receives the point's output list.
    // The point's output list is filled with that run's waveform (points from the free list
    // that simulate was given).  False, with time 0, when the point never crossed its
    // threshold or no simulation ran since the last reset.
    bool get_imeasure_ottime_and_wave_list(int index, double* time, NLSPC_WAVE_POINT_LIST** wave, bool max);

    // The engine whose simulations this circuit records.
    void set_engine(NLSPC_ENGINE* engine) { m_engine = engine; }
    NLSPC_ENGINE* get_engine() const { return m_engine; }

    // Values the caller writes before a run.
    double m_driver_position = 0.0;     // um along the wire
    unsigned m_driver_gid = 0;          // routing element of the driver (for names and traces)
    double m_vthresh = 0.0;             // threshold voltage at the loads, V
    double m_wire_length = 0.0;         // um
    double m_wire_resistance = 0.0;     // ohm per um
    double m_wire_capacitance = 0.0;    // F per um
    NLSPC_WAVE_POINT_LIST* m_input_wave = nullptr;
    double m_vdd = 0.0;                 // supply voltage, V
    // Written by a run: the switched energy C * Vdd^2 of the maximum run, in joules.
    double m_result_value = 0.0;

    struct LOAD
    {
        bool set = false;
        int switch_type = 0;
        int mode = NLSPC_SWITCH_MODE_OFF;
        double position = 0.0;
        int multiplicity = 1;
        bool power_flag = false;
        double capacitance = -1.0;
    };
    struct MEASURE
    {
        bool set = false;
        int load_index = -1;
        double threshold = 0.0;
        NLSPC_WAVE_POINT_LIST* output = nullptr;
        // Results of the two runs: [0] maximum, [1] minimum.
        bool crossed[2] = {false, false};
        double delay[2] = {0.0, 0.0};
        std::vector<double> wave[2];  // time, voltage pairs
    };
    const std::vector<LOAD>& get_loads() const { return m_loads; }
    const std::vector<MEASURE>& get_measures() const { return m_points; }

private:
    friend class NLSPC_ENGINE;
    friend class NLSPC_SIMULATOR;

    NLSPC_ENGINE* m_engine = nullptr;
    int m_driver_type = -1;
    bool m_driver_power = false;
    std::vector<LOAD> m_loads;
    std::vector<MEASURE> m_points;
    bool m_simulated = false;
    int m_edge_code = NLSPC_EDGE_NONE;
    NLSPC_WAVE_POINT_LIST* m_free_list = nullptr;  // free list of the last run
};

// The simulator of one timing model.
class SPENNARD_EXPORT NLSPC_ENGINE
{
public:
    // The engine of a timing model, created on first use (a new engine is not loaded).
    static NLSPC_ENGINE* get_nlspc_engine(dat_timing_models model);
    // With true, deletes every engine (their unwritten cache is dropped); with false, keeps
    // the engines and releases only their per-thread simulators, circuits and statistics.
    // Every engine's: called while no engine of any model is in use.
    static void delete_nlspc_engine(bool all);
    // The same for the engine of `model` alone (nothing when it has none): the engines of the
    // other models are not touched, and may be in use on other threads meanwhile.
    static void delete_nlspc_engine(dat_timing_models model, bool all);

    dat_timing_models get_timing_model() const { return m_model; }

    void start_postfit_mode();
    void end_postfit_mode();
    bool is_postfit_mode() const { return m_postfit; }

    // Loads the routing-switch data: `num_switches` switch numbers in `switch_ids`, and
    // `num_lists` string lists of which the first names the switches by index.  False (with
    // nothing changed) for a negative count, a null id table, or fewer lists than claimed.
    bool alloc_and_load_data(int num_switches, int num_lists, const int* switch_ids,
                             const std::vector<std::vector<std::string>>& string_lists, dat_timing_models model);
    bool is_loaded() const { return m_loaded; }

    // Writes the interpolation cache (every circuit simulated since the engine was made, with
    // its delays) whole to the file the test interface named for this model, through a
    // temporary file beside it.  Nothing is written when no file is named.  False when a write
    // failed (the old file, if any, stays as it was).
    bool write_interp_cache_data_to_disk();

    void allow_concurrent_simulations();
    void disallow_concurrent_simulations();
    bool are_concurrent_simulations_allowed() const;

    // Per-thread state of the calling thread: its own simulator scratch state, its own
    // circuit (get_my_circuit) and its own cache statistics.  Calling one twice changes
    // nothing.
    void add_simulator_for_this_thread();
    void add_netlist_for_this_thread();
    void add_interp_cache_stats_for_this_thread();
    // The calling thread's circuit, or the engine's own circuit for a thread without one.
    NLSPC_CIRCUIT* get_my_circuit();

    // Runs the circuit: the maximum and the minimum run.  The time window runs from 0 to the
    // input's last change plus `settle_time_constants` times the circuit's largest Elmore time
    // constant.  Each step's length follows its local error (steps land on the input's sharp
    // corners and grow where the voltages change smoothly), no step shorter than `min_step_ps`
    // picoseconds except to reach a corner; a run ends early once every measuring point crossed
    // and every node settled, and after at most 64 times `num_steps` steps (plus four per input
    // point).  `free_list` gives the points of the output waveforms; null
    // circuit means get_my_circuit().  False, with nothing run, for a circuit that is not
    // fully initialised or bad window values; `trace` writes the run to the debug stream.
    bool simulate(double settle_time_constants, double num_steps, double min_step_ps, NLSPC_WAVE_POINT_LIST* free_list,
                  NLSPC_CIRCUIT* circuit, bool trace);

    // Name of the circuit's driver switch: its name in the loaded string list, else
    // "SWITCH_<number>".
    std::string get_switch_name(const NLSPC_CIRCUIT* circuit) const;

    struct IMPL;

private:
    explicit NLSPC_ENGINE(dat_timing_models model);
    ~NLSPC_ENGINE();
    NLSPC_ENGINE(const NLSPC_ENGINE&) = delete;
    NLSPC_ENGINE& operator=(const NLSPC_ENGINE&) = delete;

    friend struct NLSPC_ENGINE_ACCESS;

    dat_timing_models m_model;
    bool m_postfit = false;
    bool m_loaded = false;
    IMPL* m_impl;
};

// Electricals of a routing switch: the drive resistance and output capacitance it has as a
// driver, and its input capacitance as a load in each mode (NLSPC_SWITCH_MODE).
struct NLSPC_SWITCH_ELECTRICALS
{
    double drive_resistance = 1000.0;    // ohm
    double output_capacitance = 1e-15;   // F
    double input_capacitance_off = 0.5e-15;
    double input_capacitance_on = 2e-15;
    double input_capacitance_para = 1e-15;
};

// What a run of a model's engine takes, for a caller that rebuilds its circuits: the
// electricals of a switch number, the model's corner factor (below) and the factor of its
// minimum run.  A model outside the timing models has factors of 1.
SPENNARD_EXPORT NLSPC_SWITCH_ELECTRICALS nlspc_get_switch_electricals(int switch_type);
SPENNARD_EXPORT double nlspc_get_corner_factor(dat_timing_models model);
SPENNARD_EXPORT double nlspc_get_min_run_factor(dat_timing_models model);
// The longest piece into which simulate cuts a wire of that length (20 um, more on a wire of
// over 20,000 pieces).
SPENNARD_EXPORT double nlspc_get_segment_um(double wire_length_um);

// The corner scale of a timing model's routing (1 until set): every resistance and capacitance
// of both runs of the model's engine is multiplied by it, as the routing of a slow corner is
// slower than a fast corner's.  Installed with the device's timing data.  False, with nothing
// changed, for a model outside the timing models or a factor that is not positive and finite.
// Call it while no simulation runs.
SPENNARD_EXPORT bool nlspc_set_corner_factor(dat_timing_models model, double factor);
