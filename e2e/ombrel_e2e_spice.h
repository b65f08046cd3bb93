// The RC networks that the circuit simulator ran, read back from its interpolation cache file,
// and the same networks simulated by ngspice: shared by the timing service's end-to-end test and
// its benchmark.
//
// Cache file.  Each circuit is a line "C <key>" (the run's window values, the driver, the wire,
// the supply, "L" and the loads, "M" and the measuring points, "I" and the input waveform, every
// number printed exactly), a line "E <switched energy>" and one line "P <crossed> <delay>
// <crossed> <delay>" per measuring point (maximum run, then minimum run).  A file that does not
// follow this form reads as nothing (false).
//
// Stage.  The same circuit as the timing service's installed interface describes a stage it
// simulated (tis_rc_stage.h), with the driver's and the loads' electricals and the model's
// corner factor filled in.
//
// Deck.  One circuit per deck: the input waveform as a
// piecewise-linear source, the driver's resistance, the driver's output capacitance, the wire as
// pi sections of at most `section_um` micrometres (cut at the driver and at every load, as the
// simulator cuts it), each load's capacitance at its position.  Each measuring point is one
// ".meas" from the input's crossing of the point's threshold to the point's crossing, in the
// direction of the input's swing.  Both runs scale every resistance and capacitance by the
// circuit's corner factor, the minimum run by the simulator's minimum-run factor as well.
// ngspice's default tolerances; its step is fine enough for 1 % agreement.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dat_timing_models.h"
#include "nlspc.h"

class DESIGN_GEN_DESIGN;
struct TIS_RC_STAGE;

struct E2E_RC_CIRCUIT
{
    int driver_type = 0;
    double driver_position = 0.0;  // um
    double wire_length = 0.0;      // um
    double wire_resistance = 0.0;  // ohm per um
    double wire_capacitance = 0.0; // F per um
    double vdd = 0.0;
    double corner_factor = 1.0;
    // Negative: the driver switch's own.
    double driver_resistance = -1.0;   // ohm
    double driver_capacitance = -1.0;  // F
    struct LOAD
    {
        bool set = false;
        int switch_type = 0;
        int mode = 0;
        double position = 0.0;
        int multiplicity = 1;
        double capacitance = -1.0;  // F; negative: the switch's own
    };
    std::vector<LOAD> loads;
    struct MEASURE
    {
        int load_index = -1;  // -1: the driver's output
        double threshold = 0.0;
        bool crossed[2] = {false, false};  // maximum run, minimum run
        double delay[2] = {0.0, 0.0};
    };
    std::vector<MEASURE> measures;
    std::vector<double> input_time, input_voltage;
};

// The circuits of a cache file's text, in file order; false for a text not of that form.
bool e2e_read_interp_cache(const std::string& text, std::vector<E2E_RC_CIRCUIT>* circuits);

// The circuit of a stage the timing service simulated (its loads' capacitances and the
// driver's electricals as the stage gives them).
E2E_RC_CIRCUIT e2e_rc_circuit_of(const TIS_RC_STAGE& stage);

// The electricals of a switch number.
using E2E_SWITCH_ELECTRICALS = std::function<NLSPC_SWITCH_ELECTRICALS(int switch_type)>;

// The deck of a circuit for run 0 (maximum) or 1 (minimum, every R and C times `min_factor`);
// measuring point j is measured as "d<j>".
std::string e2e_spice_deck(const E2E_RC_CIRCUIT& circuit, int run, double min_factor,
                           const E2E_SWITCH_ELECTRICALS& electricals, double section_um);

// Runs `ngspice -b <deck_path>` (an absolute program path, no shell) with its output in
// `listing`, and waits for it; false when it could not be run or did not exit.
bool e2e_spawn_ngspice(const std::string& ngspice, const std::string& deck_path, const std::string& listing);

// Runs `ngspice -b <deck_path>` as `e2e_spawn_ngspice` does; the measured delay of each of the circuit's points, -1 where ngspice gave none.
// False when ngspice could not be run.
bool e2e_run_ngspice(const std::string& ngspice, const std::string& deck_path, const std::string& listing,
                     const E2E_RC_CIRCUIT& circuit, std::vector<double>* delays);

// ngspice where the table of outside programs has it installed (test_outside_tools.h), or empty.
std::string e2e_find_ngspice();

// The RC networks behind the interconnect delays of an installed design, rebuilt from the timing
// service's installed interface alone and run again on ngspice: `model` is annotated with every
// stage observed (tis_register_rc_stage_observer); for up to `sample` routing elements spread
// over the design's routed nets, every stage whose delay the element takes is written as a deck
// into `folder` (with the stage's own wire cut and nothing but the stage's own values) and run;
// the element's rise and fall delays in the store must be its delay scale times the sum of
// ngspice's delays and its table delays, within 1 %.  False, with `error`, when the annotation,
// a deck or ngspice failed.
struct E2E_RC_AGREEMENT
{
    int elements = 0;        // routing elements compared
    int decks = 0;           // decks ngspice ran
    double worst = 0.0;      // largest relative difference
    std::string failures;    // one line per element (or deck) that does not agree
};
bool e2e_check_rc_stages_with_ngspice(DESIGN_GEN_DESIGN& design, dat_timing_models model, const std::string& ngspice,
                                      const std::string& folder, int sample, E2E_RC_AGREEMENT* agreement,
                                      std::string* error);
