// The electrical model behind the interconnect delays, stage by stage, for a caller that
// rebuilds the RC networks (a SPICE deck, a check of its own).
//
// The RC simulation times a routed net one stage at a time: a stage is a routing switch that
// drives a wire through its drive resistance, with the switches on that wire as loads, from an
// input waveform.  The first stage of a net starts from the edge the timing model gives the net's
// output; every later stage takes as its input the waveform its driver saw at its measuring
// point in the stage before.  Each stage runs twice on the model's circuit simulator: the maximum
// run with every resistance and capacitance times `corner_factor`, the minimum run with them
// times `corner_factor * min_run_factor`.
//
// The network of a stage, as the simulator builds it (positions in micrometres along the wire):
// - the wire from 0 to `wire_length_um`, cut at its ends, at the driver, at every load and in
//   between into equal pieces of at most `segment_um`; each piece a pi section (its resistance
//   between its ends, half its capacitance at each end), no piece below 1e-6 ohm;
// - the input waveform as an ideal source behind `driver_resistance_ohm` (no less than 1e-6 ohm)
//   into the driver's cut point, which also carries `driver_capacitance_f`;
// - each load's `capacitance_f` at the cut point of its position (a position off the wire at the
//   nearer end);
// - a point's delay: the time its node crosses `threshold_v` less the time the input crossed
//   it, both in the direction of the input's swing.
//
// What the timing store keeps for a routing element (TIS_MANAGER::get_re_delay_value, adder
// TIS_BASE_DELAY, in seconds): for each edge, the sum of the maximum-run delays of the stage
// points booked to the element on that edge plus the element's `table_delay_s` of that edge, all
// times `delay_scale` (TIS_RC_ELEMENT).  The table delays are what the element's flow adds or
// changes beyond the simulation: delays of the timing model's tables, fixed delays.
//
// Each stage is run once from its falling and once from its rising input; a point's `rise` says
// which of the elements' delays it makes.  An element handed to the store again (an incremental
// run) is reported again: its last report holds.
//
// Threads: one observer for the process, told about every timing model's annotation (each
// record names its model).  It is called from the annotation's workers, several at a time; it
// must not call back into the timing service.
#pragma once

#include <utility>
#include <vector>

#include "dat_timing_models.h"
#include "ombrel_export.h"

struct TIS_RC_STAGE
{
    dat_timing_models model = DAT_INVALID_MODEL;
    unsigned driver_gid = 0;        // the routing element whose switch drives the stage
    int driver_switch = 0;          // its switch number
    double driver_resistance_ohm = 0.0;
    double driver_capacitance_f = 0.0;
    double driver_position_um = 0.0;
    double wire_length_um = 0.0;
    double wire_resistance_ohm_per_um = 0.0;
    double wire_capacitance_f_per_um = 0.0;
    double segment_um = 20.0;       // longest wire piece of the simulator's cut
    double vdd_v = 0.0;
    double corner_factor = 1.0;     // scales every R and C of both runs
    double min_run_factor = 1.0;    // scales them again in the minimum run
    struct LOAD
    {
        int switch_type = 0;
        int mode = 0;               // NLSPC_SWITCH_MODE: 1 off, 2 on, 3 para
        int multiplicity = 1;
        double position_um = 0.0;
        double capacitance_f = 0.0; // the switch's input capacitance in its mode times the
                                    // multiplicity, or the capacitance the loading gave it
    };
    std::vector<LOAD> loads;
    struct POINT
    {
        int load_index = -1;        // into `loads`; -1: the driver's own output
        double threshold_v = 0.0;
        bool rise = false;          // booked to the elements' rise delay (else fall)
        std::vector<unsigned> elements;  // the routing elements whose delay takes this point's
        bool crossed[2] = {false, false}; // maximum run, minimum run
        double delay_s[2] = {0.0, 0.0};
    };
    std::vector<POINT> points;
    std::vector<std::pair<double, double>> input;  // (s, V), in time order
};

// A routing element's delays as they go to the store.
struct TIS_RC_ELEMENT
{
    dat_timing_models model = DAT_INVALID_MODEL;
    unsigned gid = 0;
    double delay_scale = 1.0;                // the store's factor on the element's delays
    double table_delay_s[2] = {0.0, 0.0};    // fall, rise: beyond the simulated stages
    double delay_s[2] = {0.0, 0.0};          // fall, rise: what the store keeps
};

class TIS_RC_STAGE_OBSERVER
{
public:
    virtual ~TIS_RC_STAGE_OBSERVER() = default;
    // One stage simulated, with the delays the simulator gave it.
    virtual void stage_simulated(const TIS_RC_STAGE& stage) = 0;
    // One routing element's delays handed to the store (after the stages booked to it).
    virtual void element_annotated(const TIS_RC_ELEMENT& element) = 0;
};

// Registers the observer of every stage the RC simulation runs from now on (not owned; null:
// none).  Set it while no annotation runs.
OMBREL_EXPORT void tis_register_rc_stage_observer(TIS_RC_STAGE_OBSERVER* observer);
